/*
 * Registers the NFS-e page under its module key, with a factory that builds it on demand.
 */
#include "core/widgets/app_dialog.h"
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/nfse/nfse_screen.h"

QList<LinhaDeModulo> modulosNfse() {
  return {{"fiscal_nfse_gestao",
           [](QWidget* context, const std::function<void()>&) -> QWidget* { return new NfseScreen(context); }}};
}
