/*
 * Pairs each restaurant module key with a factory for its screen; the key is a plain string, so a
 * mistyped one still compiles and is not caught here.
 */
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/restaurante/cardapio/cardapio_screen.h"
#include "screens/restaurante/configuracoes/restaurante_configuracoes_screen.h"
#include "screens/restaurante/producao/kds_screen.h"

QList<LinhaDeModulo> modulosRestaurante() {
  return {{"rest_atendimento", fabricaPadrao<MapaMesasScreen>()},
          {"rest_cozinha", fabricaPadrao<KdsScreen>()},
          {"rest_cardapio", fabricaPadrao<CardapioScreen>()},
          {"rest_configuracoes", fabricaPadrao<RestauranteConfiguracoesScreen>()}};
}
