#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The records of online billing: each gateway's settings per company, the charges issued
// for receivables, the recurring contracts of customers and the customers' ids at a
// gateway. Money is integer centavos; timestamps are stored as UTC ISO-8601 text.
enum class CobrancaProvedor { ASAAS, MERCADO_PAGO, EFI_BANK, PAGARME, OUTROS };
enum class CobrancaMetodo { BOLETO, PIX, CARTAO_CREDITO, LINK_PAGAMENTO, CARNE };
enum class CobrancaStatus { PENDENTE, PAGO, CANCELADO, ESTORNADO, VENCIDO, FALHA };
enum class RecorrenciaPeriodicidade { SEMANAL, QUINZENAL, MENSAL, BIMESTRAL, TRIMESTRAL, SEMESTRAL, ANUAL };
// EMITINDO: stored before its gateway is asked (its id is the reference the request carries);
// EM_DUVIDA: the answer was lost, the gateway may hold it.
enum class ContratoRecorrenteStatus { ATIVO, SUSPENSO, CANCELADO, CONCLUIDO, EMITINDO, EM_DUVIDA };

namespace CobrancaNomes {
QString nome(CobrancaProvedor v);
QString nome(CobrancaMetodo v);
QString nome(CobrancaStatus v);
QString nome(RecorrenciaPeriodicidade v);
QString nome(ContratoRecorrenteStatus v);

// Tolerant readings of stored or gateway texts: upper-cased and trimmed, tested by
// containment in a fixed order; the first match decides, no match gives the default.
// An absent text gives ASAAS (gateway); no match gives OUTROS.
CobrancaProvedor provedorDe(const std::optional<QString>& texto);
CobrancaMetodo metodoDe(const std::optional<QString>& texto);
CobrancaStatus statusDe(const std::optional<QString>& texto);
RecorrenciaPeriodicidade periodicidadeDe(const std::optional<QString>& texto);
ContratoRecorrenteStatus statusContratoDe(const std::optional<QString>& texto);

// In declaration order.
const QList<CobrancaProvedor>& provedores();
const QList<RecorrenciaPeriodicidade>& periodicidades();
}  // namespace CobrancaNomes

namespace CobrancaRecorrente {
// The due days a contract may take: every month has them.
constexpr int kPrimeiroDia = 1;
constexpr int kUltimoDia = 28;
// The first due date of a contract made on `hoje` that falls due on day `dia` of the month: that
// day of this month when still ahead, else of the next, so the gateway bills on the day the
// contract names. A weekly or fortnightly contract falls due by weeks, not on a day of the month:
// 30 days on.
QDate primeiroVencimento(QDate hoje, int dia, RecorrenciaPeriodicidade periodicidade);
}  // namespace CobrancaRecorrente

// One gateway's settings for a company (`cobranca_integracoes`). The credentials are held
// in plain here; the repository seals the secret ones at rest.
struct CobrancaIntegracaoModel {
  QString id;
  QString empresaId;
  CobrancaProvedor provedor = CobrancaProvedor::ASAAS;
  bool ativo = false;
  QString ambiente = QStringLiteral("PRODUCAO");
  std::optional<QString> apiKey;
  std::optional<QString> walletId;  // also the account's PIX key
  std::optional<QString> clientId;
  std::optional<QString> clientSecret;
  std::optional<QString> certificadoPath;
  std::optional<QString> webhookToken;
  bool provedorPadraoBoleto = false;
  bool provedorPadraoPix = false;
  bool provedorPadraoCartao = false;
  bool provedorPadraoLink = false;
  bool provedorPadraoRecorrencia = false;
  std::optional<QString> configuracoesExtrasJson;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;

  // What a new record is made from; the aliases stand in where the main field is absent.
  struct Campos {
    QString empresaId;
    CobrancaProvedor provedor = CobrancaProvedor::ASAAS;
    bool ativo = false;
    std::optional<QString> id;
    std::optional<QString> ambiente;
    bool isSandbox = false;  // "SANDBOX" whatever `ambiente` says
    std::optional<QString> apiKey;
    std::optional<QString> accessToken;  // alias of apiKey
    std::optional<QString> walletId;
    std::optional<QString> chavePix;  // alias of walletId
    std::optional<QString> clientId;
    std::optional<QString> clientSecret;
    std::optional<QString> certificadoPath;
    std::optional<QString> webhookToken;
    std::optional<bool> provedorPadraoBoleto, padraoBoleto;
    std::optional<bool> provedorPadraoPix, padraoPix;
    std::optional<bool> provedorPadraoCartao, padraoCartao;
    std::optional<bool> provedorPadraoLink, padraoLink;
    bool provedorPadraoRecorrencia = false;
    std::optional<QString> configuracoesExtrasJson;
    std::optional<QDateTime> criadoEm;
    std::optional<QDateTime> atualizadoEm;
  };
  static CobrancaIntegracaoModel criar(const Campos& c);

  // Fails (AppException) on a required timestamp that is not ISO-8601 text.
  static CobrancaIntegracaoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
  CobrancaIntegracaoModel copyWith(std::optional<bool> ativo) const;

  QString accessToken() const { return apiKey.value_or(QString()).trimmed(); }
  bool isSandbox() const { return ambiente.toUpper() == QLatin1String("SANDBOX"); }
};

// One charge issued at a gateway for a receivable (`cobranca_transacoes`).
struct CobrancaTransacaoModel {
  QString id;
  QString empresaId;
  std::optional<QString> contaReceberId;
  std::optional<QString> vendaId;
  std::optional<QString> contratoRecorrenteId;
  QString clienteId;
  CobrancaProvedor provedor = CobrancaProvedor::OUTROS;
  CobrancaMetodo metodo = CobrancaMetodo::BOLETO;
  CobrancaStatus status = CobrancaStatus::PENDENTE;
  std::optional<QString> gatewayPaymentId;
  std::optional<QString> gatewayInvoiceId;
  qint64 valorCentavos = 0;
  std::optional<qint64> valorPagoCentavos;
  qint64 tarifaCentavos = 0;
  std::optional<qint64> valorLiquidoCentavos;
  QDateTime dataEmissao;
  QDateTime dataVencimento;
  std::optional<QDateTime> dataPagamento;
  std::optional<QDateTime> dataCredito;
  std::optional<QString> boletoUrl;
  std::optional<QString> boletoPdfUrl;
  std::optional<QString> boletoLinhaDigitavel;
  std::optional<QString> boletoCodigoBarras;
  std::optional<QString> pixQrcode;
  std::optional<QString> pixCopiaCola;
  std::optional<QString> pixExpiracao;
  std::optional<QString> linkPagamentoUrl;
  std::optional<QString> checkoutUrl;
  int parcelaNumero = 1;
  int totalParcelas = 1;
  std::optional<QString> carneId;
  std::optional<QString> mensagemErro;
  std::optional<QString> rawResponseJson;
  std::optional<QString> syncId;
  int version = 1;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;

  // A new id (UUID v7) and now as issue and creation time.
  CobrancaTransacaoModel();

  // Fails (AppException) on a required timestamp that is not ISO-8601 text or a numeric
  // column that holds no number.
  static CobrancaTransacaoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  struct Alteracoes {
    std::optional<qint64> valorPagoCentavos;
    std::optional<qint64> tarifaCentavos;
    std::optional<qint64> valorLiquidoCentavos;
    std::optional<QDateTime> dataPagamento;
    std::optional<QDateTime> dataCredito;
    std::optional<QString> rawResponseJson;
  };
  // Same id, creation time, version and sync id; updated now.
  CobrancaTransacaoModel copyWith(CobrancaStatus status, const Alteracoes& a = {}) const;

  // What a charge paid at the gateway on a title already settled says (amount, charge id, that it
  // goes back to the customer), recorded on the charge when its payment is; and whether it says so.
  QString mensagemPagaComTituloBaixado() const;
  bool pagaComTituloBaixado() const;
  // What a charge paid beyond what its title still owed says: on a cancelled title (nothing owed),
  // or for more than the open balance `devidoCentavos`; amount, charge id and the excess.
  QString mensagemPagaAlemDoDevido(bool tituloCancelado, qint64 devidoCentavos) const;
  // Paid on a settled or cancelled title, or beyond its balance: the excess goes back, never settles.
  bool pagaAlemDoDevido() const;
  // Paid for less than its amount (a payer who paid short, a discount the gateway gave): what it
  // received is a part of the title, the rest stays owed. Read from the stored amounts alone.
  bool pagaAMenor() const;
  // What a charge paid short left owed (0 for any other).
  qint64 faltaCentavos() const;
  // What such a charge says: received, asked, the difference, and that only the part received is
  // settled while the rest stays open for another charge.
  // `gateway`: its name as the messages say it (the stored name when empty).
  QString mensagemPagaAMenor(const QString& gateway = {}) const;
  // What refuses `ato` (e.g. "cancelar a NFS-e", "emitir a cobrança dos R$ 60,00 restantes") while
  // such a charge's part is not settled: the charge, what it received of what it asked, and that
  // part to settle first. `titulo`: the title's description, named when the refusal reaches
  // another screen; empty, the title is the one on screen ("Esta conta").
  QString recusaPorPagaAMenor(const QString& ato, const QString& titulo = {}) const;
  // The act a charge paid short holds back on its own title: the charge of what it left owed.
  QString atoCobrarORestante() const;
};

// One recurring subscription of a customer at a gateway (`cobranca_contratos_recorrentes`).
struct CobrancaContratoRecorrenteModel {
  QString id;
  QString empresaId;
  QString clienteId;
  std::optional<QString> clienteNome;  // from the listing's customer join; never written
  QString titulo;
  std::optional<QString> descricao;
  CobrancaProvedor provedor = CobrancaProvedor::ASAAS;
  QString metodo = QStringLiteral("BOLETO");
  RecorrenciaPeriodicidade periodicidade = RecorrenciaPeriodicidade::MENSAL;
  qint64 valorCentavos = 0;
  QDateTime dataInicio;
  std::optional<QDateTime> dataFim;
  QDateTime proximoVencimento;
  int diaVencimento = 10;
  ContratoRecorrenteStatus status = ContratoRecorrenteStatus::ATIVO;
  std::optional<QString> gatewaySubscriptionId;
  std::optional<QString> tokenCartao;
  std::optional<QString> bandeiraCartao;
  std::optional<QString> ultimosDigitosCartao;
  std::optional<QString> autorizacaoPixId;
  int tentativasFalha = 0;
  std::optional<QString> motivoCancelamento;
  std::optional<QString> syncId;
  int version = 1;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;

  // A new id (UUID v7); now as start, next due date and creation time.
  CobrancaContratoRecorrenteModel();

  static CobrancaContratoRecorrenteModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  struct Alteracoes {
    std::optional<QString> descricao;
    std::optional<QString> gatewaySubscriptionId;
    std::optional<CobrancaProvedor> provedor;
    std::optional<ContratoRecorrenteStatus> status;
  };
  // Keeps id, creation and update times, version and sync id.
  CobrancaContratoRecorrenteModel copyWith(const Alteracoes& a) const;
};

// A customer's id at a gateway, for one company and environment (`cliente_gateway_vinculos`).
struct ClienteGatewayVinculoModel {
  QString id;
  QString empresaId;
  QString clienteId;
  CobrancaProvedor provedor = CobrancaProvedor::ASAAS;
  QString remoteCustomerId;
  QString ambiente;
  QDateTime criadoEm;

  ClienteGatewayVinculoModel(QString ambiente, QString clienteId, QString empresaId, QString remoteCustomerId,
                             CobrancaProvedor provedor = CobrancaProvedor::ASAAS);
  QVariantMap toMap() const;
};
