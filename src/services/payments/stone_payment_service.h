#pragma once

#include <QString>

#include <optional>

#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/pagamento_provedor_interface.h"
#include "services/payments/terminal_sync_result.h"

// Stone card machines through Stone's cloud REST interface: charges sent as orders to one
// machine, their status read back, cancelled and refunded; the account's machines listed
// and the API key tested. Keeps nothing between calls; never throws to its caller: a
// failure is the attempt's status and text, false, or a failed result. Calls block.
class StonePaymentService : public PagamentoProvedorInterface {
 public:
  // Base addresses (settings), each ending in "/v1".
  static inline const QString kChaveUrlProducao = QStringLiteral("pagamento_stone_url_producao");
  static inline const QString kChaveUrlSandbox = QStringLiteral("pagamento_stone_url_sandbox");
  static inline const QString kUrlProducaoPadrao = QStringLiteral("https://api.stone.com.br/v1");
  static inline const QString kUrlSandboxPadrao = QStringLiteral("https://sandbox-api.stone.com.br/v1");
  // The acquirer's CNPJ, on every attempt this provider creates or updates.
  static inline const QString kCnpjCredenciadora = QStringLiteral("16501555000157");

  explicit StonePaymentService(PagamentoProvedorContexto contexto = {});

  PagamentoTransacaoModel enviarCobranca(const Cobranca& cobranca, const PagamentoIntegracaoModel& integracao,
                                         const PagamentoTerminalModel& terminal) override;
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao) override;
  // By the attempt's key, for one that never learnt the provider's id.
  PelaChave buscarPelaChave(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& t) override;
  bool cancelarCobranca(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao) override;
  // The amount is not honoured: Stone refunds the whole transaction.
  PagamentoTransacaoModel estornarTransacao(std::optional<qint64> valorParcialCentavos,
                                            const PagamentoIntegracaoModel& integracao,
                                            const std::optional<QString>& motivo,
                                            const PagamentoTransacaoModel& transacao) override;

  TerminalSyncResult sincronizarTerminaisDetalhado(const PagamentoIntegracaoModel& integracao,
                                                   const QString& empresaId);
  // The completed log row of the test; none when it could not be read back.
  std::optional<PagamentoIntegracaoLogModel> testarConexaoDetalhado(const PagamentoIntegracaoModel& integracao);

  // "debit_card", "credit_card", "pix" or "voucher".
  static QString mapearFormaPagamento(const QString& tipo);
  static PaymentTransactionStatus mapearStatus(const QString& status);

 private:
  QString baseUrl(const PagamentoIntegracaoModel& integracao) const;
  PagamentoHttp::Cabecalhos cabecalhos(const PagamentoIntegracaoModel& integracao,
                                       const std::optional<QString>& idempotencia = std::nullopt) const;
  PagamentoProvedorContexto ctx_;
};
