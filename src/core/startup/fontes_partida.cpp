#include "core/startup/fontes_partida.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include "core/icons/material_icons.h"

namespace FontesPartida {

void prepararEmSegundoPlano() {
  (void)QtConcurrent::run([] {
    (void)QFontDatabase::families();
    // the icon font first, so that the fallback list below is made with it among the fonts
    MaterialIcons::ensureLoaded();
    // the theme's default family, as the theme builds its font from the application's; the
    // arrow, which the login's texts use and many sans faces lack, makes Qt also fetch the
    // fallback list of the family the request resolved to (a second sort)
    QFont fonte = QGuiApplication::font();
    fonte.setFamilies({QStringLiteral("Segoe UI")});
    (void)QFontMetrics(fonte).horizontalAdvance(QStringLiteral("\u2192"));
  });
}

}  // namespace FontesPartida
