/*
 * Stores payment charges in payment_transactions and their history in payment_events, and answers
 * which charges are unresolved, unclaimed by a sale or in doubt after a refund. Reads that return
 * whole charges go through listar, which gives an empty list when the table is absent. Writes open
 * one transaction that holds the row change, its event if there is one, and the outbox entries for
 * both, so local data and queue move together. Status changes and refund claims put the state they
 * expect in the WHERE clause: of two terminals acting on one charge, the loser matches no row and
 * gets an exception or false. Charges on a restaurant account are also summed against what the
 * account owes before a new one is inserted.
 */
#include "repositories/pagamento_transacao_repository.h"

#include <algorithm>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "repositories/outbox_port.h"

namespace {
const QString kPtrTabela = QStringLiteral("payment_transactions");
const QString kPtrEventos = QStringLiteral("payment_events");
// CREATED is not in this list, so a charge in that state neither counts on an account nor shows up
// as pending here; getUltimoPixPendente carries its own list that does include it. The fragment
// names its columns without a prefix, so it belongs in queries where payment_transactions is the
// outer table.
const QString kPtrNaoResolvidos = QStringLiteral(
    "status IN ('SENDING', 'WAITING_TERMINAL', 'PROCESSING', 'UNKNOWN', 'RECONCILIATION_REQUIRED', 'REFUNDING')");

// The IS NOT NULL test keeps TEF rows that have no confirmation state. Without it the comparison
// with a null column would be null, NOT null is null again, and SQL would silently drop those rows
// from the result.
const QString kPtrSemConfirmacaoPendente = QStringLiteral(
    "NOT (provider = 'TEF' AND tef_status_confirmacao IS NOT NULL AND tef_status_confirmacao = "
    "'PENDENTE_CONFIRMACAO')");

// A refund asked whose answer never reached the one who asked it.
const QString kPtrEstornoEmDuvida =
    QStringLiteral("status IN ('RECONCILIATION_REQUIRED', 'UNKNOWN') AND estorno_tomado_em IS NOT NULL");

QString ptrAgoraIso() { return DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()); }

// A charge's status moves only from the state its writer read, along the table's moves: an
// approval is never taken back to pending by a copy read before it.
QString ptrMudou(const QString& agora) {
  return QStringLiteral("A cobrança mudou em outro terminal ao mesmo tempo (agora está %1). Consulte-a novamente.")
      .arg(agora);
}
// Staying in the same status passes, so a write that only changes other columns is accepted. For a
// real move, recusa gives the reason for refusing it, or nothing when the move is allowed.
void ptrConferirMovimento(const QString& de, const QString& para) {
  if (de == para) return;
  if (const auto r =
          MovimentosStatus::recusa(QStringLiteral("payment_transactions"), QStringLiteral("status"), de, para))
    throw AppException(QStringLiteral("A cobrança não pode mudar assim: ") + *r);
}

// A charge cancelled or expired here that the provider then reads paid: the customer's money
// was taken after all. The move stands, and its event says so in the same transaction, so the
// approval is known for what it is wherever it is listed.
bool ptrAprovadaAposCancelamento(const QString& de, const QString& para) {
  // Only these two origins count. An approval reached from PROCESSING, for example, is the normal
  // course and gets no extra event.
  return para == QStringLiteral("APPROVED") && (de == QStringLiteral("CANCELED") || de == QStringLiteral("EXPIRED"));
}
// Call it after the status update and in the same transaction, and only when
// ptrAprovadaAposCancelamento holds: the text treats each origin other than EXPIRED as a
// cancellation.
void ptrMarcarAprovadaAposCancelamento(DatabaseExecutor& tx, OutboxPort& fila, const QString& id, const QString& de,
                                       const QString& agora) {
  const QVariantMap row{
      {QStringLiteral("id"), UuidUtil::v7()},
      {QStringLiteral("transaction_id"), id},
      {QStringLiteral("event_type"), PagamentoTransacaoRepository::kEventoAprovadaAposCancelamento},
      {QStringLiteral("payload_json"),
       QStringLiteral("O provedor informou o pagamento aprovado depois que a cobrança ficou %1 neste sistema: o "
                      "cliente pagou e o valor deve ser recebido pela venda ou devolvido.")
           .arg(de == QStringLiteral("EXPIRED") ? QStringLiteral("expirada") : QStringLiteral("cancelada"))},
      {QStringLiteral("criado_em"), agora}};
  tx.insert(QStringLiteral("payment_events"), row);
  fila.adicionarOutbox(tx, QStringLiteral("payment_events"), row.value(QStringLiteral("id")).toString(),
                       QStringLiteral("INSERT"), row, 1);
}

// A CNPJ in its canonical form, letters included; any other identification as reported.
QVariant ptrDocumento(const QVariant& v, bool sempreCnpj) {
  // Null or blank goes back untouched, so an absent document stays absent in the row instead of
  // becoming a normalised text.
  if (v.isNull() || v.toString().trimmed().isEmpty()) return v;
  const QString t = v.toString();
  // The length decides when the kind of document is not known beforehand: a 14-character
  // identification is normalised as a CNPJ, while an 11-digit CPF is returned exactly as reported,
  // punctuation included.
  if (sempreCnpj || DocumentNormalizer::hasCnpjLength(DocumentNormalizer::documentCharacters(t)))
    return DocumentNormalizer::normalizeCnpj(t);
  return t;
}
}  // namespace

// The outbox is kept as a plain pointer and not owned, so it has to outlive the repository. The
// database is shared.
PagamentoTransacaoRepository::PagamentoTransacaoRepository(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// The fallback is looked up on each call and not stored, so a repository built without a database
// uses whatever the helper holds at that moment.
std::shared_ptr<Database> PagamentoTransacaoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

OutboxPort& PagamentoTransacaoRepository::outbox() const {
  // The writes call this before they open their transaction, so a repository built without an
  // outbox fails before any row changes. The reads never call it and work without one.
  if (!outbox_)
    throw AppException(QStringLiteral("[PagamentoTransacaoRepository] Fila de sincronização não informada."));
  return *outbox_;
}

// The one place where a model becomes a row, for the table and for the outbox alike, so both carry
// the documents in the same form. A write that used toMap directly would let the two differ.
QVariantMap PagamentoTransacaoRepository::linhaParaGravar(const PagamentoTransacaoModel& t) {
  QVariantMap row = t.toMap();
  row.insert(QStringLiteral("cnpj_credenciadora"), ptrDocumento(row.value(QStringLiteral("cnpj_credenciadora")), true));
  row.insert(QStringLiteral("beneficiary_document"),
             ptrDocumento(row.value(QStringLiteral("beneficiary_document")), false));
  return row;
}

// The where and ordem texts are joined into the SQL as they are: callers pass fixed fragments and
// bind each value through args, in the order of the placeholders. where must not be empty, since
// the keyword is already written. A limite of zero or less means no limit, and an empty ordem
// leaves the order to the engine.
QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::listar(const QString& where, const QVariantList& args,
                                                                    const QString& ordem, int limite) const {
  auto d = db();
  QList<PagamentoTransacaoModel> out;
  if (!d->hasTable(kPtrTabela)) return out;
  QString sql = QStringLiteral("SELECT * FROM payment_transactions WHERE ") + where;
  if (!ordem.isEmpty()) sql += QStringLiteral(" ORDER BY ") + ordem;
  if (limite > 0) sql += QStringLiteral(" LIMIT %1").arg(limite);
  for (const DbRow& r : d->rawQuery(sql, args)) out << PagamentoTransacaoModel::fromMap(r);
  return out;
}

std::optional<PagamentoTransacaoModel> PagamentoTransacaoRepository::getById(const QString& id) const {
  const auto l = listar(QStringLiteral("id = ?"), {id}, {}, 1);
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getBySaleId(const QString& saleId) const {
  return listar(QStringLiteral("sale_id = ?"), {saleId}, QStringLiteral("criado_em ASC"));
}

std::optional<PagamentoTransacaoModel> PagamentoTransacaoRepository::getByIdempotencyKey(const QString& key) const {
  const auto l = listar(QStringLiteral("idempotency_key = ?"), {key}, {}, 1);
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

// Inserts or updates by id, whichever the stored data calls for. With lido, the stored status must
// still be the one the caller read: a copy read as PROCESSING is refused once the row says
// APPROVED. Without lido, the move is judged from whatever status is stored now.
void PagamentoTransacaoRepository::save(const PagamentoTransacaoModel& t,
                                        const std::optional<PaymentTransactionStatus>& lido) const {
  OutboxPort& fila = outbox();
  const QVariantMap row = linhaParaGravar(t);
  db()->transaction([&](DatabaseTransaction& tx) {
    // an update in place: a replace would delete the row its events refer to; held first, so the
    // status judged below is the one the write lands on
    tx.rawUpdate(QStringLiteral("UPDATE payment_transactions SET atualizado_em = atualizado_em WHERE id = ?"), {t.id});
    const DbRows guardada = tx.rawQuery(QStringLiteral("SELECT status FROM payment_transactions WHERE id = ?"), {t.id});
    const bool existe = !guardada.isEmpty();
    // a provider's charge is stored once, also where the file could not get its unique key
    const QVariant doProvedor = row.value(QStringLiteral("provider_transaction_id"));
    // A charge that has no provider id yet skips the check, otherwise two such charges would clash
    // with each other. The id <> ? condition lets a row be saved again with its own provider id.
    if (!doProvedor.isNull() && !doProvedor.toString().isEmpty() &&
        !tx.rawQuery(QStringLiteral("SELECT id FROM payment_transactions WHERE provider = ? AND "
                                    "provider_transaction_id = ? AND id <> ? LIMIT 1"),
                     {row.value(QStringLiteral("provider")), doProvedor, t.id})
             .isEmpty())
      throw AppException(QStringLiteral("A transação %1 do provedor já está registrada.").arg(doProvedor.toString()));
    if (existe) {
      const QString de = guardada.first().value(QStringLiteral("status")).toString();
      if (lido && PaymentTransactionStatusTexto::nome(*lido) != de) throw AppException(ptrMudou(de));
      ptrConferirMovimento(de, row.value(QStringLiteral("status")).toString());
      QVariantMap semId = row;
      semId.remove(QStringLiteral("id"));
      // The status is repeated in the condition, so an update that finds it changed touches no row
      // and throws instead of overwriting the newer state. The id is left out of the assigned
      // columns because it is the key the row is found by.
      if (tx.update(kPtrTabela, semId, QStringLiteral("id = ? AND status = ?"), {t.id, de}) != 1)
        throw AppException(ptrMudou(de));
      if (ptrAprovadaAposCancelamento(de, row.value(QStringLiteral("status")).toString()))
        ptrMarcarAprovadaAposCancelamento(tx, fila, t.id, de, ptrAgoraIso());
    } else {
      tx.insert(kPtrTabela, row);
    }
    // The operation follows what was found in the table, not what the caller believed, and the
    // payload is the full row, id included, also for an update.
    fila.adicionarOutbox(tx, kPtrTabela, t.id, existe ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), row, 1);
  });
}

namespace {
QString ptrReais(qint64 c) {
  // Takes cents and writes them with a decimal comma and no thousands separator: 123456 becomes
  // "R$ 1234,56".
  return QStringLiteral("R$ ") +
         QString::number(static_cast<double>(c) / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
// Approved and not taken by a sale, or still unresolved, on the account, whatever its orders.
QString ptrNaConta(DatabaseExecutor& d) {
  // Builds a query whose three placeholders are, in order, the account type, the account id and a
  // charge to leave out. With 3000 cents waiting at a terminal, 2000 approved without a sale and
  // 1500 approved but already named by a payment line, the sum is 5000. The payment line condition
  // is added only when its table exists, since the statement would fail without it. No matching
  // charge gives 0, not null.
  const QString semLinha =
      d.hasTable(QStringLiteral("venda_pagamentos"))
          ? QStringLiteral(
                " AND NOT EXISTS (SELECT 1 FROM venda_pagamentos vp WHERE vp.payment_transaction_id = "
                "payment_transactions.id)")
          : QString();
  return QStringLiteral(
             "SELECT COALESCE(SUM(amount_cents), 0) FROM payment_transactions WHERE conta_tipo = ? AND "
             "conta_id = ? AND id <> ? AND (") +
         kPtrNaoResolvidos + QStringLiteral(" OR (status = 'APPROVED' AND (sale_id IS NULL OR sale_id = '')") +
         semLinha + QStringLiteral("))");
}
void ptrConferirConta(qint64 naConta, qint64 valor, qint64 devido) {
  // Reaching the amount due exactly is allowed. With 10000 due and 7000 on the account, a charge
  // of 3000 passes and one of 3001 is refused.
  if (naConta + valor > devido)
    throw AppException(
        QStringLiteral("Esta conta já tem %1 em pagamentos aprovados ou em andamento (feitos em outro terminal ou "
                       "depois que este fechamento foi aberto): cobrar %2 passaria dos %3 que ela deve. Atualize o "
                       "fechamento e cobre só o que falta.")
            .arg(ptrReais(naConta), ptrReais(valor), ptrReais(devido)));
}
}  // namespace

void PagamentoTransacaoRepository::conferirNaConta(const ContaDaCobranca& conta, qint64 valor,
                                                   qint64 devidoCentavos) const {
  // An early answer only: it holds nothing, so another terminal may charge the account right after
  // it. inserirNaConta repeats the check inside its transaction, and that one decides.
  ptrConferirConta(valorNaConta(conta.tipo, conta.id), valor, devidoCentavos);
}

qint64 PagamentoTransacaoRepository::valorNaConta(const QString& tipo, const QString& id, const QString& exceto) const {
  auto d = db();
  if (!d->hasTable(kPtrTabela)) return 0;
  return d->firstIntValue(ptrNaConta(*d), {tipo, id, exceto}).value_or(0);
}

void PagamentoTransacaoRepository::inserirNaConta(const PagamentoTransacaoModel& t, const ContaDaCobranca& conta,
                                                  qint64 devidoCentavos) const {
  OutboxPort& fila = outbox();
  // The account goes onto a copy before the row is built, replacing whatever account the charge
  // carried, because ptrNaConta finds charges by the account columns of the stored row.
  PagamentoTransacaoModel comConta = t;
  comConta.conta = conta;
  const QVariantMap row = linhaParaGravar(comConta);
  db()->transaction([&](DatabaseTransaction& tx) {
    // the account's row is held first: a second charge on it waits here and then counts this one
    if (conta.tipo == ContaDaCobranca::kMesa && tx.hasTable(QStringLiteral("restaurante_mesas")))
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_mesas SET capacidade = capacidade WHERE id = ?"), {conta.id});
    else if (conta.tipo == ContaDaCobranca::kComanda && tx.hasTable(QStringLiteral("restaurante_comandas")))
      tx.rawUpdate(QStringLiteral("UPDATE restaurante_comandas SET total_centavos = total_centavos WHERE id = ?"),
                   {conta.id});
    // This must come after the account's row is held and before the insert, in the same
    // transaction. Counted earlier, two terminals could each see room for their own charge and
    // together pass the amount due.
    ptrConferirConta(tx.firstIntValue(ptrNaConta(tx), {conta.tipo, conta.id, t.id}).value_or(0), t.amountCents,
                     devidoCentavos);
    tx.insert(kPtrTabela, row);
    fila.adicionarOutbox(tx, kPtrTabela, t.id, QStringLiteral("INSERT"), row, 1);
  });
}

namespace {

// The row as it now stands, and the event, queued in the caller's transaction.
void ptrGravarAlteracao(DatabaseExecutor& tx, OutboxPort& fila, const QString& id, const QVariantMap& valores,
                        const std::optional<PagamentoTransacaoRepository::Evento>& evento,
                        const std::optional<QString>& de = std::nullopt) {
  // Without de the update goes by id alone, for callers that do not move the status or that
  // already won the row with their own conditional statement. With de the row must still be in
  // that status.
  if (!de) {
    tx.update(QStringLiteral("payment_transactions"), valores, QStringLiteral("id = ?"), {id});
  } else if (tx.update(QStringLiteral("payment_transactions"), valores, QStringLiteral("id = ? AND status = ?"),
                       {id, *de}) != 1) {
    // The update matched nothing, and reading the row again tells the two causes apart: the charge
    // does not exist, or its status moved, in which case the message names the new one.
    const DbRows agora = tx.rawQuery(QStringLiteral("SELECT status FROM payment_transactions WHERE id = ?"), {id});
    throw AppException(agora.isEmpty() ? QStringLiteral("A cobrança não foi encontrada.")
                                       : ptrMudou(agora.first().value(QStringLiteral("status")).toString()));
  }
  // the whole row goes: the server keeps the attempt as one record
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM payment_transactions WHERE id = ?"), {id});
  // Reached for an unknown id when de was not given. Nothing is queued and the event is dropped
  // too, so no event is written for a charge that does not exist.
  if (r.isEmpty()) return;
  fila.adicionarOutbox(tx, QStringLiteral("payment_transactions"), id, QStringLiteral("UPDATE"),
                       PagamentoTransacaoRepository::linhaParaGravar(PagamentoTransacaoModel::fromMap(r.first())), 1);
  if (!evento) return;
  // The event takes its time from atualizado_em in valores, so each caller has to put that column
  // there; row and event then carry the same moment.
  const QVariantMap row{{QStringLiteral("id"), UuidUtil::v7()},
                        {QStringLiteral("transaction_id"), id},
                        {QStringLiteral("event_type"), evento->tipo},
                        {QStringLiteral("payload_json"), evento->payload},
                        {QStringLiteral("criado_em"), valores.value(QStringLiteral("atualizado_em"))}};
  tx.insert(QStringLiteral("payment_events"), row);
  fila.adicionarOutbox(tx, QStringLiteral("payment_events"), row.value(QStringLiteral("id")).toString(),
                       QStringLiteral("INSERT"), row, 1);
}

}  // namespace

void PagamentoTransacaoRepository::atualizarConfirmacaoTef(const QString& id, const QString& estado,
                                                           const Evento& evento) const {
  // Only the confirmation state changes here, not the charge's status, so the write is not tied to
  // a status read before. An unknown id leaves everything as it was, without an error.
  OutboxPort& fila = outbox();
  const QVariantMap valores{{QStringLiteral("tef_status_confirmacao"), estado},
                            {QStringLiteral("atualizado_em"), ptrAgoraIso()}};
  db()->transaction([&](DatabaseTransaction& tx) { ptrGravarAlteracao(tx, fila, id, valores, evento); });
}

void PagamentoTransacaoRepository::updateStatus(const QString& id, PaymentTransactionStatus lido,
                                                PaymentTransactionStatus status, const DadosStatus& dados,
                                                const std::optional<Evento>& evento) const {
  // The move is judged from the status the caller read, before any transaction opens. The same
  // status then becomes the condition of the update, so the judgement still holds for the row that
  // is written.
  ptrConferirMovimento(PaymentTransactionStatusTexto::nome(lido), PaymentTransactionStatusTexto::nome(status));
  OutboxPort& fila = outbox();
  QVariantMap valores{{QStringLiteral("status"), PaymentTransactionStatusTexto::nome(status)},
                      {QStringLiteral("atualizado_em"), ptrAgoraIso()}};
  // An absent value leaves its column out of the update, so what an earlier answer stored, such as
  // the nsu, survives a later answer that does not bring it. It also means that these fields
  // cannot be set to null through this method.
  auto opcional = [&](const char* coluna, const std::optional<QString>& v) {
    if (v) valores.insert(QString::fromLatin1(coluna), *v);
  };
  opcional("authorization_code", dados.authorizationCode);
  opcional("nsu", dados.nsu);
  opcional("card_brand", dados.cardBrand);
  opcional("card_last_four", dados.cardLastFour);
  opcional("raw_response_json", dados.rawResponseJson);
  opcional("error_message", dados.errorMessage);
  opcional("tef_status_confirmacao", dados.tefStatusConfirmacao);
  opcional("provider_payment_id", dados.providerPaymentId);
  opcional("provider_transaction_id", dados.providerTransactionId);
  opcional("provider_order_id", dados.providerOrderId);
  // Ending a claim writes nulls explicitly. estorno_tomado_em is what marks a
  // RECONCILIATION_REQUIRED or UNKNOWN charge as a refund in doubt, so leaving it filled would
  // keep the charge in that group.
  if (dados.encerraTomadaDeEstorno.value_or(false)) {
    valores.insert(QStringLiteral("estorno_tomado_por"), QVariant());
    valores.insert(QStringLiteral("estorno_tomado_em"), QVariant());
  }
  const QString de = PaymentTransactionStatusTexto::nome(lido);
  db()->transaction([&](DatabaseTransaction& tx) {
    // The conditional write comes first: if the status has moved it throws, and the event for a
    // late approval is never reached. When both events apply, the caller's own is written and then
    // the extra one, with the same time.
    ptrGravarAlteracao(tx, fila, id, valores, evento, de);
    if (ptrAprovadaAposCancelamento(de, valores.value(QStringLiteral("status")).toString()))
      ptrMarcarAprovadaAposCancelamento(tx, fila, id, de, valores.value(QStringLiteral("atualizado_em")).toString());
  });
}

void PagamentoTransacaoRepository::registrarEvento(const QString& transactionId, const QString& eventType,
                                                   const QString& payload) const {
  // Adds to the history only: the charge's row, its status and its atualizado_em stay as they are,
  // and only the event is queued.
  OutboxPort& fila = outbox();
  const QVariantMap row{{QStringLiteral("id"), UuidUtil::v7()},
                        {QStringLiteral("transaction_id"), transactionId},
                        {QStringLiteral("event_type"), eventType},
                        {QStringLiteral("payload_json"), payload},
                        {QStringLiteral("criado_em"), ptrAgoraIso()}};
  db()->transaction([&](DatabaseTransaction& tx) {
    tx.insert(kPtrEventos, row);
    fila.adicionarOutbox(tx, kPtrEventos, row.value(QStringLiteral("id")).toString(), QStringLiteral("INSERT"), row, 1);
  });
}

bool PagamentoTransacaoRepository::registrarEstornoExterno(const QString& id, const QString& observacao,
                                                           const Evento& evento) const {
  OutboxPort& fila = outbox();
  auto d = db();
  const QString agora = ptrAgoraIso();
  // This variant binds the charge's id a second time instead of naming the outer column, which is
  // why args gets one more id below when the condition is present. The placeholder follows the one
  // in WHERE id = ?, so the extra id has to be last.
  const QString semLinha = d->hasTable(QStringLiteral("venda_pagamentos"))
                               ? QStringLiteral(
                                     " AND NOT EXISTS (SELECT 1 FROM venda_pagamentos vp WHERE "
                                     "vp.payment_transaction_id = ?)")
                               : QString();
  QVariantList args{QStringLiteral("REFUNDED"), observacao, agora, id};
  if (!semLinha.isEmpty()) args << id;
  bool feito = false;
  // Two kinds of row match: an approval that no payment line names and that is not a TEF approval
  // pending confirmation, or a refund in doubt, for which neither of those limits applies. Any
  // other state matches nothing and the method returns false without throwing.
  d->transaction([&](DatabaseTransaction& tx) {
    // the state read is the condition: a second terminal, or a sale taking it meanwhile, wins
    // a TEF approval still pending confirmation goes back by its undo, which its own terminal
    // sends: a refund recorded as well would be the customer's second
    // a refund in doubt (its answer lost) is settled the same way, whatever line took it: the
    // money went back outside, and the sale's cancellation finds it refunded
    // a TEF approval pending confirmation whose refund (its CNC) went out unanswered is one of
    // those: the undo its terminal would send is not owed once the money is back
    feito = tx.rawUpdate(QStringLiteral("UPDATE payment_transactions SET status = ?, error_message = ?, "
                                        "atualizado_em = ?, estorno_tomado_por = NULL, estorno_tomado_em = NULL "
                                        "WHERE id = ? AND ((status = 'APPROVED' AND ") +
                             kPtrSemConfirmacaoPendente + semLinha + QStringLiteral(") OR (") + kPtrEstornoEmDuvida +
                             QStringLiteral("))"),
                         args) == 1;
    // The row was already changed by the statement above. This call sets the same time again in
    // order to read the whole row back, queue it and record the event. Skipping it would leave the
    // refund known only locally.
    if (feito) ptrGravarAlteracao(tx, fila, id, {{QStringLiteral("atualizado_em"), agora}}, evento);
  });
  return feito;
}

bool PagamentoTransacaoRepository::tomadaPorLinhaDeVenda(const QString& id) const {
  auto d = db();
  // Without the lines' table no line can name the charge. Where it exists, one line is enough,
  // whatever the state of its sale.
  if (!d->hasTable(QStringLiteral("venda_pagamentos"))) return false;
  return !d->rawQuery(QStringLiteral("SELECT 1 FROM venda_pagamentos WHERE payment_transaction_id = ? LIMIT 1"), {id})
              .isEmpty();
}

bool PagamentoTransacaoRepository::tomarParaEstorno(const QString& id, PaymentTransactionStatus lido,
                                                    const std::optional<QString>& vendaLida, const Evento& evento,
                                                    const QString& tomador, const QDateTime& quando) const {
  // Claims the charge before a refund. It throws when the status read does not allow refunding at
  // all, and returns false when the charge changed after it was read, so a caller must go on only
  // when it gets true.
  ptrConferirMovimento(PaymentTransactionStatusTexto::nome(lido), QStringLiteral("REFUNDING"));
  OutboxPort& fila = outbox();
  auto d = db();
  const QString agora = DateFormatter::toIsoString(quando);
  QString sql = QStringLiteral(
      "UPDATE payment_transactions SET status = 'REFUNDING', atualizado_em = ?, estorno_tomado_por = ?, "
      "estorno_tomado_em = ? WHERE id = ? AND status = ?");
  // The order follows the placeholders of the statement, and the conditions added below append
  // theirs at the end. The same time fills atualizado_em and estorno_tomado_em, so the claim's age
  // is counted from quando.
  QVariantList args{agora, tomador, agora, id, PaymentTransactionStatusTexto::nome(lido)};
  // Without vendaLida the charge is claimed whatever sale or payment line holds it. With it, the
  // row must still name that same sale and no payment line may have taken it. COALESCE is there
  // because a null sale_id would never compare equal to anything.
  if (vendaLida) {
    // the row's own sale is judged on the row the statement locks: a sale taking it at the same
    // moment sets it first, and no engine's snapshot hides that
    sql += QStringLiteral(" AND COALESCE(sale_id, '') = ?");
    args << *vendaLida;
    if (d->hasTable(QStringLiteral("venda_pagamentos"))) {
      sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM venda_pagamentos vp WHERE vp.payment_transaction_id = ?)");
      args << id;
    }
  }
  bool tomada = false;
  d->transaction([&](DatabaseTransaction& tx) {
    // the status read is the condition: of two acts on one approval, one takes it
    tomada = tx.rawUpdate(sql, args) == 1;
    if (tomada) ptrGravarAlteracao(tx, fila, id, {{QStringLiteral("atualizado_em"), agora}}, evento);
  });
  return tomada;
}

bool PagamentoTransacaoRepository::encerrarEstornoCaducado(const QString& id, const QDateTime& limite,
                                                           const QString& dispositivo, const QString& tomador,
                                                           const QDateTime& quando, const Evento& evento) const {
  // Ends a REFUNDING claim whose outcome was not recorded. Because estorno_tomado_em is kept, or
  // filled from the row's dates, the charge then counts as a refund in doubt, which
  // getAprovadasSemVenda lists and registrarEstornoExterno can settle.
  ptrConferirMovimento(QStringLiteral("REFUNDING"), QStringLiteral("RECONCILIATION_REQUIRED"));
  OutboxPort& fila = outbox();
  auto d = db();
  const QString agora = DateFormatter::toIsoString(quando);
  // a claim from before claims were named dates from the row's last change
  const QString tomadaEm = QStringLiteral("COALESCE(estorno_tomado_em, atualizado_em, criado_em)");
  // the claim's own state is the condition: of two terminals finding it lapsed, one ends it
  const QString sql =
      QStringLiteral("UPDATE payment_transactions SET status = 'RECONCILIATION_REQUIRED', estorno_tomado_em = ") +
      tomadaEm + QStringLiteral(", error_message = ?, atualizado_em = ? WHERE id = ? AND status = 'REFUNDING' AND (") +
      tomadaEm + QStringLiteral(" <= ? OR (? <> '' AND estorno_tomado_por LIKE ? AND estorno_tomado_por <> ?))");
  // a terminal's id is a UUID: no LIKE wildcard in it
  const QString prefixo = dispositivo.isEmpty() ? QString() : dispositivo + QLatin1Char('/');
  // A claim lapses by age, or at once when the same device made it under another name. With
  // dispositivo "T1" and tomador "T1/b", a claim by "T1/a" ends now, while one by "T2/a" waits
  // until limite; the slash keeps "T1" from matching "T10/a". Without a device the prefix test is
  // off, since a bare % would match each named claim. The event's payload also serves as the row's
  // error_message.
  const QVariantList args{
      evento.payload, agora, id, DateFormatter::toIsoString(limite), prefixo, prefixo + QLatin1Char('%'), tomador};
  bool feito = false;
  d->transaction([&](DatabaseTransaction& tx) {
    feito = tx.rawUpdate(sql, args) == 1;
    if (feito) ptrGravarAlteracao(tx, fila, id, {{QStringLiteral("atualizado_em"), agora}}, evento);
  });
  return feito;
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getTransacoesPendentesReconciliacao() const {
  return listar(kPtrNaoResolvidos, {}, QStringLiteral("criado_em ASC"));
}

std::optional<PagamentoTransacaoModel> PagamentoTransacaoRepository::getUltimoPixPendente(const QString& saleId) const {
  // This list differs from kPtrNaoResolvidos on purpose of scope: it includes CREATED and leaves
  // out UNKNOWN, RECONCILIATION_REQUIRED and REFUNDING. Of several matches, the newest is
  // returned.
  const auto l = listar(QStringLiteral("sale_id = ? AND payment_method_tipo = 'PIX' AND status IN ('CREATED', "
                                       "'SENDING', 'WAITING_TERMINAL', 'PROCESSING') AND provider = ?"),
                        {saleId, PaymentProviderTypeTexto::nome(PaymentProviderType::MERCADO_PAGO)},
                        QStringLiteral("criado_em DESC"), 1);
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

std::optional<PagamentoTransacaoModel> PagamentoTransacaoRepository::getTransacaoPendentePorVenda(
    const QString& saleId) const {
  // A sale may have more than one unresolved charge; the newest is returned and the others are not
  // reported.
  const auto l =
      listar(QStringLiteral("sale_id = ? AND ") + kPtrNaoResolvidos, {saleId}, QStringLiteral("criado_em DESC"), 1);
  if (l.isEmpty()) return std::nullopt;
  return l.first();
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getTransacoesPendentesTerminal(
    const QString& terminalId) const {
  return listar(QStringLiteral("terminal_id = ? AND ") + kPtrNaoResolvidos, {terminalId},
                QStringLiteral("criado_em DESC"));
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::listarRecentes() const {
  return listar(QStringLiteral("provider = ?"), {PaymentProviderTypeTexto::nome(PaymentProviderType::MERCADO_PAGO)},
                QStringLiteral("criado_em DESC"), 5);
}

namespace {
// The attempt is not named by any payment line (a file without the lines' table has none).
QString ptrSemLinha(const std::shared_ptr<Database>& d) {
  // A condition that is true for each row, so callers can join the result with AND whether or not
  // the table exists.
  if (!d->hasTable(QStringLiteral("venda_pagamentos"))) return QStringLiteral("1 = 1");
  return QStringLiteral(
      "NOT EXISTS (SELECT 1 FROM venda_pagamentos vp WHERE vp.payment_transaction_id = payment_transactions.id)");
}
}  // namespace

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getAprovadasSemPagamento(const QString& saleId) const {
  // These charges name the sale but no payment line records them yet. The sale's own status is not
  // looked at.
  return listar(QStringLiteral("sale_id = ? AND status = 'APPROVED' AND ") + ptrSemLinha(db()), {saleId},
                QStringLiteral("criado_em ASC"));
}

bool PagamentoTransacaoRepository::pagouVendaFinalizada(const QString& transactionId) const {
  auto d = db();
  // The answer needs both tables, and false here also covers a database that lacks one of them. A
  // line on a sale that is not FINALIZADA does not count.
  if (!d->hasTable(QStringLiteral("venda_pagamentos")) || !d->hasTable(QStringLiteral("vendas"))) return false;
  return !d->rawQuery(QStringLiteral("SELECT 1 FROM venda_pagamentos vp JOIN vendas v ON v.id = vp.venda_id WHERE "
                                     "vp.payment_transaction_id = ? AND v.status = 'FINALIZADA' LIMIT 1"),
                      {transactionId})
              .isEmpty();
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getAprovadasSemVenda(
    const std::optional<QDateTime>& agora) const {
  auto d = db();
  const QString semVenda = QStringLiteral("(sale_id IS NULL OR sale_id = '')");
  // A charge tied to a sale is listed only when that sale exists and is finished or cancelled;
  // while the sale is still open it may yet take the charge. Without the sales table the condition
  // is always false, which leaves just the charges without a sale in the OR below.
  const QString vendaEncerrada =
      d->hasTable(QStringLiteral("vendas"))
          ? QStringLiteral("(NOT ") + semVenda +
                QStringLiteral(
                    " AND EXISTS (SELECT 1 FROM vendas v WHERE v.id = payment_transactions.sale_id AND "
                    "v.status IN ('FINALIZADA', 'CANCELADA')))")
          : QStringLiteral("1 = 0");
  // A fresh approval with neither sale nor account may belong to a closing still under way, so it
  // is held back until it is old enough. If the limit were 1800 seconds and agora 12:00, a charge
  // created at 11:40 would be left out and one from 11:30 listed.
  const QDateTime limite = agora.value_or(QDateTime::currentDateTimeUtc()).addSecs(-kDuracaoMaximaFechamentoSegundos);
  QList<PagamentoTransacaoModel> out;
  // a TEF approval still pending confirmation is undone by its own terminal's start-up, never refunded
  for (const auto& t : listar(QStringLiteral("status = 'APPROVED' AND ") + kPtrSemConfirmacaoPendente +
                                  QStringLiteral(" AND ") + ptrSemLinha(d) + QStringLiteral(" AND (") + vendaEncerrada +
                                  QStringLiteral(" OR ") + semVenda + QLatin1Char(')'),
                              {}, QStringLiteral("criado_em ASC"))) {
    // For a charge with a sale the query has already settled the matter. One with an account
    // depends only on whether that account is still open, whatever its age. The age limit applies
    // only to a charge that has neither.
    if (t.saleId && !t.saleId->isEmpty())
      out << t;
    else if (t.conta ? !contaAberta(*t.conta) : t.criadoEm <= limite)
      out << t;
  }
  // a refund in doubt waits for its provider's word or the record of a refund made outside,
  // whatever took it: until then its money is on no one's books
  // a TEF approval pending confirmation among them: its CNC went out, so its terminal's undo
  // is no door (a table's account keeps it while open)
  const auto emDuvida = listar(kPtrEstornoEmDuvida, {}, QStringLiteral("criado_em ASC"));
  if (emDuvida.isEmpty()) return out;
  out << emDuvida;
  // The two lists cannot share a charge, as the first holds only APPROVED rows and the second
  // none. Sorting puts the merged list back in order of creation, and charges with equal times
  // keep the approved ones first.
  std::stable_sort(out.begin(), out.end(), [](const PagamentoTransacaoModel& a, const PagamentoTransacaoModel& b) {
    return a.criadoEm < b.criadoEm;
  });
  return out;
}

bool PagamentoTransacaoRepository::contaAberta(const ContaDaCobranca& conta) const {
  auto d = db();
  // An account without orders counts as closed, and the early return also avoids an empty IN ()
  // list. Otherwise one order neither delivered nor cancelled keeps the account open: with one
  // ENTREGUE and one in another state it is open, with one ENTREGUE and one CANCELADO it is
  // closed. Ids not found in the table do not count.
  if (conta.pedidos.isEmpty() || !d->hasTable(QStringLiteral("restaurante_pedidos"))) return false;
  QStringList marcas;
  QVariantList args;
  for (const QString& p : conta.pedidos) {
    // One placeholder per order, so three orders give "?, ?, ?" and the ids themselves are bound,
    // never written into the SQL.
    marcas << QStringLiteral("?");
    args << p;
  }
  return !d->rawQuery(QStringLiteral("SELECT 1 FROM restaurante_pedidos WHERE id IN (%1) AND status NOT IN "
                                     "('ENTREGUE', 'CANCELADO') LIMIT 1")
                          .arg(marcas.join(QStringLiteral(", "))),
                      args)
              .isEmpty();
}

QList<PagamentoTransacaoRepository::CobrancaDePe> PagamentoTransacaoRepository::cobrancasDePe(DatabaseExecutor& ex,
                                                                                              const QString& tipo,
                                                                                              const QString& id) {
  // Runs on the caller's executor, so it can be used inside an open transaction and see its
  // changes. The conditions are those ptrNaConta sums by, except that no charge is left out;
  // change both together, or the listed charges will no longer add up to the amount counted on the
  // account.
  QList<CobrancaDePe> out;
  if (tipo.isEmpty() || id.isEmpty() || !ex.hasTable(kPtrTabela)) return out;
  const QString semLinha = ex.hasTable(QStringLiteral("venda_pagamentos"))
                               ? QStringLiteral(
                                     " AND NOT EXISTS (SELECT 1 FROM venda_pagamentos vp WHERE "
                                     "vp.payment_transaction_id = payment_transactions.id)")
                               : QString();
  for (const DbRow& r : ex.rawQuery(
           QStringLiteral(
               "SELECT id, amount_cents, status, conta_pedidos FROM payment_transactions WHERE conta_tipo = ? "
               "AND conta_id = ? AND (") +
               kPtrNaoResolvidos + QStringLiteral(" OR (status = 'APPROVED' AND (sale_id IS NULL OR sale_id = '')") +
               semLinha + QStringLiteral(")) ORDER BY criado_em ASC"),
           {tipo, id})) {
    CobrancaDePe c;
    c.id = r.value(QStringLiteral("id")).toString();
    c.amountCents = r.value(QStringLiteral("amount_cents")).toLongLong();
    // False means the charge is still unresolved, so its amount may yet fall away; the query lets
    // in no other state.
    c.aprovada = r.value(QStringLiteral("status")).toString() == QLatin1String("APPROVED");
    // The orders are stored as one text joined by commas. Empty parts are skipped, so "a,,b" gives
    // two orders and a null column gives none.
    c.pedidos = r.value(QStringLiteral("conta_pedidos")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    out << c;
  }
  return out;
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getAprovadasDaConta(const QString& tipo,
                                                                                 const QString& id) const {
  QList<PagamentoTransacaoModel> out;
  if (tipo.isEmpty() || id.isEmpty()) return out;
  // The account's type and id alone can also match charges from earlier orders at the same table,
  // so each row is checked against its own orders and those whose orders are all closed are
  // dropped.
  for (const auto& t :
       listar(QStringLiteral("status = 'APPROVED' AND conta_tipo = ? AND conta_id = ? AND ") + ptrSemLinha(db()),
              {tipo, id}, QStringLiteral("criado_em ASC")))
    if (t.conta && contaAberta(*t.conta)) out << t;
  return out;
}

std::optional<PagamentoTransacaoModel> PagamentoTransacaoRepository::getPendenteDaConta(const QString& tipo,
                                                                                        const QString& id) const {
  if (tipo.isEmpty() || id.isEmpty()) return std::nullopt;
  // Goes from the newest charge back and stops at the first whose orders are still open, so a
  // newer charge of a closed account does not hide an older one that still matters.
  for (const auto& t : listar(QStringLiteral("conta_tipo = ? AND conta_id = ? AND ") + kPtrNaoResolvidos, {tipo, id},
                              QStringLiteral("criado_em DESC")))
    if (t.conta && contaAberta(*t.conta)) return t;
  return std::nullopt;
}

QList<PagamentoTransacaoModel> PagamentoTransacaoRepository::getPixPendentesDoComputador(
    const QString& computadorId) const {
  auto d = db();
  // The computer is matched through the sale's terminal_id, not the terminal_id of the charge. A
  // Pix charge without a sale therefore never appears here, and without the sales table the list
  // is empty.
  if (computadorId.isEmpty() || !d->hasTable(QStringLiteral("vendas"))) return {};
  return listar(QStringLiteral("payment_method_tipo = 'PIX' AND ") + kPtrNaoResolvidos +
                    QStringLiteral(" AND EXISTS (SELECT 1 FROM vendas v WHERE v.id = payment_transactions.sale_id AND "
                                   "v.terminal_id = ?)"),
                {computadorId}, QStringLiteral("criado_em ASC"));
}
