#pragma once

#include <QList>
#include <QString>

#include "repositories/restaurante/restaurante_repository.h"

// How the service screen sends orders to production and the kitchen moves items on.
class RestauranteProducaoService {
 public:
  explicit RestauranteProducaoService(RestauranteRepository repositorio);

  void despacharPedidoParaProducao(const QList<RestaurantePedidoItemModel>& itens,
                                   const RestaurantePedidoModel& pedido) const;
  // One step on from the status the caller shows: RECEBIDO, EM_PREPARO, PRONTO, ENTREGUE;
  // nothing for an item delivered or cancelled.
  void avancarStatusItem(const QString& itemId, StatusProducaoItem atual) const;
  void cancelarItem(const QString& itemId, const std::optional<QString>& motivo) const;

 private:
  RestauranteRepository repositorio_;
};
