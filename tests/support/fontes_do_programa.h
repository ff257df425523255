#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <functional>

#include "test_paths.h"

// Every .cpp and .h of the module under src/, each with its path from the repository's root
// ("src/screens/...") and its text. A file that cannot be read is handed over empty, with
// `lido` false, so the walk's caller can fail on it.
inline void percorrerFontesDoPrograma(
    const std::function<void(const QString& relativo, const QString& texto, bool lido)>& visitar) {
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString caminho = it.next();
    QFile f(caminho);
    const bool lido = f.open(QIODevice::ReadOnly);
    const QString texto = lido ? QString::fromUtf8(f.readAll()) : QString();
    visitar(caminho.mid(QStringLiteral(BALCORA_SOURCE_DIR).size() + 1), texto, lido);
  }
}

// The line of `texto` where the character at `posicao` stands, from 1.
inline int linhaDe(const QString& texto, qsizetype posicao) {
  return static_cast<int>(texto.left(posicao).count(u'\n')) + 1;
}
