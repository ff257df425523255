#pragma once

#include "repositories/titulo_comum.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/conta_receber_model.h"
#include "models/titulo_baixa_model.h"
#include "repositories/outbox_port.h"
#include "repositories/titulo_baixa_escrita.h"

class Database;
class DatabaseExecutor;
struct CobrancaTransacaoModel;

// Receivable titles. Sales, cancellations and returns write them inside their own
// transaction through the two static functions; the finance screens through the rest.
class ContaReceberRepository {
 public:
  static constexpr int kPagina = 50;

  ContaReceberRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  QList<ContaReceberModel> getAll(int offset, const QString& busca = {}) const;
  int countTotal(const QString& busca = {}) const;
  // The list's cards over every title, whatever page was loaded (local days).
  TituloComum::Totais totais(const QDate& hoje) const;
  void insert(const ContaReceberModel& conta) const;
  // Refuses a title of external origin (a sale's included) with OperationPolicyViolationException.
  int update(const ContaReceberModel& conta) const;
  // Whether a title of this id is stored (deleted ones too): saving it is an edit.
  bool guardado(const QString& id) const;
  bool cancelarConta(const QString& id, const QString& motivo) const;
  // Soft delete; refuses a sale's title, one with a settlement in force and one with a live
  // online charge. `quem` names who deletes ("Sistema" when absent).
  int remove(const QString& id, const std::optional<QString>& quem = std::nullopt) const;
  QList<TituloBaixaModel> obterHistoricoBaixas(const QString& id) const;

  // The charge status a new online charge of the title holds while its gateway is asked: one
  // terminal at a time, decided by the database.
  static constexpr const char* kEmissaoEmCurso = "EMITINDO";
  // A request whose answer was lost (time-out, no answer, an answer that could not be read): the
  // gateway may hold a charge under the reference stored with the claim.
  static constexpr const char* kEmissaoEmDuvida = "EM_DUVIDA";
  struct ReservaCobranca {
    QString anterior;    // the state the claim left ("" for none), for `liberarCobranca`
    QString referencia;  // sent with the request (external reference and idempotency key)
    // a claim in doubt taken over (a lost answer, a lapsed claim): its gateway and method, to be
    // asked by the reference before anything is created
    bool emDuvida = false;
    QString provedor;
    QString metodo;
  };
  // Claims the title for a new charge before the gateway is asked: its charge status moves to
  // EMITINDO over the state read, with a new reference, gateway and method stored, so a second
  // terminal's claim changes nothing and is refused; a claim left by a terminal that stopped
  // mid-request lapses after 10 minutes and is taken over in doubt, as a title left in doubt is at once.
  ReservaCobranca reservarCobranca(DatabaseExecutor& tx, const QString& contaId, const QString& provedor,
                                   const QString& metodo) const;
  // Whether a charge of the title is being made now, as the database holds it: claimed by a terminal
  // (this one or another) whose request has not answered and whose claim has not lapsed. The text
  // that says so, as a second claim is refused with; none when no request is out (a claim in doubt
  // or lapsed is none: the next charge takes it over and asks its gateway first).
  std::optional<QString> emissaoEmCurso(const QString& contaId) const;
  // The claim given back (the gateway refused, or holds nothing under the reference), if it is still there.
  void liberarCobranca(const QString& contaId, const QString& anterior, const QString& referencia) const;
  // The claim left in doubt (its answer lost), reference kept, if it is still there.
  void deixarEmDuvida(const QString& contaId, const QString& referencia) const;
  // A claim in doubt whose gateway holds nothing under its reference, asked for another gateway or
  // method: a new reference for the new request, over the claim held.
  QString renovarReferencia(const QString& contaId, const QString& referencia, const QString& provedor,
                            const QString& metodo) const;
  // A charge's state and data on the title, its charge status moved over the state read. With
  // `sobreCobranca` (a stored charge's poll or cancel) only while the title still names that
  // charge; without, only over this terminal's claim. 0 when nothing was written.
  int atualizarDadosCobrancaOnline(DatabaseExecutor& tx, const QString& cobrancaId, const QString& status,
                                   const QString& contaId, const QString& provedor,
                                   const std::optional<QString>& sobreCobranca,
                                   const std::optional<QString>& boletoUrl = std::nullopt,
                                   const std::optional<QString>& boletoLinhaDigitavel = std::nullopt,
                                   const std::optional<QString>& pixQrcode = std::nullopt,
                                   const std::optional<QString>& linkPagamento = std::nullopt) const;
  void sanitizarDadosInconsistentes() const;

  void baixarRecebimento(const PedidoBaixaTitulo& pedido) const;
  bool estornarBaixa(const QString& tituloId, const QString& baixaId, const QString& motivo,
                     const TituloBaixaEscrita::LocalEstorno& local = {}) const;

  // Inserts a `contas_receber` row shaped to the table's columns (a key the table lacks is
  // dropped; a note goes to `observacoes` too on a table that has only that one) and queues
  // the row exactly as inserted. Never alters the table: a DDL statement would end the
  // caller's transaction on some engines. Returns the row inserted.
  static QVariantMap inserir(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& row);
  // Takes the sale's receivables in the caller's transaction, as a settlement takes its title:
  // one settled on another terminal is in before the caller reads them, or finds what it wrote.
  static void travarDaVenda(DatabaseExecutor& tx, const QString& vendaId);
  // What the cancellation of a document did to its receivables.
  struct CancelamentoDaOrigem {
    int cancelados = 0;         // open titles marked CANCELADO
    int recebidosMantidos = 0;  // titles (partly) received: kept, only their open part cancelled
  };
  // Cancels the receivables written by another document (origin type and id, e.g. "NFSE" and
  // the NFS-e's id), with the reason, and queues each. A title nothing was received on is
  // marked CANCELADO; a received one stays as it is, and a partly received one loses only its
  // open part: the money taken is the operator's to reverse or give back.
  static CancelamentoDaOrigem cancelarDaOrigem(DatabaseExecutor& tx, OutboxPort& outbox, const QString& origemTipo,
                                               const QString& origemId, const QString& motivo, const QString& agoraIso);
  // Marks the sale's open receivables CANCELADO with the note and queues them; refused while one
  // holds a receipt (its settlement is reversed first). Returns how many rows changed.
  static int cancelarDaVenda(DatabaseExecutor& tx, OutboxPort& outbox, const QString& vendaId,
                             const QString& observacao, const QString& agoraIso);
  // What refuses a road that cancels or lowers the title while a charge of it can still be paid
  // (pending, overdue, paid and not yet settled, or being emitted): the charge named, with what the
  // road would do (`acao`, e.g. "cancelar a NFS-e"). None when no such charge stands.
  // `aceitaPaga`: a charge paid and not yet settled refuses nothing (the road settles what it paid).
  // A charge paid short refuses until its part is settled, and then nothing; `aceitaPagaAMenor`: the
  // road is a settlement, which is how that part is recorded.
  static std::optional<QString> recusaPorCobrancaViva(DatabaseExecutor& tx, const QString& contaId, const QString& acao,
                                                      bool aceitaPaga = false, bool aceitaPagaAMenor = false);
  // Whether what a charge paid short received is settled on its title: a settlement in force of that
  // amount, and the title's balance no more than what the charge left owed (or the title settled).
  // Such a charge has ended: the rest is owed as any open balance, and may be charged again.
  static bool pagaAMenorBaixada(DatabaseExecutor& tx, const QString& contaId, const CobrancaTransacaoModel& cobranca);
  // The title's status and amounts as stored (due, received, fine and interest, discount).
  static std::optional<ContaReceberModel> valoresGuardados(DatabaseExecutor& tx, const QString& contaId);
  // The same over every title of a sale, or of another document (origin type and id).
  static std::optional<QString> recusaPorCobrancaVivaDaVenda(DatabaseExecutor& tx, const QString& vendaId,
                                                             const QString& acao);
  static std::optional<QString> recusaPorCobrancaVivaDaOrigem(DatabaseExecutor& tx, const QString& origemTipo,
                                                              const QString& origemId, const QString& acao);

 private:
  static QString novaReferencia(const QString& contaId);
  static QString renovarReferencia(DatabaseExecutor& tx, const QString& contaId, const QString& provedor,
                                   const QString& metodo);
  // Marks the titles one of whose charges was paid at the gateway after the title was settled.
  static void marcarPagasEmDobro(DatabaseExecutor& db, QList<ContaReceberModel>& titulos);
  // Marks the titles whose latest charge was paid short, and whether its part is settled.
  static void marcarPagasAMenor(DatabaseExecutor& db, QList<ContaReceberModel>& titulos);
  // Marks the open titles of a cancelled document that a charge still keeps open.
  static void marcarDocumentoCanceladoComCobranca(DatabaseExecutor& db, QList<ContaReceberModel>& titulos);
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
