#include "screens/login/fontes_login.h"

#include "core/icons/material_icons.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

namespace FontesLogin {

void preparar() {
  if (!qApp) return;
  // the sizes both views show at their first frame (the others come with the view that has them)
  static constexpr struct {
    int px;
    QFont::Weight peso;
  } textos[] = {{14, QFont::Normal}, {13, QFont::Normal},   {12, QFont::Normal},
                {20, QFont::Normal}, {14, QFont::Bold},     {11, QFont::Bold},
                {30, QFont::Bold},   {11, QFont::DemiBold}, {26, QFont::ExtraBold}};
  const QFont base = QApplication::font();
  for (const auto& t : textos) {
    QFont f = base;
    f.setPixelSize(t.px);
    f.setWeight(t.peso);
    (void)QFontMetrics(f).height();
  }
  for (int px : {18, 22}) (void)QFontMetrics(MaterialIcons::font(px)).height();
}

}  // namespace FontesLogin
