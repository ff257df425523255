#pragma once

#include <QtGlobal>

#include <optional>

// Money arithmetic without binary floating point: a quantity, a percentage or an amount in
// reais typed as a real is read as the decimal it was written as (its shortest decimal
// form), every product is taken in integers and rounded once, halves away from zero.
namespace DinheiroExato {
// n / d to the nearest integer, halves away from zero; d must not be 0.
qint64 dividirArredondado(qint64 n, qint64 d);
// The real as an integer of `casas` decimals (1.005 with 3 -> 1005), halves away from
// zero; none when it is not finite or does not fit.
std::optional<qint64> escalar(double valor, int casas);
// quantity x unit price, in centavos: the line total before its discount. Quantities count
// to the thousandth of a unit.
qint64 totalLinha(double quantidade, qint64 precoUnitarioCentavos);
// The same with the quantity to the ten-thousandth, as a fiscal note's quantity holds it:
// a price label's weight is kept that fine.
qint64 totalLinhaDezMilesimos(double quantidade, qint64 precoUnitarioCentavos);
// percentual % of the base (0.29 % of 25000 -> 73).
qint64 percentualDe(qint64 baseCentavos, double percentual);
// The base that, with percentual % added, gives the value: value / (1 + p/100).
qint64 semAcrescimoPercentual(qint64 valorCentavos, double percentual);
// The value before percentual % was taken off: value / (1 - p/100); 0 when p is 100 or more.
qint64 antesDoDescontoPercentual(qint64 valorCentavos, double percentual);
// An amount in reais (12.34) as centavos.
qint64 reaisParaCentavos(double reais);
// centavos x fator (a unit saving times a quantity), fator to the thousandth.
qint64 multiplicarPorQuantidade(qint64 centavos, double quantidade);
}  // namespace DinheiroExato
