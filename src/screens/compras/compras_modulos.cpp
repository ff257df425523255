/*
 * Maps the purchasing module keys to the factories that create their screens, so a module is
 * opened by key without its caller knowing the screen class.
 */
#include "screens/compras/compra_configuracoes_screen.h"
#include "screens/compras/fornecedores_screen.h"
#include "screens/compras/manifesto_destinatario_screen.h"
#include "screens/compras/pedidos_compra_screen.h"
#include "screens/compras/produto_fornecedor_screen.h"
#include "screens/compras/sugestao_compra_screen.h"
#include "screens/main_layout/modulos_das_pastas.h"

QList<LinhaDeModulo> modulosCompras() {
  return {{"cad_fornecedores", fabricaPadrao<FornecedoresScreen>()},
          {"compras_pedidos", fabricaPadrao<PedidosCompraScreen>()},
          {"compras_sugestoes",
           [](QWidget* context, const std::function<void()>& onIrParaPedidos) -> QWidget* {
             // Needs its own factory because the constructor takes the callback leading to the
             // orders first; the empty braces leave its dependencies at their defaults.
             return new SugestaoCompraScreen(onIrParaPedidos, {}, context);
           }},
          {"compras_manifesto", fabricaPadrao<ManifestoDestinatarioScreen>()},
          {"compras_configuracoes", fabricaPadrao<CompraConfiguracoesScreen>()},
          {"compras_produto_fornecedor", fabricaPadrao<ProdutoFornecedorScreen>()}};
}
