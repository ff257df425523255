/*
 * Compares the snapshot stored with each batch line against the product as it stands now and lists
 * the differences. The running promotions are fetched once per call, then each line goes through
 * product lookup, price resolution and the field registry, so that the saved and current prices
 * meet as text. Nothing is written back to the batch.
 */
#include "services/labels/etiqueta_lote_verificacao.h"

#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "models/produto_model.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/pricing/price_resolver.h"

namespace {
QString textoDoSnapshot(const QVariantMap& m, const QString& k) {
  const QVariant v = m.value(k);
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}
}  // namespace

// The outbox and a given clock are not owned and must outlive this object; a null clock means the
// system one.
EtiquetaLoteVerificacao::EtiquetaLoteVerificacao(OutboxPort& outbox, std::shared_ptr<Database> database,
                                                 const Clock* clock)
    : outbox_(outbox), database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

QList<EtiquetaLoteDiff> EtiquetaLoteVerificacao::verificarDiferencasDadosLote(const EtiquetaLoteModel& lote) const {
  const auto d = database_ ? database_ : DatabaseHelper::instance().database();
  ProdutoRepository produtos(d, outbox_);
  // One instant serves both the promotion list and the price resolution, so a promotion cannot
  // expire halfway through a batch.
  const QDateTime agoraLocal = clock_->now().toLocalTime();
  const QList<PromocaoModel> promocoes =
      PromocaoRepository(d, outbox_, clock_).listarVigentes(agoraLocal, lote.branchId.value_or(QString()));
  QList<EtiquetaLoteDiff> out;
  for (const EtiquetaLoteItemModel& item : lote.items) {
    // A line tied to no product has nothing current to be compared with.
    if (!item.productId || item.productId->isEmpty()) continue;
    const auto produto = produtos.getById(*item.productId);
    const QVariant nomeSalvo = item.snapshot.value(QStringLiteral("product.name"));
    const QString precoSalvo = textoDoSnapshot(item.snapshot, QStringLiteral("product.sale_price"));
    if (!produto) {
      // With the product gone, its name can come from the snapshot alone.
      out << EtiquetaLoteDiff{nomeSalvo.isValid() && !nomeSalvo.isNull() ? nomeSalvo.toString()
                                                                          : QStringLiteral("Produto"),
                              precoSalvo, QStringLiteral("Inativo / Não encontrado"),
                              QStringLiteral("Produto foi excluído ou inativado no cadastro.")};
      continue;
    }
    const PriceResolutionResult preco =
        PriceResolver::resolve(*produto, promocoes, 1, agoraLocal, lote.branchId.value_or(QString()));
    const QVariantMap atual = EtiquetaCampoRegistro::resolveProductData(*produto, {}, {}, preco);
    const QString precoAtual = textoDoSnapshot(atual, QStringLiteral("product.sale_price"));
    const QVariant promoSalva = item.snapshot.value(QStringLiteral("product.is_promotional"));
    // Requires a stored boolean true and no promotion now. If another promotion has taken over,
    // this stays false and the price comparison decides.
    const bool promoEncerrada = promoSalva.toBool() && promoSalva.typeId() == QMetaType::Bool && !preco.isPromocao;
    const bool precoMudou = precoSalvo.trimmed() != precoAtual.trimmed();
    if (!promoEncerrada && !precoMudou) continue;
    // One entry per line, with the ended promotion as the preferred reason: saved at 8 on
    // promotion and now 10, the line reports the promotion, not the price change.
    out << EtiquetaLoteDiff{produto->descricao, precoSalvo, precoAtual,
                            promoEncerrada ? QStringLiteral("Promoção que estava ativa quando o lote foi salvo foi encerrada.")
                                           : QStringLiteral("Preço vigente do produto foi alterado.")};
  }
  return out;
}
