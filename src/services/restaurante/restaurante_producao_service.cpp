#include "services/restaurante/restaurante_producao_service.h"

RestauranteProducaoService::RestauranteProducaoService(RestauranteRepository repositorio)
    : repositorio_(std::move(repositorio)) {}

void RestauranteProducaoService::despacharPedidoParaProducao(const QList<RestaurantePedidoItemModel>& itens,
                                                             const RestaurantePedidoModel& pedido) const {
  repositorio_.lancarPedido(itens, pedido);
}

void RestauranteProducaoService::avancarStatusItem(const QString& itemId, StatusProducaoItem atual) const {
  switch (atual) {
    case StatusProducaoItem::RECEBIDO:
      repositorio_.atualizarStatusItemProducao(itemId, StatusProducaoItem::EM_PREPARO);
      return;
    case StatusProducaoItem::EM_PREPARO:
      repositorio_.atualizarStatusItemProducao(itemId, StatusProducaoItem::PRONTO);
      return;
    case StatusProducaoItem::PRONTO:
      repositorio_.atualizarStatusItemProducao(itemId, StatusProducaoItem::ENTREGUE);
      return;
    case StatusProducaoItem::ENTREGUE:
    case StatusProducaoItem::CANCELADO:
      return;
  }
}

void RestauranteProducaoService::cancelarItem(const QString& itemId, const std::optional<QString>& motivo) const {
  repositorio_.atualizarStatusItemProducao(itemId, StatusProducaoItem::CANCELADO, motivo);
}
