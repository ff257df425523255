/*
 * Stores fiscal documents and moves them through their statuses. A status move holds the row,
 * reads the stored status, checks the move against a table and writes only while that status
 * stands. The authority's outcomes are described in a Desfecho by the marcar methods, and
 * registrarDesfecho writes document, sale, number reservation, outbox, event and audit in one
 * transaction. Before an exchange, a reservar method takes a timed hold; a final outcome clears it
 * in its own write, otherwise liberarReservaDeTransmissao does. The pending conditions at the top
 * are shared by the queue, the lists and the counts, so these agree.
 */
#include "repositories/fiscal_documento_repository.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <functional>

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/interfaces/insercao_em_lote.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/movimentos_status.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/fiscal_sequencia_model.h"
#include "models/venda_model.h"
#include "repositories/cancelamento_venda_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/venda_repository.h"

namespace {

const QString kTabelaDocumento = QStringLiteral("fiscal_documento");
const QString kTabelaItem = QStringLiteral("fiscal_documento_item");
const QString kTabelaPagamento = QStringLiteral("fiscal_documento_pagamento");

// A note signed and never settled by an authority: the queue sends or consults it, and every
// pending figure counts it; the record's own rule, so the desk's menu and the sale's summary
// read the same set.
const QStringList kSituacoesPendentes = StatusDocumentoFiscalTexto::armazenadosNaFilaDeEnvio();
// Two statuses A and B would give status_fiscal IN ('A', 'B'). The texts are put into the SQL
// rather than bound, which holds while they are the program's own constants. The list has to stay
// defined above this line, since constants in one source file are initialised in order of
// definition.
const QString kCondicaoPendentes =
    QStringLiteral("status_fiscal IN ('") + kSituacoesPendentes.join(QStringLiteral("', '")) + QStringLiteral("')");
// An authorised note of a sale whose cancellation waits for the authority: its event is owed,
// and the queue sends it; one the authority refused is left to the operator.
const QString kCondicaoCancelamentoDevido =
    QStringLiteral(
        "status_fiscal IN ('AUTORIZADO', 'AUTORIZADA') AND is_derivado = 0 AND COALESCE(erro_tecnico, '') "
        "NOT LIKE '") +
    QLatin1String(FiscalDocumentoRepository::kPrefixoCancelamentoRecusado) +
    QStringLiteral("%' AND venda_id IN (SELECT v.id FROM vendas v WHERE v.status = 'CANCELAMENTO_PENDENTE')");

const QString kMensagemAutorizado = QStringLiteral(
    "Documento fiscal já AUTORIZADO pela SEFAZ. É proibido alterar dados de documento autorizado diretamente.");

QString fdrAgora() { return QDateTime::currentDateTime().toString(Qt::ISODateWithMs); }
// For a local time the text has milliseconds and no offset. Texts of this one form sort in time
// order, which the date filters and orderings on data_emissao rely on.
QString fdrIso(const QDateTime& d) { return d.toString(Qt::ISODateWithMs); }

// Absent and empty both become NULL, so the column does not end up with an empty text meaning the
// same as no value.
QVariant fdrOuNulo(const std::optional<QString>& t) { return t && !t->isEmpty() ? QVariant(*t) : QVariant(); }

// A missing column and a NULL both give an empty text. Where the difference matters, as with a
// document that has no sale, the caller tests the value itself.
QString fdrTexto(const DbRow& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// --- sale look-ups ----------------------------------------------------------------------

// Separators out, letters kept: an access key carries the emitter's CNPJ, which may have
// letters.
QString fdrChaveNormalizada(const QString& chave) {
  QString r;
  // "35-24 ab" becomes "3524AB". The limit of 128 drops accented letters and the digits of other
  // scripts, which isLetterOrNumber would let through.
  for (const QChar c : chave)
    if (c.isLetterOrNumber() && c.unicode() < 128) r.append(c.toUpper());
  return r;
}

// --- the document's state ---------------------------------------------------------------

const QString kColunaStatus = QStringLiteral("status_fiscal");
const QString kMensagemMudou =
    QStringLiteral("O documento fiscal mudou em outro terminal. Abra-o novamente e confira a situação.");

// Holds the document's row and gives the state stored now (nothing when there is no such
// document): every move is decided on it, never on a copy read earlier.
std::optional<QString> fdrSituacaoGuardada(DatabaseExecutor& tx, const QString& id) {
  // Setting a column to itself changes no data, but it is a write, so the transaction takes the
  // lock before it reads. Without it, another terminal could change the status between the read
  // below and the caller's write. It has to run inside a transaction and before the SELECT.
  tx.rawUpdate(QStringLiteral("UPDATE fiscal_documento SET atualizado_em = atualizado_em WHERE id = ?"), {id});
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT status_fiscal FROM fiscal_documento WHERE id = ? LIMIT 1"), {id});
  // The update above matches no row for an unknown id, so arriving here with nothing has left no
  // trace.
  if (r.isEmpty()) return std::nullopt;
  return fdrTexto(r.first(), "status_fiscal");
}

// The same state under another of its stored texts ("AUTORIZADA" for "AUTORIZADO") is no move.
bool fdrMesmaSituacao(const QString& guardada, const QString& para) {
  if (guardada == para) return true;
  const StatusDocumentoFiscal s = StatusDocumentoFiscalTexto::fromString(guardada);
  // The stored text is read into a status and turned back into its main text: "AUTORIZADA" becomes
  // "AUTORIZADO" and then equals `para`. For a draft the exact text match above is the one way to
  // count as the same, so another text that reads as a draft still goes to the move table.
  return StatusDocumentoFiscalTexto::armazenado(s) == para && s != StatusDocumentoFiscal::rascunho;
}

// The move from the stored state to `para`, refused in Portuguese when the table lacks it.
void fdrConferirMovimento(const QString& guardada, const QString& para) {
  // Staying in the same state never reaches the table, so an outcome recorded twice is not refused
  // for that.
  if (fdrMesmaSituacao(guardada, para)) return;
  // No answer from recusa lets the move through; otherwise its text ends the message, after the
  // two statuses in readable form.
  if (const auto r = MovimentosStatus::recusa(kTabelaDocumento, kColunaStatus, guardada, para))
    throw AppException(QStringLiteral("O documento fiscal está %1 e não pode passar a %2. %3")
                           .arg(StatusDocumentoFiscalTexto::rotulo(StatusDocumentoFiscalTexto::fromString(guardada)),
                                StatusDocumentoFiscalTexto::rotulo(StatusDocumentoFiscalTexto::fromString(para)), *r));
}

// `colunas` (and `maisSet`, assignments of its own) written only over the state read on the
// held row.
void fdrGravarSobre(DatabaseExecutor& tx, const QString& id, const QString& guardada, const QVariantMap& colunas,
                    const QString& maisSet = {}, const QVariantList& maisArgs = {}) {
  // Arguments must follow the order of the placeholders: the columns, then those of `maisSet`,
  // then id and state. For columns a=1 and b=2 the text is SET a = ?, b = ? and the arguments are
  // 1, 2, id, state.
  QStringList sets;
  QVariantList args;
  for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
    sets << it.key() + QStringLiteral(" = ?");
    args << it.value();
  }
  if (!maisSet.isEmpty()) {
    sets << maisSet;
    args << maisArgs;
  }
  args << id << guardada;
  // Any count other than one means the state read is no longer the one stored, and the exception
  // leaves the caller's transaction unfinished. Column names and `maisSet` become part of the SQL
  // text, so they have to come from code, never from input.
  if (tx.rawUpdate(QStringLiteral("UPDATE fiscal_documento SET %1 WHERE id = ? AND status_fiscal = ?")
                       .arg(sets.join(QStringLiteral(", "))),
                   args) != 1)
    throw AppException(kMensagemMudou);
}

// A status change with its columns, from the state stored now; an unknown document is left alone.
void fdrMoverStatus(DatabaseExecutor& tx, const QString& id, QVariantMap colunas) {
  const std::optional<QString> guardada = fdrSituacaoGuardada(tx, id);
  if (!guardada) return;
  // Columns without a status are no move, so they are written whatever state the document is in.
  if (colunas.contains(kColunaStatus)) fdrConferirMovimento(*guardada, colunas.value(kColunaStatus).toString());
  fdrGravarSobre(tx, id, *guardada, colunas);
}

// An authorised document keeps its data as the authority has it, under either of its texts.
void fdrRecusarSeAutorizado(const QString& guardada) {
  if (StatusDocumentoFiscalTexto::fromString(guardada) == StatusDocumentoFiscal::autorizado)
    throw AppException(kMensagemAutorizado);
}

// A whole copy of the header written over the row: its state is a move from the state stored now.
void fdrGravarCopia(DatabaseExecutor& tx, const QString& id, const QString& guardada, const QVariantMap& cabecalho) {
  // This refusal has to come first. The move check accepts a document staying in its own state, so
  // on its own it would let a new copy overwrite an authorised document.
  fdrRecusarSeAutorizado(guardada);
  fdrConferirMovimento(guardada, cabecalho.value(kColunaStatus).toString());
  if (tx.update(kTabelaDocumento, cabecalho, QStringLiteral("id = ? AND status_fiscal = ?"), {id, guardada}) != 1)
    throw AppException(kMensagemMudou);
}

}  // namespace

// One outcome of the authority, as the writers describe it to registrarDesfecho.
struct FiscalDocumentoRepository::Desfecho {
  // Called inside the transaction, so a transaction run again builds the map anew. The marcar
  // methods fill it with lambdas that capture their parameters by reference, so a Desfecho must
  // not outlive the call that made it.
  std::function<QVariantMap()> colunas;  // the columns set
  std::optional<QString> statusVenda;    // none: the sale is left alone
  bool vendaComReferencia = false;       // the sale also takes the document's id, key and number
  // Marks the reservation of the document's number as used, so the number counts as spent.
  bool marcarReserva = false;
  bool final = false;  // no exchange with the authority follows: this terminal's hold ends with it
  // The operation named in the sync queue for the document's row; with none, that row is not
  // queued.
  std::optional<QString> operacaoOutbox;
  std::optional<FiscalDocumentoEventoModel> evento;  // an event row written with the outcome
  // the owed cancellation of the document's sale, answered by the authority: the sale waiting
  // for it ends, or reads `avisoDaVenda`
  bool encerraCancelamentoDaVenda = false;
  // When this is set the sale keeps waiting, even with the flag above also set, because the note
  // is looked at first.
  std::optional<QString> avisoDaVenda;
  QString categoria;  // empty: no audit row
  QString operacao;
  QString resultado;
  QString detalhes;
};

FiscalDocumentoRepository::FiscalDocumentoRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

FiscalDocumentoRepository::FiscalDocumentoRepository(Dependencias d)
    : database_(std::move(d.database)), outbox_(d.outbox), auditoria_(d.auditoria) {}

std::shared_ptr<Database> FiscalDocumentoRepository::database() const {
  auto db = database_ ? database_ : DatabaseHelper::instance().database();
  // once per database object; a failure reaches the caller and is tried again next time
  DatabaseMigrations::garantirEstruturaFiscal(*db);
  return db;
}

FiscalAuditService& FiscalDocumentoRepository::auditoria() const {
  return auditoria_ ? *auditoria_ : FiscalAuditService::instance();
}

// --- reading ----------------------------------------------------------------------------

std::optional<FiscalDocumentoModel> FiscalDocumentoRepository::obterPorId(const QString& id) const {
  const DbRows cab = database()->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE id = ? LIMIT 1"), {id});
  if (cab.isEmpty()) return std::nullopt;
  // The empty list tells comCabecalhoGravado to read the items from the table.
  return comCabecalhoGravado(cab.first(), {});
}

// Empty items, payments and events here mean not loaded, not that the document has none. Passing
// this model to salvarDocumento would delete the stored items and payments, since that method
// replaces them with the model's lists; salvarCabecalho is the one that leaves them alone.
std::optional<FiscalDocumentoModel> FiscalDocumentoRepository::obterCabecalhoPorId(const QString& id) const {
  const DbRows cab = database()->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE id = ? LIMIT 1"), {id});
  if (cab.isEmpty()) return std::nullopt;
  return FiscalDocumentoModel::fromMap(cab.first(), {}, {}, {});
}

QString FiscalDocumentoRepository::cstatRejeicaoPorId(const QString& id) const {
  const DbRows r =
      database()->rawQuery(QStringLiteral("SELECT cstat_rejeicao FROM fiscal_documento WHERE id = ? LIMIT 1"), {id});
  // Empty for an unknown document as well as for one that was never rejected.
  return r.isEmpty() ? QString() : fdrTexto(r.first(), "cstat_rejeicao");
}

FiscalDocumentoModel FiscalDocumentoRepository::comCabecalhoGravado(
    const QVariantMap& cabecalho, const QList<FiscalDocumentoItemModel>& itensConhecidos) const {
  auto db = database();
  const QString id = fdrTexto(cabecalho, "id");
  // Items the caller already has spare a read. An empty list cannot be told from none known, so it
  // leads to the query.
  QList<FiscalDocumentoItemModel> itens = itensConhecidos;
  if (itens.isEmpty())
    for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento_item WHERE documento_fiscal_id "
                                                      "= ? ORDER BY numero_item ASC"),
                                       {id}))
      itens << FiscalDocumentoItemModel::fromMap(r);
  QList<FiscalDocumentoPagamentoModel> pagamentos;
  for (const DbRow& r :
       db->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento_pagamento WHERE documento_fiscal_id = ?"), {id}))
    pagamentos << FiscalDocumentoPagamentoModel::fromMap(r);
  QList<FiscalDocumentoEventoModel> eventos;
  for (const DbRow& r :
       db->rawQuery(QStringLiteral(
                        "SELECT * FROM fiscal_documento_evento WHERE documento_fiscal_id = ? ORDER BY data_evento ASC"),
                    {id}))
    eventos << FiscalDocumentoEventoModel::fromMap(r);
  return FiscalDocumentoModel::fromMap(cabecalho, itens, pagamentos, eventos);
}

namespace {
// fixed width UTC text, so that the servers compare holds as text in time order
QString fdrReserva(const QDateTime& d) { return d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")); }

// The holds this thread took and has not released, by database object (another one is another
// terminal) and document, with their time: a final outcome written under one clears it in its
// own write.
QHash<QPair<const Database*, QString>, QString>& fdrReservasDesteFio() {
  // Being thread_local, a hold is known here only to the thread that took it. An outcome written
  // from another thread finds no entry and leaves the hold columns as they are. The row's columns
  // are what the other terminals see; this map is a note beside them, with the database pointer
  // used just as an identity.
  thread_local QHash<QPair<const Database*, QString>, QString> h;
  return h;
}

// One conditional update decides: free, lapsed, or held by the same terminal (a hold it left when its
// program closed mid-exchange). A hold naming no terminal is taken back by none.
bool fdrReservar(const std::shared_ptr<Database>& db, const QString& condicao, const QString& id,
                 const QDateTime& agora, const QDateTime& ate, const QString& detentor) {
  // An empty holder is stored as NULL, and in SQL a comparison with NULL is never true. The last
  // part of the condition therefore fails for it, and a nameless hold can be taken again once it
  // is released or lapses.
  const QVariant por = detentor.isEmpty() ? QVariant() : QVariant(detentor);
  // With a hold by A until 10:05, B gets false at 10:03 while A can renew it; at 10:05 B succeeds,
  // since the limit itself counts as lapsed. `condicao` is joined with AND, so one containing an
  // OR would need its own parentheses.
  const bool obtida =
      db->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = ?, "
                                   "transmissao_reservada_por = ? WHERE id = ? AND ") +
                        condicao +
                        QStringLiteral(" AND (transmissao_reservada_ate IS NULL OR transmissao_reservada_ate <= ? "
                                       "OR transmissao_reservada_por = ?)"),
                    {fdrReserva(ate), por, id, fdrReserva(agora), por}) == 1;
  // Noted only when the row was really taken, and as the same text that was written, because later
  // steps find the hold by comparing that text.
  if (obtida) fdrReservasDesteFio().insert({db.get(), id}, fdrReserva(ate));
  return obtida;
}
}  // namespace

QDateTime FiscalDocumentoRepository::agoraParaReservas(const QDateTime& local) const {
  auto db = database();
  // With SQLite the caller's time is used as given. On another database the server's clock is
  // asked, so terminals whose clocks differ measure holds against one time.
  if (isSqliteExecutor(*db)) return local;
  const DbRows r = db->rawQuery(QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%S', 'now') AS agora"));
  const QDateTime servidor = r.isEmpty() ? QDateTime()
                                         : QDateTime::fromString(r.first().value(QStringLiteral("agora")).toString(),
                                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // No row, or a text in another form, falls back to the caller's time instead of stopping the
  // exchange.
  if (!servidor.isValid()) return local;
  // fromString took the text as local time, while the query gives UTC. The same date and time are
  // therefore labelled UTC; without this, a terminal three hours behind UTC would be wrong by
  // three hours.
  return QDateTime(servidor.date(), servidor.time(), Qt::UTC);
}

// False does not say why: the id may be unknown, the status may have left the pending set, or
// another terminal may have a live hold.
bool FiscalDocumentoRepository::reservarParaTransmissao(const QString& id, const QDateTime& agora, const QDateTime& ate,
                                                        const QString& detentor) const {
  return fdrReservar(database(), kCondicaoPendentes, id, agora, ate, detentor);
}

bool FiscalDocumentoRepository::reservarParaEnvioDaMesa(const QString& id, const QDateTime& agora, const QDateTime& ate,
                                                        const QString& detentor) const {
  return fdrReservar(database(),
                     QStringLiteral("status_fiscal NOT IN ('AUTORIZADO', 'CANCELADO', 'DENEGADO', 'INUTILIZADO')"), id,
                     agora, ate, detentor);
}

bool FiscalDocumentoRepository::reservarParaConsulta(const QString& id, const QDateTime& agora, const QDateTime& ate,
                                                     const QString& detentor) const {
  // A consultation can concern a document in any state, so the status condition is always true and
  // the hold alone decides.
  return fdrReservar(database(), QStringLiteral("1 = 1"), id, agora, ate, detentor);
}

bool FiscalDocumentoRepository::reservarParaCancelamento(const QString& id, const QDateTime& agora,
                                                         const QDateTime& ate, const QString& detentor) const {
  return fdrReservar(database(), QStringLiteral("status_fiscal IN ('AUTORIZADO', 'AUTORIZADA')"), id, agora, ate,
                     detentor);
}

void FiscalDocumentoRepository::liberarReservaDeTransmissao(const QString& id, const QDateTime& ate,
                                                            const QString& detentor) const {
  auto db = database();
  // `ate` and `detentor` must be the values given when the hold was taken, since the update
  // matches on both. If the hold lapsed and another terminal took the document, the stored time or
  // holder differs and the new hold stays. The local note goes in either case.
  fdrReservasDesteFio().remove({db.get(), id});
  // nothing left to clear when a final outcome took the hold with it
  db->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = NULL, "
                               "transmissao_reservada_por = NULL WHERE id = ? AND transmissao_reservada_ate = ? "
                               "AND COALESCE(transmissao_reservada_por, '') = ?"),
                {id, fdrReserva(ate), detentor});
}

QList<FiscalDocumentoModel> FiscalDocumentoRepository::buscarPendentesDeTransmissao(const QString& empresaId) const {
  QList<FiscalDocumentoModel> out;
  // The parentheses around the OR keep the company condition over both halves; without them, owed
  // cancellations of other companies would come in. The models are built from the header row
  // alone, without items or payments, oldest first.
  for (const DbRow& r : database()->rawQuery(
           QStringLiteral("SELECT * FROM fiscal_documento WHERE empresa_id = ? AND (") + kCondicaoPendentes +
               QStringLiteral(" OR (") + kCondicaoCancelamentoDevido + QStringLiteral(")) ORDER BY data_emissao ASC"),
           {empresaId}))
    out << FiscalDocumentoModel::fromMap(r);
  return out;
}

QList<FiscalDocumentoModel> FiscalDocumentoRepository::listarDocumentos(const FiltroDocumentosFiscais& f) const {
  // Conditions and arguments grow side by side: each block must add as many arguments as its text
  // has placeholders, in the same order.
  QStringList condicoes{QStringLiteral("empresa_id = ?")};
  QVariantList args{f.empresaId};
  if (f.modelo && !f.modelo->isEmpty()) {
    condicoes << QStringLiteral("modelo = ?");
    args << f.modelo->trimmed();
  }
  // This filter wins: when it is on, a status given as well is ignored.
  if (f.somentePendentes) {
    condicoes << QStringLiteral("(") + kCondicaoPendentes + QStringLiteral(" OR (") + kCondicaoCancelamentoDevido +
                     QStringLiteral("))");
  } else if (f.status) {
    condicoes << QStringLiteral("status_fiscal = ?");
    args << StatusDocumentoFiscalTexto::armazenado(*f.status);
  }
  if (f.busca && !f.busca->trimmed().isEmpty()) {
    // documents and keys are stored in their canonical form: a typed mask still finds them
    const QString documento = DocumentNormalizer::documentCharacters(*f.busca);
    // There are six placeholders and the document and key columns appear twice, once for the text
    // as typed and once for its form without a mask.
    condicoes << QStringLiteral(
        "(chave_acesso LIKE ? OR CAST(numero AS TEXT) LIKE ? OR destinatario_nome LIKE ? OR "
        "destinatario_cpf_cnpj LIKE ? OR destinatario_cpf_cnpj LIKE ? OR chave_acesso LIKE ?)");
    const QString termo = QLatin1Char('%') + f.busca->trimmed() + QLatin1Char('%');
    // A search with no document characters in it falls back to the typed text. Otherwise the
    // pattern would be "%%", which matches any stored document or key and would make the search
    // find nearly everything.
    const QString termoDocumento = documento.isEmpty() ? termo : QLatin1Char('%') + documento + QLatin1Char('%');
    args << termo << termo << termo << termo << termoDocumento << termoDocumento;
  }
  // The bounds are compared as text, in the form fdrIso writes, and both ends are included.
  if (f.inicio) {
    condicoes << QStringLiteral("data_emissao >= ?");
    args << fdrIso(*f.inicio);
  }
  if (f.fim) {
    condicoes << QStringLiteral("data_emissao <= ?");
    args << fdrIso(*f.fim);
  }
  QList<FiscalDocumentoModel> out;
  // Capped at the 100 newest matches, so the length of this list is not a total.
  // obterTotaisPorStatus counts without a cap.
  for (const DbRow& r : database()->rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE ") +
                                                 condicoes.join(QStringLiteral(" AND ")) +
                                                 QStringLiteral(" ORDER BY data_emissao DESC LIMIT 100 OFFSET 0"),
                                             args))
    out << FiscalDocumentoModel::fromMap(r);
  return out;
}

QMap<QString, qint64> FiscalDocumentoRepository::obterTotaisPorStatus(const QString& empresaId,
                                                                      const std::optional<QString>& modelo) const {
  // The five keys exist from the start, so a total with no documents reads 0 rather than being
  // missing.
  QMap<QString, qint64> t{{QStringLiteral("autorizadas"), 0},
                          {QStringLiteral("pendentes"), 0},
                          {QStringLiteral("contingencia"), 0},
                          {QStringLiteral("rejeitadas"), 0},
                          {QStringLiteral("canceladas"), 0}};
  QString sql =
      QStringLiteral("SELECT status_fiscal, tipo_emissao, COUNT(*) AS qtd FROM fiscal_documento WHERE empresa_id = ?");
  QVariantList args{empresaId};
  if (modelo && !modelo->trimmed().isEmpty()) {
    sql += QStringLiteral(" AND modelo = ?");
    args << modelo->trimmed();
  }
  sql += QStringLiteral(" GROUP BY status_fiscal, tipo_emissao");
  // A status outside the groups below adds to no total, so the sum of the figures need not be the
  // number of documents.
  for (const DbRow& r : database()->rawQuery(sql, args)) {
    const QString s = fdrTexto(r, "status_fiscal").trimmed().toUpper();
    const QString tpEmis = fdrTexto(r, "tipo_emissao").trimmed();
    const qint64 n = r.value(QStringLiteral("qtd")).toLongLong();
    if (kSituacoesPendentes.contains(s)) {
      // the queue's own set; offline or through an SVC, it waits in a contingency
      t[QStringLiteral("pendentes")] += n;
      // Three pending notes with tipo_emissao 9 add 3 to "pendentes" and 3 to "contingencia". The
      // second figure is a part of the first, and the two must not be summed.
      if (s == QLatin1String("CONTINGENCIA") || (!tpEmis.isEmpty() && tpEmis != QLatin1String("1")))
        t[QStringLiteral("contingencia")] += n;
    } else if (s == QLatin1String("AUTORIZADO") || s == QLatin1String("AUTORIZADA")) {
      t[QStringLiteral("autorizadas")] += n;
    } else if (s == QLatin1String("REJEITADO") || s == QLatin1String("REJEITADA")) {
      t[QStringLiteral("rejeitadas")] += n;
    } else if (s == QLatin1String("CANCELADO") || s == QLatin1String("CANCELADA")) {
      t[QStringLiteral("canceladas")] += n;
    }
  }
  // an authorised note whose cancellation the queue owes the authority waits as well
  QString devidos =
      QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE empresa_id = ? AND ") + kCondicaoCancelamentoDevido;
  // Tested exactly as in the first query, so the same argument list fits both.
  if (modelo && !modelo->trimmed().isEmpty()) devidos += QStringLiteral(" AND modelo = ?");
  // These notes were already counted under "autorizadas", so they appear in two totals.
  t[QStringLiteral("pendentes")] += database()->firstIntValue(devidos, args).value_or(0);
  return t;
}

std::optional<FiscalDocumentoModel> FiscalDocumentoRepository::obterPorVendaId(const QString& vendaId) const {
  // An original document comes before a derived one, whatever their dates; among equals the newest
  // is taken.
  const DbRows r = database()->rawQuery(
      QStringLiteral(
          "SELECT id FROM fiscal_documento WHERE venda_id = ? ORDER BY is_derivado ASC, data_emissao DESC LIMIT 1"),
      {vendaId});
  if (r.isEmpty()) return std::nullopt;
  return obterPorId(fdrTexto(r.first(), "id"));
}

QList<FiscalDocumentoModel> FiscalDocumentoRepository::obterTodosPorVenda(const VendaModel& venda) const {
  return obterTodosPorVendaId(venda.id, venda.documentoFiscalId, venda.chaveAcessoFiscal);
}

QList<FiscalDocumentoModel> FiscalDocumentoRepository::obterTodosPorVendaId(
    const QString& vendaId, const std::optional<QString>& documentoFiscalId,
    const std::optional<QString>& chaveAcesso) const {
  // A document may be tied to the sale by its own venda_id or by the id or key kept in the sale,
  // so the conditions are joined with OR.
  QStringList condicoes{QStringLiteral("venda_id = ?")};
  QVariantList args{vendaId};
  if (documentoFiscalId && !documentoFiscalId->isEmpty()) {
    condicoes << QStringLiteral("id = ?");
    args << *documentoFiscalId;
  }
  // A key that is empty after normalising adds no condition; otherwise it would bring in documents
  // of other sales that have no key.
  const QString chave = fdrChaveNormalizada(chaveAcesso.value_or(QString()));
  if (!chave.isEmpty()) {
    condicoes << QStringLiteral("chave_acesso = ?");
    args << chave;
  }
  const DbRows rows = database()->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE ") +
                                               condicoes.join(QStringLiteral(" OR ")) +
                                               QStringLiteral(" ORDER BY is_derivado ASC, data_emissao ASC"),
                                           args);
  QList<FiscalDocumentoModel> out;
  QSet<QString> ids, chaves;
  for (const DbRow& r : rows) {
    const QString id = fdrTexto(r, "id");
    if (ids.contains(id)) continue;
    ids.insert(id);
    const auto doc = obterPorId(id);
    if (!doc) continue;
    if (!doc->chaveAcesso.isEmpty()) {
      // Two rows with the same key are given once. The order of the query decides which stays: the
      // original before a derived one, then the older. Documents without a key are never merged.
      if (chaves.contains(doc->chaveAcesso)) continue;
      chaves.insert(doc->chaveAcesso);
    }
    out << *doc;
  }
  return out;
}

std::optional<FiscalDocumentoModel> FiscalDocumentoRepository::obterNfeDerivadaPorVendaId(
    const QString& vendaId) const {
  auto db = database();
  DbRows r = db->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE venda_id = ? AND modelo = ? AND "
                                         "is_derivado = 1 ORDER BY data_emissao DESC LIMIT 1"),
                          {vendaId, QStringLiteral("55")});
  // Without a derived one, the newest model 55 document of the sale is taken, so the result may be
  // an NF-e issued directly.
  if (r.isEmpty())
    r = db->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE venda_id = ? AND modelo = ? ORDER BY "
                                    "data_emissao DESC LIMIT 1"),
                     {vendaId, QStringLiteral("55")});
  if (r.isEmpty()) return std::nullopt;
  return obterPorId(fdrTexto(r.first(), "id"));
}

// --- saving -----------------------------------------------------------------------------

FiscalDocumentoModel FiscalDocumentoRepository::salvarDocumento(const FiscalDocumentoModel& documento) const {
  // Works on a copy and returns it, which is how the caller learns the ids given to the document,
  // its items and its payments. Events in the model are not written here.
  FiscalDocumentoModel doc = documento;
  if (doc.id.isEmpty()) doc.id = UuidUtil::v7();
  // Built after the id is set, since this map is what gets inserted.
  const QVariantMap cabecalho = doc.toMap();
  database()->transaction([&](DatabaseTransaction& tx) {
    // A known id goes through the state checks before its header is overwritten; an unknown one is
    // inserted as it comes.
    if (const std::optional<QString> guardada = fdrSituacaoGuardada(tx, doc.id))
      fdrGravarCopia(tx, doc.id, *guardada, cabecalho);
    else
      tx.insert(kTabelaDocumento, cabecalho);
    // Items are replaced as a whole, so lines taken out of the model disappear from the table. By
    // this point the header step has already refused an authorised document.
    tx.remove(kTabelaItem, QStringLiteral("documento_fiscal_id = ?"), {doc.id});
    QList<QVariantList> itens;
    itens.reserve(doc.itens.size());
    for (FiscalDocumentoItemModel& i : doc.itens) {
      // Existing ids are kept and new ones are written into the copy itself, so a transaction run
      // again inserts the same ids.
      if (i.id.isEmpty()) i.id = UuidUtil::v7();
      i.documentoFiscalId = doc.id;
      itens << i.valores();
    }
    // The rows go in together, as bare value lists, so valores() has to keep the order of
    // colunas().
    inserirLinhas(tx, kTabelaItem, FiscalDocumentoItemModel::colunas(), itens);
    tx.remove(kTabelaPagamento, QStringLiteral("documento_fiscal_id = ?"), {doc.id});
    for (FiscalDocumentoPagamentoModel& p : doc.pagamentos) {
      if (p.id.isEmpty()) p.id = UuidUtil::v7();
      p.documentoFiscalId = doc.id;
      tx.insert(kTabelaPagamento, p.toMap());
    }
  });
  return doc;
}

// Writes the header alone; stored items, payments and events stay as they are, whatever the model
// carries.
FiscalDocumentoModel FiscalDocumentoRepository::salvarCabecalho(const FiscalDocumentoModel& documento) const {
  const QVariantMap cabecalho = documento.toMap();
  database()->transaction([&](DatabaseTransaction& tx) {
    const std::optional<QString> guardada = fdrSituacaoGuardada(tx, documento.id);
    // An unknown id is an error here, where salvarDocumento would insert. An insert from this
    // method would leave a document without items.
    if (!guardada) throw AppException(QStringLiteral("Documento fiscal não encontrado para gravar a assinatura."));
    fdrGravarCopia(tx, documento.id, *guardada, cabecalho);
  });
  return documento;
}

FiscalDocumentoModel FiscalDocumentoRepository::salvarRascunho(const FiscalDocumentoModel& documento) const {
  // Checked before anything else, because the draft and its sync row are written together further
  // down.
  if (!outbox_) throw AppException(QStringLiteral("[FiscalDocumentoRepository] Fila de sincronização não informada."));
  FiscalDocumentoModel doc = documento;
  // A new id is given even when the model already has one, and the items get new ones too, so a
  // draft is always a new document and never overwrites a stored one.
  doc.id = UuidUtil::v7();
  doc.statusFiscal = StatusDocumentoFiscal::rascunho;
  // a draft takes no fiscal number and has no key; the table's unique key and number need
  // a value of their own: the key column names the draft, the number counts down from 0
  doc.chaveAcesso = QStringLiteral("RASCUNHO-") + doc.id;
  database()->transaction([&](DatabaseTransaction& tx) {
    // Looks only at numbers of 0 or less, within one company, environment, model and series, so
    // real fiscal numbers play no part.
    const DbRows menor = tx.rawQuery(
        QStringLiteral("SELECT MIN(numero) FROM fiscal_documento WHERE empresa_id = ? AND ambiente = ? AND modelo = ? "
                       "AND serie = ? AND numero <= 0"),
        {doc.empresaId, doc.ambiente, doc.modelo, doc.serie});
    const QVariant m = menor.isEmpty() ? QVariant() : menor.first().first();
    // MIN over no rows gives one row holding NULL, and the first draft takes 0. With 0 and -1
    // stored the minimum is -1, so the next draft takes -2.
    doc.numero = m.isNull() ? 0 : m.toLongLong() - 1;
    // Taken after the number is set, because the same map is both inserted and queued for sync.
    const QVariantMap cabecalho = doc.toMap();
    tx.insert(kTabelaDocumento, cabecalho);
    for (FiscalDocumentoItemModel& i : doc.itens) {
      i.id = UuidUtil::v7();
      i.documentoFiscalId = doc.id;
      tx.insert(kTabelaItem, i.toMap());
    }
    // Queued in the draft's own transaction, so neither is stored without the other. The version
    // is 1 because the row is new.
    outbox_->adicionarOutbox(tx, kTabelaDocumento, doc.id, QStringLiteral("INSERT"), cabecalho, 1);
  });
  // Read back after the commit, so the caller gets the draft as it is stored, including what the
  // table itself may have filled in.
  const std::optional<FiscalDocumentoModel> lido = obterPorId(doc.id);
  if (!lido) throw AppException(QStringLiteral("O rascunho gravado não foi encontrado na releitura."));
  return *lido;
}

// --- outcomes ---------------------------------------------------------------------------

namespace {

// Both writes and cuts the attention note in a sale's remarks. With another text here, notes
// already stored would no longer be found and would stay in the remarks.
const QString kInicioAviso = QStringLiteral(" [ATENÇÃO: ");

// The sale whose cancellation waited for the authority, answered on its owed event: ended
// (cancelled, its runs waiting for the fiscal action completed, the attention note gone), or its
// attention note replaced by `aviso`. A sale in any other status is left alone.
void fdrDesfechoDoCancelamentoDaVenda(DatabaseExecutor& tx, const VendaRepository& vendas, OutboxPort& outbox,
                                      const std::shared_ptr<Database>& db, const QString& vendaId,
                                      const std::optional<QString>& aviso) {
  const DbRows v = tx.rawQuery(QStringLiteral("SELECT status, observacao FROM vendas WHERE id = ? LIMIT 1"), {vendaId});
  if (v.isEmpty() || fdrTexto(v.first(), "status") != StatusVendaTexto::nome(StatusVenda::CANCELAMENTO_PENDENTE))
    return;
  QString observacao = fdrTexto(v.first(), "observacao");
  // "Entregar cedo [ATENÇÃO: x]" becomes "Entregar cedo", so a new note replaces the last one
  // instead of piling up. Whatever follows the marker is cut as well.
  if (const qsizetype i = observacao.lastIndexOf(kInicioAviso); i >= 0) observacao.truncate(i);
  const QDateTime agora = QDateTime::currentDateTime();
  const QString agoraIso = fdrIso(agora);
  if (aviso) {
    // The status before and after is the same: the sale goes on waiting, and its remarks carry the
    // new note.
    vendas.registrarDesfechoCancelamento(tx, vendaId, StatusVenda::CANCELAMENTO_PENDENTE,
                                         StatusVenda::CANCELAMENTO_PENDENTE,
                                         observacao + kInicioAviso + *aviso + QLatin1Char(']'), std::nullopt, agoraIso);
    return;
  }
  vendas.registrarDesfechoCancelamento(tx, vendaId, StatusVenda::CANCELAMENTO_PENDENTE, StatusVenda::CANCELADA,
                                       observacao, agoraIso, agoraIso);
  const CancelamentoVendaRepository execucoes(db, outbox);
  // There may be none, one or several such runs. They are completed in the transaction that
  // cancels the sale, so no run is left waiting for a fiscal action already done.
  for (const DbRow& r : tx.rawQuery(
           QStringLiteral("SELECT id FROM sale_cancellations WHERE sale_id = ? AND status = 'REQUIRES_FISCAL_ACTION'"),
           {vendaId}))
    execucoes.updateCancellationStatus(tx, fdrTexto(r, "id"), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION,
                                       StatusCancelamentoVenda::COMPLETED, agora);
}

}  // namespace

// Gives back the document's row as written, or nullopt for an unknown id. The document is written
// first because the later steps take the key, number, series and company from its row. An
// exception in any step, a refused move included, leaves none of them stored.
std::optional<QVariantMap> FiscalDocumentoRepository::registrarDesfecho(const QString& id, const Desfecho& d) const {
  if (!outbox_) throw AppException(QStringLiteral("[FiscalDocumentoRepository] Fila de sincronização não informada."));
  auto db = database();
  VendaRepository::Dependencias dv;
  dv.database = db;
  dv.outbox = outbox_;
  const VendaRepository vendas(dv);
  FiscalSequenciaRepository sequencias(db);
  std::optional<QVariantMap> escrita;
  db->transaction([&](DatabaseTransaction& tx) {
    escrita.reset();  // a transaction run again starts over
    // only the state, on the held row: the row read after the write is the one that counts, and a
    // signed note's row carries its XML (a megabyte for 990 items)
    const std::optional<QString> guardada = fdrSituacaoGuardada(tx, id);
    if (!guardada) return;  // an unknown document: nothing changes
    QVariantMap colunas = d.colunas();
    // Set after the outcome's own columns, so the change time is that of this write even if the
    // outcome carried one.
    colunas.insert(QStringLiteral("atualizado_em"), fdrAgora());
    // a late answer never undoes what the authority settled since (an authorisation, a cancellation)
    fdrConferirMovimento(*guardada, colunas.value(kColunaStatus, *guardada).toString());
    // Without `final` the hold is left alone, since the exchange may go on; its holder then
    // releases it through liberarReservaDeTransmissao. The text is also empty when this thread
    // took no hold on the document.
    const QString reserva = d.final ? fdrReservasDesteFio().value({db.get(), id}) : QString();
    if (reserva.isEmpty()) {
      fdrGravarSobre(tx, id, *guardada, colunas);
    } else {
      // this terminal's hold ends in the same write: each update rewrites the whole row, which
      // carries the signed XML (a megabyte for 990 items); a hold another terminal took since stays.
      // The hold is known by its time (to the millisecond; a hold taken since has another); the
      // holder first: MariaDB assigns left to right, so the time it tests is still the old one
      fdrGravarSobre(tx, id, *guardada, colunas,
                     QStringLiteral("transmissao_reservada_por = CASE WHEN transmissao_reservada_ate = ? THEN NULL "
                                    "ELSE transmissao_reservada_por END, transmissao_reservada_ate = CASE WHEN "
                                    "transmissao_reservada_ate = ? THEN NULL ELSE transmissao_reservada_ate END"),
                     {reserva, reserva});
    }
    const DbRow linha =
        tx.rawQuery(QStringLiteral("SELECT * FROM fiscal_documento WHERE id = ? LIMIT 1"), {id}).value(0);
    // Read after the update, so the sale, the sync queue and the caller see the new values
    // together with the columns this outcome did not set.
    escrita = linha;
    const QString vendaId = fdrTexto(linha, "venda_id");
    const QString chave = fdrTexto(linha, "chave_acesso");
    const QString modelo = fdrTexto(linha, "modelo");
    // A document without a sale skips this block. The value itself is tested because fdrTexto
    // would turn the NULL into an empty text.
    if (d.statusVenda && !linha.value(QStringLiteral("venda_id")).isNull()) {
      DadosFiscaisVenda dados;
      QString modeloVenda = modelo;
      if (d.vendaComReferencia) {
        dados.documentoFiscalId = id;
        dados.serieFiscal = fdrTexto(linha, "serie");
        dados.numeroFiscal = linha.value(QStringLiteral("numero")).toLongLong();
        // A document without a key leaves the field absent instead of giving the sale an empty
        // key.
        if (!chave.isEmpty()) dados.chaveAcessoFiscal = chave;
      } else {
        // only the status changes: the sale keeps the reference it had
        const DbRows v = tx.rawQuery(QStringLiteral("SELECT documento_fiscal_id, modelo_fiscal, serie_fiscal, "
                                                    "numero_fiscal, chave_acesso_fiscal FROM vendas WHERE id = ?"),
                                     {vendaId});
        if (!v.isEmpty()) {
          const DbRow& s = v.first();
          // NULL stays absent and an empty text stays an empty text; fdrTexto alone would make
          // them look alike.
          auto opt = [&](const char* c) -> std::optional<QString> {
            const QString t = fdrTexto(s, c);
            return s.value(QString::fromLatin1(c)).isNull() ? std::nullopt : std::optional<QString>(t);
          };
          dados.documentoFiscalId = opt("documento_fiscal_id");
          dados.serieFiscal = opt("serie_fiscal");
          if (!s.value(QStringLiteral("numero_fiscal")).isNull())
            dados.numeroFiscal = s.value(QStringLiteral("numero_fiscal")).toLongLong();
          dados.chaveAcessoFiscal = opt("chave_acesso_fiscal");
          // The sale's own model goes back with its reference: a sale recorded with model 65 keeps
          // 65 when a model 55 document of it is rejected. The document's model serves when the
          // sale has none.
          if (auto m = opt("modelo_fiscal"); m && !m->isEmpty()) modeloVenda = *m;
        }
      }
      vendas.atualizarStatusFiscal(tx, vendaId, modeloVenda, *d.statusVenda, dados);
    }
    // Comes after the fiscal status is written. The sale is touched only if it is still waiting
    // for its cancellation, which the helper checks again inside this transaction.
    if ((d.encerraCancelamentoDaVenda || d.avisoDaVenda) && !vendaId.isEmpty())
      fdrDesfechoDoCancelamentoDaVenda(tx, vendas, *outbox_, db, vendaId, d.avisoDaVenda);
    if (d.marcarReserva) {
      ReservaNumeroFiscalChave reserva{fdrTexto(linha, "empresa_id"), fdrTexto(linha, "ambiente"), modelo,
                                       fdrTexto(linha, "serie"), linha.value(QStringLiteral("numero")).toLongLong()};
      // Passing the transaction makes the mark part of it, so a later failure does not leave a
      // number spent for an outcome that was not stored.
      sequencias.marcarReservaUtilizada(reserva, chave.isEmpty() ? std::nullopt : std::optional<QString>(chave), &tx);
    }
    if (d.operacaoOutbox)
      outbox_->adicionarOutbox(tx, kTabelaDocumento, id, *d.operacaoOutbox, linha, OutboxPort::versaoDaLinha(linha));
    if (d.evento) {
      FiscalDocumentoEventoModel e = *d.evento;
      // The event takes the document's id and, when there is one, its stored key, whatever the
      // caller put there. It is read back after the insert so that the queue gets the row as
      // stored.
      e.documentoFiscalId = id;
      if (!chave.isEmpty()) e.chaveAcesso = chave;
      tx.insert(QStringLiteral("fiscal_documento_evento"), e.toMap());
      const DbRow linhaEvento =
          tx.rawQuery(QStringLiteral("SELECT * FROM fiscal_documento_evento WHERE id = ?"), {e.id}).value(0);
      outbox_->adicionarOutbox(tx, QStringLiteral("fiscal_documento_evento"), e.id, QStringLiteral("INSERT"),
                               linhaEvento, 1);
    }
    const QString empresaId = fdrTexto(linha, "empresa_id");
    // An outcome without a category, or a document without a company, is stored without an audit
    // row.
    if (!d.categoria.isEmpty() && !empresaId.isEmpty()) {
      FiscalAuditOptions o;
      o.entidadeTipo = kTabelaDocumento;
      o.entidadeId = id;
      auditoria().registrar(tx, d.categoria, d.detalhes, empresaId, d.operacao, d.resultado, o);
    }
  });
  return escrita;
}

std::optional<QVariantMap> FiscalDocumentoRepository::marcarComoAutorizado(
    const QDateTime& dataAutorizacao, const QString& id, const QString& protocolo, const QString& xmlAutorizado,
    const OpcoesAutorizacaoFiscal& opcoes) const {
  Desfecho d;
  d.colunas = [&] {
    // stored as the caller read it from the authority's answer (the nfeProc built by the XML
    // library): no code or reason is made up here
    QVariantMap c{{QStringLiteral("status_fiscal"), QStringLiteral("AUTORIZADO")},
                  {QStringLiteral("protocolo_autorizacao"), protocolo},
                  {QStringLiteral("data_autorizacao"), fdrIso(dataAutorizacao)},
                  {QStringLiteral("xml_autorizado"), xmlAutorizado},
                  {QStringLiteral("cstat"), fdrOuNulo(opcoes.cstat)},
                  {QStringLiteral("xmotivo"), fdrOuNulo(opcoes.xmotivo)}};
    // These three are written only when given, so an answer that lacks them does not erase what an
    // earlier step stored.
    if (opcoes.qrcodeUrl) c.insert(QStringLiteral("qrcode_url"), *opcoes.qrcodeUrl);
    if (opcoes.autorizador) c.insert(QStringLiteral("autorizador"), *opcoes.autorizador);
    if (opcoes.endpointUsado) c.insert(QStringLiteral("endpoint_usado"), *opcoes.endpointUsado);
    return c;
  };
  d.statusVenda = QStringLiteral("AUTORIZADO");
  d.vendaComReferencia = true;
  d.marcarReserva = true;
  d.final = true;
  // salvarDocumento queues nothing, so a document stored that way enters the sync queue here for
  // the first time.
  d.operacaoOutbox = QStringLiteral("INSERT");
  d.categoria = QStringLiteral("FISCAL_EMISSAO");
  d.operacao = QStringLiteral("AUTORIZACAO");
  d.resultado = QStringLiteral("SUCESSO");
  d.detalhes = QStringLiteral("Documento fiscal autorizado. Protocolo: ") + protocolo;
  return registrarDesfecho(id, d);
}

std::optional<QVariantMap> FiscalDocumentoRepository::marcarComoRejeitado(
    const QString& cstat, const QString& id, const std::optional<QString>& xmlResposta, const QString& motivo,
    const std::optional<QString>& autorizador, const std::optional<QString>& endpointUsado) const {
  // The answer is kept in the log: the cancellation column is for cancellations alone.
  if (xmlResposta && !xmlResposta->isEmpty())
    Log::warn(QStringLiteral("[FISCAL][XML] Rejeição %1 do documento %2. Resposta da SEFAZ: %3")
                  .arg(cstat, id, *xmlResposta));
  // A rejection neither marks the number as used, nor ends the hold, nor queues the document for
  // sync. The sale gets the new status and keeps the reference it had.
  Desfecho d;
  d.colunas = [&] {
    // The answer is written twice on purpose of use: cstat and xmotivo hold the latest answer, and
    // an authorisation overwrites them, while cstat_rejeicao and mensagem_rejeicao are not touched
    // by it and still tell the last rejection.
    QVariantMap c{{QStringLiteral("status_fiscal"), QStringLiteral("REJEITADO")},
                  {QStringLiteral("cstat"), cstat},
                  {QStringLiteral("xmotivo"), motivo},
                  {QStringLiteral("cstat_rejeicao"), cstat},
                  {QStringLiteral("mensagem_rejeicao"), motivo}};
    if (autorizador) c.insert(QStringLiteral("autorizador"), *autorizador);
    if (endpointUsado) c.insert(QStringLiteral("endpoint_usado"), *endpointUsado);
    return c;
  };
  d.statusVenda = QStringLiteral("REJEITADO");
  d.categoria = QStringLiteral("FISCAL_EMISSAO");
  d.operacao = QStringLiteral("REJEICAO");
  d.resultado = QStringLiteral("FALHA");
  d.detalhes = QStringLiteral("Documento fiscal rejeitado pela SEFAZ: [") + cstat + QStringLiteral("] ") + motivo;
  return registrarDesfecho(id, d);
}

std::optional<QVariantMap> FiscalDocumentoRepository::marcarComoDenegado(
    const QString& cstat, const QString& id, const QString& motivo, const std::optional<QString>& protocolo,
    const std::optional<QString>& xmlResposta, const std::optional<QDateTime>& dataDenegacao) const {
  // Unlike a rejection, a denial settles the document: the number is marked as used, the hold
  // ends, the row is queued, and the sale takes the document's reference.
  Desfecho d;
  d.colunas = [&] {
    QVariantMap c{{QStringLiteral("status_fiscal"), QStringLiteral("DENEGADO")},
                  {QStringLiteral("cstat"), cstat},
                  {QStringLiteral("xmotivo"), motivo},
                  {QStringLiteral("cstat_rejeicao"), cstat},
                  {QStringLiteral("mensagem_rejeicao"), motivo}};
    // The denial's protocol and time share the columns of an authorisation, so a filled protocol
    // does not prove the document was authorised; status_fiscal tells which it is.
    if (protocolo) c.insert(QStringLiteral("protocolo_autorizacao"), *protocolo);
    if (dataDenegacao) c.insert(QStringLiteral("data_autorizacao"), fdrIso(*dataDenegacao));
    // the denial is part of the document's record: the nfeProc of our XML with the authority's protNFe
    if (xmlResposta && !xmlResposta->isEmpty()) c.insert(QStringLiteral("xml_autorizado"), *xmlResposta);
    return c;
  };
  d.statusVenda = QStringLiteral("DENEGADO");
  d.vendaComReferencia = true;
  d.marcarReserva = true;
  d.final = true;
  d.operacaoOutbox = QStringLiteral("INSERT");
  d.categoria = QStringLiteral("FISCAL_EMISSAO");
  d.operacao = QStringLiteral("DENEGACAO");
  d.resultado = QStringLiteral("FALHA");
  d.detalhes = QStringLiteral("Documento fiscal denegado pela SEFAZ: [") + cstat + QStringLiteral("] ") + motivo;
  return registrarDesfecho(id, d);
}

std::optional<QVariantMap> FiscalDocumentoRepository::marcarNumeroJaUtilizado(
    const QString& cstat, const QString& id, const QString& motivo, const std::optional<QString>& chaveExistente,
    const std::optional<QString>& autorizador, const std::optional<QString>& endpointUsado) const {
  // Built once and used twice, in erro_tecnico and in the audit text. The key is named only when
  // the caller knows it.
  const QString outraChave =
      chaveExistente && !chaveExistente->isEmpty()
          ? QStringLiteral("Número já utilizado na SEFAZ pela chave de acesso ") + *chaveExistente
          : QStringLiteral("Número já utilizado na SEFAZ por outra chave de acesso");
  // Same status as marcarComoRejeitado, with two differences: the other key is kept in
  // erro_tecnico and the number is marked as used.
  Desfecho d;
  d.colunas = [&] {
    QVariantMap c{{QStringLiteral("status_fiscal"), QStringLiteral("REJEITADO")},
                  {QStringLiteral("cstat"), cstat},
                  {QStringLiteral("xmotivo"), motivo},
                  {QStringLiteral("cstat_rejeicao"), cstat},
                  {QStringLiteral("mensagem_rejeicao"), motivo},
                  {QStringLiteral("erro_tecnico"), outraChave}};
    if (autorizador) c.insert(QStringLiteral("autorizador"), *autorizador);
    if (endpointUsado) c.insert(QStringLiteral("endpoint_usado"), *endpointUsado);
    return c;
  };
  d.statusVenda = QStringLiteral("REJEITADO");
  d.marcarReserva = true;  // the number is spent: no other document may take it
  d.categoria = QStringLiteral("FISCAL_EMISSAO");
  d.operacao = QStringLiteral("REJEICAO");
  d.resultado = QStringLiteral("FALHA");
  d.detalhes = QStringLiteral("Documento fiscal rejeitado pela SEFAZ: [") + cstat + QStringLiteral("] ") + motivo +
               QStringLiteral(". ") + outraChave + QLatin1Char('.');
  return registrarDesfecho(id, d);
}

void FiscalDocumentoRepository::marcarComoContingencia(const QDateTime& dataEntrada, const QString& id,
                                                       const QString& motivo, const QString& xmlEnvio) const {
  // Nothing is settled yet: the number stays unmarked, the hold stays, and the document is not
  // queued for sync. The sale already takes its id, key and number, and the signed XML given here
  // is stored for the later sending.
  Desfecho d;
  d.colunas = [&] {
    return QVariantMap{{QStringLiteral("status_fiscal"), QStringLiteral("CONTINGENCIA")},
                       {QStringLiteral("tipo_emissao"), QStringLiteral("9")},
                       {QStringLiteral("motivo_contingencia"), motivo},
                       {QStringLiteral("data_entrada_contingencia"), fdrIso(dataEntrada)},
                       {QStringLiteral("xml_envio"), xmlEnvio}};
  };
  d.statusVenda = QStringLiteral("CONTINGENCIA");
  d.vendaComReferencia = true;
  d.categoria = QStringLiteral("FISCAL_CONTINGENCIA");
  d.operacao = QStringLiteral("ENTRADA_CONTINGENCIA");
  d.resultado = QStringLiteral("ALERTA");
  d.detalhes = QStringLiteral("Documento fiscal emitido em Contingência Offline. Motivo: ") + motivo;
  registrarDesfecho(id, d);
}

void FiscalDocumentoRepository::marcarComoCancelado(const QString& id, const QString& motivo, const QString& protocolo,
                                                    const std::optional<QString>& xmlCancelamento,
                                                    const std::optional<QString>& cstat,
                                                    const std::optional<QString>& xmotivo,
                                                    const std::optional<FiscalDocumentoEventoModel>& evento,
                                                    bool encerraCancelamentoDaVenda) const {
  Desfecho d;
  d.evento = evento;
  if (encerraCancelamentoDaVenda) {
    // a late registration leaves the sale as the act leaves it, told why
    if (cstat && *cstat == QLatin1String("155"))
      d.avisoDaVenda = QStringLiteral("Cancelamento fiscal registrado fora do prazo na SEFAZ: [cStat 155] ") +
                       xmotivo.value_or(QString());
    else
      d.encerraCancelamentoDaVenda = true;
  }
  d.colunas = [&] {
    // The fixed code and text stand in when the caller passes none. The cancellation's protocol is
    // not among these columns: it goes into the audit text, and protocolo_autorizacao keeps the
    // authorisation's.
    QVariantMap c{
        {QStringLiteral("status_fiscal"), QStringLiteral("CANCELADO")},
        {QStringLiteral("cstat"), cstat.value_or(QStringLiteral("135"))},
        {QStringLiteral("xmotivo"),
         xmotivo.value_or(QStringLiteral("Evento registrado e vinculado a NF-e/NFC-e (Cancelamento homologado)"))}};
    if (xmlCancelamento) c.insert(QStringLiteral("xml_cancelamento"), *xmlCancelamento);
    return c;
  };
  // The reference is not taken from the document here, so the sale keeps the id, key and number it
  // already had.
  d.statusVenda = QStringLiteral("CANCELADO");
  d.marcarReserva = true;
  d.final = true;
  d.operacaoOutbox = QStringLiteral("UPDATE");
  d.categoria = QStringLiteral("FISCAL_CANCELAMENTO");
  d.operacao = QStringLiteral("CANCELAMENTO");
  d.resultado = QStringLiteral("SUCESSO");
  d.detalhes = QStringLiteral("Documento fiscal cancelado na SEFAZ. Protocolo: ") + protocolo +
               QStringLiteral(". Motivo: ") + motivo;
  registrarDesfecho(id, d);
}

int FiscalDocumentoRepository::ultimaSequenciaCartaCorrecao(const QString& id) const {
  // MAX over no rows is NULL, which becomes 0. A document without letters gives 0 and one with
  // letters 1 and 2 gives 2, so the next free sequence is the result plus one.
  return static_cast<int>(
      database()
          ->firstIntValue(QStringLiteral("SELECT MAX(sequencia_evento) FROM fiscal_documento_evento "
                                         "WHERE documento_fiscal_id = ? AND tipo_evento = '110110'"),
                          {id})
          .value_or(0));
}

void FiscalDocumentoRepository::registrarCartaCorrecao(const QString& id,
                                                       const FiscalDocumentoEventoModel& evento) const {
  if (!outbox_) throw AppException(QStringLiteral("[FiscalDocumentoRepository] Fila de sincronização não informada."));
  database()->transaction([&](DatabaseTransaction& tx) {
    // The status is tested in the transaction that writes, because the document may have been
    // cancelled since the letter was prepared. An unknown id, another model and another status end
    // in the same refusal.
    const DbRows doc = tx.rawQuery(
        QStringLiteral("SELECT chave_acesso, empresa_id FROM fiscal_documento WHERE id = ? AND modelo = '55' AND "
                       "status_fiscal = 'AUTORIZADO' LIMIT 1"),
        {id});
    if (doc.isEmpty())
      throw AppException(
          QStringLiteral("A Carta de Correção não foi gravada: o documento não é mais uma NF-e "
                         "autorizada."));
    // Counted before the insert, so a letter recorded twice is refused with its number in the
    // message and adds no second event.
    const qint64 repetidas =
        tx.rawQuery(
              QStringLiteral("SELECT COUNT(*) AS n FROM fiscal_documento_evento WHERE documento_fiscal_id = ? AND "
                             "tipo_evento = '110110' AND sequencia_evento = ?"),
              {id, evento.sequenciaEvento})
            .value(0)
            .value(QStringLiteral("n"))
            .toLongLong();
    if (repetidas > 0)
      throw AppException(
          QStringLiteral("A Carta de Correção nº %1 desta NF-e já está gravada.").arg(evento.sequenciaEvento));
    FiscalDocumentoEventoModel e = evento;
    e.documentoFiscalId = id;
    const QString chave = fdrTexto(doc.first(), "chave_acesso");
    // The stored key replaces the event's own; the event's is kept only if the document has none.
    if (!chave.isEmpty()) e.chaveAcesso = chave;
    tx.insert(QStringLiteral("fiscal_documento_evento"), e.toMap());
    const DbRow linha =
        tx.rawQuery(QStringLiteral("SELECT * FROM fiscal_documento_evento WHERE id = ?"), {e.id}).value(0);
    outbox_->adicionarOutbox(tx, QStringLiteral("fiscal_documento_evento"), e.id, QStringLiteral("INSERT"), linha, 1);
    // The audit row is tied to the document, not to the event, and is written in the same
    // transaction as the letter.
    FiscalAuditOptions o;
    o.entidadeTipo = kTabelaDocumento;
    o.entidadeId = id;
    auditoria().registrar(tx, QStringLiteral("FISCAL_CARTA_CORRECAO"),
                          QStringLiteral("Carta de Correção nº %1 registrada na SEFAZ. Protocolo: %2. Correção: %3")
                              .arg(QString::number(e.sequenciaEvento), e.protocolo.value_or(QString()),
                                   e.justificativa.value_or(QString())),
                          fdrTexto(doc.first(), "empresa_id"), QStringLiteral("CARTA_CORRECAO"),
                          QStringLiteral("SUCESSO"), o);
  });
}

// Moves the document alone: unlike registrarDesfecho, it does not touch the sale, the number
// reservation, the sync queue or the audit. An unknown id changes nothing and raises no error,
// while a move the table lacks throws.
void FiscalDocumentoRepository::atualizarStatus(const QString& id, StatusDocumentoFiscal status,
                                                const std::optional<QString>& cstat,
                                                const std::optional<QString>& xmotivo,
                                                const std::optional<QString>& erroTecnico) const {
  QVariantMap c{{QStringLiteral("status_fiscal"), StatusDocumentoFiscalTexto::armazenado(status)},
                {QStringLiteral("atualizado_em"), fdrAgora()}};
  if (cstat) c.insert(QStringLiteral("cstat"), *cstat);
  if (xmotivo) c.insert(QStringLiteral("xmotivo"), *xmotivo);
  if (erroTecnico) c.insert(QStringLiteral("erro_tecnico"), *erroTecnico);
  database()->transaction([&](DatabaseTransaction& tx) { fdrMoverStatus(tx, id, c); });
}

QStringList FiscalDocumentoRepository::idsComCancelamentoDevido(const QString& empresaId) const {
  QStringList out;
  // The same condition the pending list uses for owed cancellations, so these ids are also in
  // buscarPendentesDeTransmissao, oldest first.
  for (const DbRow& r :
       database()->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE empresa_id = ? AND ") +
                                kCondicaoCancelamentoDevido + QStringLiteral(" ORDER BY data_emissao ASC"),
                            {empresaId}))
    out << fdrTexto(r, "id");
  return out;
}

void FiscalDocumentoRepository::registrarCancelamentoRecusado(const QString& id, const QString& motivo) const {
  if (!outbox_) throw AppException(QStringLiteral("[FiscalDocumentoRepository] Fila de sincronização não informada."));
  // kCondicaoCancelamentoDevido excludes texts that start with this prefix, so writing it is what
  // takes the note out of the queue and the pending counts. Nothing may be put in front of it.
  const QString texto = QLatin1String(kPrefixoCancelamentoRecusado) + QStringLiteral(": ") + motivo;
  auto db = database();
  db->transaction([&](DatabaseTransaction& tx) {
    // The document stays authorised; only its error text changes. If it is no longer authorised,
    // or is unknown, the method ends here and the sale is not touched either.
    if (tx.rawUpdate(QStringLiteral("UPDATE fiscal_documento SET erro_tecnico = ?, atualizado_em = ? WHERE id = ? AND "
                                    "status_fiscal IN ('AUTORIZADO', 'AUTORIZADA')"),
                     {texto, fdrAgora(), id}) != 1)
      return;
    // the sale waiting for it says so, as a refusal at the act does
    const QString vendaId = fdrTexto(
        tx.rawQuery(QStringLiteral("SELECT venda_id FROM fiscal_documento WHERE id = ?"), {id}).value(0), "venda_id");
    if (vendaId.isEmpty()) return;
    VendaRepository::Dependencias dv;
    dv.database = db;
    dv.outbox = outbox_;
    // Given as a note, the text keeps the sale waiting and replaces the note it had.
    fdrDesfechoDoCancelamentoDaVenda(tx, VendaRepository(dv), *outbox_, db, vendaId, texto);
  });
}

QHash<QString, QString> FiscalDocumentoRepository::situacoesDosCancelamentosDevidos(const QString& empresaId) const {
  QHash<QString, QString> out;
  // The shared condition for owed cancellations is not used here, because it leaves out the
  // refused ones and this map has to show both. The prefix is tested below instead, to choose
  // between the refusal and the waiting text.
  for (const DbRow& r : database()->rawQuery(
           QStringLiteral(
               "SELECT d.id, d.erro_tecnico FROM fiscal_documento d JOIN vendas v ON v.id = d.venda_id WHERE "
               "d.empresa_id = ? AND d.is_derivado = 0 AND d.status_fiscal IN ('AUTORIZADO', 'AUTORIZADA') "
               "AND v.status = 'CANCELAMENTO_PENDENTE'"),
           {empresaId})) {
    const QString erro = fdrTexto(r, "erro_tecnico");
    out.insert(fdrTexto(r, "id"),
               erro.startsWith(QLatin1String(kPrefixoCancelamentoRecusado))
                   ? erro
                   : QStringLiteral("Cancelamento da venda aguardando a SEFAZ: a fila fiscal transmite o evento de "
                                    "cancelamento assim que a SEFAZ responder."));
  }
  return out;
}

qint64 FiscalDocumentoRepository::contarPendentesDeTransmissao(const QString& empresaId) const {
  // The same condition as buscarPendentesDeTransmissao, so the figure is the length of that list.
  // A change to one has to reach the other.
  return database()
      ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE empresa_id = ? AND (") +
                          kCondicaoPendentes + QStringLiteral(" OR (") + kCondicaoCancelamentoDevido +
                          QStringLiteral("))"),
                      {empresaId})
      .value_or(0);
}

int FiscalDocumentoRepository::marcarInutilizadosNaFaixa(DatabaseExecutor& tx, const QString& empresaId,
                                                         const QString& ambiente, const QString& modelo,
                                                         const QString& serie, qint64 inicial, qint64 final) {
  const QString serieNormal = FiscalSequenciaModel::normalizarSerie(serie);
  int movidos = 0;
  // Both ends belong to the range: 10 to 12 looks at 10, 11 and 12, and a final number below the
  // first finds nothing. Numbers without a document are simply not there and do not count.
  for (const DbRow& d : tx.rawQuery(
           QStringLiteral("SELECT id, serie, status_fiscal FROM fiscal_documento WHERE empresa_id = ? AND ambiente = ? "
                          "AND modelo = ? AND numero >= ? AND numero <= ? ORDER BY numero"),
           {empresaId, FiscalSequenciaModel::normalizarAmbiente(ambiente), modelo.trimmed(), inicial, final})) {
    // The series is compared here and not in the SQL, because both sides have to pass through
    // normalizarSerie first.
    if (FiscalSequenciaModel::normalizarSerie(fdrTexto(d, "serie")) != serieNormal) continue;
    const StatusDocumentoFiscal st = StatusDocumentoFiscalTexto::fromString(fdrTexto(d, "status_fiscal"));
    // Documents already in this state are skipped and not counted again. Those whose number the
    // authority may have are left as they are.
    if (st == StatusDocumentoFiscal::inutilizado || StatusDocumentoFiscalTexto::sefazPodeTerONumero(st)) continue;
    // Goes through the usual move check, so one document whose status does not allow the move
    // throws and stops the whole range. The caller owns the transaction and decides what happens
    // to those already moved.
    fdrMoverStatus(tx, fdrTexto(d, "id"),
                   {{kColunaStatus, StatusDocumentoFiscalTexto::armazenado(StatusDocumentoFiscal::inutilizado)},
                    {QStringLiteral("atualizado_em"), fdrAgora()}});
    ++movidos;
  }
  return movidos;
}

void FiscalDocumentoRepository::atualizarTentativa(const QString& id, const std::optional<QString>& erroTecnico,
                                                   const QDateTime& proximaTentativa,
                                                   const std::optional<QString>& statusFiscal,
                                                   qint64 tentativas) const {
  // The count is stored as given, not added to, so the caller works out both the new count and the
  // time of the next attempt.
  QVariantMap c{{QStringLiteral("tentativas_envio"), tentativas},
                {QStringLiteral("proxima_tentativa"), fdrIso(proximaTentativa)},
                {QStringLiteral("atualizado_em"), fdrAgora()}};
  if (erroTecnico) c.insert(QStringLiteral("erro_tecnico"), *erroTecnico);
  // Without a status the attempt is recorded over whatever state is stored. With one, the move is
  // checked first, and a refused move throws before the count and the time are written.
  if (statusFiscal) c.insert(QStringLiteral("status_fiscal"), *statusFiscal);
  database()->transaction([&](DatabaseTransaction& tx) { fdrMoverStatus(tx, id, c); });
}
