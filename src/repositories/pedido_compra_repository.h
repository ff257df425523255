#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/pedido_compra_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// Purchase orders and their lines. Every write queues its rows in its own transaction.
class PedidoCompraRepository {
 public:
  explicit PedidoCompraRepository(OutboxPort& outbox);  // the process-wide database
  PedidoCompraRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  struct Filtro {
    std::optional<QString> fornecedorId;
    std::optional<QString> status;  // "TODOS" or empty: every status
    std::optional<QDateTime> dataInicio;
    std::optional<QDateTime> dataFim;
    std::optional<QString> query;  // order number, supplier name or notes
  };
  // Without lines; newest issue date first. A row that cannot be read fails the whole list.
  QList<PedidoCompraModel> getPedidos(const Filtro& filtro = {}) const;
  std::optional<PedidoCompraModel> getPedidoPorId(const QString& id) const;

  // Header and exactly these lines, all or nothing. Totals are recomputed from the lines; a
  // new order whose number another order took meanwhile gets the next free number of its
  // year. A stored order is saved over the status its copy read (`statusLido`), moved only as
  // the status table allows; what its lines received stays as the receipts left it. Returns
  // the order as stored.
  PedidoCompraModel salvarPedido(const PedidoCompraModel& pedido, const QList<PedidoCompraItemModel>& itens) const;
  // The same inside the caller's transaction.
  PedidoCompraModel salvarPedido(DatabaseExecutor& tx, const PedidoCompraModel& pedido,
                                 const QList<PedidoCompraItemModel>& itens) const;
  // "PC-", the year, "-" and the count of the year's numbers plus one (not reserved).
  QString gerarProximoNumeroPedido() const;
  QString gerarProximoNumeroPedido(DatabaseExecutor& db) const;
  // From `statusLido` (as the caller read it) to `status`, as the status table allows and only
  // while the order still holds `statusLido`; otherwise an AppException in Portuguese. A
  // cancellation of an order with receipts throws OperationPolicyViolationException.
  bool atualizarStatus(const QString& id, const QString& statusLido, const QString& status,
                       const std::optional<QString>& motivo = std::nullopt) const;
  // Closes what a partly received order still awaits, which will not come: from `statusLido`
  // (it must be "PARCIALMENTE_RECEBIDO" as stored) the order ends "RECEBIDO" with the reason,
  // and each line not received in full ends "CANCELADO", counted as on its way no more. A
  // reason is required; anything else is refused with an AppException and nothing written.
  bool encerrarSaldo(const QString& id, const QString& statusLido, const QString& motivo) const;
  // The placeholder supplier "SEM_FORNECEDOR", written (and queued) only when missing.
  void garantirFornecedorPadrao(DatabaseExecutor& tx) const;
  // Product -> quantity still to arrive on sent and partly received orders (> 0 only).
  QHash<QString, double> getMapaQtdEmTransito() const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
