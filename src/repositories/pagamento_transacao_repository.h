#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/pagamento_transacao_model.h"

class Database;

// The electronic payment attempts (`payment_transactions`). Here the read the sale flows
// need; the payment integrations add the writes.
class PagamentoTransacaoRepository {
 public:
  explicit PagamentoTransacaoRepository(std::shared_ptr<Database> database = {});

  // The sale's attempts, oldest first; none on a file without the table.
  QList<PagamentoTransacaoModel> getBySaleId(const QString& saleId) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
