#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/pagamento_provedor_interface.h"
#include "services/payments/terminal_sync_result.h"

// Progress of a machine's operating-mode change.
enum class EstadoOperacaoAlteracaoModo {
  VERIFICANDO,
  VERIFICANDO_COBRANCAS,
  ALTERACAO_SOLICITADA,
  ALTERACAO_ACEITA,
  AGUARDANDO_REINICIALIZACAO,
  AGUARDANDO_CONFIRMACAO,
  CONCLUIDA,
  FALHOU,
};

namespace EstadoOperacaoAlteracaoModoTexto {
// "EstadoOperacaoAlteracaoModo.VERIFICANDO"
QString textoCompleto(EstadoOperacaoAlteracaoModo e);
}  // namespace EstadoOperacaoAlteracaoModoTexto

struct ResultadoAlteracaoModo {
  bool sucesso = false;
  QString mensagem;
};

// Mercado Pago: Point machines charged through orders (and the earlier payment intents,
// still queried and cancelled), PIX charges with their copy-and-paste code, and the
// account's machines: listed, their operating mode switched with its checks and log.
//
// A Point charge is stored (SENDING, "TENTATIVA_INICIADA") before its request, so an
// answer that never comes leaves an attempt to reconcile instead of a second charge. Calls
// block; provider and network failures come back as statuses, false or results.
class MercadoPagoPaymentService : public PagamentoProvedorInterface {
 public:
  // The provider's API address (a setting); the sandbox uses the same one.
  static inline const QString kChaveUrl = QStringLiteral("pagamento_mercadopago_url");
  static inline const QString kUrlPadrao = QStringLiteral("https://api.mercadopago.com");
  // The payer e-mail sent with every PIX charge (a setting); not the customer's.
  static inline const QString kChaveEmailPagadorPix = QStringLiteral("pagamento_mercadopago_pix_email_pagador");
  static inline const QString kEmailPagadorPixPadrao = QStringLiteral("pagamentos.pix@balcora.com.br");
  static inline const QString kCnpjCredenciadora = QStringLiteral("10573521000191");

  explicit MercadoPagoPaymentService(PagamentoProvedorContexto contexto = {});

  // Point charges. Throws AppException for a machine in standalone or unrecognised mode
  // (nothing stored), and when the first row cannot be stored.
  PagamentoTransacaoModel enviarCobranca(const Cobranca& cobranca, const PagamentoIntegracaoModel& integracao,
                                         const PagamentoTerminalModel& terminal) override;
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao) override;
  // By the attempt's key, for one that never learnt the provider's id.
  PelaChave buscarPelaChave(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& t) override;
  bool cancelarCobranca(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao) override;
  // The amount is not honoured: the whole payment is refunded.
  PagamentoTransacaoModel estornarTransacao(std::optional<qint64> valorParcialCentavos,
                                            const PagamentoIntegracaoModel& integracao,
                                            const std::optional<QString>& motivo,
                                            const PagamentoTransacaoModel& transacao) override;

  // PIX charges: not stored here (the hub stores them).
  PagamentoTransacaoModel criarPixCobranca(qint64 amountCents, const PagamentoIntegracaoModel& integracao,
                                           const QString& descricao, const QString& idempotencyKey,
                                           const std::optional<QString>& saleId);
  PagamentoTransacaoModel consultarPixStatus(const PagamentoIntegracaoModel& integracao,
                                             const PagamentoTransacaoModel& transacao);
  bool cancelarPixCobranca(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao);

  // Devices.
  TerminalSyncResult sincronizarTerminaisDetalhado(const PagamentoIntegracaoModel& integracao,
                                                   const QString& empresaId);
  std::optional<PagamentoIntegracaoLogModel> testarConexaoDetalhado(const PagamentoIntegracaoModel& integracao);
  // The account's data; none without a token or on any failure.
  std::optional<QVariantMap> obterDadosConta(const PagamentoIntegracaoModel& integracao);
  // The account's first 50 machines; throws AppException on failure.
  QList<PagamentoTerminalModel> consultarMaquininhas(const PagamentoIntegracaoModel& integracao);
  std::optional<PagamentoTerminalModel> consultarTerminalRemoto(const PagamentoIntegracaoModel& integracao,
                                                                const QString& deviceId);
  // One text per charge of the machine still open at the provider (an unanswered question
  // counts as open).
  QStringList verificarCobrancasPendentesTerminal(const PagamentoIntegracaoModel& integracao,
                                                  const PagamentoTerminalModel& terminal);
  using ProgressoModo = std::function<void(EstadoOperacaoAlteracaoModo, const QString&)>;
  // Provider and network failures come back in the result; the local database's propagate.
  ResultadoAlteracaoModo executarAlteracaoModoOperacao(const PagamentoIntegracaoModel& integracao,
                                                       ModoOperacaoTerminal alvo, const ProgressoModo& progresso,
                                                       const PagamentoTerminalModel& terminal);
  ResultadoAlteracaoModo confirmarReinicializacaoEVerificar(const PagamentoIntegracaoModel& integracao,
                                                            ModoOperacaoTerminal esperado,
                                                            const PagamentoTerminalModel& terminal);

  // Exposed for their rules' tests.
  static QString referenciaExterna(const std::optional<QString>& saleId, const QString& idempotencyKey);
  static QString valorTexto(qint64 centavos);  // 1250 -> "12.50"
  static std::optional<QString> mapearTipoPadrao(const QString& tipo);
  // The mode's text in the operator's messages ("Integrada ao Balcora", ...).
  static QString textoModo(ModoOperacaoTerminal m);

 private:
  QString url(const QString& caminho) const;
  PagamentoHttp::Cabecalhos cabecalhos(const PagamentoIntegracaoModel& integracao,
                                       const std::optional<QString>& idempotencia = std::nullopt) const;
  PagamentoTransacaoModel converterResposta(const QString& corpoJson, const PagamentoTransacaoModel& t) const;
  // The provider's orders naming the attempt's reference, created since shortly before the
  // attempt; none when the provider did not answer the search.
  std::optional<QList<QString>> ordensDaReferencia(const PagamentoIntegracaoModel& integracao,
                                                   const PagamentoTransacaoModel& t) const;
  // An attempt with no order id (its answer lost, its till killed) read by its reference.
  PagamentoTransacaoModel lerPelaReferencia(const PagamentoIntegracaoModel& integracao,
                                            const PagamentoTransacaoModel& t) const;
  // The machine's own open orders cancelled, then the order sent again under a new key.
  std::optional<std::pair<PagamentoHttp::Resposta, QString>> limparFilaEReenviar(
      const PagamentoIntegracaoModel& integracao, const PagamentoTerminalModel& terminal,
      const PagamentoTransacaoModel& atual, const QByteArray& corpo);
  PagamentoHttp::Resposta lerDispositivos(const PagamentoIntegracaoModel& integracao, const QString& caminho,
                                          int prazo);
  QList<PagamentoTerminalModel> converterDispositivos(const QByteArray& corpo,
                                                      const PagamentoIntegracaoModel& integracao,
                                                      const QString& empresaId) const;
  void registrarLogModo(const PagamentoIntegracaoModel& integracao, const PagamentoTerminalModel& terminal,
                        const std::optional<QString>& anterior, const QString& solicitado,
                        const std::optional<QString>& retornado, const QString& situacao, std::optional<int> codigoHttp,
                        const std::optional<QString>& erro, bool confirmacaoManual = false) const;
  PagamentoProvedorContexto ctx_;
};
