#include "models/total_forma_pagamento_model.h"

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "models/tipo_forma_pagamento.h"

#include <algorithm>

namespace {
QString primeiroTexto(const QVariantMap& m, const char* a, const char* b, const char* padrao) {
  for (const char* k : {a, b}) {
    const QVariant v = m.value(QString::fromLatin1(k));
    if (v.isValid() && !v.isNull()) return v.toString();
  }
  return QString::fromUtf8(padrao);
}
bool grupoTemAlgum(const QString& s, std::initializer_list<const char*> partes) {
  return std::any_of(partes.begin(), partes.end(), [&](const char* p) { return s.contains(QString::fromUtf8(p)); });
}
}  // namespace

GrupoFormaCaixa TotalFormaPagamentoModel::grupo() const {
  const QString t = tipo.toUpper();
  const QString n = nome.toUpper();
  // money the customer still owes is no card money: "Fiado / Crédito Loja" names a credit
  if (TipoFormaPagamento::isAPrazoDoCliente(n, t)) return GrupoFormaCaixa::fiado;
  if (t == QStringLiteral("PIX") || n.contains(QStringLiteral("PIX"))) return GrupoFormaCaixa::pix;
  if (t == QStringLiteral("CREDITO") || t == QStringLiteral("CARTAO_CREDITO") ||
      grupoTemAlgum(n, {"CRÉDITO", "CREDITO"}))
    return GrupoFormaCaixa::credito;
  if (t == QStringLiteral("DINHEIRO") || n.contains(QStringLiteral("DINHEIRO"))) return GrupoFormaCaixa::dinheiro;
  if (t == QStringLiteral("DEBITO") || t == QStringLiteral("CARTAO_DEBITO") || grupoTemAlgum(n, {"DÉBITO", "DEBITO"}))
    return GrupoFormaCaixa::debito;
  if (grupoTemAlgum(t, {"VALE", "ALIMENT", "REFEIC"}) || grupoTemAlgum(n, {"VALE", "ALIMENT"}))
    return GrupoFormaCaixa::vale;
  if (grupoTemAlgum(t, {"FIADO", "PRAZO"}) || grupoTemAlgum(n, {"FIADO", "PRAZO"})) return GrupoFormaCaixa::fiado;
  return GrupoFormaCaixa::outras;
}

qint64 totalDoGrupo(const QList<TotalFormaPagamentoModel>& totais, GrupoFormaCaixa grupo) {
  qint64 soma = 0;
  for (const auto& t : totais)
    if (t.grupo() == grupo) soma += t.totalCentavos;
  return soma;
}

TotalFormaPagamentoModel TotalFormaPagamentoModel::fromMap(const QVariantMap& m) {
  TotalFormaPagamentoModel t;
  t.nome = primeiroTexto(m, "forma_pagamento_nome", "nome", "Outros");
  t.tipo = primeiroTexto(m, "forma_pagamento_tipo", "tipo", "OUTRO");
  t.icone = primeiroTexto(m, "forma_pagamento_icone", "icone", "payments");
  t.corHex = primeiroTexto(m, "forma_pagamento_cor_hex", "cor_hex", "#16A34A");
  t.totalCentavos = static_cast<qint64>(m.value(QStringLiteral("total_centavos")).toDouble());
  t.quantidadeVendas = static_cast<int>(m.value(QStringLiteral("quantidade_vendas")).toDouble());
  return t;
}

QString TotalFormaPagamentoModel::totalFormatado() const { return CurrencyFormatter::formatCentavos(totalCentavos); }

QString TotalFormaPagamentoModel::iconName() const {
  return MaterialIcons::contains(icone) ? icone : QStringLiteral("payments");
}

QColor TotalFormaPagamentoModel::color() const {
  const QColor c(corHex.trimmed());
  return c.isValid() ? c : QColor(0x16, 0xA3, 0x4A);
}
