#include "repositories/pagamento_transacao_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"

PagamentoTransacaoRepository::PagamentoTransacaoRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> PagamentoTransacaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getBySaleId(const QString& saleId) const {
  auto d = db();
  QList<PagamentoTransacaoModel> out;
  if (!d->hasTable(QStringLiteral("payment_transactions"))) return out;
  for (const DbRow& r : d->rawQuery(
           QStringLiteral("SELECT * FROM payment_transactions WHERE sale_id = ? ORDER BY criado_em ASC"), {saleId}))
    out << PagamentoTransacaoModel::fromMap(r);
  return out;
}

std::optional<PagamentoTransacaoModel> PagamentoTransacaoRepository::getById(const QString& id) const {
  auto d = db();
  if (!d->hasTable(QStringLiteral("payment_transactions"))) return std::nullopt;
  const DbRows rows = d->rawQuery(QStringLiteral("SELECT * FROM payment_transactions WHERE id = ? LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return PagamentoTransacaoModel::fromMap(rows.first());
}
