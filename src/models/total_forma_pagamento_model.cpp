#include "models/total_forma_pagamento_model.h"

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"

namespace {
QString primeiroTexto(const QVariantMap& m, const char* a, const char* b, const char* padrao) {
  for (const char* k : {a, b}) {
    const QVariant v = m.value(QString::fromLatin1(k));
    if (v.isValid() && !v.isNull()) return v.toString();
  }
  return QString::fromUtf8(padrao);
}
}  // namespace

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
