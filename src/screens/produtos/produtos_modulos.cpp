/*
 * Ties module keys to screen factories; `prod_produtos` and `estoque_produtos` both lead to the
 * same product screen.
 */
#include "screens/main_layout/modulos_das_pastas.h"
#include "screens/produtos/categorias_screen.h"
#include "screens/produtos/produtos_screen.h"

QList<LinhaDeModulo> modulosProdutos() {
  return {{"prod_produtos", fabricaPadrao<ProdutosScreen>()},
          {"estoque_produtos", fabricaPadrao<ProdutosScreen>()},
          {"prod_categorias", fabricaPadrao<CategoriasScreen>()}};
}
