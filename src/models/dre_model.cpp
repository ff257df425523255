/*
 * Formats the income statement's figures for display and finds a line by its code in the tree of
 * sub-lines.
 */
#include "models/dre_model.h"

#include "core/utils/currency_formatter.h"

QString DreLinhaModel::percentualVerticalFormatado() const {
  // QString::number ignores the locale and writes a dot, so the swap to a comma works on any
  // machine.
  return QString::number(percentualVertical, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

QString DreDemonstrativoModel::receitaBrutaFormatada() const {
  return CurrencyFormatter::formatCentavos(receitaBrutaCentavos);
}

QString DreDemonstrativoModel::ebitdaFormatado() const { return CurrencyFormatter::formatCentavos(ebitdaCentavos); }

QString DreDemonstrativoModel::textoPontoEquilibrio(qint64 centavos, bool atingivel) {
  return atingivel ? CurrencyFormatter::formatCentavos(centavos) : QStringLiteral("Não atingível");
}

namespace {
// Depth first, a line before its sub-lines: "1.1" is compared with "1.0", then looked for inside
// it, before the next top-level line. With duplicate codes the first in that order wins.
const DreLinhaModel* dreProcurar(const QList<DreLinhaModel>& linhas, const QString& codigo) {
  for (const DreLinhaModel& l : linhas) {
    if (l.codigo == codigo) return &l;
    if (const DreLinhaModel* s = dreProcurar(l.subLinhas, codigo)) return s;
  }
  return nullptr;
}
}  // namespace

// The pointer leads into this statement's own list, so it must not outlive the statement or a
// change to its lines.
const DreLinhaModel* DreDemonstrativoModel::linha(const QString& codigo) const { return dreProcurar(linhas, codigo); }
