/*
 * Converts a profile's stored parameters to the form's texts and back, and groups the permission
 * catalogue for display. limitesDoPerfil fills the fields, and parametrosDosLimites parses them
 * into the map to store. A field that does not parse throws before any map is built, so the caller
 * never receives a partial set. The functions share no state.
 */
#include "services/auth/perfil_acesso_form.h"

#include <cmath>
#include <limits>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"

namespace PerfilAcessoForm {

namespace {

// The stored type decides, not the content: a missing key or a number kept as text such as "10"
// gives no value, and the caller falls back to its default.
std::optional<double> numeroDoParametro(const QVariantMap& p, const char* chave) {
  const QVariant v = p.value(QLatin1String(chave));
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      return v.toDouble();
    default:
      return std::nullopt;
  }
}

// A field's text as the form writes it; blank takes the default, anything else that does not
// read is refused by the field's name.
double lerNumeroDoCampo(const QString& texto, double padrao, const QString& campo) {
  if (texto.trimmed().isEmpty()) return padrao;
  QString erro;
  const std::optional<double> v = MaskUtils::parseBrDecimal(texto, &erro);
  if (!v) throw AppException(QStringLiteral("%1: %2").arg(campo, erro));
  return *v;
}

qint64 lerDiasDoCampo(const QString& texto, qint64 padrao, const QString& campo) {
  if (texto.trimmed().isEmpty()) return padrao;
  QString erro;
  const std::optional<qint64> v = MaskUtils::parseBrInteiro(texto, &erro);
  if (!v) throw AppException(QStringLiteral("%1: %2").arg(campo, erro));
  return *v;
}

// Rounds to the nearest centavo before formatting, so 1000 reais becomes 100000 centavos.
QString dinheiro(double reais) { return CurrencyFormatter::formatCentavos(std::llround(reais * 100.0), false); }

}  // namespace

// Without a profile the struct's initial texts stand. Each discount prefers its own parameter,
// then the general one; with neither, its "5,00" remains.
Limites limitesDoPerfil(const std::optional<CargoModel>& perfil) {
  Limites l;
  if (!perfil) return l;
  const QVariantMap& p = perfil->parametros;
  auto umaCasa = [](double v) { return MaskUtils::formatarPercentual(v); };
  const auto geral = numeroDoParametro(p, "max_discount_percent");
  if (const auto v = numeroDoParametro(p, "max_item_discount_percent"))
    l.descontoItem = umaCasa(*v);
  else if (geral)
    l.descontoItem = umaCasa(*geral);
  if (const auto v = numeroDoParametro(p, "max_sale_discount_percent"))
    l.descontoVenda = umaCasa(*v);
  else if (geral)
    l.descontoVenda = umaCasa(*geral);
  l.tetoSangria = dinheiro(numeroDoParametro(p, "max_withdrawal_amount").value_or(500));
  l.tetoSuprimento = dinheiro(numeroDoParametro(p, "max_supply_amount").value_or(1000));
  // With no numeric amount in reais, the text comes from the profile's maxRefundCents, already in
  // centavos and so not passed through dinheiro.
  if (const auto v = numeroDoParametro(p, "max_refund_amount"))
    l.tetoEstorno = dinheiro(*v);
  else
    l.tetoEstorno = CurrencyFormatter::formatCentavos(perfil->maxRefundCents(), false);
  // A double and an integer are formatted differently; a value of another type leaves the initial
  // "30".
  const QVariant fiado = p.value(QStringLiteral("max_credit_days"));
  if (fiado.typeId() == QMetaType::Double)
    l.prazoFiado = CurrencyFormatter::formatQuantity(fiado.toDouble());
  else if (numeroDoParametro(p, "max_credit_days"))
    l.prazoFiado = QString::number(fiado.toLongLong());
  return l;
}

QVariantMap parametrosDosLimites(const Limites& l) {
  // Fields are read one by one, so with several bad ones the exception names only the first in
  // this reading order.
  const double item = lerNumeroDoCampo(l.descontoItem, 5, QStringLiteral("Desconto Máx. Item (%)"));
  const double venda = lerNumeroDoCampo(l.descontoVenda, 5, QStringLiteral("Desconto Máx. Venda (%)"));
  const double estorno = lerNumeroDoCampo(l.tetoEstorno, 500, QStringLiteral("Teto Estorno (R$)"));
  const double sangria = lerNumeroDoCampo(l.tetoSangria, 500, QStringLiteral("Teto Sangria (R$)"));
  const double suprimento = lerNumeroDoCampo(l.tetoSuprimento, 1000, QStringLiteral("Teto Suprimento (R$)"));
  const qint64 dias = lerDiasDoCampo(l.prazoFiado, 30, QStringLiteral("Prazo Máx. Fiado (Dias)"));
  // centavos from reais: rounded to a millionth first, so 45.67 gives 4567 and not 4566
  double centavos = std::trunc(std::round(estorno * 100.0 * 1e6) / 1e6);
  // Converting a double outside the qint64 range is undefined. The maximum itself would round up
  // to 2^63 as a double, one past the range; half of it leaves room for the cast below.
  constexpr double kMax = static_cast<double>(std::numeric_limits<qint64>::max() / 2);
  centavos = std::clamp(centavos, -kMax, kMax);
  // The general discount is the larger of the two: item 5 and sale 10 store 10. The refund ceiling
  // goes in twice, in reais and in centavos, both from the same field, so they must change
  // together.
  return {{QStringLiteral("max_item_discount_percent"), item},
          {QStringLiteral("max_sale_discount_percent"), venda},
          {QStringLiteral("max_discount_percent"), std::max(item, venda)},
          {QStringLiteral("max_withdrawal_amount"), sangria},
          {QStringLiteral("max_supply_amount"), suprimento},
          {QStringLiteral("max_credit_days"), dias},
          {QStringLiteral("max_refund_amount"), estorno},
          {QStringLiteral("max_refund_cents"), static_cast<qint64>(centavos)}};
}

// A blank search keeps the whole catalogue. Groups are created only for entries that match, so no
// group is empty, and entries of one module join the same group even when they are apart in the
// catalogue.
QList<Grupo> agruparPorModulo(const QList<PermissaoModel>& catalogo, const QString& busca) {
  const QString q = busca.trimmed().toLower();
  QList<Grupo> grupos;
  for (const PermissaoModel& p : catalogo) {
    if (!q.isEmpty() && !p.nome.toLower().contains(q) && !p.code.toLower().contains(q) &&
        !p.descricao.toLower().contains(q) && !p.modulo.toLower().contains(q))
      continue;
    auto it = std::find_if(grupos.begin(), grupos.end(), [&p](const Grupo& g) { return g.modulo == p.modulo; });
    if (it == grupos.end()) {
      grupos.append({p.modulo, {}});
      // Appending may reallocate the list and invalidate the iterator, so it is taken again from
      // the new end.
      it = std::prev(grupos.end());
    }
    it->entradas.append(p);
  }
  return grupos;
}

}  // namespace PerfilAcessoForm
