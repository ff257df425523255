#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/fiscal_inutilizacao_model.h"

class Database;
class FiscalAuditService;
class OutboxPort;

// The number voidings the tax authority accepted (`fiscal_inutilizacao`, made by the fiscal
// structure guard). Recording one is one transaction: the row, the reservations of the voided
// numbers marked used, the outbox entry and the fiscal audit row (in a savepoint of its own).
class FiscalInutilizacaoRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;       // none: the process-wide one
    OutboxPort* outbox = nullptr;             // required by `registrar`
    FiscalAuditService* auditoria = nullptr;  // none: the process-wide one
  };
  explicit FiscalInutilizacaoRepository(Dependencias dependencias);

  // Returns the row as stored. Database errors reach the caller, nothing written.
  FiscalInutilizacaoModel registrar(const FiscalInutilizacaoModel& inutilizacao) const;
  // The company's voidings, newest first, at most `limite`.
  QList<FiscalInutilizacaoModel> listarPorEmpresa(const QString& empresaId, int limite = 200) const;

 private:
  std::shared_ptr<Database> database() const;
  Dependencias deps_;
};
