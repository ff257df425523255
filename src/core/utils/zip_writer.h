#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A ZIP archive built in memory: deflated entries, UTF-8 names, file mode 0644.
class ZipWriter {
 public:
  void adicionar(const QString& nome, const QByteArray& conteudo, const QDateTime& quando);
  int quantidade() const { return static_cast<int>(entradas_.size()); }
  // Empty when an entry could not be compressed.
  QByteArray gerar() const;

 private:
  struct Entrada {
    QByteArray nome;
    QByteArray conteudo;
    QDateTime quando;
  };
  QList<Entrada> entradas_;
};
