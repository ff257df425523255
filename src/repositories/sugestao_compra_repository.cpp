#include "repositories/sugestao_compra_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "repositories/compras_outbox.h"
#include "repositories/limites_retaguarda.h"

#include <QSet>

namespace {

const QString kTabelaSugestao = QStringLiteral("sugestao_compra");
const QString kTabelaItensSugestao = QStringLiteral("sugestao_compra_itens");

}  // namespace

SugestaoCompraRepository::SugestaoCompraRepository(OutboxPort& outbox) : outbox_(outbox) {}
SugestaoCompraRepository::SugestaoCompraRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> SugestaoCompraRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

bool SugestaoCompraRepository::salvarSugestao(const SugestaoCompraModel& sugestao,
                                              const QList<SugestaoCompraItemModel>& itens) const {
  db()->transaction([&](DatabaseTransaction& tx) {
    const bool existia =
        !tx.rawQuery(QStringLiteral("SELECT id FROM sugestao_compra WHERE id = ? LIMIT 1"), {sugestao.id}).isEmpty();
    tx.insert(kTabelaSugestao, sugestao.toMap(), ConflictAlgorithm::Upsert);
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaSugestao, sugestao.id,
                              existia ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));
    // the lines the new list no longer holds go on the other terminals too
    QSet<QString> mantidas;
    for (const SugestaoCompraItemModel& i : itens) mantidas.insert(i.id);
    const DbRows antigas =
        tx.rawQuery(QStringLiteral("SELECT * FROM sugestao_compra_itens WHERE sugestao_id = ?"), {sugestao.id});
    tx.rawUpdate(QStringLiteral("DELETE FROM sugestao_compra_itens WHERE sugestao_id = ?"), {sugestao.id});
    QSet<QString> gravadas;
    for (const DbRow& a : antigas) {
      const QString id = a.value(QStringLiteral("id")).toString();
      if (mantidas.contains(id))
        gravadas.insert(id);
      else
        ComprasOutbox::enfileirarExclusao(tx, outbox_, kTabelaItensSugestao, a);
    }
    for (const SugestaoCompraItemModel& i : itens) {
      QVariantMap linha = i.toMap();
      linha.insert(QStringLiteral("sugestao_id"), sugestao.id);
      tx.insert(kTabelaItensSugestao, linha, ConflictAlgorithm::Upsert);
      ComprasOutbox::enfileirar(tx, outbox_, kTabelaItensSugestao, i.id,
                                gravadas.contains(i.id) ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));
    }
  });
  return true;
}

std::optional<SugestaoCompraModel> SugestaoCompraRepository::getUltimaSugestao() const {
  const DbRows r =
      db()->rawQuery(QStringLiteral("SELECT id FROM sugestao_compra ORDER BY data_geracao DESC, id DESC LIMIT 1"));
  if (r.isEmpty()) return std::nullopt;
  return getSugestaoPorId(r.first().value(QStringLiteral("id")).toString());
}

std::optional<SugestaoCompraModel> SugestaoCompraRepository::getSugestaoPorId(const QString& id) const {
  auto d = db();
  const DbRows cab = d->rawQuery(QStringLiteral("SELECT * FROM sugestao_compra WHERE id = ? LIMIT 1"), {id});
  if (cab.isEmpty()) return std::nullopt;
  QList<SugestaoCompraItemModel> itens;
  for (const DbRow& r : d->rawQuery(
           QStringLiteral("SELECT i.*, p.descricao AS produto_descricao, COALESCE(p.codigo_barras, p.codigo_interno) "
                          "AS produto_codigo, p.unidade AS produto_unidade, c.nome AS categoria_nome FROM "
                          "sugestao_compra_itens i INNER JOIN produtos p ON p.id = i.produto_id LEFT JOIN categorias c "
                          "ON c.id = p.categoria_id WHERE i.sugestao_id = ? ORDER BY CASE i.criticidade WHEN ? THEN 1 "
                          "WHEN ? THEN 2 WHEN ? THEN 3 WHEN ? THEN 4 ELSE 5 END ASC, i.custo_total_centavos DESC, "
                          "p.descricao ASC, i.id ASC"),
           {id, CriticidadeSugestao::kRuptura, CriticidadeSugestao::kAlerta, CriticidadeSugestao::kNormal,
            CriticidadeSugestao::kExcesso}))
    itens << SugestaoCompraItemModel::fromMap(r);
  return SugestaoCompraModel::fromMap(cab.first(), itens);
}

bool SugestaoCompraRepository::atualizarItem(const SugestaoCompraItemModel& item) const {
  // what the buyer sets; the suggested figures are the program's own averages
  const QVariantMap linha = item.toMap();
  QVariantMap digitado;
  for (const char* c : {"quantidade_aprovada", "custo_unitario_centavos", "custo_total_centavos", "fornecedor_nome"})
    digitado.insert(QString::fromLatin1(c), linha.value(QString::fromLatin1(c)));
  LimitesRetaguarda::validarLinha(*db(), kTabelaItensSugestao, digitado);
  return db()->transaction([&](DatabaseTransaction& tx) {
    QVariantMap valores = item.toMap();
    valores.remove(QStringLiteral("id"));
    const int alterados = tx.update(kTabelaItensSugestao, valores, QStringLiteral("id = ?"), {item.id});
    if (alterados > 0) ComprasOutbox::enfileirar(tx, outbox_, kTabelaItensSugestao, item.id, QStringLiteral("UPDATE"));
    return alterados > 0;
  });
}

bool SugestaoCompraRepository::atualizarStatus(const QString& sugestaoId) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    const std::optional<QString> lido = statusArmazenado(tx, sugestaoId);
    return lido && atualizarStatus(tx, sugestaoId, *lido);
  });
}

bool SugestaoCompraRepository::atualizarStatus(DatabaseExecutor& tx, const QString& sugestaoId,
                                               const QString& lido) const {
  // a suggestion converted again (confirmed by the buyer) stays processed
  if (lido != StatusSugestaoCompra::kProcessada)
    if (const auto r = MovimentosStatus::recusa(kTabelaSugestao, QStringLiteral("status"), lido,
                                                StatusSugestaoCompra::kProcessada))
      throw AppException(*r);
  // a status never written reads as generated (statusArmazenado)
  const int alterados =
      tx.rawUpdate(QStringLiteral("UPDATE sugestao_compra SET status = ? WHERE id = ? AND COALESCE(status, ?) = ?"),
                   {StatusSugestaoCompra::kProcessada, sugestaoId, StatusSugestaoCompra::kGerada, lido});
  if (alterados != 1)
    throw AppException(QStringLiteral("A sugestão de compra mudou em outro terminal. Abra-a novamente."));
  ComprasOutbox::enfileirar(tx, outbox_, kTabelaSugestao, sugestaoId, QStringLiteral("UPDATE"));
  return true;
}

std::optional<QString> SugestaoCompraRepository::statusArmazenado(DatabaseExecutor& db, const QString& sugestaoId) {
  // read under the row's lock, held to the caller's commit: of two conversions at once on a
  // server the second reads the status the first left
  db.rawUpdate(QStringLiteral("UPDATE sugestao_compra SET status = status WHERE id = ?"), {sugestaoId});
  const DbRows r = db.rawQuery(QStringLiteral("SELECT status FROM sugestao_compra WHERE id = ? LIMIT 1"), {sugestaoId});
  if (r.isEmpty()) return std::nullopt;
  const QVariant s = r.first().value(QStringLiteral("status"));
  return s.isNull() ? StatusSugestaoCompra::kGerada : s.toString();
}
