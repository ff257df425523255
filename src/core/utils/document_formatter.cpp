/*
 * Chooses a mask by counting the characters left once punctuation is dropped, and falls back to
 * the given text when no mask fits. Text with ASCII letters is settled first and must be a valid
 * CNPJ; digit-only text is judged by length alone, without verifying check digits.
 */
#include "core/utils/document_formatter.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/text_helpers.h"

namespace {

// Expects exactly 11 characters, which the callers check; mid would quietly give short pieces
// otherwise.
QString maskCpf(const QString& d) {
  return d.mid(0, 3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9, 2);
}

QString maskCnpj(const QString& d) {
  return d.mid(0, 2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
         d.mid(8, 4) + QLatin1Char('-') + d.mid(12, 2);
}

// A CNPJ with letters is masked only when it is valid; text without letters keeps the
// digit rules.
bool letteredCnpj(const QString& value, QString* chars) {
  *chars = DocumentNormalizer::documentCharacters(value);
  // The two texts differ exactly when an ASCII letter is present: "12.ABC" gives "12ABC" against
  // "12".
  return *chars != DocumentNormalizer::normalizeDigits(value);
}

}  // namespace

QString DocumentFormatter::formatCpfCnpj(const QString& value) {
  QString chars;
  // Must come before the digit count: a CNPJ with three letters has 11 digits left and would be
  // masked as a CPF.
  if (letteredCnpj(value, &chars))
    return DocumentNormalizer::isCanonicalCnpj(chars) ? maskCnpj(chars) : TextHelpers::orEmpty(value);
  const QString digits = DocumentNormalizer::normalizeDigits(value);
  if (digits.size() == 11) return maskCpf(digits);
  if (digits.size() == 14) return maskCnpj(digits);
  // 12 or 13 digits also end here, since nothing is cut to fit.
  return TextHelpers::orEmpty(value);
}

QString DocumentFormatter::formatCpf(const QString& value) {
  const QString digits = DocumentNormalizer::normalizeDigits(value).left(11);
  return digits.size() == 11 ? maskCpf(digits) : TextHelpers::orEmpty(value);
}

QString DocumentFormatter::formatCnpj(const QString& value) {
  QString chars;
  if (letteredCnpj(value, &chars))
    return DocumentNormalizer::isCanonicalCnpj(chars) ? maskCnpj(chars) : TextHelpers::orEmpty(value);
  const QString digits = DocumentNormalizer::normalizeDigits(value).left(14);
  return digits.size() == 14 ? maskCnpj(digits) : TextHelpers::orEmpty(value);
}
