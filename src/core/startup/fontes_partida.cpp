#include "core/startup/fontes_partida.h"

#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

#include "core/icons/material_icons.h"

namespace FontesPartida {

void prepararEmSegundoPlano() {
  (void)QtConcurrent::run([] {
    (void)QFontDatabase::families();
    MaterialIcons::ensureLoaded();
    // no fallback font here: the one the login needs (for the password field's dots, the first
    // access's arrows) is opened again by the UI thread's own engines, each thread mapping its own
    // copy of the face; warming it here only kept a second copy mapped (half a MiB)
  });
}

}  // namespace FontesPartida
