/*
 * Runs the SQL that the payable and receivable titles share, with the table, alias and paid column
 * of a Tabela put into each statement. The list side builds one search clause for both the page
 * and its count, and totais adds up the cards over the whole table. The write side cancels a title
 * or saves a form edit inside a transaction: it checks first or throws to undo, writes, then
 * queues the row as it stands after the write. sanitizar goes over stored titles and sets status
 * and balance again from their amounts. Cancellation and repair put the status they read in the
 * WHERE, so a row that changed in between is not overwritten.
 */
#include "repositories/titulo_comum.h"

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/movimentos_status.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/database/versao_lida.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/titulo_baixa_escrita.h"

namespace TituloComum {

// learned once per connection and structure version: a settlement asks more than once
QSet<QString> colunas(DatabaseExecutor& db, const QString& tabela) { return ColunasConhecidas::de(db, tabela); }

QVariantMap filtrado(DatabaseExecutor& db, const QString& tabela, QVariantMap row) {
  const QSet<QString> cols = colunas(db, tabela);
  if (cols.isEmpty()) return row;
  // Both branches give the next iterator, since erase returns the one after the removed key. Only
  // the key is lowered for the test, so the set has to hold lower-case names.
  for (auto it = row.begin(); it != row.end();) it = cols.contains(it.key().toLower()) ? std::next(it) : row.erase(it);
  return row;
}

// Appends to args as well as returning text, so the caller must add binds of its own before or
// after this call according to where their placeholders stand in the full statement.
QString clausulaBusca(DatabaseExecutor& db, const Tabela& t, const QString& busca, QVariantList& args) {
  const QString b = busca.trimmed();
  if (b.isEmpty()) return {};
  // the words accents and case aside, the document's number as typed
  const QString dobrado = TextoDobradoSql::contendo(b);
  // Same order as the placeholders below: description, party name, document number. Swapping them
  // would search the number with the folded text.
  args << dobrado << dobrado << QLatin1Char('%') + b + QLatin1Char('%');
  return QStringLiteral(" AND (%1 OR %2 OR %3.documento_numero LIKE ?)")
      .arg(TextoDobradoSql::contem(db, t.alias + QStringLiteral(".descricao")),
           TextoDobradoSql::contem(db, t.alias + QLatin1Char('.') + t.colunaParte), t.alias);
}

// Gives fifty rows from the offset, so the third page is offset 100. The id breaks ties between
// equal due dates; without it a title could show on two pages or on none. The LEFT JOINs keep
// titles that have no account or no place, and the pc_ and lc_ prefixes keep the joined names from
// colliding with the title's own columns.
DbRows pagina(DatabaseExecutor& db, const Tabela& t, int offset, const QString& busca) {
  QVariantList args;
  const QString filtro = clausulaBusca(db, t, busca, args);
  // Goes in last because its placeholder follows those of the search clause. A negative offset
  // reads as the first page.
  args << std::max(offset, 0);
  return db.rawQuery(
      QStringLiteral("SELECT %1.*, pc.nome AS pc_nome, pc.codigo AS pc_codigo, pc.tipo AS pc_tipo, pc.cor_hex AS "
                     "pc_cor_hex, pc.icone AS pc_icone, lc.nome AS lc_nome, lc.tipo AS lc_tipo, lc.banco_nome AS "
                     "lc_banco_nome, lc.cor_hex AS lc_cor_hex, lc.icone AS lc_icone FROM %2 %1 LEFT JOIN "
                     "plano_contas pc ON %1.plano_conta_id = pc.id LEFT JOIN locais_conta lc ON %1.local_conta_id = "
                     "lc.id WHERE %1.deletado_em IS NULL%3 ORDER BY %1.data_vencimento ASC, %1.id DESC LIMIT 50 "
                     "OFFSET ?")
          .arg(t.alias, t.nome, filtro),
      args);
}

// Uses the same clause and the same deletion test as pagina, so the total agrees with the rows
// that can be paged through. Change the filter in one and the other must follow.
int contar(DatabaseExecutor& db, const Tabela& t, const QString& busca) {
  QVariantList args;
  const QString filtro = clausulaBusca(db, t, busca, args);
  return static_cast<int>(
      db.firstIntValue(QStringLiteral("SELECT COUNT(*) AS total FROM %1 %2 WHERE %2.deletado_em IS NULL%3")
                           .arg(t.nome, t.alias, filtro),
                       args)
          .value_or(0));
}

void enfileirar(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QString& id,
                const QString& operacao) {
  // Reads the row again, so it must run after the UPDATE and in the same transaction; called
  // earlier it would queue the old values. An id with no row queues nothing.
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (!r.isEmpty()) outbox.adicionarOutbox(tx, tabela, id, operacao, r.first(), OutboxPort::versaoDaLinha(r.first()));
}

// Returns true or throws: each refusal is an AppException raised inside the transaction, so a
// caller learns of failure only from the exception. The settlement and charge checks come before
// the status change, and the audit event and the queue entry after it.
bool cancelar(Database& db, OutboxPort& outbox, const Tabela& t, const QString& id, const QString& motivo) {
  const AuditContext quem = AuditContext::current();
  db.transaction([&](DatabaseTransaction& tx) {
    if (TituloBaixaEscrita::temBaixaEfetivadaComTituloPreso(tx, t.nome, id)) throw AppException(t.recusaCancelamento);
    // a receivable's charge still payable would take money for a cancelled title
    if (t.nome == QLatin1String("contas_receber"))
      if (const auto recusa =
              ContaReceberRepository::recusaPorCobrancaViva(tx, id, QStringLiteral("cancelar o título")))
        throw AppException(*recusa);
    // over the status read with the row held
    const DbRows lido = tx.rawQuery(QStringLiteral("SELECT status FROM %1 WHERE id = ?").arg(t.nome), {id});
    const QVariant status = lido.isEmpty() ? QVariant() : lido.first().value(QStringLiteral("status"));
    if (status.toString() == QLatin1String("CANCELADO"))
      throw AppException(QStringLiteral("Este título já está cancelado."));
    // A missing row skips the transition check, not the refusal: the UPDATE below then matches no
    // row and throws.
    if (!lido.isEmpty())
      if (const auto r = MovimentosStatus::recusa(t.nome, QStringLiteral("status"), status.toString(),
                                                  QStringLiteral("CANCELADO")))
        throw AppException(*r);
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const bool comSaldo = colunas(tx, t.nome).contains(QStringLiteral("saldo_centavos"));
    // The count must be exactly one. If the status moved after it was read, the WHERE matches
    // nothing and the throw drops the whole cancellation. The balance is set to zero in the same
    // statement, and only where the table has that column.
    if (tx.rawUpdate(QStringLiteral("UPDATE %1 SET status = 'CANCELADO'%2, motivo_cancelamento = ?, "
                                    "atualizado_em = ? WHERE id = ? AND COALESCE(status, '') = ?")
                         .arg(t.nome, comSaldo ? QStringLiteral(", saldo_centavos = 0") : QString()),
                     {motivo, agora, id, status.isNull() ? QString() : status.toString()}) != 1)
      throw AppException(
          QStringLiteral("O título mudou em outro terminal ao mesmo tempo. Atualize a lista e tente "
                         "de novo."));
    AuditEventOptions o;
    // Hands the audit event this transaction as its executor, so it goes with the cancellation and
    // not through a connection of its own.
    o.executor = &tx;
    o.modulo = QStringLiteral("Financeiro");
    o.entidadeId = id;
    o.motivo = motivo;
    o.usuarioId = quem.usuarioId();
    o.usuarioNome = quem.usuarioNome();
    o.detalhes = AuditDetails{{QStringLiteral("usuario"), quem.usuarioNome()}};
    AuditService::instance().recordEvent(AuditAction::cancel, t.entidadeAuditoria, t.eventoCancelamento, o);
    // Comes after the UPDATE so that the queued copy already carries CANCELADO, the reason and the
    // zero balance.
    enfileirar(tx, outbox, t.nome, id, QStringLiteral("UPDATE"));
  });
  return true;
}

namespace {

// What a cancelled document's title keeps: the received part as its value, nothing owed; with
// nothing received, the title is cancelled.
void repararDeDocumentoCancelado(Database& db, OutboxPort* outbox, const Tabela& t, const DbRow& r, qint64 pago,
                                 bool comSaldo) {
  // Reads null as 0 and goes through double, so an amount held as 1500.0 still gives 1500. Whole
  // cents stay exact up to 2^53.
  auto n = [](const QVariant& v) { return v.isNull() ? qint64(0) : static_cast<qint64>(v.toDouble()); };
  const qint64 valor = n(r.value(QStringLiteral("valor_centavos")));
  // The part of the face value that the payments cover: interest is taken out because it was paid
  // on top, and discount is put back because it settled value without money. With 5800 paid, 300
  // of it interest, and 500 of discount, it gives 5800 - 300 + 500 = 6000.
  const qint64 recebido = std::max<qint64>(
      pago - n(r.value(QStringLiteral("juros_multa_centavos"))) + n(r.value(QStringLiteral("desconto_centavos"))), 0);
  const QString lido =
      r.value(QStringLiteral("status")).isNull() ? QString() : r.value(QStringLiteral("status")).toString();
  const QString novo = pago > 0 ? t.quitado : QStringLiteral("CANCELADO");
  // A title of 10000 with 6000 covered becomes a title of 6000, and value + interest - discount -
  // paid is then 0, which agrees with the zero balance written below. The min keeps an overpaid
  // title from growing above its own value. With nothing paid the value stays.
  const qint64 novoValor = pago > 0 ? std::min(valor, recebido) : valor;
  const QVariant guardado = r.value(QStringLiteral("saldo_centavos"));
  // Makes the repair repeatable: a title already put right is neither written nor queued on the
  // next pass. A null balance counts as still to be written.
  if (novo == lido && novoValor == valor && (!comSaldo || (!guardado.isNull() && n(guardado) == 0))) return;
  // over the status read: a title another terminal moved meanwhile is left as it now is; the row
  // queued with its change
  db.transaction([&](DatabaseTransaction& tx) {
    // a charge that can still be paid keeps its title owed: the repair waits for its cancellation
    if (t.nome == QLatin1String("contas_receber"))
      if (const auto viva = ContaReceberRepository::recusaPorCobrancaViva(
              tx, r.value(QStringLiteral("id")).toString(), QStringLiteral("dar o título por encerrado"))) {
        // Leaves the lambda before any write. The title still meets the cancelled document
        // condition, so a later pass tries it again.
        Log::warn(QStringLiteral("[FINANCEIRO] Documento cancelado, título mantido: ") + *viva);
        return;
      }
    // Queues only when exactly one row changed and an outbox was given. Without an outbox the row
    // is still repaired.
    if (tx.rawUpdate(
            QStringLiteral("UPDATE %1 SET status = ?, valor_centavos = ?%2 WHERE id = ? AND COALESCE(status, '') = ?")
                .arg(t.nome, comSaldo ? QStringLiteral(", saldo_centavos = 0") : QString()),
            {novo, novoValor, r.value(QStringLiteral("id")), lido}) == 1 &&
        outbox)
      enfileirar(tx, *outbox, t.nome, r.value(QStringLiteral("id")).toString(), QStringLiteral("UPDATE"));
  });
}

}  // namespace

// Gives a condition that is never empty, so callers can put it straight after an AND; "1 = 0"
// stands for no row at all. Each test is added only if its columns or table are there, because
// naming a missing one would fail the whole query. An empty column set means they could not be
// read, and then the title's columns are taken as present.
QString condicaoDocumentoCancelado(DatabaseExecutor& db, const QString& tabela, const QString& alias) {
  if (tabela != QLatin1String("contas_receber")) return QStringLiteral("1 = 0");
  const QSet<QString> cols = colunas(db, tabela);
  QStringList ou;
  // the cancellation of its origin left its reason on the received part it kept
  if (cols.isEmpty() || cols.contains(QStringLiteral("motivo_cancelamento")))
    ou << QStringLiteral("COALESCE(%1.motivo_cancelamento, '') <> ''").arg(alias);
  // an NFS-e cancelled while the title was received in full left nothing on it
  if ((cols.isEmpty() || cols.contains(QStringLiteral("origem_tipo"))) &&
      !ColunasConhecidas::de(db, QStringLiteral("nfse")).isEmpty())
    ou << QStringLiteral(
              "(%1.origem_tipo = 'NFSE' AND EXISTS (SELECT 1 FROM nfse n WHERE n.id = %1.origem_id AND "
              "n.status = 'CANCELADA'))")
              .arg(alias);
  // The outer parentheses keep the OR inside the caller's AND. Without them the second test would
  // match rows whatever the caller's other conditions say.
  return ou.isEmpty() ? QStringLiteral("1 = 0") : QLatin1Char('(') + ou.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Asks about one title with the same condition the repair pass uses, so the two agree on what
// counts. Unlike that pass it also answers for deleted and cancelled titles.
bool deDocumentoCancelado(DatabaseExecutor& db, const QString& tabela, const QString& id) {
  if (tabela != QLatin1String("contas_receber")) return false;
  return !db.rawQuery(QStringLiteral("SELECT t.id FROM contas_receber t WHERE t.id = ? AND %1")
                          .arg(condicaoDocumentoCancelado(db, tabela, QStringLiteral("t"))),
                      {id})
              .isEmpty();
}

// Works from the amounts stored on each title and does not read its settlement rows. Titles of a
// cancelled document go to repararDeDocumentoCancelado and may be queued; the plain correction of
// status and balance is written without a queue entry. The pass opens no transaction around the
// loop, so each title is corrected on its own.
void sanitizar(Database& db, const Tabela& t, OutboxPort* outbox) {
  try {
    const bool comSaldo = colunas(db, t.nome).contains(QStringLiteral("saldo_centavos"));
    const DbRows linhas = db.rawQuery(
        QStringLiteral("SELECT id, valor_centavos, %1 AS pago, desconto_centavos, juros_multa_centavos, status%3 "
                       "FROM %2 WHERE deletado_em IS NULL")
            .arg(t.colunaPago, t.nome, comSaldo ? QStringLiteral(", saldo_centavos") : QString()));
    auto n = [](const QVariant& v) { return v.isNull() ? qint64(0) : static_cast<qint64>(v.toDouble()); };
    // The ids are gathered in one query ahead of the loop, which then needs only a lookup per
    // title.
    QSet<QString> canceladas;
    for (const DbRow& r :
         db.rawQuery(QStringLiteral("SELECT t.id FROM %1 t WHERE t.deletado_em IS NULL AND COALESCE(t.status, '') <> "
                                    "'CANCELADO' AND %2")
                         .arg(t.nome, condicaoDocumentoCancelado(db, t.nome, QStringLiteral("t")))))
      canceladas.insert(r.value(QStringLiteral("id")).toString());
    for (const DbRow& r : linhas) {
      // A null status is compared as PENDENTE, so an unpaid title with the right balance is not
      // rewritten just to fill it in.
      const QString status = r.value(QStringLiteral("status")).isNull() ? QStringLiteral("PENDENTE")
                                                                        : r.value(QStringLiteral("status")).toString();
      if (status == QLatin1String("CANCELADO")) continue;
      const qint64 pago = n(r.value(QStringLiteral("pago")));
      if (canceladas.contains(r.value(QStringLiteral("id")).toString())) {
        repararDeDocumentoCancelado(db, outbox, t, r, pago, comSaldo);
        // Must not fall through: the plain rule below would work out a balance still owed and
        // reopen the title.
        continue;
      }
      // Value plus interest less discount and paid, never below zero. With 10000, 300, 500 and
      // 5800 paid, 4000 is left and the title is partial; with 9800 paid nothing is left and it is
      // settled.
      const qint64 saldo = std::max<qint64>(n(r.value(QStringLiteral("valor_centavos"))) +
                                                n(r.value(QStringLiteral("juros_multa_centavos"))) -
                                                n(r.value(QStringLiteral("desconto_centavos"))) - pago,
                                            0);
      // The order matters. A negative paid total keeps the status as read, and nothing paid gives
      // PENDENTE before the balance is looked at, so a title of value zero does not turn into a
      // settled one.
      const QString novo = pago < 0     ? status
                           : pago == 0  ? QStringLiteral("PENDENTE")
                           : saldo == 0 ? t.quitado
                                        : t.parcial;
      const QVariant guardado = r.value(QStringLiteral("saldo_centavos"));
      if (novo == status && (!comSaldo || (!guardado.isNull() && n(guardado) == saldo))) continue;
      // over the status read: a title another terminal moved meanwhile is left as it now is
      const QString lido = r.value(QStringLiteral("status")).isNull() ? QString() : status;
      if (comSaldo)
        db.rawUpdate(
            QStringLiteral("UPDATE %1 SET status = ?, saldo_centavos = ? WHERE id = ? AND COALESCE(status, '') = ?")
                .arg(t.nome),
            {novo, saldo, r.value(QStringLiteral("id")), lido});
      else
        db.rawUpdate(QStringLiteral("UPDATE %1 SET status = ? WHERE id = ? AND COALESCE(status, '') = ?").arg(t.nome),
                     {novo, r.value(QStringLiteral("id")), lido});
    }
  } catch (const std::exception& e) {
    // The error goes to the log and not to the caller. Titles corrected before it keep their
    // correction, and the rest wait for another pass.
    Log::warn(QStringLiteral("[FINANCEIRO] Reparo de títulos interrompido em %1: %2")
                  .arg(t.nome, QString::fromUtf8(e.what())));
  }
}

// Saves first and checks the new face value afterwards, so it depends on the caller's transaction:
// a caller that caught the exception and committed would keep a refused edit. The order is fixed:
// strip the copy, hold the row, test that it can be edited, save over the version, check the
// value, work out the figures, queue.
int atualizarDoFormulario(DatabaseExecutor& tx, OutboxPort& outbox, const Tabela& t, const QString& id,
                          QVariantMap row) {
  const bool receber = t.nome == QLatin1String("contas_receber");
  // the version the form read; a copy without one is judged by nothing but its id
  bool comVersao = false;
  // Has to be read before the loop below removes the key from the row.
  const qint64 versao = row.value(QStringLiteral("version")).toLongLong(&comVersao);
  comVersao = comVersao && !row.value(QStringLiteral("version")).isNull();
  // what other rows decide, and what no form writes
  for (const QString& c :
       {t.colunaPago, QStringLiteral("desconto_centavos"), QStringLiteral("juros_multa_centavos"),
        QStringLiteral("saldo_centavos"), QStringLiteral("status"),
        receber ? QStringLiteral("data_recebimento") : QStringLiteral("data_pagamento"), QStringLiteral("id"),
        QStringLiteral("version"), QStringLiteral("criado_em"), QStringLiteral("deletado_em"),
        QStringLiteral("deletado_por"), QStringLiteral("motivo_cancelamento"), QStringLiteral("cobranca_status")})
    row.remove(c);
  row.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
  // Also drops what pagina adds to a listed row, such as pc_nome, which is no column of the title.
  row = filtrado(tx, t.nome, row);

  // the row held from here to the commit: a settlement on another connection waits, or ran first
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET atualizado_em = atualizado_em WHERE id = ?").arg(t.nome), {id});
  // valor_centavos here is the value before the save. It is compared with the new one further
  // down, when the table already holds the new value.
  const DbRows atual = tx.rawQuery(
      QStringLiteral("SELECT version, status, deletado_em, valor_centavos FROM %1 WHERE id = ?").arg(t.nome), {id});
  // never stored: the caller inserts it; deleted since the form read it: it stays deleted
  if (atual.isEmpty()) return 0;
  if (!atual.first().value(QStringLiteral("deletado_em")).toString().isEmpty()) VersaoLida::recusarExcluido(t.nome);
  if (atual.first().value(QStringLiteral("status")).toString() == QLatin1String("CANCELADO"))
    throw AppException(QStringLiteral("Este título está cancelado e não pode ser alterado."));
  // over the version the form read: a settlement or another edit since is merged or named
  const QVariant guardada = atual.first().value(QStringLiteral("version"));
  // With a form read at version 4 and a row now at 6, the save is asked for over 4 and the
  // difference shows. With no version in the copy, 6 itself is passed, so there is no difference
  // to find. A null stored version counts as 1.
  const int versaoLida = static_cast<int>(comVersao ? versao : (guardada.isNull() ? 1 : guardada.toLongLong()));
  const int n = VersaoLida::gravar(tx, t.nome, id, row, versaoLida);
  // Nothing was written, so the checks, the new figures and the queue entry are all skipped.
  if (n == 0) return 0;
  // a live charge asks the face value it was issued for: the value moves only once it is cancelled
  if (receber && row.contains(QStringLiteral("valor_centavos")) &&
      row.value(QStringLiteral("valor_centavos")).toLongLong() !=
          atual.first().value(QStringLiteral("valor_centavos")).toLongLong())
    if (const auto recusa =
            ContaReceberRepository::recusaPorCobrancaViva(tx, id, QStringLiteral("alterar o valor do título")))
      throw AppException(*recusa);
  // the face value as written (merged where the form left it) against what was settled; a
  // refusal here rolls the save back with the caller's transaction
  if (row.contains(QStringLiteral("valor_centavos")) && tx.hasTable(QStringLiteral("titulo_baixas"))) {
    // A SUM with no GROUP BY returns one row even when no settlement matches, which is why the
    // first row is taken without a test. Settlements in another status than EFETIVADA do not hold
    // the value up.
    const DbRows baixas =
        tx.rawQuery(QStringLiteral("SELECT COALESCE(SUM(valor_pago_centavos), 0) AS pago, "
                                   "COALESCE(SUM(juros_multa_centavos), 0) AS juros, COALESCE(SUM(desconto_centavos), "
                                   "0) AS desconto FROM titulo_baixas WHERE titulo_id = ? AND status = 'EFETIVADA'"),
                    {id});
    const DbRow& b = baixas.first();
    // The same measure as in the repair: 6300 paid with 300 of interest covers 6000 of the face
    // value, so an edit to 5900 is refused and one to 6000 passes.
    const qint64 quitado = b.value(QStringLiteral("pago")).toLongLong() -
                           b.value(QStringLiteral("juros")).toLongLong() +
                           b.value(QStringLiteral("desconto")).toLongLong();
    const qint64 valor = row.value(QStringLiteral("valor_centavos")).toLongLong();
    if (quitado > 0 && valor < quitado)
      throw AppException(QStringLiteral("O valor do título (%1) não pode ficar abaixo do que já foi %2 (%3). Estorne "
                                        "%4 antes de reduzir o valor.")
                             .arg(CurrencyFormatter::formatCentavos(valor),
                                  receber ? QStringLiteral("recebido") : QStringLiteral("pago"),
                                  CurrencyFormatter::formatCentavos(quitado),
                                  receber ? QStringLiteral("um recebimento") : QStringLiteral("um pagamento")));
  }
  // the figures of the new face value from the settlements in force; without settlement rows
  // the balance follows the value
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // The fallback runs only when recalcularTitulo returns false and the table has a balance column.
  // It reads valor_centavos from the row, already saved above, and the CASE stops the balance at
  // zero: 10000 with 12000 paid gives 0, not -2000.
  if (!TituloBaixaEscrita::recalcularTitulo(
          tx, receber ? TituloBaixaEscrita::Lado::receber : TituloBaixaEscrita::Lado::pagar, id, agora) &&
      colunas(tx, t.nome).contains(QStringLiteral("saldo_centavos")))
    tx.rawUpdate(QStringLiteral("UPDATE %1 SET saldo_centavos = CASE WHEN valor_centavos + "
                                "COALESCE(juros_multa_centavos, 0) - COALESCE(desconto_centavos, 0) - COALESCE(%2, 0) "
                                "> 0 THEN valor_centavos + COALESCE(juros_multa_centavos, 0) - "
                                "COALESCE(desconto_centavos, 0) - COALESCE(%2, 0) ELSE 0 END WHERE id = ?")
                     .arg(t.nome, t.colunaPago),
                 {id});
  // queued as an edit of the version stored before this one: the queue raises no version again
  const DbRows escrita = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(t.nome), {id});
  // Takes the version from guardada, read before the save. enfileirar would not do here, since it
  // takes the version from the row as read after the save. The max keeps a stored 0 from going out
  // below 1.
  if (!escrita.isEmpty())
    outbox.adicionarOutbox(tx, t.nome, id, QStringLiteral("UPDATE"), escrita.first(),
                           std::max(1, static_cast<int>(guardada.isNull() ? 1 : guardada.toLongLong())));
  return n;
}

// Picks the comparison by the shape of the stored text: up to ten characters is a bare date, a Z
// or an offset at the end marks a zone, anything else is local time. For the day 2024-03-10,
// "2024-03-09" is before it and "2024-03-10" is not. A null due date gives null, so in totais such
// a title counts as open but neither as due today nor as overdue.
CondicaoSql venceAntesDoDia(const QString& coluna, const QDate& dia) {
  CondicaoSql c;
  c.sql = QStringLiteral(
              "(CASE WHEN LENGTH(%1) <= 10 THEN %1 < ? WHEN %1 LIKE '%Z' OR %1 LIKE '%+__:__' "
              "OR %1 LIKE '%-__:__' THEN %1 < ? ELSE %1 < ? END)")
              .arg(coluna);
  // One bind per branch, in the order of the branches. All three are needed at each use of the
  // text, though a row goes through only one branch.
  c.binds = {dia.toString(QStringLiteral("yyyy-MM-dd")), DateFormatter::toIsoString(dia.startOfDay()),
             dia.startOfDay().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))};
  return c;
}

Totais totais(DatabaseExecutor& db, const Tabela& t, const QDate& hoje) {
  const bool receber = t.nome == QLatin1String("contas_receber");
  const QString colunaData = receber ? QStringLiteral("data_recebimento") : QStringLiteral("data_pagamento");
  const auto inicio = [](const QDate& d) { return DateFormatter::toIsoString(d.startOfDay()); };
  // The month runs from the start of its first day up to, but not including, the start of the next
  // month's first day, so the last day counts in full and December rolls into January.
  const QDate mes(hoje.year(), hoje.month(), 1);
  // the balance as the title's rule reads it: value and interest less discount and what was settled
  const QString saldo = QStringLiteral(
                            "(valor_centavos + COALESCE(juros_multa_centavos, 0) - COALESCE(desconto_centavos, 0) - "
                            "COALESCE(%1, 0))")
                            .arg(t.colunaPago);
  // Asks for a balance above zero as well as the status, so a title with nothing left to pay is
  // not open even if its status was never brought up to date.
  const QString aberto =
      QStringLiteral("COALESCE(status, '') <> 'CANCELADO' AND COALESCE(status, '') <> '%1' AND %2 > 0")
          .arg(t.quitado, saldo);
  const CondicaoSql antesDeHoje = venceAntesDoDia(QStringLiteral("data_vencimento"), hoje);
  const CondicaoSql antesDeAmanha = venceAntesDoDia(QStringLiteral("data_vencimento"), hoje.addDays(1));
  // Follows the placeholders from left to right: "not before today" and "before tomorrow" for the
  // due today sum, "before today" for the overdue sum and again for the overdue count, then the
  // two month limits. That is four times three plus two, 14 in all; a condition added to the
  // SELECT needs its binds at the same place here.
  QVariantList binds = antesDeHoje.binds + antesDeAmanha.binds + antesDeHoje.binds + antesDeHoje.binds;
  binds << inicio(mes) << inicio(mes.addMonths(1));
  const DbRows r = db.rawQuery(
      QStringLiteral("SELECT COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END), 0) AS pendente, "
                     "COALESCE(SUM(CASE WHEN %1 AND NOT %5 AND %6 THEN %2 ELSE 0 END), "
                     "0) AS hoje, COALESCE(SUM(CASE WHEN %1 AND %5 THEN %2 ELSE 0 END), 0) AS vencido, "
                     "COALESCE(SUM(CASE WHEN %1 THEN 1 ELSE 0 END), 0) AS abertos, "
                     "COALESCE(SUM(CASE WHEN %1 AND %5 THEN 1 ELSE 0 END), 0) AS vencidos, "
                     "COALESCE(SUM(CASE WHEN COALESCE(status, '') = '%7' AND %3 >= ? AND %3 < ? THEN 1 ELSE 0 END), "
                     "0) AS quitados FROM %4 WHERE deletado_em IS NULL")
          .arg(aberto, saldo, colunaData, t.nome, antesDeHoje.sql, antesDeAmanha.sql, t.quitado),
      binds);
  Totais out;
  if (r.isEmpty()) return out;
  const DbRow& x = r.first();
  out.pendente = x.value(QStringLiteral("pendente")).toLongLong();
  out.vencendoHoje = x.value(QStringLiteral("hoje")).toLongLong();
  out.vencido = x.value(QStringLiteral("vencido")).toLongLong();
  out.abertos = x.value(QStringLiteral("abertos")).toLongLong();
  out.vencidos = x.value(QStringLiteral("vencidos")).toLongLong();
  // This one counts titles, while quitadoNoMes below adds up cents.
  out.quitadosNoMes = x.value(QStringLiteral("quitados")).toLongLong();
  // what the month's settlements paid, each by its own date; a title settled before settlements
  // were kept apart, by its settlement date
  const bool comBaixas = db.hasTable(QStringLiteral("titulo_baixas"));
  // Leaves out titles that have settlement rows of whatever status, or their money would be added
  // twice. A title paid 4000 in February and 6000 in March adds 6000 to March through its
  // settlements, and not its paid total of 10000.
  const QString semBaixas =
      comBaixas ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM titulo_baixas b WHERE b.titulo_id = t.id)")
                : QString();
  const DbRows antigos = db.rawQuery(
      QStringLiteral("SELECT COALESCE(SUM(COALESCE(t.%1, 0)), 0) AS total FROM %2 t WHERE t.deletado_em IS NULL AND "
                     "COALESCE(t.status, '') <> 'CANCELADO' AND t.%3 >= ? AND t.%3 < ?%4")
          .arg(t.colunaPago, t.nome, colunaData, semBaixas),
      {inicio(mes), inicio(mes.addMonths(1))});
  out.quitadoNoMes = antigos.isEmpty() ? 0 : antigos.first().value(QStringLiteral("total")).toLongLong();
  if (comBaixas) {
    // The join drops settlements of deleted titles. The title's status is not tested, so an
    // effective settlement still counts when its title was cancelled later.
    const DbRows baixas = db.rawQuery(
        QStringLiteral("SELECT COALESCE(SUM(b.valor_pago_centavos), 0) AS total FROM titulo_baixas b JOIN %1 t ON "
                       "t.id = b.titulo_id WHERE b.tipo = ? AND b.status = 'EFETIVADA' AND b.data_baixa >= ? AND "
                       "b.data_baixa < ? AND t.deletado_em IS NULL")
            .arg(t.nome),
        {receber ? QStringLiteral("RECEBER") : QStringLiteral("PAGAR"), inicio(mes), inicio(mes.addMonths(1))});
    out.quitadoNoMes += baixas.isEmpty() ? 0 : baixas.first().value(QStringLiteral("total")).toLongLong();
  }
  return out;
}

}  // namespace TituloComum
