// The program's widget policies, set on the tests' application as the program sets them on its own.
#include "core/widgets/roda_com_foco.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QCoreApplication>

namespace {
void instalarPoliticasUi() {
  RotulosTextoSimples::instalar(QCoreApplication::instance());
  RodaSomenteComFoco::instalar(QCoreApplication::instance());
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(instalarPoliticasUi)
