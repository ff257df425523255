#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/pagamento_transacao_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The electronic payment attempts (`payment_transactions`) and their journal
// (`payment_events`). Every write queues its outbox entry in the same transaction, so a
// terminal elsewhere learns of a card payment exactly when it is stored.
class PagamentoTransacaoRepository {
 public:
  // outbox: required by the writes (readers may leave it out).
  explicit PagamentoTransacaoRepository(std::shared_ptr<Database> database = {}, OutboxPort* outbox = nullptr);

  std::optional<PagamentoTransacaoModel> getById(const QString& id) const;
  // The sale's attempts, oldest first; none on a file without the table.
  QList<PagamentoTransacaoModel> getBySaleId(const QString& saleId) const;
  std::optional<PagamentoTransacaoModel> getByIdempotencyKey(const QString& key) const;

  // Inserts the attempt, or overwrites every column of the stored one (its events stay) over the
  // status held now, or over `lido` (the status its writer last stored) when given; a move the
  // status table does not allow, or a status moved meanwhile, is refused with nothing written.
  void save(const PagamentoTransacaoModel& t, const std::optional<PaymentTransactionStatus>& lido = std::nullopt) const;
  // A new charge on a table's or comanda's account, stored only when what already stands on the
  // account (its approvals no sale took and its attempts still unresolved) and this charge fit
  // in what the account owes; the account's row is held while it is judged, so two charges at
  // once are judged one after the other. Refused in Portuguese with nothing written.
  void inserirNaConta(const PagamentoTransacaoModel& t, const ContaDaCobranca& conta, qint64 devidoCentavos) const;
  // The same judgement without holding anything, before the provider is asked.
  void conferirNaConta(const ContaDaCobranca& conta, qint64 valor, qint64 devidoCentavos) const;
  // What stands on the account now: approvals no sale took and attempts still unresolved.
  qint64 valorNaConta(const QString& tipo, const QString& id, const QString& exceto = {}) const;
  struct DadosStatus {
    std::optional<QString> authorizationCode;
    std::optional<QString> nsu;
    std::optional<QString> cardBrand;
    std::optional<QString> cardLastFour;
    std::optional<QString> rawResponseJson;
    std::optional<QString> errorMessage;
    std::optional<QString> tefStatusConfirmacao;
    // the provider's ids a refund is asked with, known once the charge is paid
    std::optional<QString> providerPaymentId;
    std::optional<QString> providerTransactionId;
    // the order a look-up by the attempt's reference found, for a row that had none
    std::optional<QString> providerOrderId;
    // the refund's claim ends with this write (its answer settled it)
    std::optional<bool> encerraTomadaDeEstorno;
  };
  struct Evento {
    QString tipo;
    QString payload;
  };
  // Moves the status from `lido` (the status the caller read) and sets the change time and each
  // given value; nothing else. Refused with nothing written when the stored status is no longer
  // `lido` or the table does not allow the move. The event, when given, is written in the same
  // transaction, each row with its outbox entry.
  void updateStatus(const QString& id, PaymentTransactionStatus lido, PaymentTransactionStatus status,
                    const DadosStatus& dados = {}, const std::optional<Evento>& evento = std::nullopt) const;
  // A TEF confirmation state and its event, in one transaction with their outbox entries.
  void atualizarConfirmacaoTef(const QString& id, const QString& estado, const Evento& evento) const;
  void registrarEvento(const QString& transactionId, const QString& eventType, const QString& payload) const;
  // An approval no payment line took, recorded as refunded outside the program (at the
  // machine, by transfer), with its event, in one transaction; false when it is no longer
  // such an approval (refunded, or taken by a sale, meanwhile) or is a TEF approval still
  // pending confirmation (its undo gives it back).
  bool registrarEstornoExterno(const QString& id, const QString& observacao, const Evento& evento) const;
  // A payment line of a sale names the attempt.
  bool tomadaPorLinhaDeVenda(const QString& id) const;
  // Takes the approval for the refund its caller is about to ask: the status moves from `lido`
  // to REFUNDING, with its event, only while it still stands there and, when `vendaLida` is
  // given, it still belongs to that sale ("" for none) and no payment line of a sale took it.
  // False, with nothing written, when another act took it or moved it first.
  // The claim names its taker (`tomador`: terminal and process) and its time (`agora`).
  bool tomarParaEstorno(const QString& id, PaymentTransactionStatus lido, const std::optional<QString>& vendaLida,
                        const Evento& evento, const QString& tomador, const QDateTime& agora) const;
  // A refund's claim that lapsed (taken at or before `limite`, or by a process of `dispositivo`
  // other than `tomador`, which a start of that terminal outlived) becomes a refund in doubt:
  // REFUNDING moves to RECONCILIATION_REQUIRED, its claim kept, with its event, in one
  // conditional statement. False, with nothing written, when it is not such a claim (answered,
  // still within its time, or another terminal ended it first).
  bool encerrarEstornoCaducado(const QString& id, const QDateTime& limite, const QString& dispositivo,
                               const QString& tomador, const QDateTime& agora, const Evento& evento) const;

  // Unresolved attempts (sent, waiting, processing, unknown or to reconcile), oldest first.
  QList<PagamentoTransacaoModel> getTransacoesPendentesReconciliacao() const;
  // The sale's newest Mercado Pago PIX charge still in progress.
  std::optional<PagamentoTransacaoModel> getUltimoPixPendente(const QString& saleId) const;
  std::optional<PagamentoTransacaoModel> getTransacaoPendentePorVenda(const QString& saleId) const;
  QList<PagamentoTransacaoModel> getTransacoesPendentesTerminal(const QString& terminalId) const;
  // The sale's approved attempts that no recorded payment line took, oldest first (a TEF one
  // already undone is not approved any more).
  QList<PagamentoTransacaoModel> getAprovadasSemPagamento(const QString& saleId) const;
  // A payment line of a finalised sale took the attempt.
  bool pagouVendaFinalizada(const QString& transactionId) const;
  // Approved attempts that no payment line took and nothing will take any more: their sale
  // was finalised without them or abandoned, their table's or comanda's account ended, or,
  // with neither, they are older than a closing lasts (at `agora`, by default now). Money
  // taken that no sale records, to be given back. A TEF approval still pending confirmation is
  // not among them: its own terminal's start-up undoes it.
  QList<PagamentoTransacaoModel> getAprovadasSemVenda(const std::optional<QDateTime>& agora = std::nullopt) const;
  // Long enough for any closing to write its sale: an attempt with neither sale nor account
  // that is older than this was left behind.
  static constexpr qint64 kDuracaoMaximaFechamentoSegundos = 180;

  // The account's approved attempts that no payment line took, while the account is open,
  // oldest first: what its next receive takes, on any terminal.
  QList<PagamentoTransacaoModel> getAprovadasDaConta(const QString& tipo, const QString& id) const;
  // The open account's newest attempt still in progress or uncertain.
  std::optional<PagamentoTransacaoModel> getPendenteDaConta(const QString& tipo, const QString& id) const;
  // One of the orders the account held when charged is still open.
  bool contaAberta(const ContaDaCobranca& conta) const;
  // The charges standing on a table's or comanda's account, read on the caller's executor:
  // approved and taken by no sale, or still unresolved (the money may be taken yet). The orders
  // they were charged on stay open while they stand, so the party's account outlives its
  // cancelled dishes.
  struct CobrancaDePe {
    QString id;
    qint64 amountCents = 0;
    bool aprovada = false;
    QStringList pedidos;
  };
  static QList<CobrancaDePe> cobrancasDePe(DatabaseExecutor& ex, const QString& tipo, const QString& id);
  // This computer's PIX charges still payable (their sale was started on it).
  QList<PagamentoTransacaoModel> getPixPendentesDoComputador(const QString& computadorId) const;
  // The five newest Mercado Pago attempts.
  QList<PagamentoTransacaoModel> listarRecentes() const;

  // The event of a charge read approved after it was cancelled or expired here, written with the
  // move itself by every writer.
  static inline const QString kEventoAprovadaAposCancelamento = QStringLiteral("APROVADO_APOS_CANCELAMENTO");

  // The stored row of an attempt with its documents in canonical form.
  static QVariantMap linhaParaGravar(const PagamentoTransacaoModel& t);

 private:
  std::shared_ptr<Database> db() const;
  OutboxPort& outbox() const;
  QList<PagamentoTransacaoModel> listar(const QString& where, const QVariantList& args, const QString& ordem,
                                        int limite = 0) const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
};
