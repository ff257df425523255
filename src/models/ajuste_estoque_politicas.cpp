/*
 * Decides whether a stock adjustment may be registered, whether it needs a batch, a warning or an
 * approval, and what it means for tax. The first service answers from its arguments alone: a
 * refusal or warning comes back as a text for the user, and nullopt means there is nothing to
 * object. The second maps the fiscal action of a reason to a status and a guidance text. Neither
 * keeps state between calls, so the checks can run in whatever order the caller needs.
 */
#include "models/ajuste_estoque_politicas.h"

#include <cmath>

#include "models/produto_model.h"
#include "models/usuario_model.h"

// The local static is built on the first call, once even when several threads arrive together, and
// lives until the program ends.
StockAdjustmentPolicyService& StockAdjustmentPolicyService::instance() {
  static StockAdjustmentPolicyService s;
  return s;
}

bool StockAdjustmentPolicyService::ehPerda(TipoAjusteEstoque tipo) {
  using T = TipoAjusteEstoque;
  return tipo == T::PERDA || tipo == T::AVARIA || tipo == T::VENCIMENTO || tipo == T::QUEBRA || tipo == T::FURTO ||
         tipo == T::CONSUMO_INTERNO;
}

// One matching right is enough. The loss right counts only for the kinds of ehPerda: a user
// holding just STOCK_LOSS_CREATE may register a FURTO but not a SAIDA_MANUAL or a DEVOLUCAO.
bool StockAdjustmentPolicyService::canCreate(TipoAjusteEstoque tipo, const UsuarioModel& usuario) const {
  if (usuario.isAdmin) return true;
  if (ehPerda(tipo) && usuario.temPermissaoAcao(QStringLiteral("STOCK_LOSS_CREATE"))) return true;
  if (usuario.temPermissaoAcao(QStringLiteral("STOCK_ADJUSTMENT_CREATE"))) return true;
  return usuario.temPermissaoAcao(QStringLiteral("ESTOQUE_EDITAR"));
}

std::optional<QString> StockAdjustmentPolicyService::validateQuantity(double quantidade, double saldoAtual) const {
  // The finite test is needed for NaN, which compares false both with <= 0 and with > saldoAtual
  // and would otherwise pass.
  if (!std::isfinite(quantidade) || quantidade <= 0) return QStringLiteral("A quantidade deve ser maior que zero.");
  // Taking out the whole balance is allowed: 5 of 5 passes, 5.1 of 5 is refused.
  if (quantidade > saldoAtual) return QStringLiteral("Quantidade informada é maior que o estoque disponível.");
  return std::nullopt;
}

bool StockAdjustmentPolicyService::requiresLot(const MotivoAjusteEstoqueModel& motivo,
                                               const ProdutoModel* produto) const {
  // Expiry asks for a batch even when the reason's own flag is off.
  if (motivo.exigeLote || motivo.tipo == TipoAjusteEstoque::VENCIMENTO) return true;
  // A null produto means that only the reason decides. A batch text of blanks counts as no batch.
  return produto && produto->lote && !produto->lote->trimmed().isEmpty();
}

std::optional<QString> StockAdjustmentPolicyService::checkBigLossWarning(double quantidade, double saldoAtual) const {
  // Written as a negation so that a NaN balance leaves here too, along with zero and negative
  // ones, before the division.
  if (!(saldoAtual > 0) || !std::isfinite(quantidade)) return std::nullopt;
  const double parcela = quantidade / saldoAtual * 100.0;
  // The limit is tested on the unrounded share and only the text is rounded, halves up: 3 of 8 is
  // 37.5 and shows 38%, while 34.8 gives no warning.
  if (parcela < 35.0) return std::nullopt;
  return QStringLiteral("Esta perda representa ") + QString::number(static_cast<qint64>(std::floor(parcela + 0.5))) +
         QStringLiteral("% do estoque atual.");
}

bool StockAdjustmentPolicyService::exigeAprovacao(const MotivoAjusteEstoqueModel& motivo, qint64 custoLinhaCentavos,
                                                  double quantidade, double saldoAnterior) {
  // Both limits are exclusive: a line cost of 10000 passes without approval and 10001 needs it.
  if (motivo.exigeAprovacao || custoLinhaCentavos > kCustoAprovacaoCentavos) return true;
  // With a balance of zero or less there is no share to measure, so only the flag and the cost
  // decide. 7 of 20 is 0.35 and needs no approval, 8 of 20 is 0.4 and does.
  return saldoAnterior > 0 && quantidade / saldoAnterior > kParcelaAprovacao;
}

FiscalStockAdjustmentPolicy& FiscalStockAdjustmentPolicy::instance() {
  static FiscalStockAdjustmentPolicy s;
  return s;
}

FiscalAdjustmentEvaluation FiscalStockAdjustmentPolicy::evaluate(const MotivoAjusteEstoqueModel& motivo,
                                                                 TipoAjusteEstoque tipo) const {
  FiscalAdjustmentEvaluation e;
  e.fiscalAction = motivo.fiscalAction;
  // The reason's action alone sets the status; tipo only picks the guidance text under
  // REVIEW_REQUIRED.
  switch (motivo.fiscalAction) {
    case FiscalActionAjuste::NONE:
      e.fiscalStatus = StatusFiscalAjuste::NONE;
      e.guidance = QStringLiteral("Ajuste operacional sem repercussão ou exigência de documento fiscal.");
      break;
    case FiscalActionAjuste::REVIEW_REQUIRED:
      e.fiscalStatus = StatusFiscalAjuste::REVIEW_REQUIRED;
      e.reviewNote = QStringLiteral("Requer conferência fiscal ou validação pelo setor fiscal/gerencial.");
      // the evaluation knows neither the store's state nor its tax regime: the texts name neither
      switch (tipo) {
        case TipoAjusteEstoque::AVARIA:
        case TipoAjusteEstoque::QUEBRA:
          e.guidance = QStringLiteral(
              "Avaria/quebra deve ser confrontada com eventual indenização de transportadora ou descarte "
              "operacional.");
          break;
        case TipoAjusteEstoque::VENCIMENTO:
          e.guidance = QStringLiteral(
              "Baixa por vencimento pode requerer laudo de descarte ou estorno de créditos de ICMS/PIS/COFINS "
              "dependendo do regime tributário.");
          break;
        case TipoAjusteEstoque::FURTO:
          e.guidance = QStringLiteral(
              "Baixa por furto/extravio requer registro de boletim de ocorrência (B.O.) e estorno de créditos "
              "tomados na entrada.");
          break;
        case TipoAjusteEstoque::DIFERENCA_INVENTARIO:
          e.guidance =
              QStringLiteral("Diferenças de contagem periódica devem ser auditadas antes de homologação fiscal.");
          break;
        default:
          e.guidance = QStringLiteral(
              "Operação sob análise da política fiscal para validação de estornos e conformidade com a UF.");
          break;
      }
      break;
    case FiscalActionAjuste::GENERATE_FISCAL_DOCUMENT:
      // The status is REVIEW_REQUIRED, not PENDING_DOCUMENT, in line with the prior authorisation
      // the guidance asks for. Only this action fills suggestedCfop.
      e.fiscalStatus = StatusFiscalAjuste::REVIEW_REQUIRED;
      e.guidance = QStringLiteral(
          "Exige emissão de documento fiscal (NF-e de Baixa de Estoque / Estorno de Crédito) conforme legislação "
          "estadual. Requer análise e autorização fiscal prévia.");
      e.suggestedCfop = QStringLiteral("5927");
      break;
    case FiscalActionAjuste::ACCOUNTING_ONLY:
      // The only action that is evaluated as COMPLETED from the start, with no review note.
      e.fiscalStatus = StatusFiscalAjuste::COMPLETED;
      e.guidance =
          QStringLiteral("Movimento de consumo interno ou apropriação gerencial/contábil, sem emissão de NF-e.");
      break;
  }
  return e;
}
