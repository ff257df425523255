#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include "core/app_exception.h"

#include <functional>
#include <memory>
#include <optional>

#include "models/computador_model.h"
#include "models/pagamento_integracao_model.h"
#include "models/pagamento_terminal_model.h"
#include "models/pagamento_transacao_model.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/pagamento_provedor_interface.h"

class PagamentoAcompanhamentoService;
class StonePaymentService;
class MercadoPagoPaymentService;
class InfinitePayPaymentService;

// One payment transaction of the hub (`payment_transactions`) as the checkout shows it.
struct TransacaoPagamentoResumo {
  QString id;
  QString provider;  // PaymentProviderType name
  qint64 amountCents = 0;
  QString status;
  QString paymentMethodType;
  std::optional<QString> cardLastFour;
  std::optional<QString> nsu;
  std::optional<QString> authorizationCode;
  std::optional<QString> cardBrand;
  std::optional<QString> terminalId;
  std::optional<QString> cnpjCredenciadora;
  std::optional<QString> viaCliente;  // the customer's copy of the receipt
  std::optional<QDateTime> criadoEm;

  static TransacaoPagamentoResumo de(const PagamentoTransacaoModel& t);
};

struct ItemReversaoResultado {
  TransacaoPagamentoResumo transacao;  // the provider's copy after a refund, else the input
  bool sucesso = false;
  std::optional<QString> mensagem;  // why it failed
};

// Why a payment is given back, which decides the right asked for it: the counter undoing a
// charge of the sale it is making, the cancellation of a finished sale (asked under its own
// right and release), or a refund or cancel asked by itself.
enum class OrigemReversao { vendaEmCurso, cancelamentoDaVenda, avulsa };

struct LoteReversaoResultado {
  bool sucesso = false;  // no item failed
  QList<ItemReversaoResultado> itens;
};

// The one door through which the system takes, follows and reverses electronic payments,
// whatever the provider: charges go to the provider owning the card machine, attempts are
// stored with their event journal, TEF transactions are confirmed or undone once the sale
// is closed or abandoned, and what a previous run left unresolved is settled at start-up.
//
// The operations that talk to a provider block: callers run them on a worker
// (`runInBackground`). The batch reversal and the start-up reconciliation have forms that
// do it themselves and report back on the caller's thread.
class PagamentoHubService {
 public:
  // Whatever tests replace; every member may stay empty for the program's own.
  struct Dependencias {
    PagamentoProvedorContexto contexto;  // database, outbox and clock, also of the providers
    // The provider of a type (TEF included); empty or null: the program's own.
    std::function<PagamentoProvedorInterface*(PaymentProviderType)> provedor;
    // The TEF operations outside the provider contract; empty: the TEF service's.
    std::function<bool(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&)> confirmarTef;
    std::function<bool(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&)> desfazerTef;
    // This computer's per-machine device id; empty: the synchronisation's.
    std::function<QString()> deviceId;
    // This computer's terminal row for the machine choice; empty: the terminal identity's.
    std::function<std::optional<ComputadorModel>()> computadorAtual;
    PagamentoAcompanhamentoService* acompanhamento = nullptr;  // null: the process-wide one
  };

  static PagamentoHubService& instance();
  PagamentoHubService();
  explicit PagamentoHubService(Dependencias deps);
  ~PagamentoHubService();
  PagamentoHubService(const PagamentoHubService&) = delete;
  PagamentoHubService& operator=(const PagamentoHubService&) = delete;

  using OnProgresso = std::function<void(const PagamentoTransacaoModel&, const QString&)>;

  // ---- blocking operations (a worker's) ----
  // empresaId: the sale's company; a machine of another company is refused. A machine other
  // than the counter's own (see `resolverTerminalParaVenda`; caixaId: the sale's till when its
  // record does not name one) needs the right to change the payment terminal. conta: the
  // table's or comanda's account the charge pays, stored with the attempt so that its next
  // receive finds the approval on any terminal; a charge still open on it refuses a second.
  PagamentoTransacaoModel iniciarCobranca(qint64 amountCents, const PagamentoProvedorInterface::Progresso& onStatus,
                                          const QString& tipoForma, const std::optional<QString>& saleId,
                                          const PagamentoTerminalModel& terminal, const QString& empresaId,
                                          const std::optional<QString>& caixaId = std::nullopt,
                                          const std::optional<ContaDaCobranca>& conta = std::nullopt);
  static inline const QString kDireitoTrocarMaquina = QStringLiteral("PAYMENT_TERMINAL_CHANGE");
  // Asks the provider about the attempt as stored now (the caller's copy names it) and records
  // the answer over the stored row; a charge cancelled here and read paid is recorded approved
  // after its cancel, flagged, and told like any approval no sale took.
  PagamentoTransacaoModel atualizarStatusTransacao(const PagamentoTransacaoModel& t);
  // A TEF transaction is confirmed or undone only through the point that made it: one made at
  // another computer's point is left for that computer (its start-up settles it), journalled,
  // and false is returned with nothing sent.
  bool confirmarTransacao(const PagamentoTransacaoModel& t);
  bool desfazerTransacao(const PagamentoTransacaoModel& t);
  // The TEF point of `t` belongs to another computer of the store (known from the register).
  bool pontoTefDeOutroComputador(const PagamentoTransacaoModel& t) const;
  // A charge still pending at its machine, and the refund of an approved payment. Outside the
  // sale being made and a cancellation under way, each needs its own right.
  bool cancelarTransacao(const PagamentoTransacaoModel& t, OrigemReversao origem);
  PagamentoTransacaoModel estornarTransacao(const PagamentoTransacaoModel& t, OrigemReversao origem,
                                            const std::optional<QString>& motivo = std::nullopt);
  // One attempt after the other; a failure never stops the next. Never throws.
  LoteReversaoResultado reverterLote(const QString& motivo, const QList<PagamentoTransacaoModel>& transacoes,
                                     OrigemReversao origem, const OnProgresso& onProgresso = {});

  PagamentoTransacaoModel iniciarPixMercadoPago(qint64 amountCents, const QString& descricao, const QString& empresaId,
                                                const QString& idempotencyKey, const std::optional<QString>& saleId);
  PagamentoTransacaoModel consultarPixMercadoPago(const PagamentoTransacaoModel& t);
  std::optional<PagamentoTransacaoModel> recuperarPixPendente(const QString& saleId);
  bool cancelarPixMercadoPago(const PagamentoTransacaoModel& t, OrigemReversao origem);
  bool isPixMercadoPagoDisponivel(const QString& empresaId) const;

  // Card-machine choice: the company's machines that take the type, in the register's order
  // (an empty register is filled from the company's providers that have credentials first).
  // No company: no machine.
  QList<PagamentoTerminalModel> listarTerminaisCompativeis(const QString& empresaId, const QString& tipoForma);
  std::optional<PagamentoTerminalModel> resolverTerminalParaVenda(const QString& empresaId, const QString& caixaId,
                                                                  const QString& tipoForma);

  // Start-up settlement of this computer's unresolved attempts: refreshed through the
  // tracking, then its TEF transactions pending confirmation confirmed (sale finalised) or
  // undone (sale abandoned, old enough). Blocking; never throws.
  void reconciliarPendentesDesteComputador(const QString& deviceId);
  // The ids of the card machines this computer charges through (its bound machine and its
  // TEF point's record).
  QStringList maquinasDoComputador(const QString& deviceId) const;
  // The approved attempt is money no sale will take (see `getAprovadasSemVenda`).
  bool aprovadaSemVenda(const PagamentoTransacaoModel& t) const;

  // ---- the payments to refund: approvals no sale will take ----
  static inline const QString kDireitoEstornar = QStringLiteral("PAYMENT_REFUND");
  // How long a refund's claim (REFUNDING) is its taker's: past it, whoever comes next takes the
  // refund as in doubt and asks the provider (a request's own limit is far shorter).
  static constexpr qint64 kPrazoTomadaEstornoSegundos = 300;
  QList<PagamentoTransacaoModel> listarPagamentosAEstornar() const;
  // Asks the provider's refund of one of them, under the refund right; the attempt as it
  // then stands (REFUNDED only once the provider confirmed it).
  PagamentoTransacaoModel estornarPagamentoSemVenda(const QString& id, const QString& motivo);
  // Records that it was given back outside the program (how, in `observacao`), under the
  // refund right; the attempt as read back. Refused when it is no longer to refund.
  PagamentoTransacaoModel registrarEstornoExterno(const QString& id, const QString& observacao);

  // ---- non-blocking forms, for the UI thread ----
  // Returns at once; the work runs on a worker.
  void reconciliarTransacoesPendentesNaInicializacao();
  // `concluido` and `onProgresso` are called on `contexto`'s thread (nothing when it is gone).
  void reverterLoteTransacoes(const QString& motivo, const QList<TransacaoPagamentoResumo>& transacoes,
                              OrigemReversao origem, QObject* contexto,
                              std::function<void(LoteReversaoResultado)> concluido, OnProgresso onProgresso = {});

  void invalidarCache() const;
  // The hub's database (empty: the process-wide one).
  std::shared_ptr<Database> database() const { return deps_.contexto.database; }
  // The attempts' table on the hub's database.
  PagamentoTransacaoRepository transacoes() const;
  // The stored transaction, or none (no table yet, or no row).
  std::optional<TransacaoPagamentoResumo> carregarTransacao(const QString& id) const;
  // Ids of the compatible machines, without asking the providers for an empty register.
  QStringList idsTerminaisCompativeisRegistrados(const QString& empresaId, const QString& tipoForma);

  // The machine is the company's (its own, or of a placeholder company of the first versions).
  static bool daEmpresa(const PagamentoTerminalModel& maquina, const QString& empresaId);
  // Declined, cancelled, expired or refunded: no request is needed to give anything back
  // (an uncertain attempt is asked about first).
  static bool nadaAReverter(const PagamentoTransacaoModel& t);
  // "Stone / Ton", "Mercado Pago", ... by provider name; "Manual / Externo" for anything else.
  static QString rotuloProvedor(const QString& provider);
  // Attempts younger than this are not undone at start-up (a sale may be going on).
  static constexpr qint64 kIdadeMinimaDesfazimentoSegundos =
      PagamentoTransacaoRepository::kDuracaoMaximaFechamentoSegundos;

 private:
  // `daLista`: a press on the list of payments to refund, whose list may be older than another
  // terminal's finished refund; that is told as no longer listed, never as this press's success.
  PagamentoTransacaoModel estornar(const PagamentoTransacaoModel& t, OrigemReversao origem,
                                   const std::optional<QString>& motivo, bool daLista);
  // The right a reversal of `t` needs unless its origin covers it (checked against the stored
  // sale and cancellation, not taken on the caller's word); throws the guard's refusal. The act
  // returned is held over the reversal's writes (none: the act open on this thread covers it).
  [[nodiscard]] std::optional<GuardaDeAcesso::Resultado> exigirParaReverter(const PagamentoTransacaoModel& t,
                                                                            OrigemReversao origem,
                                                                            const QString& codigo,
                                                                            const QString& descricao) const;
  // The machine this counter charges on for the kind (the till's preference, this computer's
  // machine, one bound to this till), from the register only; none: the operator chooses.
  std::optional<QString> maquinaDoBalcao(const QString& empresaId, const QString& tipoForma,
                                         const std::optional<QString>& saleId, const std::optional<QString>& caixaId);
  // The first rules of the machine choice over `lista`: an id, an empty id for a preferred
  // machine that is not in the list, or none when no rule names one.
  std::optional<QString> maquinaPropria(const QList<PagamentoTerminalModel>& lista, const QString& caixaId,
                                        const QString& tipoForma,
                                        const std::optional<ComputadorModel>& computador) const;
  PagamentoProvedorInterface& provedor(PaymentProviderType p);
  // How long a machine's request may still be on its way to its provider after its attempt last moved:
  // a look-up by its key that finds nothing before then proves nothing.
  static constexpr qint64 kPrazoChegadaSegundos = 3 * 60;
  bool aCaminho(const PagamentoTransacaoModel& t) const;
  // An attempt that never learnt the provider's id, read by its key: what the provider made of it; none,
  // once it can no longer be on its way, left to a person (RECONCILIATION_REQUIRED) with the door that ends
  // it; no answer changes nothing.
  PagamentoTransacaoModel lerPelaChave(const PagamentoIntegracaoModel& cfg, const PagamentoTransacaoModel& t);
  PagamentoAcompanhamentoService& acompanhamento();
  // The provider's read `r` of `t` written over the stored row, with its event and its notice.
  PagamentoTransacaoModel gravarLeitura(PagamentoTransacaoModel t, const PagamentoTransacaoModel& r,
                                        const PagamentoTransacaoRepository::DadosStatus& dados,
                                        const QString& tipoEvento, const QString& texto);
  // The refusal of an act on a payment no longer among those to refund.
  AppException naoEstaAEstornar(const QString& id) const;
  // A refund's claim that lapsed becomes a refund in doubt, asked about by whoever comes next:
  // the stored row, after that move when it was due; the copy as it is otherwise.
  PagamentoTransacaoModel retomarEstornoCaducado(const PagamentoTransacaoModel& copia) const;
  // This terminal and process, as a refund's claim names its taker.
  QString dispositivoDoEstorno() const;
  QString tomadorDoEstorno() const;
  // A refund's answer written over the row it took (REFUNDING), or over what stands meanwhile.
  void gravarEstorno(const QString& id, PaymentTransactionStatus para,
                     const PagamentoTransacaoRepository::DadosStatus& dados,
                     const PagamentoTransacaoRepository::Evento& evento);
  // One pending TEF row of this computer's start-up, settled by itself.
  void reconciliarTefPendente(const PagamentoTransacaoModel& t, const QDateTime& agora);
  // Journals an approval that no sale records and tells the operator; false when a sale has it.
  bool registrarSeSemVenda(const PagamentoTransacaoModel& t);
  QString computadorIdDe(const QString& deviceId) const;
  std::optional<PagamentoIntegracaoModel> integracao(const QString& empresaId, PaymentProviderType p) const;
  QList<PagamentoTerminalModel> obterOuAutoSincronizarTerminais(const QString& empresaId, bool autoSincronizar);
  QMap<PaymentProviderType, PagamentoIntegracaoModel> obterIntegracoesAtivas(const QString& empresaId) const;
  std::optional<PaymentProviderType> obterProvedorPadraoParaForma(const QString& tipoForma) const;
  QList<PagamentoTerminalModel> compativeis(const QString& empresaId, const QString& tipoForma, bool autoSincronizar);

  Dependencias deps_;
  std::unique_ptr<StonePaymentService> stone_;
  std::unique_ptr<MercadoPagoPaymentService> mercadoPago_;
  std::unique_ptr<InfinitePayPaymentService> infinitePayProprio_;
};
