#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// English a Portuguese screen must not show: Qt's own dialog texts and the database client
// libraries' messages. Whole words: "Cancel" is not the start of "Cancelar".
namespace PalavrasEmIngles {

inline const QStringList& lista() {
  static const QStringList palavras = {"Look in",
                                       "File name",
                                       "could not",
                                       "Cancel",
                                       "Open",
                                       "Files of type",
                                       "Name or service not known",
                                       "server closed",
                                       "timeout expired",
                                       "does not exist"};
  return palavras;
}

// The first listed word the text holds, or an empty text.
inline QString achada(const QString& texto) {
  for (const QString& p : lista()) {
    const QRegularExpression re(QStringLiteral("\\b") + QRegularExpression::escape(p) + QStringLiteral("\\b"),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(texto).hasMatch()) return p;
  }
  return {};
}

}  // namespace PalavrasEmIngles
