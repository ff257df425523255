#include "core/utils/input_formatters.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/text_helpers.h"

#include <vector>

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int clampCursor(const TextEditValue& v) { return qBound(0, v.cursor, static_cast<int>(v.text.size())); }

TextEditValue atEnd(const QString& text) { return {text, static_cast<int>(text.size())}; }

// Inserts each mark before the digit at its index, when that digit exists.
struct Mark {
  int beforeDigit;
  const char* text;
};

QString applyMarks(const QString& digits, const std::vector<Mark>& marks) {
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    for (const Mark& m : marks) {
      if (m.beforeDigit == i) out += QLatin1String(m.text);
    }
    out += digits.at(i);
  }
  return out;
}

int digitsBefore(const QString& text, int cursor) {
  int n = 0;
  for (int i = 0; i < cursor; ++i) {
    if (isDigit(text.at(i))) ++n;
  }
  return n;
}

// Position right after the n-th digit of `shown`; 0 for n == 0; the end when there are
// fewer digits.
int afterNthDigit(const QString& shown, int n) {
  if (n <= 0) return 0;
  int count = 0;
  for (int i = 0; i < shown.size(); ++i) {
    if (isDigit(shown.at(i)) && ++count == n) return i + 1;
  }
  return static_cast<int>(shown.size());
}

}  // namespace

InputFormatter::~InputFormatter() = default;

TextEditValue CpfCnpjInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                      const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::documentCharacters(newValue.text);
  if (d.size() > 14) return oldValue;
  bool letters = false;
  for (int i = 0; i < d.size(); ++i) {
    if (isDigit(d.at(i))) continue;
    if (i >= 12 || !letras_) return oldValue;  // the check digits are digits, and so is a CPF
    letters = true;
  }
  // a CPF has no letters, so a letter already makes it a CNPJ
  if (d.size() <= 11 && !letters) return atEnd(applyMarks(d, {{3, "."}, {6, "."}, {9, "-"}}));
  return atEnd(applyMarks(d, {{2, "."}, {5, "."}, {8, "/"}, {12, "-"}}));
}

TextEditValue CpfInputFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::documentCharacters(newValue.text);
  if (d.size() > 11) return oldValue;
  for (const QChar c : d)
    if (!isDigit(c)) return oldValue;
  return atEnd(applyMarks(d, {{3, "."}, {6, "."}, {9, "-"}}));
}

TextEditValue CepInputFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::normalizeDigits(newValue.text);
  if (d.size() > 8) return oldValue;
  return atEnd(applyMarks(d, {{5, "-"}}));
}

TextEditValue PhoneInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                    const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::normalizeDigits(newValue.text);
  const auto nacional = [](const QString& n) {
    const int dash = n.size() == 11 ? 7 : 6;
    return applyMarks(n, {{0, "("}, {2, ") "}, {dash, "-"}});
  };
  if (d.size() <= 11) return atEnd(nacional(d));
  // Brazil's country code in front (the record drops it when saved); nothing else is cut
  if (d.size() <= 13 && d.startsWith(QLatin1String("55"))) return atEnd(QStringLiteral("+55 ") + nacional(d.mid(2)));
  return oldValue;
}

TextEditValue CurrencyInputFormatter::formatEditUpdate(const TextEditValue&, const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::normalizeDigits(newValue.text).left(11);
  const qint64 centavos = d.isEmpty() ? 0 : d.toLongLong();
  return atEnd(CurrencyFormatter::formatCentavos(centavos, false));
}

TextEditValue IntegerInputFormatter::formatEditUpdate(const TextEditValue&, const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::normalizeDigits(newValue.text).left(10);
  if (d.isEmpty()) return {QString(QLatin1String("")), 0};
  const QString shown = TextHelpers::groupThousands(d);
  return {shown, afterNthDigit(shown, digitsBefore(newValue.text, clampCursor(newValue)))};
}

QuantityInputFormatter::QuantityInputFormatter(int casasDecimais) : casasDecimais_(qMax(0, casasDecimais)) {}

TextEditValue QuantityInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                       const TextEditValue& newValue) const {
  const QString& text = newValue.text;
  if (text.isEmpty()) return {text, 0};
  const int cursor = clampCursor(newValue);

  // The characters kept from the previous text are those before the edit (up to the
  // cursor) and the common tail; a "." among them is one of our grouping dots. Only a
  // "." typed in this edit counts as a decimal point.
  const QString& old = oldValue.text;
  int prefix = 0;
  while (prefix < cursor && prefix < old.size() && old.at(prefix) == text.at(prefix)) ++prefix;
  int suffix = 0;
  while (suffix < text.size() - prefix && suffix < old.size() - prefix &&
         old.at(old.size() - 1 - suffix) == text.at(text.size() - 1 - suffix)) {
    ++suffix;
  }
  if (text.size() - suffix < cursor) suffix = static_cast<int>(text.size()) - cursor;
  const int typedEnd = static_cast<int>(text.size()) - suffix;

  int separator = -1;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const bool typed = i >= prefix && i < typedEnd;
    if (c == QLatin1Char(',') || (c == QLatin1Char('.') && typed)) {
      separator = i;
      break;
    }
  }

  QString intDigits;
  QString decDigits;
  for (int i = 0; i < text.size(); ++i) {
    if (!isDigit(text.at(i))) continue;
    if (separator < 0 || i < separator) {
      intDigits += text.at(i);
    } else {
      decDigits += text.at(i);
    }
  }
  const bool keepSeparator = separator >= 0 && casasDecimais_ > 0;
  if (intDigits.isEmpty() && !keepSeparator) return {QString(QLatin1String("")), 0};
  const bool syntheticZero = intDigits.isEmpty();
  if (syntheticZero) intDigits = QStringLiteral("0");
  intDigits.truncate(9);
  decDigits.truncate(casasDecimais_);

  QString shown = TextHelpers::groupThousands(intDigits);
  if (keepSeparator) shown += QLatin1Char(',') + decDigits;

  // Cursor: after as many shown digits as were typed before it, on the same side of
  // the separator.
  const int n = digitsBefore(text, cursor);
  const bool sepBefore = keepSeparator && separator < cursor;
  const int commaAt = static_cast<int>(shown.indexOf(QLatin1Char(',')));
  if (n == 0) return {shown, sepBefore ? commaAt + 1 : 0};
  int count = 0;
  bool passedComma = false;
  for (int i = 0; i < shown.size(); ++i) {
    const QChar c = shown.at(i);
    if (c == QLatin1Char(',')) {
      passedComma = true;
      if (sepBefore && count == n) return {shown, i + 1};
      continue;
    }
    if (!isDigit(c)) continue;
    if (syntheticZero && i == 0) continue;  // the "0" we put in front was not typed
    if (++count == n && (!sepBefore || passedComma)) return {shown, i + 1};
  }
  return {shown, static_cast<int>(shown.size())};
}

TextEditValue DateInputFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const {
  const QString d = DocumentNormalizer::normalizeDigits(newValue.text);
  if (d.size() > 8) return oldValue;
  return atEnd(applyMarks(d, {{2, "/"}, {4, "/"}}));
}
