#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "models/cliente_model.h"
#include "models/cobranca_online_models.h"
#include "models/conta_receber_model.h"

class CobrancaProvedorInterface;
class Database;
class DatabaseExecutor;
class OutboxPort;
struct PagamentoProvedorContexto;

// What the finance screens ask of online billing: charges of a receivable (PIX, boleto,
// payment link), their status and cancellation, and recurring billing contracts. Failures
// are thrown (AppException) with the text to show. Calls block: run them on a worker.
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
  // A charge of the receivable being made now, by this terminal or another (its claim read from the
  // database): the text that says so; none when no request is out.
  virtual std::optional<QString> emissaoEmCurso(const QString& contaReceberId) = 0;

  virtual CobrancaContratoRecorrenteModel criarAssinatura(const CobrancaContratoRecorrenteModel& contrato,
                                                          std::optional<CobrancaProvedor> gateway) = 0;
  virtual bool cancelarAssinatura(const CobrancaContratoRecorrenteModel& contrato) = 0;
  // A contract in doubt (its answer lost, or its terminal stopped creating it) asked for at its
  // gateway by its id: found, it is stored active and returned; held nowhere, it is cancelled as
  // never made and none is returned. `conferidaNoPainel`: a person read the gateway's panel and
  // found none (a gateway that cannot be asked). A failure to ask is thrown, the contract in doubt.
  virtual std::optional<CobrancaContratoRecorrenteModel> resolverAssinaturaEmDuvida(
      const CobrancaContratoRecorrenteModel& contrato, bool conferidaNoPainel) = 0;
  // At most 50 of the company, by next due date; `status` "TODOS" for any.
  virtual QList<CobrancaContratoRecorrenteModel> listarContratos(const QString& empresaId, const QString& busca,
                                                                 const QString& status) = 0;
};

// The billing hub: picks the company's gateway for the modality, calls its adapter,
// stores the charge or contract and writes the charge back to the receivable (with its
// outbox entry). It never settles a receivable and keeps no cache.
class CobrancaHubService : public CobrancaOnline {
 public:
  // The process-wide hub, with the gateway adapters of this build.
  static CobrancaHubService& instance();

  // database: the process-wide one when empty; outbox: the synchronisation's when null.
  explicit CobrancaHubService(std::shared_ptr<Database> database = {}, OutboxPort* outbox = nullptr);
  ~CobrancaHubService() override;

  // The gateway adapters of this build, each over `ctx`: what `instance()` registers.
  static QMap<CobrancaProvedor, std::shared_ptr<CobrancaProvedorInterface>> adaptadoresDestaVersao(
      const PagamentoProvedorContexto& ctx);

  // Sets up (or replaces) the adapter of a gateway; before calls start.
  void registrarAdaptador(CobrancaProvedor provedor, std::shared_ptr<CobrancaProvedorInterface> adaptador);

  static inline const QString kSemProvedor = QStringLiteral(
      "Nenhum provedor de cobrança ativo configurado para esta empresa. Acesse Configurações > Cobrança Bancária.");
  static inline const QString kNaoSuportado = QStringLiteral("Provedor de cobrança não suportado: ");
  static inline const QString kClienteGeral = QStringLiteral("Cliente Geral / Balcão");

  CobrancaTransacaoModel gerarPix(const ContaReceberModel& conta, std::optional<CobrancaProvedor> gateway) override;
  CobrancaTransacaoModel gerarBoleto(const ContaReceberModel& conta, std::optional<CobrancaProvedor> gateway) override;
  CobrancaTransacaoModel gerarLinkPagamento(const ContaReceberModel& conta,
                                            std::optional<CobrancaProvedor> gateway) override;
  std::optional<CobrancaTransacaoModel> emitirCobrancaAutomatica(const ContaReceberModel& conta,
                                                                 const QString& modalidade) override;
  // The charge as given when its gateway has no settings for the company.
  CobrancaTransacaoModel consultarStatus(const CobrancaTransacaoModel& cobranca) override;
  bool cancelarCobranca(const CobrancaTransacaoModel& cobranca) override;
  std::optional<CobrancaTransacaoModel> ultimaCobranca(const QString& contaReceberId) override;
  std::optional<QString> emissaoEmCurso(const QString& contaReceberId) override;
  CobrancaContratoRecorrenteModel criarAssinatura(const CobrancaContratoRecorrenteModel& contrato,
                                                  std::optional<CobrancaProvedor> gateway) override;
  bool cancelarAssinatura(const CobrancaContratoRecorrenteModel& contrato) override;
  std::optional<CobrancaContratoRecorrenteModel> resolverAssinaturaEmDuvida(
      const CobrancaContratoRecorrenteModel& contrato, bool conferidaNoPainel) override;
  QList<CobrancaContratoRecorrenteModel> listarContratos(const QString& empresaId, const QString& busca,
                                                         const QString& status) override;
  bool testarConexaoProvedor(const CobrancaIntegracaoModel& config);

  // Which charge a modality asks for; none for one the hub does not handle.
  static std::optional<CobrancaMetodo> metodoDaModalidade(const QString& modalidade);

 private:
  // The company a title or contract without one is charged under: the shop's own, the one the
  // payment settings store its gateways under.
  QString empresaDa(const QString& dada) const;
  CobrancaProvedorInterface& adaptador(CobrancaProvedor provedor) const;
  CobrancaIntegracaoModel resolverConfig(const QString& empresaId, CobrancaMetodo metodo,
                                         std::optional<CobrancaProvedor> preferido) const;
  ClienteModel obterCliente(const std::optional<QString>& clienteId) const;
  CobrancaTransacaoModel emitir(const ContaReceberModel& conta, CobrancaMetodo metodo,
                                std::optional<CobrancaProvedor> preferido);
  void gravarNoTitulo(DatabaseExecutor& tx, const CobrancaTransacaoModel& t, const QString& contaId,
                      const QString& status, CobrancaMetodo metodo, bool comDados,
                      const std::optional<QString>& sobreCobranca) const;
  // The stored charge after the gateway's answer (a poll's, or a cancel's), its receivable with it.
  // `soASituacao`: only its status is the answer's (a cancel), the rest stays as stored.
  CobrancaTransacaoModel gravarResposta(const CobrancaTransacaoModel& resposta, bool soASituacao = false) const;
  // What a charge paid on a title already settled says: amount, charge id, and that it goes back.
  static QString mensagemPagaComTituloBaixado(const CobrancaTransacaoModel& t);
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
  QMap<CobrancaProvedor, std::shared_ptr<CobrancaProvedorInterface>> adaptadores_;
};
