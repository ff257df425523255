#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/pedido_compra_model.h"
#include "models/pedido_compra_recebimento_model.h"

class Database;
class OutboxPort;

// Goods received against purchase orders. A receipt is one transaction: its rows, the order
// lines' received quantities and statuses, the products' stock through the one stock writer,
// cost, batch and expiry, and the order's status, each row queued.
class PedidoCompraRecebimentoRepository {
 public:
  explicit PedidoCompraRecebimentoRepository(OutboxPort& outbox);  // the process-wide database
  PedidoCompraRecebimentoRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Newest receipt first, without lines.
  QList<PedidoCompraRecebimentoModel> getRecebimentosPorPedido(const QString& pedidoId) const;

  // The code of the refusal of a line beyond what is still pending on the order as stored: the
  // caller asks whether the supplier really sent more and, if so, calls again with
  // `alemDoPendenteAceito`.
  static inline const QString kCodigoAlemDoPendente = QStringLiteral("RECEBIMENTO_ALEM_DO_PENDENTE");
  // the delivery entered stock already under this supplier's note number, by another paper
  static inline const QString kCodigoNotaJaEntrou = QStringLiteral("RECEBIMENTO_NOTA_JA_ENTROU");

  // Lines of 0 or less are skipped. The stock goes to the store's default warehouse (the
  // order carries no store): `filialId`, else the logged-in user's store, else
  // "filial-matriz". Only a sent order receives; each line is judged on what it still
  // awaits as stored, not as the caller's copy says. Throws on any failure, with nothing
  // written.
  bool registrarRecebimento(const QList<PedidoCompraRecebimentoItemModel>& itens, const PedidoCompraModel& pedido,
                            const PedidoCompraRecebimentoModel& recebimento,
                            const std::optional<QString>& filialId = std::nullopt,
                            bool alemDoPendenteAceito = false) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
