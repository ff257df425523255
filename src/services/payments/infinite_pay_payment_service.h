#pragma once

#include <QString>

#include <optional>

#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/pagamento_provedor_interface.h"
#include "services/payments/terminal_sync_result.h"

// InfinitePay smart machines through InfinitePay's cloud interface for the point of sale. A
// charge is followed to its end inside the call: the order is polled every 2 s for 60 s
// (on the context's clock and wait) and the final attempt returned, UNKNOWN when time runs
// out. Keeps nothing between calls; never throws to its caller. Calls block.
class InfinitePayPaymentService : public PagamentoProvedorInterface {
 public:
  // Base addresses (settings), each ending in "/v2".
  static inline const QString kChaveUrlProducao = QStringLiteral("pagamento_infinitepay_url_producao");
  static inline const QString kChaveUrlSandbox = QStringLiteral("pagamento_infinitepay_url_sandbox");
  static inline const QString kUrlProducaoPadrao = QStringLiteral("https://api.infinitepay.io/v2");
  static inline const QString kUrlSandboxPadrao = QStringLiteral("https://sandbox-api.infinitepay.io/v2");
  static inline const QString kCnpjBeneficiario = QStringLiteral("32918844000195");

  static InfinitePayPaymentService& instance();
  explicit InfinitePayPaymentService(PagamentoProvedorContexto contexto = {});

  PagamentoTransacaoModel enviarCobranca(const Cobranca& cobranca, const PagamentoIntegracaoModel& integracao,
                                         const PagamentoTerminalModel& terminal) override;
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao) override;
  // By the attempt's key, for one that never learnt the provider's id.
  PelaChave buscarPelaChave(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& t) override;
  bool cancelarCobranca(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao) override;
  // The amount is not honoured: the whole order is refunded.
  PagamentoTransacaoModel estornarTransacao(std::optional<qint64> valorParcialCentavos,
                                            const PagamentoIntegracaoModel& integracao,
                                            const std::optional<QString>& motivo,
                                            const PagamentoTransacaoModel& transacao) override;

  // The account's machines. A listing that fails reports the failure; the virtual machine
  // (named after the merchant handle) is offered only when asked for, in place of an empty
  // or failed listing.
  TerminalSyncResult sincronizarTerminaisDetalhado(const PagamentoIntegracaoModel& integracao, const QString& empresaId,
                                                   bool comMaquinaVirtual = false);

 private:
  QString baseUrl(const PagamentoIntegracaoModel& integracao) const;
  PagamentoHttp::Cabecalhos cabecalhos(const PagamentoIntegracaoModel& integracao,
                                       const std::optional<QString>& idempotencia = std::nullopt) const;
  PagamentoTransacaoModel aguardarConclusao(const PagamentoTransacaoModel& base,
                                            const PagamentoIntegracaoModel& integracao, const QString& ordem,
                                            const Progresso& progresso);
  PagamentoTerminalModel maquinaVirtual(const PagamentoIntegracaoModel& integracao, const QString& empresaId,
                                        const QString& handle) const;
  PagamentoProvedorContexto ctx_;
};
