#include "screens/estoque/armazens_screen.h"
#include "screens/estoque/estoque_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

namespace {

// one screen for three entries: the movements, the stock position and the position with the count open
ModuleScreenFactory fabricaEstoque(EstoqueModo modo, bool abrirInventario) {
  EstoqueConfig c;
  c.modo = modo;
  c.abaInicial = modo == EstoqueModo::movimentacoes ? 0 : 1;
  c.abrirInventarioAoIniciar = abrirInventario;
  return [c](QWidget* context, const std::function<void()>&) -> QWidget* { return new EstoqueScreen(c, {}, context); };
}

}  // namespace

QList<LinhaDeModulo> modulosEstoque() {
  return {{"estoque_movimentacoes", fabricaEstoque(EstoqueModo::movimentacoes, false)},
          {"estoque_posicao", fabricaEstoque(EstoqueModo::posicaoEstoque, false)},
          {"estoque_inventario", fabricaEstoque(EstoqueModo::posicaoEstoque, true)},
          {"estoque_armazens", fabricaPadrao<ArmazensScreen>()}};
}
