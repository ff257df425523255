#include "screens/compras/compras_telas.h"

#include "screens/compras/compra_configuracoes_screen.h"
#include "screens/compras/fornecedores_screen.h"
#include "screens/compras/manifesto_destinatario_screen.h"
#include "screens/compras/pedidos_compra_screen.h"
#include "screens/compras/produto_fornecedor_screen.h"
#include "screens/compras/sugestao_compra_screen.h"
#include "screens/compras/pedido_compra_detalhe_screen.h"
#include "widgets/origin/origin_reference_banner.h"

ModuleScreenFactory fabricaCompras(const QString& id) {
  if (id == QLatin1String("cad_fornecedores"))
    return [](QWidget* context, const std::function<void()>&) -> QWidget* {
      return new FornecedoresScreen({}, context);
    };
  if (id == QLatin1String("compras_pedidos"))
    return [](QWidget* context, const std::function<void()>&) -> QWidget* {
      return new PedidosCompraScreen({}, context);
    };
  if (id == QLatin1String("compras_sugestoes"))
    return [](QWidget* context, const std::function<void()>& onIrParaPedidos) -> QWidget* {
      return new SugestaoCompraScreen(onIrParaPedidos, {}, context);
    };
  if (id == QLatin1String("compras_manifesto"))
    return [](QWidget* context, const std::function<void()>&) -> QWidget* {
      return new ManifestoDestinatarioScreen({}, context);
    };
  if (id == QLatin1String("compras_configuracoes"))
    return [](QWidget* context, const std::function<void()>&) -> QWidget* {
      return new CompraConfiguracoesScreen({}, context);
    };
  if (id == QLatin1String("compras_produto_fornecedor"))
    return [](QWidget* context, const std::function<void()>&) -> QWidget* {
      return new ProdutoFornecedorScreen({}, context);
    };
  return {};
}

void ligarPedidoCompraAoBanner() {
  OriginReferenceBanner::definirAberturaPedidoCompra(
      [](QWidget* context, const QString& id, std::function<void()> depois) {
        auto* d = PedidoCompraDetalheScreen::abrir(context, id);
        if (depois) QObject::connect(d, &QObject::destroyed, [depois] { depois(); });
      });
}
