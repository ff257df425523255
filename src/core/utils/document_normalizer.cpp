#include "core/utils/document_normalizer.h"

QString DocumentNormalizer::normalizeDigits(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  }
  return out;
}

QString DocumentNormalizer::normalizeCpf(const QString& value) { return normalizeDigits(value).left(11); }

QString DocumentNormalizer::normalizeCnpj(const QString& value) { return normalizeDigits(value).left(14); }

QString DocumentNormalizer::normalizeCep(const QString& value) { return normalizeDigits(value).left(8); }

QString DocumentNormalizer::normalizeIbge(const QString& value) { return normalizeDigits(value).left(7); }

QString DocumentNormalizer::normalizeCpfCnpj(const QString& value) {
  const QString digits = normalizeDigits(value);
  return digits.size() > 11 ? digits.left(14) : digits.left(11);
}

QString DocumentNormalizer::normalizePhone(const QString& value) {
  const QString digits = normalizeDigits(value);
  if (digits.startsWith(QLatin1String("55")) && (digits.size() == 12 || digits.size() == 13)) return digits.mid(2);
  return digits;
}

QString DocumentNormalizer::normalizeIe(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) out += c.toUpper();
  }
  return out;
}
