/*
 * Ties the module keys of the work orders and the service catalogue to factories for their
 * screens.
 */
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/servicos/ordens_servico_screen.h"
#include "screens/servicos/servicos_screen.h"

QList<LinhaDeModulo> modulosServicos() {
  return {{"vendas_ordens_servico", fabricaPadrao<OrdensServicoScreen>()},
          {"cad_servicos", fabricaPadrao<ServicosScreen>()}};
}
