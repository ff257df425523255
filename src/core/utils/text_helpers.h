#pragma once

#include <QString>

// Small text helpers shared by the formatters and masks.
namespace TextHelpers {

// "" for a null text, the text otherwise (callers and stored rows tell NULL from empty).
inline QString orEmpty(const QString& value) { return value.isNull() ? QString(QLatin1String("")) : value; }

// "1234567" -> "1.234.567": Brazilian thousands grouping of a run of digits.
inline QString groupThousands(const QString& digits) {
  QString out;
  out.reserve(digits.size() + digits.size() / 3);
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char('.');
    out += digits.at(i);
  }
  return out;
}

}  // namespace TextHelpers
