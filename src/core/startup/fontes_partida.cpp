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
    // the theme's default family, as the theme builds its font from the application's
    QFont fonte = QGuiApplication::font();
    fonte.setFamilies({QStringLiteral("Segoe UI")});
    (void)QFontMetrics(fonte).height();
  });
}

}  // namespace FontesPartida
