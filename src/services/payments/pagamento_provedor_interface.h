#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "models/pagamento_integracao_model.h"
#include "models/pagamento_terminal_model.h"
#include "models/pagamento_transacao_model.h"

// What every electronic payment provider answers, so the hub takes, follows, cancels and
// refunds a charge the same way whatever the provider. Calls block: they run on a worker.
//
// A refusal or an uncertain outcome of a charge comes back as the attempt's status
// (DECLINED, UNKNOWN, RECONCILIATION_REQUIRED) and errorMessage; an exception means no
// attempt came back. Implementations store nothing unless their own rules say so: the hub
// stores the returned attempt and its events. MANUAL has no implementation.
class PagamentoProvedorInterface {
 public:
  virtual ~PagamentoProvedorInterface() = default;

  // Progress texts for the screen, one at a time.
  using Progresso = std::function<void(const QString&)>;

  struct Cobranca {
    qint64 amountCents = 0;
    QString idempotencyKey;
    int installments = 1;  // an implementation may ignore it; its record then has one
    Progresso onStatus;    // may be ignored
    QString paymentMethodTipo;
    std::optional<QString> saleId;
    std::optional<ContaDaCobranca> conta;  // the table's or comanda's account it pays, if any
    // The attempt's id: the hub has stored the attempt (SENDING, this key) before calling, so a
    // till killed while the customer types leaves its row to be read by what it carried; the
    // attempt comes back with this id.
    QString tentativaId;
    // Called with the attempt right before the request goes out, by a provider that records more
    // of it then (TEF: its request's own id); a throw stops the charge. Empty: nothing is called.
    std::function<void(const PagamentoTransacaoModel&)> aoEnviar;
  };
  // The new attempt with its id, the idempotency key, the machine's id as terminalId and
  // the status of the first answer (or the final one, for providers that follow the
  // charge to its end inside the call).
  virtual PagamentoTransacaoModel enviarCobranca(const Cobranca& cobranca, const PagamentoIntegracaoModel& integracao,
                                                 const PagamentoTerminalModel& terminal) = 0;
  // The attempt as the provider now sees it (same id).
  virtual PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                  const PagamentoTransacaoModel& transacao) = 0;
  // What the provider holds under the attempt's own key (or the reference its request carried),
  // asked of an attempt that never learnt the provider's id for it: its request may have reached the
  // provider or not. `uma`: the charge made of it, read as `consultarStatus` reads one; `nenhuma`: the
  // provider says no charge carries it; `varias`: more than one does; `semResposta`: it could not tell
  // (no answer, an answer it could not read). The hub decides from this what the attempt becomes;
  // nothing is created or cancelled here.
  struct PelaChave {
    enum class Achado { semResposta, nenhuma, uma, varias };
    Achado achado = Achado::semResposta;
    PagamentoTransacaoModel lida;  // `uma`: the attempt with the provider's read applied
  };
  virtual PelaChave buscarPelaChave(const PagamentoIntegracaoModel& integracao,
                                    const PagamentoTransacaoModel& transacao) = 0;
  // True when the provider cancelled the charge.
  virtual bool cancelarCobranca(const PagamentoIntegracaoModel& integracao,
                                const PagamentoTransacaoModel& transacao) = 0;
  // Refunds the whole payment (a partial amount is not honoured by any provider) and
  // returns the attempt with REFUNDED, PARTIALLY_REFUNDED or what the provider reports.
  virtual PagamentoTransacaoModel estornarTransacao(std::optional<qint64> valorParcialCentavos,
                                                    const PagamentoIntegracaoModel& integracao,
                                                    const std::optional<QString>& motivo,
                                                    const PagamentoTransacaoModel& transacao) = 0;
};
