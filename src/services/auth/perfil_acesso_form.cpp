#include "services/auth/perfil_acesso_form.h"

#include <cmath>
#include <limits>

namespace PerfilAcessoForm {

namespace {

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

double lerRealDoPerfil(const QString& texto, double padrao) {
  bool ok = false;
  const double v = texto.trimmed().toDouble(&ok);
  return (ok && std::isfinite(v)) ? v : padrao;
}

qint64 lerInteiro(const QString& texto, qint64 padrao) {
  bool ok = false;
  const qint64 v = texto.trimmed().toLongLong(&ok);
  return ok ? v : padrao;
}

}  // namespace

Limites limitesDoPerfil(const std::optional<CargoModel>& perfil) {
  Limites l;
  if (!perfil) return l;
  const QVariantMap& p = perfil->parametros;
  auto umaCasa = [](double v) { return QString::number(v, 'f', 1); };
  auto duasCasas = [](double v) { return QString::number(v, 'f', 2); };
  const auto geral = numeroDoParametro(p, "max_discount_percent");
  if (const auto v = numeroDoParametro(p, "max_item_discount_percent"))
    l.descontoItem = umaCasa(*v);
  else if (geral)
    l.descontoItem = umaCasa(*geral);
  if (const auto v = numeroDoParametro(p, "max_sale_discount_percent"))
    l.descontoVenda = umaCasa(*v);
  else if (geral)
    l.descontoVenda = umaCasa(*geral);
  l.tetoSangria = duasCasas(numeroDoParametro(p, "max_withdrawal_amount").value_or(500));
  l.tetoSuprimento = duasCasas(numeroDoParametro(p, "max_supply_amount").value_or(1000));
  if (const auto v = numeroDoParametro(p, "max_refund_amount"))
    l.tetoEstorno = duasCasas(*v);
  else
    l.tetoEstorno = QString::number(static_cast<double>(perfil->maxRefundCents()) / 100.0, 'f', 0);
  const QVariant fiado = p.value(QStringLiteral("max_credit_days"));
  if (fiado.typeId() == QMetaType::Double)
    l.prazoFiado = QString::number(fiado.toDouble(), 'g', 15);
  else if (numeroDoParametro(p, "max_credit_days"))
    l.prazoFiado = QString::number(fiado.toLongLong());
  return l;
}

QVariantMap parametrosDosLimites(const Limites& l) {
  const double item = lerRealDoPerfil(l.descontoItem, 5);
  const double venda = lerRealDoPerfil(l.descontoVenda, 5);
  const double estorno = lerRealDoPerfil(l.tetoEstorno, 500);
  // centavos from reais: rounded to a millionth first, so 45.67 gives 4567 and not 4566
  double centavos = std::trunc(std::round(estorno * 100.0 * 1e6) / 1e6);
  constexpr double kMax = static_cast<double>(std::numeric_limits<qint64>::max() / 2);
  centavos = std::clamp(centavos, -kMax, kMax);
  return {{QStringLiteral("max_item_discount_percent"), item},
          {QStringLiteral("max_sale_discount_percent"), venda},
          {QStringLiteral("max_discount_percent"), std::max(item, venda)},
          {QStringLiteral("max_withdrawal_amount"), lerRealDoPerfil(l.tetoSangria, 500)},
          {QStringLiteral("max_supply_amount"), lerRealDoPerfil(l.tetoSuprimento, 1000)},
          {QStringLiteral("max_credit_days"), lerInteiro(l.prazoFiado, 30)},
          {QStringLiteral("max_refund_amount"), estorno},
          {QStringLiteral("max_refund_cents"), static_cast<qint64>(centavos)}};
}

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
      it = std::prev(grupos.end());
    }
    it->entradas.append(p);
  }
  return grupos;
}

}  // namespace PerfilAcessoForm
