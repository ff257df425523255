#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QSize>
#include <QString>

#include <array>
#include <limits>
#include <utility>

// A word-wrapped label that measures its height for a width once. While a screen is laid out its
// nested layouts ask each such label for its height at the same widths many times over, and QLabel
// lays the whole text out again (shaping every glyph) for each answer; here an answer is kept as
// long as everything it was measured from (text, font, screen resolution, margins, frame,
// alignment, size limits) stays. For text only: a picture or a movie set on it is not part of what
// is compared.
class RotuloComQuebra : public QLabel {
 public:
  explicit RotuloComQuebra(const QString& texto, QWidget* parent = nullptr);

  int heightForWidth(int largura) const override;

 private:
  struct Medida {
    QString texto;
    QFont fonte;
    QMargins margens;
    int moldura = 0;
    int margem = 0;
    int recuo = 0;
    int alinhamento = 0;
    int formato = 0;
    bool quebra = false;
    QSize minimo;
    QSize maximo;
    int dpiX = 0;
    int dpiY = 0;
    bool atalho = false;
    bool operator==(const Medida&) const = default;
  };
  // Forgets every answer when what they were measured from changed since.
  void conferirMedida() const;

  mutable Medida medida_;
  static constexpr int kVazia = std::numeric_limits<int>::min();
  // the last widths asked for with their heights, newest first
  mutable std::array<std::pair<int, int>, 4> alturas_{{{kVazia, 0}, {kVazia, 0}, {kVazia, 0}, {kVazia, 0}}};
};
