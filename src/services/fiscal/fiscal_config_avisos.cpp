/*
 * Gives the process one shared announcer and emits its signal.
 */
#include "services/fiscal/fiscal_config_avisos.h"

FiscalConfigAvisos& FiscalConfigAvisos::instance() {
  static FiscalConfigAvisos avisos;
  return avisos;
}

void FiscalConfigAvisos::notificar() { emit instance().alterada(); }
