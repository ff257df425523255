/*
 * Reduces typed or stored text to the characters that identify a document, postal code or phone,
 * and checks CNPJs. Digit-only text is filtered and cut to length without verification, while text
 * with a letter must pass the check-digit test to be rewritten as a CNPJ. The filters are the
 * base: the normalizers build on them, and tipoPessoa classifies what normalizeCpfCnpj returns.
 */
#include "core/utils/document_normalizer.h"

#include "core/utils/text_helpers.h"

namespace {

// Narrower than QChar::isDigit, which also accepts the decimal digits of other scripts.
bool isAsciiDigit(char16_t u) { return u >= '0' && u <= '9'; }
bool isAsciiUpper(char16_t u) { return u >= 'A' && u <= 'Z'; }

// Counts any Unicode letter, so an accented one also leads to the strict CNPJ path, although
// documentCharacters would drop it.
bool hasLetter(const QString& value) {
  for (const QChar c : value) {
    if (c.isLetter()) return true;
  }
  return false;
}

}  // namespace

QString DocumentNormalizer::normalizeDigits(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    if (isAsciiDigit(c.unicode())) out += c;
  }
  return out;
}

QString DocumentNormalizer::documentCharacters(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    if (isAsciiDigit(u) || isAsciiUpper(u)) {
      out += c;
    } else if (u >= 'a' && u <= 'z') {
      out += QChar(static_cast<char16_t>(u - 'a' + 'A'));
    }
  }
  return out;
}

QString DocumentNormalizer::normalizeCpf(const QString& value) { return normalizeDigits(value).left(11); }

QString DocumentNormalizer::normalizeCnpj(const QString& value) {
  if (!hasLetter(value)) return normalizeDigits(value).left(14);
  const QString chars = documentCharacters(value);
  return isCanonicalCnpj(chars) ? chars : TextHelpers::orEmpty(value);
}

QString DocumentNormalizer::normalizeCep(const QString& value) { return normalizeDigits(value).left(8); }

QString DocumentNormalizer::normalizeIbge(const QString& value) { return normalizeDigits(value).left(7); }

QString DocumentNormalizer::normalizeCpfCnpj(const QString& value) {
  if (hasLetter(value)) return normalizeCnpj(value);
  const QString digits = normalizeDigits(value);
  // Short input is not padded: 9 digits stay 9, and 12 stay 12.
  return digits.size() > 11 ? digits.left(14) : digits.left(11);
}

// A document of 12 or 13 digits fits neither length and gives semDocumento.
QString DocumentNormalizer::tipoPessoa(const QString& documento, const QString& semDocumento) {
  const QString canonico = normalizeCpfCnpj(documento);
  // letters make a CNPJ only once it is whole and valid: a partly typed one is no document yet
  if (canonico.size() == 14 && hasCnpjLength(canonico)) return QStringLiteral("PJ");
  if (canonico.size() == 11) return QStringLiteral("PF");
  return semDocumento;
}

QString DocumentNormalizer::normalizePhone(const QString& value) {
  const QString digits = normalizeDigits(value);
  // The length test protects numbers whose area code is 55: with 10 or 11 digits they are kept
  // whole.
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

// For "12ABC34501DE" the first sum is 459, remainder 8, digit 3; the second, with that 3 included,
// is 424, remainder 6, digit 5, giving "35".
QString DocumentNormalizer::cnpjCheckDigits(const QString& base) {
  if (base.size() != 12) return {};
  int values[13] = {};
  for (int i = 0; i < 12; ++i) {
    const char16_t u = base.at(i).unicode();
    if (!isAsciiDigit(u) && !isAsciiUpper(u)) return {};
    values[i] = u - '0';
  }
  auto digit = [&values](int count) {
    int sum = 0;
    int weight = 2;
    for (int i = count - 1; i >= 0; --i) {
      sum += values[i] * weight;
      weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return r < 2 ? 0 : 11 - r;
  };
  // Has to be stored before digit(13) runs, because the second sum reads it.
  values[12] = digit(12);
  const int second = digit(13);
  return QString(QChar(static_cast<char16_t>('0' + values[12]))) + QChar(static_cast<char16_t>('0' + second));
}

bool DocumentNormalizer::isCanonicalCnpj(const QString& value) {
  if (value.size() != 14) return false;
  bool repeated = true;
  for (const QChar c : value) {
    if (c != value.at(0)) repeated = false;
  }
  // Fourteen zeros would otherwise pass, as both their sums are 0 and give the digits "00".
  if (repeated) return false;
  // Punctuation or lower case in the base yields an empty text here, which never equals the two
  // final characters.
  return cnpjCheckDigits(value.left(12)) == value.mid(12);
}

bool DocumentNormalizer::hasCnpjLength(const QString& value) {
  if (!hasLetter(value)) return normalizeDigits(value).size() == 14;
  return isCanonicalCnpj(documentCharacters(value));
}
