#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/cobranca_online_models.h"
#include "models/conta_receber_model.h"

// What the finance screens ask of online billing: charges of a receivable (PIX, boleto,
// payment link), their status and cancellation, and recurring billing contracts. Failures
// are thrown (AppException) with the text to show.
class CobrancaOnline {
 public:
  virtual ~CobrancaOnline() = default;

  virtual CobrancaTransacaoModel gerarPix(const ContaReceberModel& conta, std::optional<CobrancaProvedor> gateway) = 0;
  virtual CobrancaTransacaoModel gerarBoleto(const ContaReceberModel& conta,
                                             std::optional<CobrancaProvedor> gateway) = 0;
  virtual CobrancaTransacaoModel gerarLinkPagamento(const ContaReceberModel& conta,
                                                    std::optional<CobrancaProvedor> gateway) = 0;
  // "BOLETO", "PIX", "LINK" / "CARTAO" / "CARTAO_CREDITO" (trimmed, upper-cased); any other
  // modality answers none and does nothing.
  virtual std::optional<CobrancaTransacaoModel> emitirCobrancaAutomatica(const ContaReceberModel& conta,
                                                                         const QString& modalidade) = 0;
  virtual CobrancaTransacaoModel consultarStatus(const CobrancaTransacaoModel& cobranca) = 0;
  virtual bool cancelarCobranca(const CobrancaTransacaoModel& cobranca) = 0;
  // The latest charge of the receivable, if any.
  virtual std::optional<CobrancaTransacaoModel> ultimaCobranca(const QString& contaReceberId) = 0;

  virtual CobrancaContratoRecorrenteModel criarAssinatura(const CobrancaContratoRecorrenteModel& contrato,
                                                          CobrancaProvedor gateway) = 0;
  virtual bool cancelarAssinatura(const CobrancaContratoRecorrenteModel& contrato) = 0;
  // At most 50, by next due date; `status` "TODOS" for any.
  virtual QList<CobrancaContratoRecorrenteModel> listarContratos(const QString& empresaId, const QString& busca,
                                                                 const QString& status) = 0;
};

// Online billing is not built yet: every charge and contract call is refused with the
// same "not available" text, there is no last charge and no contract.
class CobrancaHubService : public CobrancaOnline {
 public:
  static CobrancaHubService& instance();

  static inline const QString kIndisponivel = QStringLiteral(
      "A cobrança online ainda não está disponível nesta versão do sistema. Nenhuma cobrança foi emitida.");

  CobrancaTransacaoModel gerarPix(const ContaReceberModel& conta, std::optional<CobrancaProvedor> gateway) override;
  CobrancaTransacaoModel gerarBoleto(const ContaReceberModel& conta, std::optional<CobrancaProvedor> gateway) override;
  CobrancaTransacaoModel gerarLinkPagamento(const ContaReceberModel& conta,
                                            std::optional<CobrancaProvedor> gateway) override;
  std::optional<CobrancaTransacaoModel> emitirCobrancaAutomatica(const ContaReceberModel& conta,
                                                                 const QString& modalidade) override;
  CobrancaTransacaoModel consultarStatus(const CobrancaTransacaoModel& cobranca) override;
  bool cancelarCobranca(const CobrancaTransacaoModel& cobranca) override;
  std::optional<CobrancaTransacaoModel> ultimaCobranca(const QString& contaReceberId) override;
  CobrancaContratoRecorrenteModel criarAssinatura(const CobrancaContratoRecorrenteModel& contrato,
                                                  CobrancaProvedor gateway) override;
  bool cancelarAssinatura(const CobrancaContratoRecorrenteModel& contrato) override;
  QList<CobrancaContratoRecorrenteModel> listarContratos(const QString& empresaId, const QString& busca,
                                                         const QString& status) override;

  // Which charge a modality asks for; none for one the hub does not handle.
  static std::optional<CobrancaMetodo> metodoDaModalidade(const QString& modalidade);

 private:
  [[noreturn]] static void recusar(const char* operacao);
};
