/*
 * Declares the Mercado Pago implementation of the common billing interface, with the names of the
 * settings it reads. The only state is the context, so what must last between a creation and a
 * later query or cancellation travels in the models that callers keep.
 */
#pragma once

#include <QString>

#include "services/cobranca/cobranca_provedor_interface.h"
#include "services/payments/pagamento_provedor_contexto.h"

// Mercado Pago online billing (not the counter's Point and PIX provider): boletos and PIX
// through payments, links through checkout preferences, plans the customer adheres to.
class MercadoPagoCobrancaService : public CobrancaProvedorInterface {
 public:
  // Taken by value and moved into ctx_. The default makes a service with a default-built context.
  explicit MercadoPagoCobrancaService(PagamentoProvedorContexto ctx = {});

  // Names the setting that can replace kUrlPadrao; base() hands both to the context.
  static inline const QString kChaveUrl = QStringLiteral("cobranca_mercadopago_url");
  static inline const QString kUrlPadrao = QStringLiteral("https://api.mercadopago.com");
  // Fallback e-mail for charges. Boleto and PIX fail when neither it nor the customer's own is
  // usable; a link simply goes without.
  static inline const QString kChaveEmailPagador = QStringLiteral("cobranca_email_pagador_padrao");
  static inline const QString kChaveEmailAssinante = QStringLiteral("cobranca_email_assinante_padrao");
  // Has no fallback: criarAssinaturaRecorrente throws while it is empty.
  static inline const QString kChaveRetornoAssinatura = QStringLiteral("cobranca_url_retorno_assinatura");

  CobrancaTransacaoModel gerarBoleto(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                     const ContaReceberModel& conta, const QString& referencia) override;
  CobrancaTransacaoModel gerarPix(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                  const ContaReceberModel& conta, std::chrono::seconds expiracao,
                                  const QString& referencia) override;
  CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                            const ContaReceberModel& conta, const QString& referencia) override;
  // Call it with the reference and method given to the creation; the method selects which of the
  // two searches is made.
  std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const ContaReceberModel& conta, CobrancaMetodo metodo,
                                                            const QString& referencia) override;
  // Does not save anything: the caller must keep the returned copy.
  CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel& config,
                                           const CobrancaTransacaoModel& cobranca) override;
  bool cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& cobranca) override;
  CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(const ClienteModel& cliente,
                                                            const CobrancaIntegracaoModel& config,
                                                            const CobrancaContratoRecorrenteModel& contrato) override;
  // Always ends in an exception for this provider, whose plans cannot be looked up by reference.
  std::optional<CobrancaContratoRecorrenteModel> buscarAssinaturaPorReferencia(
      const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
      const CobrancaContratoRecorrenteModel& contrato) override;
  bool cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                    const CobrancaContratoRecorrenteModel& contrato) override;
  bool testarConexao(const CobrancaIntegracaoModel& config) override;

 private:
  QString base() const;
  // Throws when neither the customer nor the setting under chavePadrao supplies an address.
  QString email(const ClienteModel& cliente, const QString& chavePadrao) const;
  // Sets the shared fields only; the gateway's id and links come afterwards.
  CobrancaTransacaoModel nova(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                              const ContaReceberModel& conta, CobrancaMetodo metodo, const QString& resposta) const;
  PagamentoProvedorContexto ctx_;
};
