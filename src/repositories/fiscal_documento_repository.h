#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/fiscal_documento_model.h"

class Database;
struct VendaModel;

// The fiscal documents of sales (`fiscal_documento`). Least form until the fiscal
// emission lands: no document is stored yet, so every read answers none.
class FiscalDocumentoRepository {
 public:
  explicit FiscalDocumentoRepository(std::shared_ptr<Database> database = {});
  virtual ~FiscalDocumentoRepository() = default;

  // The sale's documents: by sale id, by its stored document id or by its access key;
  // non-derived first, then by emission date.
  virtual QList<FiscalDocumentoModel> obterTodosPorVenda(const VendaModel& venda) const;
  virtual QList<FiscalDocumentoModel> obterTodosPorVendaId(
      const QString& vendaId, const std::optional<QString>& documentoFiscalId = std::nullopt,
      const std::optional<QString>& chaveAcesso = std::nullopt) const;

 protected:
  std::shared_ptr<Database> database_;
};
