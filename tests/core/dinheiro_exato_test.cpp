// Money through integers: each product against a decimal reference worked on the digits
// themselves, and the cases binary floating point got a cent wrong.
#include "core/utils/dinheiro_exato.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <limits>
#include <string>

namespace {

// The integer n / 10^casas rounded half away from zero, read off n's decimal digits.
qint64 referenciaDecimal(qint64 n, int casas) {
  const bool negativo = n < 0;
  std::string d = std::to_string(negativo ? -n : n);
  if (static_cast<int>(d.size()) <= casas) d = std::string(casas + 1 - d.size(), '0') + d;
  const std::string inteiro = d.substr(0, d.size() - casas);
  const char primeiraDecimal = d[d.size() - casas];
  qint64 r = std::stoll(inteiro) + (primeiraDecimal >= '5' ? 1 : 0);
  return negativo ? -r : r;
}

TEST(DinheiroExatoTest, TheCasesFloatingPointGotACentWrong) {
  EXPECT_EQ(DinheiroExato::totalLinha(1.005, 100), 101);
  EXPECT_EQ(DinheiroExato::totalLinha(4.1, 15), 62);
  EXPECT_EQ(DinheiroExato::percentualDe(25000, 0.29), 73);
  EXPECT_EQ(DinheiroExato::percentualDe(-25000, 0.29), -73);  // halves away from zero
  EXPECT_EQ(DinheiroExato::reaisParaCentavos(1.005), 101);
  EXPECT_EQ(DinheiroExato::reaisParaCentavos(0.285), 29);
  EXPECT_EQ(DinheiroExato::semAcrescimoPercentual(10250, 2.5), 10000);
  EXPECT_EQ(DinheiroExato::antesDoDescontoPercentual(9750, 2.5), 10000);
  EXPECT_EQ(DinheiroExato::antesDoDescontoPercentual(9750, 100), 0);
  // a value that cannot be a quantity gives nothing, never a wrapped number
  EXPECT_EQ(DinheiroExato::totalLinha(1e300, 100), 0);
  EXPECT_FALSE(DinheiroExato::escalar(std::numeric_limits<double>::quiet_NaN(), 3).has_value());
  // products past 64 bits are kept exact before the division
  EXPECT_EQ(DinheiroExato::dividirArredondado(7, 2), 4);
  EXPECT_EQ(DinheiroExato::dividirArredondado(-7, 2), -4);
  EXPECT_EQ(DinheiroExato::totalLinha(99999.999, 999999999), 99999998900000);
  EXPECT_EQ(DinheiroExato::percentualDe(9000000000000000, 50), 4500000000000000);
  EXPECT_EQ(DinheiroExato::percentualDe(9000000000000001, 50), 4500000000000001);
}

TEST(DinheiroExatoTest, RandomLinesPercentagesAndFeesMatchTheDecimalReference) {
  QRandomGenerator rng(20261217);
  int casosVistos = 0;
  for (int i = 0; i < 40000; ++i) {
    // a weighed or counted quantity to the thousandth, as the scale or the cashier gives it
    const qint64 milesimos = rng.bounded(1, 99999999);
    const double quantidade = static_cast<double>(milesimos) / 1000.0;
    const qint64 preco = rng.bounded(0, 2000000);
    ASSERT_EQ(DinheiroExato::totalLinha(quantidade, preco), referenciaDecimal(milesimos * preco, 3))
        << quantidade << " x " << preco;
    // a percentage with two decimals, as typed in a method's fee or a discount
    const qint64 centesimos = rng.bounded(0, 10001);
    const double percentual = static_cast<double>(centesimos) / 100.0;
    const qint64 base = rng.bounded(0, 100000000);
    ASSERT_EQ(DinheiroExato::percentualDe(base, percentual), referenciaDecimal(base * centesimos, 4))
        << percentual << "% de " << base;
    ++casosVistos;
  }
  EXPECT_EQ(casosVistos, 40000);
}

}  // namespace
