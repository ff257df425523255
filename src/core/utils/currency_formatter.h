#pragma once

#include <QString>
#include <QtGlobal>

// Money is integer centavos everywhere; this turns it into Brazilian "R$" text and back.
class CurrencyFormatter {
 public:
  // 250075 -> "R$ 2.500,75"; -250075 -> "-R$ 2.500,75". Without the symbol:
  // "2.500,75" and "- 2.500,75" (the blank of the empty symbol stays).
  static QString formatCentavos(qint64 centavos, bool includeSymbol = true);

  // "R$ 2.500,75" -> 250075, "12.50" -> 1250 (a point without a comma is the decimal
  // point), "0,005" -> 1 (halves away from zero). Unreadable or blank text gives 0.
  static qint64 parseToCentavos(const QString& text);

  // 3 -> "3", 1.5 -> "1,5", 0.125 -> "0,125", 2.0004 -> "2" (three decimals at most).
  static QString formatQuantity(double value);
};
