#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/cancelamento_venda_model.h"
#include "models/usuario_model.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cancelamento/cancellation_plan.h"

class Clock;
class Database;
class OutboxPort;
class CancelamentoFiscalPort;
class EstornoPagamentoPort;

// Undoes a finished sale step by step: refunds and pending charges through the payment
// hub, the fiscal cancellation event, stock, cash, receivables, and last the sale's status
// with its audit row. Each step is stored as it starts and ends; while a refund is refused
// or uncertain, stock and cash stay where they are.
//
// A run is blocking (network and database): callers run it on a worker. It never does a
// step twice for a sale: a step an earlier run of the same sale ended with success is not
// repeated, each step's effects commit with its end, and a second run of a sale is
// refused while another is going on.
class CancellationOrchestrator {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;          // none: the process-wide one
    OutboxPort* outbox = nullptr;                // none: the synchronisation's
    EstornoPagamentoPort* pagamentos = nullptr;  // none: the payment hub
    CancelamentoFiscalPort* fiscal = nullptr;    // none: not available yet
    const Clock* clock = nullptr;                // none: the system's
    std::function<QString()> nomeTerminal;       // none: this computer's registered terminal
    // A run silent for longer than this is taken as stopped (its process ended).
    qint64 inatividadeMaximaSegundos = 300;
  };

  // Gets each event as it happens, on the run's thread; false stops the run there.
  using Ouvinte = std::function<bool(const CancellationProgressEvent&)>;

  static CancellationOrchestrator& instance();
  CancellationOrchestrator();
  explicit CancellationOrchestrator(Dependencias dependencias);
  ~CancellationOrchestrator();
  CancellationOrchestrator(const CancellationOrchestrator&) = delete;
  CancellationOrchestrator& operator=(const CancellationOrchestrator&) = delete;

  // Throws AppException for a missing or already cancelled sale. Only what earlier returns
  // left of the sale is undone: their goods and money went back already.
  // A card or PIX paid without integration goes back by the machine's own reversal, or from
  // the drawer when outrasFormasEmDinheiro (the operator's choice, kept in the plan's steps).
  CancellationPlan montarPlanoCancelamento(const QString& vendaId, bool outrasFormasEmDinheiro = false) const;
  CancellationPlan construirPlanoComObjetos(const OperationDependencyGraph& dependencias,
                                            const std::optional<FiscalDocumentoModel>& documentoFiscal,
                                            const QList<VendaPagamentoModel>& pagamentos,
                                            const QList<PagamentoTransacaoModel>& transacoes, const VendaModel& venda,
                                            const DevolucoesAnteriores& devolucoes = {},
                                            bool outrasFormasEmDinheiro = false) const;

  // Runs the plan and answers the record as it ended (or as it was when the listener
  // stopped listening). A blocked plan delivers one finished FAILED event, stores nothing
  // and throws OperationPolicyViolationException; another run of the sale going on
  // throws AppException before anything is stored.
  CancelamentoVendaModel executarCancelamento(const std::optional<QString>& caixaAbertoId,
                                              const CancellationPlan& plano, const QString& reasonCode,
                                              const QString& reasonDescription, const UsuarioModel& operador,
                                              const std::optional<UsuarioModel>& supervisor,
                                              const Ouvinte& ouvinte) const;

  // What the run asks of the guard: the cancel right and the refund ceiling over the money
  // the plan gives back (a supervisor's release otherwise).
  static GuardaDeAcesso::Pedido pedidoDeAcesso(const CancellationPlan& plano, const QString& supervisorId);
  // Whether the user logged in now may run the plan alone: the refusal's words, or none.
  std::optional<QString> recusa(const CancellationPlan& plano) const;

  static QString rotuloProvedor(PaymentProviderType p);
  // The justification sent to the authority: the reason, completed when it is too short.
  static QString justificativaFiscal(const QString& reasonDescription);

 private:
  struct Execucao;
  std::shared_ptr<Database> db() const;
  Dependencias deps_;
  std::unique_ptr<EstornoPagamentoPort> hubPadrao_;
  std::unique_ptr<CancelamentoFiscalPort> fiscalPadrao_;
};
