/*
 * Builds receipt text line by line in one growing buffer, out_, for a width of largura_ columns.
 * Padding is counted on the text without the tags cleanTags matches, while the text written keeps
 * them. Rules, centred lines, rows and banners all end in linha, which adds the line feed. The two
 * wrapping methods split with wrapText first, and that drops the tags.
 */
#include "services/fiscal/danfe/danfe_texto_termico.h"

#include <QRegularExpression>

QString DanfeTextoTermico::cleanTags(const QString& texto) {
  static const QRegularExpression tag(QStringLiteral("<<[A-Z0-9_:]+>>"));
  QString out = texto;
  out.remove(tag);
  return out;
}

void DanfeTextoTermico::linha(const QString& texto) {
  out_ += texto;
  out_ += QLatin1Char('\n');
}

void DanfeTextoTermico::regra(QChar c) { linha(QString(largura_, c)); }

void DanfeTextoTermico::centro(const QString& texto) {
  const int n = comprimentoVisivel(texto);
  if (n < largura_) {
    linha(QString((largura_ - n) / 2, QLatin1Char(' ')) + texto);
  } else {
    linha(texto);
  }
}

void DanfeTextoTermico::row(const QString& esquerda, const QString& direita) {
  // On 48 columns, sides of 5 and 8 leave 35 spaces; when they fill the line, one space still
  // parts them.
  const int gap = largura_ - comprimentoVisivel(esquerda) - comprimentoVisivel(direita);
  linha(esquerda + QString(gap > 0 ? gap : 1, QLatin1Char(' ')) + direita);
}

void DanfeTextoTermico::reverseBanner(const QString& texto, bool big) {
  const QString limpo = cleanTags(texto);
  // Big text gets half the columns: of 48, campo is 24, and 9 characters leave a pad of 15, 7
  // before and 8 after.
  const int campo = big ? largura_ / 2 : largura_;
  const int pad = qBound(0, campo - static_cast<int>(limpo.size()), campo);
  const QString corpo = QString(pad / 2, QLatin1Char(' ')) + limpo + QString(pad - pad / 2, QLatin1Char(' '));
  if (big) {
    linha(QStringLiteral("<<REVERSE_ON>><<BIG_ON>>") + corpo + QStringLiteral("<<BIG_OFF>><<REVERSE_OFF>>"));
  } else {
    linha(QStringLiteral("<<REVERSE_ON>>") + corpo + QStringLiteral("<<REVERSE_OFF>>"));
  }
}

QStringList DanfeTextoTermico::wrapText(const QString& texto, int largura) const {
  static const QRegularExpression brancos(QStringLiteral("\\s+"));
  const QString limpo = cleanTags(texto).trimmed();
  QStringList linhas;
  // Blank text gives no lines, so the wrapping callers append nothing.
  if (limpo.isEmpty()) return linhas;
  QString atual;
  for (const QString& palavra : limpo.split(brancos, Qt::SkipEmptyParts)) {
    if (atual.isEmpty()) {
      atual = palavra;
    } else if (atual.size() + 1 + palavra.size() <= largura) {
      atual += QLatin1Char(' ') + palavra;
    } else {
      linhas << atual;
      atual = palavra;
    }
  }
  linhas << atual;
  return linhas;
}

void DanfeTextoTermico::centroQuebrado(const QString& texto) {
  for (const QString& l : wrapText(texto, largura_)) centro(l);
}

void DanfeTextoTermico::esquerdaQuebrado(const QString& texto) {
  for (const QString& l : wrapText(texto, largura_)) linha(l);
}
