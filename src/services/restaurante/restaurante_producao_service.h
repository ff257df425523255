#pragma once

#include <QList>
#include <QString>

#include "repositories/restaurante/restaurante_repository.h"

// How the service screen sends orders to production and the kitchen moves items on: each act asks
// the right of the user as stored now and holds it while it writes.
class RestauranteProducaoService {
 public:
  explicit RestauranteProducaoService(RestauranteRepository repositorio);

  void despacharPedidoParaProducao(
      const QList<RestaurantePedidoItemModel>& itens, const RestaurantePedidoModel& pedido,
      const std::optional<RestauranteRepository::ContaDoEnvio>& conta = std::nullopt) const;
  // One step on from the status the caller shows: RECEBIDO, EM_PREPARO, PRONTO, ENTREGUE;
  // nothing for an item shown delivered or cancelled. An item that moved meanwhile (another
  // display, the closing) is refused with its status now, in Portuguese.
  void avancarStatusItem(const QString& itemId, StatusProducaoItem atual) const;
  // The same refusal for an item already delivered, paid or cancelled, or no longer in the
  // status `atual` the caller shows.
  void cancelarItem(const QString& itemId, const std::optional<QString>& motivo,
                    const std::optional<StatusProducaoItem>& atual = std::nullopt) const;
  // Part of a sent line (or all of it) cancelled from the table's account; false when the line
  // changed meanwhile. Asks the right to take a line out and leaves the trail.
  bool cancelarQuantidade(const QString& itemId, double quantidade, const QString& motivo,
                          double quantidadeMostrada) const;
  // A table whose every item was cancelled is freed with nothing to charge; false when something is owed.
  bool liberarMesaSemCobranca(const QString& mesaId, const QString& motivo) const;
  bool liberarComandaSemCobranca(const QString& comandaId, const QString& motivo) const;
  // The comanda an account without a table is received under, asked of whoever may finalise a sale.
  RestauranteComandaModel abrirComandaParaReceber(const RestauranteRepository::ComandaAvulsa& dados) const;

 private:
  [[noreturn]] void recusarMudado(const QString& itemId) const;
  RestauranteRepository repositorio_;
};
