#pragma once

#include <QString>
#include <QStringList>

// A person's initials for avatars: the first letters of the first two words (or of the
// first and the last), or the first two letters of a single word. Marks such as "(" or
// "-" are no initials: "Administrador (Demonstração)" gives "AD". Empty when no letter.
namespace Iniciais {

inline QString de(const QString& nome, bool comUltimaPalavra = false) {
  QStringList palavras;
  for (const QString& bruta : nome.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QString p;
    for (const QChar c : bruta)
      if (c.isLetterOrNumber()) p += c;
    if (!p.isEmpty()) palavras << p;
  }
  if (palavras.isEmpty()) return {};
  if (palavras.size() == 1) return palavras.first().left(2).toUpper();
  const QString& segunda = comUltimaPalavra ? palavras.last() : palavras.at(1);
  return (palavras.first().left(1) + segunda.left(1)).toUpper();
}

}  // namespace Iniciais
