/*
 * Turns values into masked Brazilian text, and typed text back into numbers or a verdict on a
 * document. The document functions reduce the text through DocumentNormalizer and then choose by
 * its length. The number functions group digits through TextHelpers::groupThousands on the way out
 * and differ in strictness on the way in: parseBrDouble drops what it cannot read, while
 * parseBrInteiro and parseBrDecimal match the whole text against a pattern and report a reason. No
 * call leaves state behind for the next, apart from expressions compiled on first use.
 */
#include "core/utils/mask_utils.h"

#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/text_helpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Repeated digits need a test of their own because they satisfy the arithmetic: for eleven 1s the
// weighted sums are 54 and 65, both leave 10, and both check digits come out as 1.
bool allSameDigit(const QString& digits) {
  for (const QChar c : digits) {
    if (c != digits.at(0)) return false;
  }
  return true;
}

// Needs at least `count` characters, all of them 0-9. Remainders 0 and 1 give 0, since 11 - r
// would have two digits. For 123456789 the first sum is 210, remainder 1, digit 0; with that 0
// appended the second sum is 255, remainder 2, digit 9.
int checkDigit(const QString& digits, const int* weights, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += (digits.at(i).unicode() - '0') * weights[i];
  const int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

QString MaskUtils::formatarCpfCnpj(const QString& value) { return DocumentFormatter::formatCpfCnpj(value); }

QString MaskUtils::formatarComRotulo(const QString& value) {
  const QString digits = DocumentNormalizer::normalizeDigits(value);
  const QString chars = DocumentNormalizer::documentCharacters(value);
  if (chars != digits) {
    // letters: a CNPJ when valid, otherwise shown as given (never as the digits alone)
    if (DocumentNormalizer::isCanonicalCnpj(chars))
      return QStringLiteral("CNPJ: ") + DocumentFormatter::formatCnpj(chars);
  } else {
    // Text of digits alone is labelled by its length; the check digits are not tested here, unlike
    // for a text with letters.
    if (digits.size() == 11) return QStringLiteral("CPF: ") + DocumentFormatter::formatCpf(digits);
    if (digits.size() == 14) return QStringLiteral("CNPJ: ") + DocumentFormatter::formatCnpj(digits);
  }
  // Reached by other lengths and by letters that form no valid CNPJ. `digits` only decides whether
  // there is something to show, so text with letters and no digit gets the placeholder.
  if (!digits.isEmpty()) return QStringLiteral("Doc: ") + value;
  return QStringLiteral("Não configurado");
}

QString MaskUtils::rotuloDocumento(const QString& value) {
  const QString digits = DocumentNormalizer::normalizeDigits(value);
  const QString chars = DocumentNormalizer::documentCharacters(value);
  if (chars != digits)
    return DocumentNormalizer::isCanonicalCnpj(chars) ? QStringLiteral("CNPJ") : QStringLiteral("CPF/CNPJ");
  if (digits.size() == 11) return QStringLiteral("CPF");
  if (digits.size() == 14) return QStringLiteral("CNPJ");
  return QStringLiteral("CPF/CNPJ");
}

QString MaskUtils::formatarTelefone(const QString& value) {
  const QString d = DocumentNormalizer::normalizeDigits(value);
  if (d.size() == 11) return QStringLiteral("(%1) %2-%3").arg(d.mid(0, 2), d.mid(2, 5), d.mid(7, 4));
  if (d.size() == 10) return QStringLiteral("(%1) %2-%3").arg(d.mid(0, 2), d.mid(2, 4), d.mid(6, 4));
  // Other lengths are not cut to fit: 13 digits starting with 55 come back as given, and a null
  // text becomes an empty one.
  return TextHelpers::orEmpty(value);
}

QString MaskUtils::formatarCep(const QString& value) {
  const QString d = DocumentNormalizer::normalizeDigits(value);
  if (d.size() == 8) return d.left(5) + QLatin1Char('-') + d.mid(5);
  return TextHelpers::orEmpty(value);
}

QString MaskUtils::formatarQuantidade(double valor, int casasDecimais, bool removerZerosFinais) {
  if (!std::isfinite(valor)) valor = 0.0;
  const int casas = qBound(0, casasDecimais, 15);
  // Rounds the magnitude and leaves the sign for the end, because groupThousands counts every
  // character: "-123" would come out as "-.123". With two places, -1234.5 goes through "1234.50"
  // and "1.234,50" to "-1.234,50".
  const QString fixed = QString::number(std::fabs(valor), 'f', casas);
  const qsizetype point = fixed.indexOf(QLatin1Char('.'));
  QString intPart = point < 0 ? fixed : fixed.left(point);
  QString decimals = point < 0 ? QString() : fixed.mid(point + 1);
  // Only the decimals lose zeros, so 100 stays "100"; when none are left the comma is omitted too.
  if (removerZerosFinais) {
    while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
  }
  QString out = TextHelpers::groupThousands(intPart);
  if (!decimals.isEmpty()) out += QLatin1Char(',') + decimals;
  // a value that rounds to zero is shown without a sign
  const bool nonZero =
      std::any_of(fixed.cbegin(), fixed.cend(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
  if (valor < 0 && nonZero) out.prepend(QLatin1Char('-'));
  return out;
}

QString MaskUtils::formatarInteiro(qint64 valor) {
  const bool negative = valor < 0;
  // Negated as unsigned, because the lowest qint64 has no positive counterpart and -valor would
  // overflow.
  const quint64 abs = negative ? 0 - static_cast<quint64>(valor) : static_cast<quint64>(valor);
  const QString out = TextHelpers::groupThousands(QString::number(abs));
  return negative ? QLatin1Char('-') + out : out;
}

QString MaskUtils::formatarPercentual(double valor) {
  if (!std::isfinite(valor)) valor = 0.0;
  // The value is already a percentage and is not multiplied by 100; the integer part is not
  // grouped, so 1234.5 gives "1234,50".
  QString s = QString::number(valor, 'f', 2);
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  // A small negative such as -0.001 rounds to "-0.00" and would otherwise keep its sign.
  if (s == QLatin1String("-0,00")) return QStringLiteral("0,00");
  return s;
}

double MaskUtils::parseBrDouble(const QString& text, double fallback) {
  QString s = text.trimmed();
  if (s.isEmpty()) return fallback;
  s.remove(QLatin1Char(' '));
  s = s.trimmed();
  if (s.contains(QLatin1Char(','))) {
    s.remove(QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
  } else if (s.count(QLatin1Char('.')) >= 2) {
    // Two or more points can only be grouping, so "1.234.567" is 1234567. A single point stays
    // decimal: "1.500" reads as 1.5 here, but as 1500 in parseBrInteiro and parseBrDecimal.
    s.remove(QLatin1Char('.'));
  }
  QString kept;
  for (const QChar c : s) {
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-')) kept += c;
  }
  static const QRegularExpression number(QStringLiteral("^-?(?:\\d+\\.?\\d*|\\.\\d+)$"));
  // Dropping characters can leave text that is no number: "10-5" keeps its inner minus and "1,2,3"
  // has become "1.2.3". Both give the fallback.
  if (!number.match(kept).hasMatch()) return fallback;
  bool ok = false;
  const double v = kept.toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

double MaskUtils::parseQuantidade(const QString& text) { return parseBrDouble(text, 0.0); }

std::optional<qint64> MaskUtils::parseBrInteiro(const QString& text, QString* erro) {
  const auto recusar = [erro](const QString& motivo) -> std::optional<qint64> {
    if (erro) *erro = motivo;
    return std::nullopt;
  };
  // Cleared before anything else, so that nullopt with an empty reason means blank text and not a
  // leftover from an earlier call.
  if (erro) erro->clear();
  QString s = text.trimmed();
  s.remove(QLatin1Char(' '));
  if (s.isEmpty()) return std::nullopt;
  // Captures the sign, the digits with their points, and what follows the comma. A point must be
  // followed by three digits, so "1.5" fails, while "1200," passes with an empty fraction.
  static const QRegularExpression forma(QStringLiteral("^(-?)([0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]+)(?:,([0-9]*))?$"));
  const QRegularExpressionMatch m = forma.match(s);
  if (!m.hasMatch()) {
    // digits with a point that groups nothing, or a comma, carry decimals
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9.,]*[0-9][0-9.,]*$"));
    if (decimal.match(s).hasMatch()) return recusar(QStringLiteral("Informe um número inteiro, sem casas decimais."));
    return recusar(QStringLiteral("Informe apenas números."));
  }
  const QString fracao = m.captured(3);
  for (const QChar c : fracao)
    if (c != QLatin1Char('0')) return recusar(QStringLiteral("Informe um número inteiro, sem casas decimais."));
  const QString digitos = m.captured(2).remove(QLatin1Char('.'));
  // Fifteen digits fit in qint64, so the conversion below cannot overflow. Leading zeros count
  // towards the limit.
  if (digitos.size() > 15) return recusar(QStringLiteral("Número grande demais."));
  const qint64 v = digitos.toLongLong();
  return m.captured(1).isEmpty() ? v : -v;
}

std::optional<double> MaskUtils::parseBrDecimal(const QString& text, QString* erro) {
  if (erro) erro->clear();
  QString s = text.trimmed();
  s.remove(QLatin1Char(' '));
  if (s.isEmpty()) return std::nullopt;
  // Unlike in parseBrInteiro, a comma needs at least one digit after it, so "1500," is refused.
  static const QRegularExpression forma(QStringLiteral("^-?(?:[0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]+)(?:,[0-9]+)?$"));
  bool ok = forma.match(s).hasMatch();
  const double v = ok ? s.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok) : 0.0;
  if (ok && std::isfinite(v)) return v;
  if (erro)
    *erro = QStringLiteral("\"%1\" não é um número. Use a vírgula para as casas decimais, como em 1.500,00.")
                .arg(text.trimmed());
  return std::nullopt;
}

bool MaskUtils::validarCPF(const QString& value) {
  // a CPF has no letters: one typed by mistake makes the text invalid, it is not skipped
  for (const QChar c : value) {
    if (c.isLetter()) return false;
  }
  const QString d = DocumentNormalizer::normalizeDigits(value);
  // The exact length guards the fixed positions read below.
  if (d.size() != 11 || allSameDigit(d)) return false;
  static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  // The second sum runs over ten digits, the first check digit included.
  return checkDigit(d, w1, 9) == d.at(9).unicode() - '0' && checkDigit(d, w2, 10) == d.at(10).unicode() - '0';
}

bool MaskUtils::validarCNPJ(const QString& value) {
  // The bare 14 characters or the mask "SS.SSS.SSS/SSSS-NN" (each mark optional, only in
  // its place); letters in either case; anything else is refused.
  QString chars;
  // How many characters had been read when the last mark was accepted; a second mark at the same
  // place, as in "12..345", is refused.
  int markedAt = -1;
  for (const QChar c : value.trimmed()) {
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
      chars += c.toUpper();
      continue;
    }
    const auto n = chars.size();
    // The count so far tells which mark may come now: after 2 or 5 characters a point, after 8 a
    // slash, after 12 a hyphen. Elsewhere 0 refuses any mark, and so an inner blank too.
    const char16_t expected = n == 2 || n == 5 ? u'.' : n == 8 ? u'/' : n == 12 ? u'-' : 0;
    if (expected == 0 || u != expected || markedAt == n) return false;
    markedAt = static_cast<int>(n);
  }
  return DocumentNormalizer::isCanonicalCnpj(chars);
}

QString MaskUtils::erroCpfCnpj(const QString& value, const QString& campo) {
  if (value.trimmed().isEmpty()) return {};
  const QString chars = DocumentNormalizer::documentCharacters(value);
  // a mark other than the mask's (".", "/", "-", spaces) is no part of a document
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    // Marks are accepted here in any place and number, which is looser than validarCNPJ.
    const bool marca = u == '.' || u == '/' || u == '-' || c.isSpace();
    const bool documento = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    if (!marca && !documento) return QStringLiteral("%1 inválido: use apenas números (e letras no CNPJ).").arg(campo);
  }
  if (chars.size() == 11) {
    // normalizeDigits drops letters, so a difference means that one of the eleven characters is
    // not a digit. Tested before validarCPF, which would refuse the letter too but lead to the
    // message about check digits.
    if (chars != DocumentNormalizer::normalizeDigits(chars))
      return QStringLiteral("%1 inválido: o CPF tem apenas números.").arg(campo);
    if (!validarCPF(chars))
      return QStringLiteral("%1 inválido: os dígitos verificadores do CPF não conferem.").arg(campo);
    return {};
  }
  if (chars.size() == 14) {
    if (!DocumentNormalizer::isCanonicalCnpj(chars))
      return QStringLiteral("%1 inválido: os dígitos verificadores do CNPJ não conferem.").arg(campo);
    return {};
  }
  return QStringLiteral("%1 incompleto: o CPF tem 11 dígitos e o CNPJ 14 caracteres.").arg(campo);
}
