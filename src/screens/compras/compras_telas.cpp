#include "screens/compras/compras_telas.h"

#include "screens/compras/pedido_compra_detalhe_screen.h"
#include "widgets/origin/origin_reference_banner.h"

void ligarPedidoCompraAoBanner() {
  OriginReferenceBanner::definirAberturaPedidoCompra(
      [](QWidget* context, const QString& id, std::function<void()> depois) {
        auto* d = PedidoCompraDetalheScreen::abrir(context, id);
        if (depois) QObject::connect(d, &QObject::destroyed, [depois] { depois(); });
      });
}
