/*
 * Lets the billing hub issue, look up, query and cancel charges and subscriptions at Asaas through
 * CobrancaProvedorInterface. The integration config comes as an argument of each call instead of
 * being held, so the shared instance is not tied to one company. The adapter hands models back and
 * the hub records the charges and contracts. How a call fails matters as much as what it returns,
 * because the hub reads the exception's code to decide whether a charge may exist.
 */
#pragma once

#include <QString>

#include "services/cobranca/cobranca_provedor_interface.h"
#include "services/payments/pagamento_provedor_contexto.h"

// Asaas (API v3): boletos, PIX charges, payment links and subscriptions. A customer is
// registered once per company and environment: its Asaas id is kept in the customer links.
class AsaasCobrancaService : public CobrancaProvedorInterface {
 public:
  static AsaasCobrancaService& instance();
  // Built directly when the hub's adapters are made over a given context; explicit keeps a context
  // from turning into an adapter by conversion.
  explicit AsaasCobrancaService(PagamentoProvedorContexto ctx = {});

  static inline const QString kChaveUrlProducao = QStringLiteral("cobranca_asaas_url_producao");
  static inline const QString kChaveUrlSandbox = QStringLiteral("cobranca_asaas_url_sandbox");
  static inline const QString kUrlProducaoPadrao = QStringLiteral("https://api.asaas.com/v3");
  static inline const QString kUrlSandboxPadrao = QStringLiteral("https://api-sandbox.asaas.com/api/v3");

  // The customer's Asaas id: the link, else a search by document, else a new customer.
  QString garantirCliente(const ClienteModel& cliente, const CobrancaIntegracaoModel& config);

  // The hub needs a non-blank gatewayPaymentId in the result. An AppException coded other than
  // TIMEOUT, REDE, RESPOSTA_INVALIDA or HTTP_5xx tells it that nothing was created, and the title
  // is released.
  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                     const ContaReceberModel& conta, const QString& referencia) override;
  CobrancaTransacaoModel gerarPix(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                  const ContaReceberModel& conta, std::chrono::seconds expiracao,
                                  const QString& referencia) override;
  CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                            const ContaReceberModel& conta, const QString& referencia) override;
  // An empty result lets the hub send a new creation, so a look-up that could not be made has to
  // throw.
  std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                            const QString& referencia) override;
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel& config,
                                           const CobrancaTransacaoModel& cobranca) override;
  // The hub marks the charge cancelled only on true; on false the stored charge stays as it was.
  bool cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& cobranca) override;
  CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const CobrancaContratoRecorrenteModel& contrato) override;
  // Here the reference is the contract's own id, stored before the creation was requested.
  std::optional<CobrancaContratoRecorrenteModel> buscarAssinaturaPorReferencia(
      const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
      const CobrancaContratoRecorrenteModel& contrato) override;
  bool cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                    const CobrancaContratoRecorrenteModel& contrato) override;
  bool testarConexao(const CobrancaIntegracaoModel& config) override;

 private:
  QString base(const CobrancaIntegracaoModel& config) const;
  CobrancaTransacaoModel nova(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                              const ContaReceberModel& conta, CobrancaMetodo metodo, const QString& resposta) const;
  PagamentoProvedorContexto ctx_;
};
