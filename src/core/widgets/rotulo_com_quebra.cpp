/*
 * Keeps the last four measured heights of a wrapped label by width. Each query first compares the
 * label's present properties with those of the stored answers and drops all four on any
 * difference.
 */
#include "core/widgets/rotulo_com_quebra.h"

#include <algorithm>

RotuloComQuebra::RotuloComQuebra(const QString& texto, QWidget* parent) : QLabel(texto, parent) { setWordWrap(true); }

void RotuloComQuebra::conferirMedida() const {
  Medida m;
  m.texto = text();
  m.fonte = font();
  m.margens = contentsMargins();
  m.moldura = frameWidth();
  m.margem = margin();
  m.recuo = indent();
  m.alinhamento = static_cast<int>(alignment());
  m.formato = static_cast<int>(textFormat());
  m.quebra = wordWrap();
  m.minimo = minimumSize();
  m.maximo = maximumSize();
  m.dpiX = logicalDpiX();
  m.dpiY = logicalDpiY();
  m.atalho = buddy() != nullptr;
  if (m == medida_) return;
  medida_ = std::move(m);
  alturas_.fill({kVazia, 0});
}

int RotuloComQuebra::heightForWidth(int largura) const {
  conferirMedida();
  const auto achada =
      std::find_if(alturas_.begin(), alturas_.end(), [largura](const auto& a) { return a.first == largura; });
  if (achada != alturas_.end()) return achada->second;
  const int altura = QLabel::heightForWidth(largura);
  // Brings the oldest entry to the front, where it is overwritten: widths a, b, c, d become e, a,
  // b, c. A hit does not reorder.
  std::rotate(alturas_.begin(), alturas_.end() - 1, alturas_.end());
  alturas_.front() = {largura, altura};
  return altura;
}
