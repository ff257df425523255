#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/restaurante/restaurante_models.h"
#include "repositories/outbox_port.h"

class Database;
class DatabaseExecutor;

// The service side of the restaurant: areas, tables with their live figures, the open
// orders of a table or comanda, order numbers, new orders, the kitchen's item list and the
// production status of an item. Every row is the given company's; every write queues its
// rows through the outbox in its own transaction. Errors (the database's, or a row that does
// not read) reach the caller.
class RestauranteRepository {
 public:
  RestauranteRepository(std::shared_ptr<Database> database, OutboxPort& outbox, QString empresaId);

  const QString& empresaId() const { return empresaId_; }

  // The company's active tables (of one area when given and not empty), by number, with
  // the waiter of the newest open order, the opening of the oldest, the sum of the open
  // orders' stored totals and the items still RECEBIDO or EM_PREPARO in any of its orders.
  QList<RestauranteMesaModel> listarMesas(const std::optional<QString>& ambienteId = std::nullopt) const;
  // The company's active areas by order, then name.
  QList<RestauranteAmbienteModel> listarAmbientes() const;

  // Open orders (neither ENTREGUE nor CANCELADO), oldest first, with items and additions.
  QList<RestaurantePedidoModel> listarPedidosAtivosPorMesa(const QString& mesaId) const;
  QList<RestaurantePedidoModel> listarPedidosAtivosPorComanda(const QString& comandaId) const;
  // The same on a given executor (a running transaction).
  static QList<RestaurantePedidoModel> pedidosAtivos(DatabaseExecutor& ex, const QString& coluna,
                                                     const QString& id);
  static QList<RestaurantePedidoItemModel> carregarItensDoPedido(DatabaseExecutor& ex, const QString& pedidoId);

  // The company's highest order number plus one (1 for the first); numbers never restart.
  int gerarProximoNumeroPedido() const;

  // The order, its items and their additions, the table occupied and the comanda's total,
  // in one transaction: a failure leaves nothing. The order is written under this company.
  void lancarPedido(const QList<RestaurantePedidoItemModel>& itens, const RestaurantePedidoModel& pedido) const;

  // A comanda for an account served without a table.
  struct ComandaAvulsa {
    QString prefixoNumero;  // "BALCAO-", "ENTREGA-", "RETIRADA-"
    std::optional<QString> clienteNome;
    CanalAtendimento canal = CanalAtendimento::BALCAO;
    qint64 subtotalCentavos = 0;
    qint64 taxaEntregaCentavos = 0;
    qint64 totalCentavos = 0;
    QStringList itemIds;  // the lines, already written as order items
  };
  // The comanda and its order (customer, delivery fee, totals) in one transaction. The
  // items are moved into that order, not written again under their ids; the orders they
  // left join the comanda emptied, so that they close with it and leave nothing open.
  RestauranteComandaModel abrirComandaAvulsa(const ComandaAvulsa& dados) const;

  // The company's items in one of the statuses (of one sector when given), oldest first.
  QList<RestaurantePedidoItemModel> listarItensKds(const std::optional<SetorProducao>& setor,
                                                   const QList<StatusProducaoItem>& status) const;

  // Sets the item's production status and the time of that step (a time already set
  // stays); a cancellation keeps its reason, "Cancelado pelo operador" when none is given.
  void atualizarStatusItemProducao(const QString& itemId, StatusProducaoItem status,
                                   const std::optional<QString>& motivoCancelamento = std::nullopt) const;

  // Queues the row as stored, with its sync identity; nothing when the row is missing.
  void enfileirar(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QString& operacao) const;

  std::shared_ptr<Database> database() const;

 private:
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  QString empresaId_;
};
