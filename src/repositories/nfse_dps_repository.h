#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/nfse_dps_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The DPS table (`nfse_dps`, made by the fiscal structure guard). Every write and its outbox
// entry go in one transaction; database errors reach the caller with nothing written.
class NfseDpsRepository {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required by the writes
  };
  explicit NfseDpsRepository(Dependencias dependencias);

  std::optional<NfseDpsModel> obterPorId(const QString& id) const;
  // The newest DPS of the work order.
  std::optional<NfseDpsModel> obterPorOrdemServico(const QString& ordemServicoId) const;
  // Inserts, or updates in place the row with the record's id or Id tag; that row keeps its id
  // and sync id. Returns the record as stored.
  NfseDpsModel salvar(const NfseDpsModel& dps) const;
  // The same inside the caller's transaction (the table must exist already).
  NfseDpsModel salvar(DatabaseExecutor& tx, const NfseDpsModel& dps) const;
  // DPS of the company still "TRANSMITINDO" (sent, outcome not known), oldest first.
  QList<NfseDpsModel> listarEmTransmissao(const QString& empresaId) const;
  // Stores the signed XML; an unknown id changes and queues nothing.
  void atualizarXmlAssinado(const QString& id, const QString& xmlAssinado) const;

 private:
  std::shared_ptr<Database> database() const;
  Dependencias deps_;
};
