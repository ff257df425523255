/*
 * Extracts a note's number and series from free text in two passes. The series label is matched
 * first and blanked out, so its digits cannot be taken for the number; then a labelled number is
 * sought, and failing that the first run of digits.
 */
#include "core/identidade/numero_nota.h"

#include <QRegularExpression>

namespace {

// Keeps one digit, so "000" gives "0"; text without digits gives an empty result.
QString nnSemZeros(const QString& texto) {
  QString d;
  for (const QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
  while (d.size() > 1 && d.startsWith(QLatin1Char('0'))) d.remove(0, 1);
  return d;
}

// digits grouped by dots or single blanks, as printed ("000.009.001", "9 001")
const QString kDigitos = QStringLiteral(R"(([0-9]+(?:[.\s][0-9]+)*))");

}  // namespace

NumeroNota NumeroNota::ler(const QString& texto) {
  NumeroNota n;
  QString t = texto.toUpper();
  static const QRegularExpression serie(QStringLiteral(R"((?<![A-Z])S[ÉE]R(?:IE)?(?![A-Z])\.?\s*[:ºª°]?\s*([0-9]+))"));
  const QRegularExpressionMatch s = serie.match(t);
  if (s.hasMatch()) {
    n.serie = nnSemZeros(s.captured(1));
    // what remains is read for the number, the series' place left blank
    t.replace(s.capturedStart(), s.capturedLength(), QStringLiteral(" "));
  }
  static const QRegularExpression rotulo(
      QStringLiteral(R"((?<![A-Z])(?:N[ÚU]MERO|NUM|NF-?E|NF|N\s*[ºª°]|NO|N)\.?\s*[:ºª°]?\s*)") + kDigitos);
  static const QRegularExpression solto(kDigitos + QStringLiteral(R"((?:\s*[-/]\s*([0-9]+))?)"));
  const QRegularExpressionMatch r = rotulo.match(t);
  if (r.hasMatch()) {
    n.numero = nnSemZeros(r.captured(1));
    // A labelled series wins over a trailing one: "Nº 123/2" gives series 2 only when no "Série"
    // was found.
    if (n.serie.isEmpty()) {
      static const QRegularExpression depois(QStringLiteral(R"(^\s*[-/]\s*([0-9]+))"));
      const QRegularExpressionMatch d = depois.match(t.mid(r.capturedEnd()));
      if (d.hasMatch()) n.serie = nnSemZeros(d.captured(1));
    }
  } else if (const QRegularExpressionMatch m = solto.match(t); m.hasMatch()) {
    n.numero = nnSemZeros(m.captured(1));
    if (n.serie.isEmpty() && m.lastCapturedIndex() >= 2) n.serie = nnSemZeros(m.captured(2));
  }
  // Zero is no note number, though it remains a valid series.
  if (n.numero == QLatin1String("0")) n.numero.clear();
  return n;
}
