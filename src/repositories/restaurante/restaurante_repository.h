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
class DatabaseTransaction;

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
  static QList<RestaurantePedidoModel> pedidosAtivos(DatabaseExecutor& ex, const QString& coluna, const QString& id);
  static QList<RestaurantePedidoItemModel> carregarItensDoPedido(DatabaseExecutor& ex, const QString& pedidoId);
  // The table's or comanda's row held until the transaction ends (a write that changes nothing),
  // before its open orders are read by a writer that frees or closes it: an order another
  // terminal sends meanwhile waits and then occupies it again, or went in first and is read.
  static void segurarConta(DatabaseTransaction& tx, const QString& coluna, const QString& id);

  // The company's highest order number plus one (1 for the first); numbers never restart.
  int gerarProximoNumeroPedido() const;

  // The order, its items and their additions, the table occupied and the comanda's total,
  // in one transaction: a failure leaves nothing. The order is written under this company.
  // An order of an account without a table names its comanda: written with the order when
  // it is not there yet, so that the account outlives the screen that sent it.
  struct ContaDoEnvio {
    QString comandaId;
    QString prefixoNumero;  // "BALCAO-", "ENTREGA-", "RETIRADA-"
    std::optional<QString> clienteNome;
  };
  void lancarPedido(const QList<RestaurantePedidoItemModel>& itens, const RestaurantePedidoModel& pedido,
                    const std::optional<ContaDoEnvio>& conta = std::nullopt) const;

  // A comanda for an account served without a table.
  struct ComandaAvulsa {
    QString prefixoNumero;  // "BALCAO-", "ENTREGA-", "RETIRADA-"
    std::optional<QString> clienteNome;
    CanalAtendimento canal = CanalAtendimento::BALCAO;
    qint64 subtotalCentavos = 0;
    qint64 taxaEntregaCentavos = 0;
    qint64 totalCentavos = 0;
    QStringList itemIds;  // the lines, already written as order items
    // the comanda of an earlier receive of these lines, left without closing: taken again while open
    std::optional<QString> comandaId;
    // kept with the order for the courier and the counter: the delivery address as typed and
    // the forecast given to the customer
    std::optional<QString> enderecoEntrega;
    std::optional<QString> previsao;
  };
  // The comanda and its order (customer, delivery fee, totals) in one transaction. The
  // items are moved into that order, not written again under their ids; the orders they
  // left join the comanda emptied, so that they close with it and leave nothing open.
  RestauranteComandaModel abrirComandaAvulsa(const ComandaAvulsa& dados) const;

  // The oldest open comanda of accounts without a table, among `abertasPelaTela` (the ones the
  // asking screen opened: another till's account is never taken by chance), whose number starts
  // with the prefix and which still holds an open order owing something (or a card or PIX charge
  // standing on it), with those orders; none when there is none.
  struct ContaAvulsaAberta {
    RestauranteComandaModel comanda;
    QList<RestaurantePedidoModel> pedidos;
  };
  std::optional<ContaAvulsaAberta> contaAvulsaAberta(const QString& prefixoNumero,
                                                     const QStringList& abertasPelaTela) const;

  // The company's items in one of the statuses (of one sector when given), oldest first.
  QList<RestaurantePedidoItemModel> listarItensKds(const std::optional<SetorProducao>& setor,
                                                   const QList<StatusProducaoItem>& status) const;

  // Sets the item's production status and the time of that step (a time already set
  // stays); a cancellation keeps its reason, "Cancelado pelo operador" when none is given.
  // A delivered or cancelled item never moves; with `esperado`, only an item still in that
  // status moves. False when nothing moved. The last item of an order cancelled cancels the
  // order, and a table or comanda left with no open order is freed; an order a standing card
  // or PIX charge of its account was made on stays open instead, holding the account.
  bool atualizarStatusItemProducao(const QString& itemId, StatusProducaoItem status,
                                   const std::optional<QString>& motivoCancelamento = std::nullopt,
                                   const std::optional<StatusProducaoItem>& esperado = std::nullopt) const;
  std::optional<StatusProducaoItem> statusItemProducao(const QString& itemId) const;
  // Takes `quantidade` of a sent line off the account, with its reason, while the item is still
  // to cook or hand over and its quantity is still `quantidadeMostrada`: the whole line is
  // cancelled, or the part becomes a cancelled line of its own beside the rest. False when the
  // item moved on (delivered, paid, cancelled, changed elsewhere).
  bool cancelarQuantidadeItem(const QString& itemId, double quantidade, const QString& motivo,
                              double quantidadeMostrada) const;
  // A table whose open orders hold nothing but cancelled items: the orders close as cancelled
  // with the reason and the table is freed. False (nothing written) while anything is owed;
  // refused (AppException, nothing written) while a card or PIX charged on those orders still
  // stands: it is refunded or kept for the party's next orders first.
  bool encerrarMesaSemItens(const QString& mesaId, const QString& motivo) const;
  // The same for a comanda, which is cancelled.
  bool encerrarComandaSemItens(const QString& comandaId, const QString& motivo) const;

  // A table's state from its open accounts, the one rule of every writer and of the map: occupied
  // while one is open, free once none is; reserved or unavailable stays until an order comes.
  static StatusMesa situacaoPelasContas(StatusMesa guardada, bool contaAberta);
  // The table's row held, then moved from the state stored to the one its open accounts give it.
  void acertarMesa(DatabaseTransaction& tx, const QString& mesaId) const;

  // Queues the row as stored, with its sync identity; nothing when the row is missing.
  void enfileirar(DatabaseExecutor& tx, const QString& tabela, const QString& id, const QString& operacao) const;

  std::shared_ptr<Database> database() const;

 private:
  void encerrarContaSemItens(DatabaseTransaction& tx, const QString& itemId) const;
  bool encerrarSemCobranca(const QString& coluna, const QString& contaId, const QString& motivo) const;
  void gravarEntrega(DatabaseTransaction& tx, const QString& pedidoId, const ComandaAvulsa& dados,
                     const QString& clienteNome) const;
  void moverItens(DatabaseTransaction& tx, const QString& pedidoId, const QString& comandaId,
                  const QStringList& itemIds, const QString& agora) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  QString empresaId_;
};
