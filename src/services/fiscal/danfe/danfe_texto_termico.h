#pragma once

#include <QString>
#include <QStringList>

// Line layout of the receipt DANFEs at a fixed number of columns. Lengths are visible
// lengths: the printer tags ("<<BOLD_ON>>", "<<QRCODE_DATA:...>>") take no room. Nothing is
// ever cut: a text at or over the width is written whole and the printer wraps it.
class DanfeTextoTermico {
 public:
  explicit DanfeTextoTermico(int largura) : largura_(largura) {}

  int largura() const { return largura_; }

  static QString cleanTags(const QString& texto);
  static int comprimentoVisivel(const QString& texto) { return static_cast<int>(cleanTags(texto).size()); }

  // Each appends one line (or several) ending with a line feed.
  void linha(const QString& texto);
  void regra(QChar c);
  void centro(const QString& texto);
  void row(const QString& esquerda, const QString& direita);
  void reverseBanner(const QString& texto, bool big = false);
  void centroQuebrado(const QString& texto);    // wrapped, each line centred
  void esquerdaQuebrado(const QString& texto);  // wrapped, each line at the margin
  void bruto(const QString& texto) { out_ += texto; }

  QStringList wrapText(const QString& texto, int largura) const;

  const QString& texto() const { return out_; }

 private:
  int largura_;
  QString out_;
};
