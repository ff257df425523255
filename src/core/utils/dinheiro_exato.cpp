/*
 * Turns reals into scaled integers and computes on those, so an amount in centavos does not pick
 * up binary fraction errors. Quantities and percentages go through escalar first, and the
 * resulting integers go to multiplicarDividir, which divides a 128-bit product and rounds it once.
 * A real that escalar refuses raises no error: the callers answer 0, or the unchanged value when a
 * surcharge is being removed. No state is kept between calls.
 */
#include "core/utils/dinheiro_exato.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr int kCasasQuantidade = 3;
constexpr int kCasasPercentual = 6;

qint64 potenciaDez(int n) {
  qint64 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// a x b / d rounded once; the product is kept exact in two 64-bit halves when it does not
// fit in one (Windows' compiler has no 128-bit integer).
qint64 multiplicarDividir(qint64 a, qint64 b, qint64 d) {
  const bool negativo = ((a < 0) != (b < 0)) != (d < 0);
  unsigned long long ua = static_cast<unsigned long long>(a < 0 ? -a : a);
  unsigned long long ub = static_cast<unsigned long long>(b < 0 ? -b : b);
  const unsigned long long ud = static_cast<unsigned long long>(d < 0 ? -d : d);
  // schoolbook product of 32-bit halves: hi:lo = ua * ub
  const unsigned long long a0 = ua & 0xFFFFFFFFull, a1 = ua >> 32, b0 = ub & 0xFFFFFFFFull, b1 = ub >> 32;
  const unsigned long long p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Three terms below 2^32 cannot overflow 64 bits; what rises above bit 31 is the carry added
  // into hi.
  const unsigned long long meio = (p00 >> 32) + (p01 & 0xFFFFFFFFull) + (p10 & 0xFFFFFFFFull);
  unsigned long long lo = (p00 & 0xFFFFFFFFull) | (meio << 32);
  unsigned long long hi = p11 + (p01 >> 32) + (p10 >> 32) + (meio >> 32);
  // long division of hi:lo by ud, one bit at a time
  unsigned long long q = 0, r = 0;
  for (int bit = 127; bit >= 0; --bit) {
    // When the top bit is set, the shift drops it and r reads too small. The true remainder is
    // then larger than ud, and the wrapping unsigned subtraction still gives the right one.
    const bool topo = (r >> 63) != 0;
    r = (r << 1) | (bit >= 64 ? (hi >> (bit - 64)) & 1ull : (lo >> bit) & 1ull);
    if (topo || r >= ud) {
      r -= ud;
      // A quotient bit at 63 or higher is already beyond qint64, so the result stops at the limit
      // for its sign instead of wrapping.
      if (bit >= 63) return negativo ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
      q |= 1ull << bit;
    }
  }
  // halves away from zero: r / ud >= 1/2
  if (r >= ud - r) ++q;
  // Rounding up may have lifted q one past the largest qint64.
  if (q > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
    return negativo ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
  return negativo ? -static_cast<qint64>(q) : static_cast<qint64>(q);
}

}  // namespace

namespace DinheiroExato {

qint64 dividirArredondado(qint64 n, qint64 d) { return multiplicarDividir(n, 1, d); }

// 1.005 with 2 decimals reads 100, finds 5 as the first dropped digit and gives 101, although the
// double itself lies slightly below 1.005.
std::optional<qint64> escalar(double valor, int casas) {
  if (!std::isfinite(valor)) return std::nullopt;
  // the shortest text that reads back as the same double: what was typed or weighed
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
  // A very large real needs more than 64 characters in fixed notation and ends here as none.
  if (res.ec != std::errc()) return std::nullopt;
  const std::string texto(buf, res.ptr);
  const bool negativo = !texto.empty() && texto.front() == '-';
  qint64 inteiro = 0;
  int decimaisLidas = 0;
  bool depoisDoPonto = false;
  int proximo = -1;  // first digit past the kept decimals
  for (char c : texto) {
    if (c == '-') continue;
    if (c == '.') {
      depoisDoPonto = true;
      continue;
    }
    const int dig = c - '0';
    if (depoisDoPonto && decimaisLidas == casas) {
      if (proximo < 0) proximo = dig;
      continue;
    }
    // Tested before multiplying, because signed overflow is undefined behaviour.
    if (inteiro > (std::numeric_limits<qint64>::max() - dig) / 10) return std::nullopt;
    inteiro = inteiro * 10 + dig;
    if (depoisDoPonto) ++decimaisLidas;
  }
  // Pads a short fraction: 12.3 with 2 decimals goes from 123 to 1230.
  for (; decimaisLidas < casas; ++decimaisLidas) {
    if (inteiro > std::numeric_limits<qint64>::max() / 10) return std::nullopt;
    inteiro *= 10;
  }
  if (proximo >= 5) ++inteiro;
  return negativo ? -inteiro : inteiro;
}

qint64 totalLinha(double quantidade, qint64 precoUnitarioCentavos) {
  return multiplicarPorQuantidade(precoUnitarioCentavos, quantidade);
}

// The fourth decimal can change the total: 1.2345 x 999 gives 1233 here, but 1234 through
// totalLinha, which first rounds the quantity to 1.235.
qint64 totalLinhaDezMilesimos(double quantidade, qint64 precoUnitarioCentavos) {
  const auto q = escalar(quantidade, 4);
  if (!q) return 0;
  return multiplicarDividir(*q, precoUnitarioCentavos, 10000);
}

qint64 multiplicarPorQuantidade(qint64 centavos, double quantidade) {
  const auto q = escalar(quantidade, kCasasQuantidade);
  if (!q) return 0;
  return multiplicarDividir(*q, centavos, potenciaDez(kCasasQuantidade));
}

// 0.29 becomes 290000, and 25000 x 290000 / 100000000 is 72.5, rounded to 73.
qint64 percentualDe(qint64 baseCentavos, double percentual) {
  const auto p = escalar(percentual, kCasasPercentual);
  if (!p) return 0;
  return multiplicarDividir(baseCentavos, *p, 100 * potenciaDez(kCasasPercentual));
}

qint64 semAcrescimoPercentual(qint64 valorCentavos, double percentual) {
  const auto p = escalar(percentual, kCasasPercentual);
  if (!p) return valorCentavos;
  // 100 % on the scale of *p: 1100 with 10 % is 1100 x 100000000 / 110000000 = 1000.
  const qint64 escala = 100 * potenciaDez(kCasasPercentual);
  return multiplicarDividir(valorCentavos, escala, escala + *p);
}

qint64 antesDoDescontoPercentual(qint64 valorCentavos, double percentual) {
  const auto p = escalar(percentual, kCasasPercentual);
  const qint64 escala = 100 * potenciaDez(kCasasPercentual);
  // Keeps the divisor below above zero.
  if (!p || *p >= escala) return 0;
  return multiplicarDividir(valorCentavos, escala, escala - *p);
}

qint64 reaisParaCentavos(double reais) { return escalar(reais, 2).value_or(0); }

}  // namespace DinheiroExato
