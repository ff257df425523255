#pragma once

#include <chrono>
#include <optional>

#include "models/cliente_model.h"
#include "models/cobranca_online_models.h"
#include "models/conta_receber_model.h"

// What every billing gateway adapter does. Calls block (run them on a worker); a refusal
// of the gateway is thrown (AppException) with the text to show.
class CobrancaProvedorInterface {
 public:
  virtual ~CobrancaProvedorInterface() = default;

  // A complete charge ready to store: the settings' company, the receivable and customer,
  // the adapter's gateway, the operation's method, PENDENTE, the gateway's id, amount,
  // issue and due dates, the gateway's answer and the method's payment data. `referencia`
  // (the hub's, stored before the call, never empty) goes as the charge's external reference and,
  // where the gateway takes one, as the idempotency key: it is what `buscarPorReferencia` asks by.
  virtual CobrancaTransacaoModel gerarBoleto(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                             const ContaReceberModel& conta, const QString& referencia) = 0;
  virtual CobrancaTransacaoModel gerarPix(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                          const ContaReceberModel& conta, std::chrono::seconds expiracao,
                                          const QString& referencia) = 0;
  virtual CobrancaTransacaoModel gerarLinkPagamento(const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
                                                    const ContaReceberModel& conta, const QString& referencia) = 0;
  // The charge of `metodo` a creation sent under `referencia` made, complete as a creation's,
  // as the gateway holds it now: only an entry naming that reference, for this customer and
  // amount. None only when the gateway answers it holds none. An adapter whose gateway cannot be
  // asked throws, as a failure to ask does: the title then stays in doubt and nothing is sent again.
  virtual std::optional<CobrancaTransacaoModel> buscarPorReferencia(const ClienteModel& cliente,
                                                                    const CobrancaIntegracaoModel& config,
                                                                    const ContaReceberModel& conta,
                                                                    CobrancaMetodo metodo,
                                                                    const QString& referencia) = 0;
  // A copy of the charge (same id) as the gateway reports it now.
  virtual CobrancaTransacaoModel consultarCobranca(const CobrancaIntegracaoModel& config,
                                                   const CobrancaTransacaoModel& cobranca) = 0;
  // False when the gateway refuses; a transport failure is thrown.
  virtual bool cancelarCobranca(const CobrancaIntegracaoModel& config, const CobrancaTransacaoModel& cobranca) = 0;
  // The contract's id (stored before the call, never empty) goes as its reference and, where the
  // gateway takes one, as the idempotency key.
  virtual CobrancaContratoRecorrenteModel criarAssinaturaRecorrente(
      const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
      const CobrancaContratoRecorrenteModel& contrato) = 0;
  // The subscription a creation of `contrato` made, found by its id (an entry naming it, for this
  // customer and amount), active with the gateway's id; none only when the gateway answers it
  // holds none. As `buscarPorReferencia`, a gateway that cannot be asked throws.
  virtual std::optional<CobrancaContratoRecorrenteModel> buscarAssinaturaPorReferencia(
      const ClienteModel& cliente, const CobrancaIntegracaoModel& config,
      const CobrancaContratoRecorrenteModel& contrato) = 0;
  virtual bool cancelarAssinaturaRecorrente(const CobrancaIntegracaoModel& config,
                                            const CobrancaContratoRecorrenteModel& contrato) = 0;
  // False on a refusal and on any failure; never throws.
  virtual bool testarConexao(const CobrancaIntegracaoModel& config) = 0;
};
