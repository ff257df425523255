/*
 * Pins how amounts held as whole centavos turn into Brazilian money text and back, and how plain
 * quantities are written. Tables cover each direction by itself, then a round trip feeds the
 * formatter's output to the parser, so the two have to agree on sign, symbol and separators.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/currency_formatter.h"

#include <limits>

TEST(CurrencyFormatterTest, FormatCentavos) {
  struct Case {
    qint64 centavos;
    const char* withSymbol;
    const char* withoutSymbol;
  };
  // The minus goes before the symbol, or is followed by a space when there is no symbol. The
  // lowest qint64 has no positive counterpart, so its last digits, 08, come out right only if the
  // amount isn't simply negated.
  const Case cases[] = {
      {0, "R$ 0,00", "0,00"},
      {5, "R$ 0,05", "0,05"},
      {-5, "-R$ 0,05", "- 0,05"},
      {99, "R$ 0,99", "0,99"},
      {100, "R$ 1,00", "1,00"},
      {123456, "R$ 1.234,56", "1.234,56"},
      {250075, "R$ 2.500,75", "2.500,75"},
      {-250075, "-R$ 2.500,75", "- 2.500,75"},
      {100000000, "R$ 1.000.000,00", "1.000.000,00"},
      {std::numeric_limits<qint64>::max(), "R$ 92.233.720.368.547.758,07", "92.233.720.368.547.758,07"},
      {std::numeric_limits<qint64>::min(), "-R$ 92.233.720.368.547.758,08", "- 92.233.720.368.547.758,08"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrencyFormatter::formatCentavos(c.centavos), QString::fromUtf8(c.withSymbol)) << c.centavos;
    EXPECT_EQ(CurrencyFormatter::formatCentavos(c.centavos, false), QString::fromUtf8(c.withoutSymbol)) << c.centavos;
  }
}

TEST(CurrencyFormatterTest, ParseToCentavos) {
  struct Case {
    const char* text;
    qint64 centavos;
  };
  // A comma makes the points grouping marks. Half a centavo rounds away from zero, so "0,005" is 1
  // and "-0,005" is -1, and "1,005" must give 101 although the nearest double lies just below
  // 1.005. Unreadable text gives 0, the same as a real zero.
  const Case cases[] = {
      {"R$ 2.500,75", 250075},
      {"2.500,75", 250075},
      {"R$ 1.234,56", 123456},
      {"12,5", 1250},
      {"12.50", 1250},
      {"2.500", 250},  // no comma: the point is the decimal point
      {"-R$ 10,00", -1000},
      {"- 2.500,75", -250075},
      {"R$\u00a010,00", 1000},
      {"0,005", 1},
      {"-0,005", -1},
      {"0,0049", 0},
      {"1,005", 101},
      {"1,15", 115},
      {",5", 50},
      {"1e3", 100000},
      {"abc", 0},
      {"", 0},
      {"   ", 0},
      {"R$", 0},
      {"12,3,4", 0},
      {"1.2.3", 0},
      {"--5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrencyFormatter::parseToCentavos(QString::fromUtf8(c.text)), c.centavos) << c.text;
  }
  EXPECT_EQ(CurrencyFormatter::parseToCentavos(QString()), 0);
}

TEST(CurrencyFormatterTest, FormatAndParseRoundTrip) {
  // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold, so a parser that
  // kept the centavos in a double would fail here.
  for (qint64 v : {0LL, 1LL, -1LL, 10LL, 99LL, 100LL, 101LL, 123456LL, -987654321LL, 100000000LL, 9007199254740993LL,
                   std::numeric_limits<qint64>::max() / 10}) {
    EXPECT_EQ(CurrencyFormatter::parseToCentavos(CurrencyFormatter::formatCentavos(v)), v) << v;
    EXPECT_EQ(CurrencyFormatter::parseToCentavos(CurrencyFormatter::formatCentavos(v, false)), v) << v;
  }
}

TEST(CurrencyFormatterTest, FormatQuantity) {
  struct Case {
    double value;
    const char* text;
  };
  // At most three decimals, no trailing zeros and no grouping: 2500.5 is "2500,5". A value that
  // rounds to zero loses its minus, so -0.0004 is "0".
  const Case cases[] = {
      {3, "3"},       {1000, "1000"},   {-2, "-2"},     {0.0, "0"},         {-0.0, "0"},
      {1.5, "1,5"},   {0.125, "0,125"}, {2.05, "2,05"}, {2500.5, "2500,5"}, {2.0004, "2"},
      {-0.5, "-0,5"}, {-0.0004, "0"},   {1.9996, "2"},  {0.1 + 0.2, "0,3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CurrencyFormatter::formatQuantity(c.value), QString::fromUtf8(c.text)) << c.value;
  }
}
