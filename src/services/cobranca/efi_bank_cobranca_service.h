/*
 * Declares the Efí Bank adapter behind the common billing interface, so callers can work with it
 * without knowing its two APIs. The public constants name the settings that can replace each base
 * address and the default payer e-mail. The private helpers supply the address and token that the
 * overridden operations use, all reading from the one stored context. `gerarTxid` is public and
 * static because it depends on nothing but the reference.
 */
#pragma once

#include <QString>

#include "services/cobranca/cobranca_provedor_interface.h"
#include "services/payments/pagamento_provedor_contexto.h"

// Efí: boletos, links and plans with their subscriptions through the charges API, immediate
// PIX charges through the PIX API. A new client-credentials token for every operation.
class EfiBankCobrancaService : public CobrancaProvedorInterface {
 public:
  // The context is taken by value and moved into `ctx_`; without an argument a default-constructed
  // one is used.
  explicit EfiBankCobrancaService(PagamentoProvedorContexto ctx = {});

  // Configuration keys, looked up by these exact texts: renaming one makes an address or e-mail
  // saved under it go unread.
  static inline const QString kChaveUrlProducao = QStringLiteral("cobranca_efi_url_producao");
  static inline const QString kChaveUrlSandbox = QStringLiteral("cobranca_efi_url_sandbox");
  static inline const QString kChavePixUrlProducao = QStringLiteral("cobranca_efi_pix_url_producao");
  static inline const QString kChavePixUrlSandbox = QStringLiteral("cobranca_efi_pix_url_sandbox");
  static inline const QString kChaveEmailCobranca = QStringLiteral("cobranca_email_padrao");
  // Addresses used when the settings give none. Those of the charges API end in /v1, while those
  // of the PIX API have no version, because the calls add /v2 themselves.
  static inline const QString kUrlProducaoPadrao = QStringLiteral("https://cobrancas.api.efipay.com.br/v1");
  static inline const QString kUrlSandboxPadrao = QStringLiteral("https://cobrancas-h.api.efipay.com.br/v1");
  static inline const QString kPixUrlProducaoPadrao = QStringLiteral("https://pix.api.efipay.com.br");
  static inline const QString kPixUrlSandboxPadrao = QStringLiteral("https://pix-h.api.efipay.com.br");

  // The PIX charge's txid of a creation's reference, the same every time it is asked: 32 letters
  // and digits, up to 16 of the reference's, then its SHA-256 in hex (the PIX API takes 26 to 35).
  static QString gerarTxid(const QString& referencia);

  // Shares its request with `gerarLinkPagamento`; requires a customer with a CPF/CNPJ.
  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                     const ContaReceberModel& conta, const QString& referencia) override;
  // A customer without a document is accepted here, and the payer is then left out.
  CobrancaTransacaoModel gerarPix(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                  const ContaReceberModel& conta, std::chrono::seconds expiracao,
                                  const QString& referencia) override;
  CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                            const ContaReceberModel& conta, const QString& referencia) override;
  // PIX is looked up directly by txid; the other methods are searched in a list covering the last
  // 30 days.
  std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                            const QString& referencia) override;
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel& config,
                                           const CobrancaTransacaoModel& cobranca) override;
  bool cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& cobranca) override;
  CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const CobrancaContratoRecorrenteModel& contrato) override;
  // Never gives a result, as subscriptions cannot be searched by reference.
  std::optional<CobrancaContratoRecorrenteModel> buscarAssinaturaPorReferencia(
      const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
      const CobrancaContratoRecorrenteModel& contrato) override;
  bool cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                    const CobrancaContratoRecorrenteModel& contrato) override;
  bool testarConexao(const CobrancaIntegracaoModel& config) override;

 private:
  QString api(const CobrancaIntegracaoModel& c) const;
  QString pix(const CobrancaIntegracaoModel& c) const;
  // Asks the gateway again on each call when a client id and secret are set; nothing is cached.
  QString token(const CobrancaIntegracaoModel& c) const;
  // The single request behind boletos and links; `boleto` tells which of the two is wanted.
  CobrancaTransacaoModel umPasso(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                 const ContaReceberModel& conta, bool boleto, const QString& referencia);
  // Source of the configuration, the clock and the HTTP access; the only state of the object.
  PagamentoProvedorContexto ctx_;
};
