/*
 * Derives a record's display code from its number, then its id, and last from a hash of the text.
 */
#include "core/utils/registro_codigo_helper.h"

#include "core/utils/document_normalizer.h"

QString RegistroCodigoHelper::formatarNumero(const QString& numero, const QString& id) {
  const QString numeroTexto = numero.trimmed();
  // The literal text "null", in any case, counts as no number.
  if (!numeroTexto.isEmpty() && numeroTexto.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0) {
    const QString digits = DocumentNormalizer::normalizeDigits(numeroTexto);
    if (!digits.isEmpty()) return digits.right(8).rightJustified(6, QLatin1Char('0'));
  }

  const QString idTexto = id.trimmed();
  const QString base = idTexto.isEmpty() ? numeroTexto : idTexto;
  if (base.isEmpty()) return QStringLiteral("000000");

  const QString digits = DocumentNormalizer::normalizeDigits(base);
  if (!digits.isEmpty()) return digits.right(6).rightJustified(6, QLatin1Char('0'));

  // no digit at all: a stable code from the text
  qint64 h = 0;
  // The remainder at each step keeps h below 2^31, so h * 31 cannot overflow.
  for (const QChar c : base) h = (h * 31 + c.unicode()) % (qint64(1) << 31);
  // The + 1 gives 1 to 999999, never the "000000" of a blank record: "AB" hashes to 2081 and shows
  // "002082".
  return QString::number(h % 999999 + 1).rightJustified(6, QLatin1Char('0'));
}

QString RegistroCodigoHelper::formatarTag(const QString& numero, const QString& id) {
  return QLatin1Char('#') + formatarNumero(numero, id);
}
