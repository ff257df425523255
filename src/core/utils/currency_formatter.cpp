/*
 * Converts between integer centavos and Brazilian money text, and formats quantities. Parsing
 * cleans the text, tries an exact reading of the digits, and turns to floating point only for what
 * that reading refuses, so ordinary amounts never pick up binary rounding errors.
 */
#include "core/utils/currency_formatter.h"

#include "core/utils/text_helpers.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Exact decimal reading of "[sign]digits[.digits]" to centavos, rounding the third
// decimal half away from zero; empty when the text has another form or overflows.
std::optional<qint64> exactCentavos(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QString intPart = m.captured(2);
  const QString frac = m.captured(3);
  if (intPart.isEmpty() && frac.isEmpty()) return std::nullopt;
  QString intDigits = intPart;
  while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0'))) intDigits.remove(0, 1);
  // Sixteen digits times 100 stay below 10^18 and fit a qint64; seventeen might not.
  if (intDigits.size() > 16) return std::nullopt;
  qint64 value = intDigits.isEmpty() ? 0 : intDigits.toLongLong();
  value *= 100;
  const QString two = frac.left(2).leftJustified(2, QLatin1Char('0'));
  value += two.toLongLong();
  // Only the third decimal decides: "1.999" gives 199 + 1 = 200, "0.0049" gives 0.
  if (frac.size() > 2 && frac.at(2).unicode() >= '5') value += 1;
  return m.captured(1) == QLatin1String("-") ? -value : value;
}

}  // namespace

QString CurrencyFormatter::formatCentavos(qint64 centavos, bool includeSymbol) {
  const bool negative = centavos < 0;
  // Negating as unsigned also covers the smallest qint64, which has no positive counterpart.
  const quint64 abs = negative ? 0 - static_cast<quint64>(centavos) : static_cast<quint64>(centavos);
  const QString reais = TextHelpers::groupThousands(QString::number(abs / 100));
  const QString cents = QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
  const QString number = reais + QLatin1Char(',') + cents;
  const QString symbol = includeSymbol ? QStringLiteral("R$ ") : QStringLiteral(" ");
  QString out = (negative ? QStringLiteral("-") : QString()) + symbol + number;
  return out.trimmed();
}

qint64 CurrencyFormatter::parseToCentavos(const QString& text) {
  QString s = text.trimmed();
  if (s.isEmpty()) return 0;
  s.remove(QStringLiteral("R$"));
  s.remove(QLatin1Char(' '));
  s.remove(QChar(0x00A0));
  s = s.trimmed();
  if (s.isEmpty()) return 0;
  // A comma makes the points thousands separators: "2.500,75" gives 250075, but "2.500" alone
  // gives 250.
  if (s.contains(QLatin1Char(','))) {
    s.remove(QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
  }
  if (const auto exact = exactCentavos(s)) return *exact;

  // exponent forms ("1e3") go through floating point
  static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
  if (!number.match(s).hasMatch()) return 0;
  bool ok = false;
  const double value = s.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return 0;
  const double scaled = std::round(value * 100.0);
  // Keeps the cast below the qint64 limit of about 9.22e18.
  if (std::fabs(scaled) >= 9.2e18) return 0;
  return static_cast<qint64>(scaled);
}

QString CurrencyFormatter::formatQuantity(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  if (value == std::round(value)) return QString::number(value, 'f', 0);
  QString s = QString::number(value, 'f', 3);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char(','))) s.chop(1);
  // A tiny negative such as -0.0004 becomes "-0,000", then "-0", and loses its sign here.
  if (s == QLatin1String("-0")) return QStringLiteral("0");
  return s;
}
