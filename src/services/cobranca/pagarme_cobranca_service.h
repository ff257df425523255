/*
 * Puts Pagar.me behind CobrancaProvedorInterface, so code holding that interface can create, find,
 * consult and cancel charges and subscriptions without naming the provider. The integration config
 * arrives with each operation instead of being stored, which leaves the provider context as the
 * only instance state. The boleto and PIX calls share their customer, config, receivable and
 * reference parameters with one private order helper, where a flag tells the two apart.
 */
#pragma once

#include <QString>

#include "services/cobranca/cobranca_provedor_interface.h"
#include "services/payments/pagamento_provedor_contexto.h"

// Pagar.me (API v5): boletos and PIX charges as orders, payment links, subscriptions of a
// registered customer. The customer is looked up by document at every charge.
class PagarMeCobrancaService : public CobrancaProvedorInterface {
 public:
  // Callable with no argument, which gives a default context; explicit stops a context from
  // turning into a service by implicit conversion.
  explicit PagarMeCobrancaService(PagamentoProvedorContexto ctx = {});

  // Static inline lets several source files include this header and still share a single
  // definition of each constant.
  static inline const QString kChaveUrl = QStringLiteral("cobranca_pagarme_url");
  // Has no trailing slash, so a path joined to it must bring its own.
  static inline const QString kUrlPadrao = QStringLiteral("https://api.pagar.me/core/v5");
  static inline const QString kChaveDominioEmail = QStringLiteral("cobranca_dominio_email_clientes");

  // The customer's Pagar.me id: found by document, else registered. A customer that cannot
  // be found nor registered fails the charge (never replaced by its document).
  QString garantirCliente(const ClienteModel& cliente, const CobrancaIntegracaoModel& config);

  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                     const ContaReceberModel& conta, const QString& referencia) override;
  // The duration is typed: a caller's 30 minutes arrive as 1800 seconds, while a bare integer does
  // not compile.
  CobrancaTransacaoModel gerarPix(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                  const ContaReceberModel& conta, std::chrono::seconds expiracao,
                                  const QString& referencia) override;
  CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                            const ContaReceberModel& conta, const QString& referencia) override;
  // An empty optional lets a caller tell "no such charge" from a charge that was found.
  std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                            const QString& referencia) override;
  // The charge passed in is const and stays unchanged; the fresh state is only in the returned
  // model.
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel& config,
                                           const CobrancaTransacaoModel& cobranca) override;
  bool cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& cobranca) override;
  CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const CobrancaContratoRecorrenteModel& contrato) override;
  std::optional<CobrancaContratoRecorrenteModel> buscarAssinaturaPorReferencia(
      const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
      const CobrancaContratoRecorrenteModel& contrato) override;
  bool cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                    const CobrancaContratoRecorrenteModel& contrato) override;
  bool testarConexao(const CobrancaIntegracaoModel& config) override;

 private:
  // Takes no config, so the address cannot vary with the config of a given call.
  QString base() const;
  CobrancaTransacaoModel pedido(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                const ContaReceberModel& conta, bool boleto, const QString& referencia);
  PagamentoProvedorContexto ctx_;
};
