#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/pedido_compra_model.h"
#include "models/sugestao_compra_model.h"

class Clock;
class Database;
class OutboxPort;

// The purchase-suggestion engine and the conversion of a suggestion into draft orders. One
// per suggestion holder. The engine stores nothing; the conversion writes everything it
// does (placeholder supplier, every order, the processed mark) in one transaction.
class SugestaoCompraService {
 public:
  // A null database is the process-wide one; "now" comes from the clock.
  SugestaoCompraService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock& clock);
  ~SugestaoCompraService();

  // One line per active product, sorted by class rank and cost; unsaved. A failing read
  // (returns excepted: those count as none) ends it with the error.
  SugestaoCompraModel gerarSugestao(const std::optional<QString>& usuarioId) const;

  // One draft order per supplier of the approved lines (a placeholder for lines without one),
  // numbered one after the other, and the stored suggestion marked "PROCESSADA", all or
  // nothing. A suggestion stored as processed is converted again only when confirmed.
  QList<PedidoCompraModel> converterSugestaoEmPedidos(const SugestaoCompraModel& sugestao,
                                                      const std::optional<QString>& usuarioId,
                                                      const std::optional<QString>& usuarioNome,
                                                      bool confirmarNovaConversao = false) const;

  static int prioridadeCriticidade(const SugestaoCompraItemModel& item);

  // AppException codes of the conversion's refusals.
  static inline const QString kCodigoSemItens = QStringLiteral("SUGESTAO_SEM_ITENS");
  static inline const QString kCodigoJaProcessada = QStringLiteral("SUGESTAO_JA_PROCESSADA");

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  const Clock& clock_;
};
