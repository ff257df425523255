#include "repositories/historico_preco_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"
#include "models/produto_model.h"

bool HistoricoPrecoRepository::registrarSePrecoMudou(DatabaseExecutor& executor, const QVariantMap& novo,
                                                     const QVariantMap& anterior, const QString& produtoId) {
  using namespace LeituraLinha;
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
