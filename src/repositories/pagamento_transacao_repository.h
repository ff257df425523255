#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/pagamento_transacao_model.h"

class Database;

// The electronic payment attempts (`payment_transactions`). Here the read the sale flows
// need; the payment integrations add the writes.
class PagamentoTransacaoRepository {
 public:
  explicit PagamentoTransacaoRepository(std::shared_ptr<Database> database = {});

  // The sale's attempts, oldest first; none on a file without the table.
  QList<PagamentoTransacaoModel> getBySaleId(const QString& saleId) const;
  // None when absent or on a file without the table.
  std::optional<PagamentoTransacaoModel> getById(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
