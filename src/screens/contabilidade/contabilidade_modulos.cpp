/*
 * Binds the module id "fiscal_contabilidade" to a default factory for ContabilidadeGestaoScreen.
 */
#include "screens/contabilidade/contabilidade_gestao_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosContabilidade() {
  return {{"fiscal_contabilidade", fabricaPadrao<ContabilidadeGestaoScreen>()}};
}
