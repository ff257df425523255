/*
 * Changes a product's sale price and leaves behind a history row and a pending label row.
 * gravarPrecoVenda swaps the price under a condition and, once the swap holds, calls
 * registrarSePrecoMudou with the old and new values. Both work on the caller's executor and open
 * no transaction, so keeping price, history and label together depends on the caller having one
 * open.
 */
#include "repositories/historico_preco_repository.h"

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"
#include "models/produto_model.h"
#include "repositories/limites_retaguarda.h"

bool HistoricoPrecoRepository::registrarSePrecoMudou(DatabaseExecutor& executor, const QVariantMap& novo,
                                                     const QVariantMap& anterior, const QString& produtoId) {
  using namespace LeituraLinha;
  // A missing old price counts as 0, while a missing new price counts as the old one. A row
  // without the column therefore never records a change.
  const qint64 antigo =
      inteiro(anterior.value(QStringLiteral("preco_venda_centavos")), "preco_venda_centavos", "produto").value_or(0);
  const qint64 atual =
      inteiro(novo.value(QStringLiteral("preco_venda_centavos")), "preco_venda_centavos", "produto").value_or(antigo);
  if (antigo == atual) return false;

  HistoricoPrecoProdutoModel h;
  h.id = QStringLiteral("prch-") + UuidUtil::v7();
  h.uuid = UuidUtil::v7();
  h.productId = produtoId;
  h.oldPriceCents = antigo;
  h.newPriceCents = atual;
  h.momento = QDateTime::currentDateTime();
  executor.insert(QStringLiteral("product_price_history"), h.toMap());

  // label pendencies use local wall-clock time without a zone, like the history
  const QString quando = h.momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // price_history_id refers to h.id, so the history row is inserted first.
  executor.insert(QStringLiteral("price_change_label_status"),
                  {{QStringLiteral("id"), QStringLiteral("pcls-") + UuidUtil::v7()},
                   {QStringLiteral("uuid"), UuidUtil::v7()},
                   {QStringLiteral("price_history_id"), h.id},
                   {QStringLiteral("product_id"), produtoId},
                   {QStringLiteral("status"), QStringLiteral("PENDING")},
                   {QStringLiteral("created_at"), quando},
                   {QStringLiteral("updated_at"), quando}});
  Log::info(QStringLiteral("[PriceService.registrarSePrecoMudou] Histórico gravado: %1 -> %2").arg(antigo).arg(atual));
  return true;
}

bool HistoricoPrecoRepository::gravarPrecoVenda(DatabaseExecutor& executor, const QString& produtoId,
                                                qint64 novoCentavos) {
  using namespace LeituraLinha;
  const QString coluna = QStringLiteral("preco_venda_centavos");
  LimitesRetaguarda::validarLinha(executor, QStringLiteral("produtos"), {{coluna, novoCentavos}});
  // a few rounds: each lost one means another terminal's change committed in between
  for (int tentativa = 0; tentativa < 5; ++tentativa) {
    // The read belongs inside the loop: after a lost round the next one must start from the price
    // now stored.
    const DbRows r = executor.rawQuery(QStringLiteral("SELECT preco_venda_centavos FROM produtos WHERE id = ? LIMIT 1"),
                                       {produtoId});
    if (r.isEmpty()) return false;
    const qint64 antigo = inteiro(r.first().value(coluna), "preco_venda_centavos", "produto").value_or(0);
    if (antigo == novoCentavos) return false;
    // The price changes only if it is still the one just read. Going from 1000 to 1200 while
    // another terminal stores 1100, the first round updates no row, the second reads 1100, and the
    // history says 1100 to 1200. COALESCE mirrors value_or(0) above; without it a null price would
    // never equal 0 and all five rounds would fail.
    if (executor.rawUpdate(QStringLiteral("UPDATE produtos SET preco_venda_centavos = ? WHERE id = ? AND "
                                          "COALESCE(preco_venda_centavos, 0) = ?"),
                           {novoCentavos, produtoId, antigo}) != 1)
      continue;
    registrarSePrecoMudou(executor, {{coluna, novoCentavos}}, {{coluna, antigo}}, produtoId);
    return true;
  }
  throw AppException(
      QStringLiteral("O preço de venda deste produto foi alterado em outro terminal ao mesmo tempo. Tente de novo."));
}
