#include "core/startup/fontes_partida.h"

#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

namespace FontesPartida {

void prepararEmSegundoPlano() {
  (void)QtConcurrent::run([] { (void)QFontDatabase::families(); });
}

}  // namespace FontesPartida
