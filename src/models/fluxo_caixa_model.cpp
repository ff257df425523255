/*
 * Adds up the daily cash-flow items into period totals and turns centavo amounts into display
 * text. Sums and differences stay in integer centavos and are formatted only at the end, so no
 * rounding enters the totals. Nothing is cached: each total walks the item list again, and a
 * change to the list shows in the next call.
 */
#include "models/fluxo_caixa_model.h"

#include "core/utils/currency_formatter.h"

namespace {
QString fcDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Adds the field that campo picks from each item. An empty list gives 0.
template <typename F>
qint64 fcSoma(const QList<FluxoCaixaItemModel>& itens, F campo) {
  qint64 t = 0;
  for (const FluxoCaixaItemModel& i : itens) t += campo(i);
  return t;
}
}  // namespace

QString FluxoCaixaItemModel::dataFormatada() const { return data.toString(QStringLiteral("dd/MM/yyyy")); }
QString FluxoCaixaItemModel::entradasRealizadasFormatada() const { return fcDinheiro(entradasRealizadasCentavos); }
QString FluxoCaixaItemModel::saidasRealizadasFormatada() const { return fcDinheiro(saidasRealizadasCentavos); }
QString FluxoCaixaItemModel::entradasPrevistasFormatada() const { return fcDinheiro(entradasPrevistasCentavos); }
QString FluxoCaixaItemModel::saidasPrevistasFormatada() const { return fcDinheiro(saidasPrevistasCentavos); }
QString FluxoCaixaItemModel::saldoProjetadoFormatado() const { return fcDinheiro(saldoProjetadoCentavos); }
// The day's own result, without the opening balance or earlier days: 50000 in and 20000 out gives
// 30000 centavos. It is negative when more went out than came in.
QString FluxoCaixaItemModel::saldoRealizadoFormatado() const {
  return fcDinheiro(entradasRealizadasCentavos - saidasRealizadasCentavos);
}
// The same difference over the forecast amounts, which the realised ones do not enter.
QString FluxoCaixaItemModel::saldoPrevistoFormatado() const {
  return fcDinheiro(entradasPrevistasCentavos - saidasPrevistasCentavos);
}

qint64 FluxoCaixaPeriodoModel::totalEntradasRealizadasCentavos() const {
  return fcSoma(itens, [](const FluxoCaixaItemModel& i) { return i.entradasRealizadasCentavos; });
}
qint64 FluxoCaixaPeriodoModel::totalSaidasRealizadasCentavos() const {
  return fcSoma(itens, [](const FluxoCaixaItemModel& i) { return i.saidasRealizadasCentavos; });
}
qint64 FluxoCaixaPeriodoModel::totalEntradasPrevistasCentavos() const {
  return fcSoma(itens, [](const FluxoCaixaItemModel& i) { return i.entradasPrevistasCentavos; });
}
qint64 FluxoCaixaPeriodoModel::totalSaidasPrevistasCentavos() const {
  return fcSoma(itens, [](const FluxoCaixaItemModel& i) { return i.saidasPrevistasCentavos; });
}
QString FluxoCaixaPeriodoModel::saldoInicialFormatado() const { return fcDinheiro(saldoInicialCentavos); }
QString FluxoCaixaPeriodoModel::totalEntradasRealizadasFormatado() const {
  return fcDinheiro(totalEntradasRealizadasCentavos());
}
QString FluxoCaixaPeriodoModel::totalSaidasRealizadasFormatado() const {
  return fcDinheiro(totalSaidasRealizadasCentavos());
}
// Movement within the period only; saldoInicialCentavos is not added.
QString FluxoCaixaPeriodoModel::saldoRealizadoPeriodoFormatado() const {
  return fcDinheiro(saldoRealizadoPeriodoCentavos());
}
QString FluxoCaixaPeriodoModel::totalEntradasPrevistasFormatado() const {
  return fcDinheiro(totalEntradasPrevistasCentavos());
}
QString FluxoCaixaPeriodoModel::totalSaidasPrevistasFormatado() const {
  return fcDinheiro(totalSaidasPrevistasCentavos());
}
QString FluxoCaixaPeriodoModel::saldoPrevistoPeriodoFormatado() const {
  return fcDinheiro(saldoPrevistoPeriodoCentavos());
}
// Shows the running balance held by the last item, or the opening balance when there are no items.
// It is not recomputed from the totals, so the items must be in date order for the last one to be
// the period's end.
QString FluxoCaixaPeriodoModel::saldoFinalProjetadoFormatado() const {
  return fcDinheiro(saldoFinalProjetadoCentavos());
}
