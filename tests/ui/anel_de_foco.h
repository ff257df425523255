#pragma once

// The focus as the user sees it: the theme's ring around the control the keys are on.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace anel_de_foco {

// Where the theme draws a control's focus: a button on itself; an input in the box, search box or
// list frame that it marks `focused`; else the control itself.
inline QWidget* ondeSeDesenha(QWidget* w) {
  if (qobject_cast<QAbstractButton*>(w)) return w;
  int nivel = 0;
  for (QWidget* p = w; p && !p->isWindow() && nivel < 5; p = p->parentWidget(), ++nivel)
    if (p->property("focused").isValid()) return p;
  return w;
}

// A ring: the band along the edge painted differently with the focus than without it.
inline bool temAnel(const QImage& comFoco, const QImage& semFoco) {
  if (comFoco.isNull() || comFoco.size() != semFoco.size()) return true;  // drawn anew: nothing to compare
  const QImage a = comFoco.convertToFormat(QImage::Format_RGB32);
  const QImage b = semFoco.convertToFormat(QImage::Format_RGB32);
  const int largura = a.width(), altura = a.height();
  const int faixa = std::max(2, qRound(2 * a.devicePixelRatio()));
  int naFaixa = 0, mudaram = 0;
  for (int y = 0; y < altura; ++y)
    for (int x = 0; x < largura; ++x) {
      if (x >= faixa && x < largura - faixa && y >= faixa && y < altura - faixa) continue;
      ++naFaixa;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++mudaram;
    }
  return naFaixa > 0 && mudaram * 100 >= naFaixa * 35;
}

// A list shows the keys on its current row: enough of it painted otherwise with the focus.
inline bool marcaALinha(const QImage& comFoco, const QImage& semFoco) {
  if (comFoco.isNull() || comFoco.size() != semFoco.size()) return true;
  const QImage a = comFoco.convertToFormat(QImage::Format_RGB32);
  const QImage b = semFoco.convertToFormat(QImage::Format_RGB32);
  int mudaram = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++mudaram;
    }
  return mudaram >= 200;
}

// Whether `onde` showed the focus of `w`: its ring, or, for a list, its current row.
inline bool mostraOFoco(QWidget* w, const QImage& comFoco, const QImage& semFoco) {
  return qobject_cast<QAbstractItemView*>(w) ? marcaALinha(comFoco, semFoco) : temAnel(comFoco, semFoco);
}

// Whether row `y` of `img`, over `largura` pixels from `x0`, crosses a line that stands apart from
// what lies on both sides of it: a ring seen on any fill (a card filled with the ring's own colour),
// not a border merely painted over in the colour of the page or of the fill.
inline bool cruzaLinha(const QImage& img, int y, int x0, int largura) {
  const QImage a = img.convertToFormat(QImage::Format_RGB32);
  const auto distancia = [](QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
  };
  constexpr int kPasso = 3;
  for (int x = std::max(x0, kPasso); x < std::min(x0 + largura, a.width() - kPasso); ++x) {
    const QRgb p = a.pixel(x, y);
    if (distancia(p, a.pixel(x - kPasso, y)) > 100 && distancia(p, a.pixel(x + kPasso, y)) > 100) return true;
  }
  return false;
}

// `w` drawn with the keys on it and again once `outro` took them: whether it showed a ring.
inline bool desenhaAnel(QWidget* w, QWidget* outro) {
  w->setFocus(Qt::TabFocusReason);
  QTest::qWait(0);
  QWidget* onde = ondeSeDesenha(w);
  const QImage comFoco = onde->grab().toImage();
  outro->setFocus(Qt::TabFocusReason);
  QTest::qWait(0);
  return mostraOFoco(w, comFoco, onde->grab().toImage());
}

}  // namespace anel_de_foco
