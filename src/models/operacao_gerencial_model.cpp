/*
 * Maps the enums of a managerial operation to their displayed Portuguese texts and back, and
 * derives formatted amounts, item totals and the pending flag from a filled model. The text tables
 * are indexed by the numeric value of the enum, so list order and declaration order must agree.
 * The methods of the model only read its fields and keep no cached result, so a changed field
 * shows at the next call.
 */
#include "models/operacao_gerencial_model.h"

#include <QStringList>

#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace OperacaoGerencialTexto {

namespace {
// The position of a text is the numeric value of its enumerator: "Estorno" sits at 3 because
// ESTORNO is declared fourth. Both directions read this one list, so a reworded text stays
// convertible.
const QStringList& tipos() {
  static const QStringList t = {QStringLiteral("Cancelamento"), QStringLiteral("Devolução Total"),
                                QStringLiteral("Devolução Parcial"), QStringLiteral("Estorno")};
  return t;
}
const QStringList& statuses() {
  static const QStringList s = {QStringLiteral("Finalizada"), QStringLiteral("Em andamento"),
                                QStringLiteral("Pendente"), QStringLiteral("Com falha"), QStringLiteral("Rejeitada")};
  return s;
}
}  // namespace

// value() gives an empty string for an index outside the list, where at() would assert.
QString tipo(TipoOperacaoGerencial t) { return tipos().value(static_cast<int>(t)); }
QString status(StatusOperacaoGerencial s) { return statuses().value(static_cast<int>(s)); }

QString financeiro(StatusFinanceiroOperacao s) {
  static const QStringList t = {
      QStringLiteral("Sem reembolso necessário"),   QStringLiteral("Aguardando reembolso"),
      QStringLiteral("Reembolso em processamento"), QStringLiteral("Parcialmente reembolsado"),
      QStringLiteral("Totalmente reembolsado"),     QStringLiteral("Falha no reembolso")};
  return t.value(static_cast<int>(s));
}

QString estoque(StatusEstoqueOperacao s) {
  static const QStringList t = {QStringLiteral("Sem retorno necessário"), QStringLiteral("Aguardando devolução"),
                                QStringLiteral("Retorno parcial"),        QStringLiteral("Retornado ao disponível"),
                                QStringLiteral("Retornado para avarias"), QStringLiteral("Pendente de conferência")};
  return t.value(static_cast<int>(s));
}

QString periodo(PeriodoRapidoOperacao p) {
  static const QStringList t = {QStringLiteral("Hoje"),           QStringLiteral("Ontem"),
                                QStringLiteral("Últimos 7 dias"), QStringLiteral("Últimos 30 dias"),
                                QStringLiteral("Este mês"),       QStringLiteral("Personalizado")};
  return t.value(static_cast<int>(p));
}

std::optional<TipoOperacaoGerencial> tipoDeTexto(const QString& texto) {
  // The match is exact, including case and accents: "Devolução Total" is found at 1 and becomes
  // DEVOLUCAO_TOTAL, while "devolução total" gives -1 and so no value.
  const int i = static_cast<int>(tipos().indexOf(texto));
  if (i < 0) return std::nullopt;
  return static_cast<TipoOperacaoGerencial>(i);
}

std::optional<StatusOperacaoGerencial> statusDeTexto(const QString& texto) {
  const int i = static_cast<int>(statuses().indexOf(texto));
  if (i < 0) return std::nullopt;
  return static_cast<StatusOperacaoGerencial>(i);
}

}  // namespace OperacaoGerencialTexto

// Each construction draws a new id, so a timeline rebuilt from the same rows has other event ids;
// they can't match events between two listings.
OperacaoGerencialEventoModel::OperacaoGerencialEventoModel(const QDateTime& dataHora, const QString& titulo,
                                                           const QString& descricao, const QString& responsavel,
                                                           const QString& status)
    : id(UuidUtil::v7()),
      dataHora(dataHora),
      titulo(titulo),
      descricao(descricao),
      responsavel(responsavel),
      status(status) {}

QString OperacaoGerencialModel::valorPendenteFormatado() const {
  return CurrencyFormatter::formatCentavos(valorPendenteCentavos);
}
QString OperacaoGerencialModel::valorReembolsadoFormatado() const {
  return CurrencyFormatter::formatCentavos(valorReembolsadoCentavos);
}
QString OperacaoGerencialModel::valorAfetadoFormatado() const {
  return CurrencyFormatter::formatCentavos(valorAfetadoCentavos);
}
QString OperacaoGerencialModel::dataHoraFormatada() const { return DateFormatter::formatDateTime(dataHora); }

// Quantities are doubles, so 1.5 and 2 add up to 3.5; an operation without items gives 0.
double OperacaoGerencialModel::totalItensDevolvidos() const {
  double t = 0.0;
  for (const auto& i : itens) t += i.quantidadeDevolvida;
  return t;
}
double OperacaoGerencialModel::totalItensDisponivel() const {
  double t = 0.0;
  for (const auto& i : itens) t += i.quantidadeDisponivel;
  return t;
}
double OperacaoGerencialModel::totalItensAvarias() const {
  double t = 0.0;
  for (const auto& i : itens) t += i.quantidadeAvaria;
  return t;
}

// One open condition is enough. A status of REJEITADA doesn't count by itself, nor do
// EM_PROCESSAMENTO, PARCIALMENTE_REEMBOLSADO or RETORNO_PARCIAL; those operations are pending only
// through another field.
bool OperacaoGerencialModel::hasPendencia() const {
  using S = StatusOperacaoGerencial;
  if (status == S::PENDENTE || status == S::EM_ANDAMENTO || status == S::FALHA) return true;
  // A single centavo left counts as pending, whatever the financial status says; zero or a
  // negative amount doesn't.
  if (valorPendenteCentavos >= 1) return true;
  if (statusFinanceiro == StatusFinanceiroOperacao::AGUARDANDO_REEMBOLSO ||
      statusFinanceiro == StatusFinanceiroOperacao::FALHA_REEMBOLSO)
    return true;
  if (statusEstoque == StatusEstoqueOperacao::AGUARDANDO_RETORNO ||
      statusEstoque == StatusEstoqueOperacao::PENDENTE_CONFERENCIA)
    return true;
  // Fiscal state is free text here, compared with case, so another spelling of the rejection isn't
  // seen as pending.
  return statusFiscal == QStringLiteral("REJEITADO");
}
