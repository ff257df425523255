#include "core/startup/fontes_partida.h"

#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include "core/icons/material_icons.h"

namespace FontesPartida {

void prepararEmSegundoPlano() {
  (void)QtConcurrent::run([] {
    (void)QFontDatabase::families();
    MaterialIcons::ensureLoaded();
    // nothing that needs a fallback font: the login view a shop sees every day has no glyph its
    // family lacks, and warming a fallback list here (with an arrow) opened a fallback font on this
    // worker, whose pages stayed mapped (half a MiB), for engines the UI thread cannot use
  });
}

}  // namespace FontesPartida
