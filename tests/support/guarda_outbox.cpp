/*
 * Catches, on one SQLite connection of a test, writes to sent tables that committed without an
 * outbox entry. Arming installs temporary triggers that log row writes, queue entries and pulls
 * into temp tables, each stamped with the number of the open transaction; commit and rollback
 * hooks move that number on. The check then joins the logs by number and identity and reports what
 * nothing cleared. Entries from a test's in-memory port arrive through a mutex-guarded list of
 * armed guards. A fixture wrapper on top arms after seeding, checks and disarms at the end, and
 * can step aside for the test's own writes.
 */
#include "support/guarda_outbox.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/usuarios_do_primeiro_inicio.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QWidget>

#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"

namespace {

// One count per connection, raised at every commit and rollback: the writes and entries of one
// transaction carry the same number. The triggers are TEMP: nothing reaches the file, and other
// connections to it never see them.
struct Geracao {
  // The number of the transaction open now, or of the next one when none is open; the hooks raise
  // it as a transaction ends.
  qint64 valor = 1;
};

// Commit hook. Returning 0 lets the commit go on; a non-zero value would make SQLite turn it into
// a rollback.
int aoConfirmar(void* p) {
  ++static_cast<Geracao*>(p)->valor;
  return 0;
}
// A rollback takes the logged rows back out of the temp tables, but not the entries noted in
// memory. Raising the number here keeps such a leftover entry from clearing a write of the next
// transaction.
void aoDesfazer(void* p) { ++static_cast<Geracao*>(p)->valor; }
// Behind guarda_tx() in the triggers. It reads the count through the pointer given at
// registration, so the value is the one at the moment of the call, not at arming.
void funcaoTx(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_int64(ctx, static_cast<Geracao*>(sqlite3_user_data(ctx))->valor);
}

// Connection handle to its live count. The pointers are plain: whoever takes one out of the map
// hands it to `aposentar` rather than deleting it.
QHash<sqlite3*, Geracao*>& geracoes() {
  static QHash<sqlite3*, Geracao*> g;
  return g;
}

// A guard's count outlives the guard: a statement another thread compiled with the triggers
// (a sync pull mid-way) can still call guarda_tx after they were dropped, or a failed drop leaves
// them in place. The counts are a few bytes each and go at the process's end.
void aposentar(Geracao* g) {
  // Takes ownership of `g`. The list has its own mutex, separate from the one for the armed
  // guards.
  static QMutex m;
  static std::vector<std::unique_ptr<Geracao>> aposentadas;
  QMutexLocker lock(&m);
  aposentadas.emplace_back(g);
}

// The guards armed now, for the entries a test's outbox port keeps in memory.
QMutex& mutexGuardas() {
  // Covers the list of armed guards and also each guard's `entradasEmMemoria_`, which
  // `anotarEntrada` fills from outside the guard.
  static QMutex m;
  return m;
}
// Pointers without ownership: a guard joins at the end of its constructor and leaves at the start
// of its destructor.
QList<GuardaOutbox*>& guardasArmadas() {
  static QList<GuardaOutbox*> g;
  return g;
}

// Quotes a name as an SQL identifier, doubling inner quotes: a"b becomes "a""b".
QString aspas(const QString& nome) {
  QString q = nome;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// Written by the synchronisation itself when the server took or sent the row, never an edit.
const QSet<QString>& colunasDaSincronizacao() {
  // Left out of the comparison in the update triggers, so an update that changes just
  // `sync_status` logs no write. A changed `sync_id` is still noted, as an identity, by a trigger
  // of its own.
  static const QSet<QString> s = {QStringLiteral("sync_id"), QStringLiteral("sync_status"),
                                  QStringLiteral("last_synced_at"), QStringLiteral("synced_at"),
                                  QStringLiteral("sincronizado_em")};
  return s;
}

}  // namespace

// An entry takes one of three forms: columns alone drop those columns from the update comparison,
// neither columns nor condition drops the whole table, and a condition exempts single rows. The
// constructor stores conditions apart from columns, which is why `fiscal_documento` can have one
// entry of each kind; a second entry of the same kind for a table would replace the first.
const QList<GuardaOutbox::Isencao>& GuardaOutbox::isencoes() {
  // The conditions are pasted into trigger bodies, so they may read other tables and the log
  // itself. For `livro_caixa`: with the table empty, transaction 7 inserts a, b and c; at b the
  // one other row, a, is logged as inserted under 7, so b is exempt. When transaction 8 inserts d,
  // the earlier rows belong to 7 and d is watched. For `contas_receber`, leaving 'EMITINDO' is
  // exempt while the gateway id stays NULL, and watched once it changes to a value.
  static const QList<Isencao> k = {
      {QStringLiteral("locais_conta"),
       {QStringLiteral("saldo_atual_centavos"), QStringLiteral("atualizado_em"), QStringLiteral("updated_at")},
       QStringLiteral("an account's balance follows its cash-book entries, which travel; every terminal applies "
                      "them to its own row, and the balance never travels with the account")},
      {QStringLiteral("caixas"),
       {QStringLiteral("total_dinheiro_centavos"), QStringLiteral("total_pix_centavos"),
        QStringLiteral("total_debito_centavos"), QStringLiteral("total_credito_centavos"),
        QStringLiteral("total_outros_centavos"), QStringLiteral("sangrias_centavos"),
        QStringLiteral("suprimentos_centavos"), QStringLiteral("devolucoes_centavos"),
        QStringLiteral("valor_esperado_centavos"), QStringLiteral("status")},
       QStringLiteral("a session's running totals follow its sales and cash movements on the terminal that runs it; "
                      "the movements travel, and the other terminals compute the totals from them; the conference "
                      "status is this terminal's step before the closing, which sends the whole row")},
      {QStringLiteral("produtos"),
       {QStringLiteral("estoque"), QStringLiteral("atualizado_em"), QStringLiteral("updated_at")},
       QStringLiteral("a product's stock follows its stock movements, which travel; every terminal applies them to "
                      "its own row")},
      {QStringLiteral("vendas"),
       {},
       QStringLiteral("a cart being typed and a held sale are this counter's own until finished, and a discarded "
                      "one never existed elsewhere; the finished sale goes out whole"),
       QStringLiteral("R.status IN ('EM_ABERTO', 'SUSPENSA') OR (ANTES.status IN ('EM_ABERTO', 'SUSPENSA') AND "
                      "R.status = 'CANCELADA')")},
      {QStringLiteral("venda_itens"),
       {},
       QStringLiteral("the lines of a cart being typed or held travel with the finished sale"),
       QStringLiteral("(SELECT v.status FROM main.vendas v WHERE v.id = R.venda_id) IN ('EM_ABERTO', 'SUSPENSA')")},
      {QStringLiteral("fiscal_documento"),
       {},
       QStringLiteral("a fiscal document goes out when authorised or cancelled, with its whole row; its saves, "
                      "rejections, contingency and attempts stay on this terminal until then"),
       QStringLiteral("COALESCE(R.status_fiscal, '') NOT IN ('AUTORIZADO', 'CANCELADO') AND "
                      "COALESCE(ANTES.status_fiscal, '') NOT IN ('AUTORIZADO', 'CANCELADO')")},
      {QStringLiteral("contas_receber"),
       {},
       QStringLiteral("a receivable's claim while its online charge is asked of the gateway is this database's "
                      "coordination between its tills; the charge's own write sends the row, and a claim given "
                      "back leaves it as it was"),
       QStringLiteral("R.cobranca_status = 'EMITINDO' OR (ANTES.cobranca_status = 'EMITINDO' AND "
                      "R.cobranca_id_gateway IS ANTES.cobranca_id_gateway)")},
      {QStringLiteral("fiscal_documento"),
       {QStringLiteral("transmissao_reservada_ate"), QStringLiteral("transmissao_reservada_por")},
       QStringLiteral("a document's hold during one exchange with the authority (sending, consultation, "
                      "cancellation) is this database's coordination between its tills, never an edit")},
      {QStringLiteral("fiscal_documento_item"),
       {},
       QStringLiteral("written only by the fiscal document's save, which queues nothing; the table scan sends them")},
      {QStringLiteral("fiscal_documento_pagamento"),
       {},
       QStringLiteral("written only by the fiscal document's save, which queues nothing; the table scan sends them")},
      {QStringLiteral("clientes"),
       {},
       QStringLiteral("the default customer is made and repaired by each terminal from its own company's address and "
                      "never edited by hand; the table scan sends it"),
       QStringLiteral("R.is_padrao = 1 OR ANTES.is_padrao = 1")},
      {QStringLiteral("product_price_history"),
       {},
       QStringLiteral("a sale price's change is recorded with the product's edit and never changed; the table scan "
                      "sends each record once")},
      {QStringLiteral("fiscal_sequencia"),
       {},
       QStringLiteral("a numbering series and its reservations are this terminal's own and written without entries; "
                      "the table scan sends each row once, for the server's copy")},
      {QStringLiteral("fiscal_reserva_numero"),
       {},
       QStringLiteral("a number handed out is never changed and is written without entries; the table scan sends "
                      "each once, and on another terminal's database it marks the series as taken by this one")},
      {QStringLiteral("auditoria_fiscal"),
       {},
       QStringLiteral("the fiscal audit trail is written after its operation's transaction and queues nothing; its "
                      "records never change, and the table scan sends each once")},
      {QStringLiteral("livro_caixa"),
       {},
       QStringLiteral("the one-time fill of an empty cash book from the history queues nothing; the table scan "
                      "sends its rows once"),
       QStringLiteral("NOT EXISTS (SELECT 1 FROM main.livro_caixa l WHERE l.id IS NOT R.id AND l.id NOT IN (SELECT "
                      "e.registro_id FROM temp._guarda_escritas e WHERE e.tabela = 'livro_caixa' AND e.operacao = "
                      "'INSERT' AND e.tx = guarda_tx()))")},
      // rights, notifications and the fiscal desk's query state stay on this terminal: the push
      // drops their entries unsent at every cycle
      {QStringLiteral("notificacoes"), {}, QStringLiteral("notifications are this terminal's own; never sent")},
      {QStringLiteral("notificacao_destinatarios"),
       {},
       QStringLiteral("notifications are this terminal's own; never sent")},
      {QStringLiteral("user_scopes"), {}, QStringLiteral("a user's scopes are never sent on their own")},
      {QStringLiteral("user_roles"), {}, QStringLiteral("a user's profiles are never sent on their own")},
      {QStringLiteral("user_permission_overrides"),
       {},
       QStringLiteral("a user's exceptions are never sent on their own")},
      {QStringLiteral("role_permissions"), {}, QStringLiteral("a profile's permissions are never sent on their own")},
      {QStringLiteral("dfe_sincronizacao_estado"),
       {},
       QStringLiteral("the received-documents query's position is this terminal's own; the push drops its entries")},
      {QStringLiteral("armazens"),
       {},
       QStringLiteral("a new store's default warehouse is made with the store, under an id derived from it, and "
                      "queues nothing; the table scan sends it once"),
       QStringLiteral("R.id = 'armazem-principal-' || R.filial_id AND R.criado_em IS R.atualizado_em AND "
                      "ANTES.atualizado_em IS R.atualizado_em")},
      {QStringLiteral("usuarios"),
       {QStringLiteral("ultimo_acesso")},
       QStringLiteral("a login stamps the user's last access on the terminal it happened at; the row does not travel "
                      "for it")},
  };
  return k;
}

// The constructor takes the column named here as the row's identity: a `venda_itens` row whose
// `venda_id` is V1 is cleared by an entry queued for V1 in the same transaction.
const QHash<QString, QString>& GuardaOutbox::dentroDoPai() {
  static const QHash<QString, QString> k = {
      {QStringLiteral("venda_itens"), QStringLiteral("venda_id")},
      {QStringLiteral("venda_pagamentos"), QStringLiteral("venda_id")},
  };
  return k;
}

// Registers the count and its hooks first, then collects the SQL for the whole guard as text, runs
// it in one transaction, and joins the list of armed guards last. `db` must not be null: its
// handle is read at once and kept, to tell later whether the connection was closed or reopened.
GuardaOutbox::GuardaOutbox(std::shared_ptr<SqliteDatabase> db) : db_(std::move(db)), handle_(db_->handle()) {
  sqlite3* h = handle_;
  // one guard per connection at a time
  if (geracoes().contains(h)) throw std::logic_error("guarda do outbox já armada nesta conexão");
  // Not freed in this class: SQLite keeps the bare pointer for the function and both hooks, so it
  // passes from the map to `aposentar`.
  auto* g = new Geracao;
  geracoes().insert(h, g);
  // Must exist on the connection before a trigger that calls it fires, or the watched statement
  // itself would fail. The last null means SQLite does not free `g`.
  sqlite3_create_function(h, "guarda_tx", 0, SQLITE_UTF8, g, funcaoTx, nullptr, nullptr);
  // SQLite holds one commit hook and one rollback hook per connection, so these replace whatever
  // was set there before.
  sqlite3_commit_hook(h, aoConfirmar, g);
  sqlite3_rollback_hook(h, aoDesfazer, g);
  // every trigger in one transaction: arming costs a few milliseconds, not one commit each
  QStringList sql;
  // An exempt row is logged with `isenta` set instead of being left out: `escritasVistas` counts
  // it, and the `livro_caixa` condition looks up earlier rows of its own transaction here.
  sql << (QStringLiteral(
      "CREATE TEMP TABLE IF NOT EXISTS _guarda_escritas (tabela TEXT, registro_id TEXT, sync_id TEXT, operacao TEXT, "
      "tx INTEGER, isenta INTEGER)"));
  // Entity ids whose outbox row was inserted, updated or deleted, with the transaction that did
  // it. Temp tables roll back with the transaction, so an undone entry clears nothing.
  sql << (QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS _guarda_fila (entity_id TEXT, tx INTEGER)"));
  // a row given its synchronisation identity after its write, in the same transaction: its entry
  // goes under that identity
  sql << (QStringLiteral(
      "CREATE TEMP TABLE IF NOT EXISTS _guarda_identidade (tabela TEXT, registro_id TEXT, sync_id TEXT, tx INTEGER)"));
  // One number here clears all the writes logged under that transaction, whatever their table or
  // id.
  sql << (QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS _guarda_pull (tx INTEGER)"));
  // a test's own small schema may lack the settings or the received events
  auto existe = [&](const char* tabela) {
    // Asked before a trigger is written for a table that may be absent: creating it on a missing
    // table would fail the transaction and with it the whole arming.
    return db_->firstIntValue(
                  QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?"),
                  {QString::fromLatin1(tabela)})
               .value_or(0) > 0;
  };
  const bool comConfiguracoes = existe("configuracoes");
  // without the outbox table (a test's own queue) the entries are those its outbox port reports
  const bool comOutbox = existe("sync_outbox");
  // Both events are watched because an entry may be queued by updating an outbox row already
  // there, which fires no insert trigger; the same holds for the cursor's setting.
  for (const char* ev : {"INSERT", "UPDATE"}) {
    if (comOutbox)
      sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS _guarda_fila_%1 AFTER %2 ON main.sync_outbox BEGIN "
                             "INSERT INTO _guarda_fila VALUES (NEW.entity_id, guarda_tx()); END")
                  .arg(QString::fromLatin1(ev).toLower(), QString::fromLatin1(ev)));
    // a page applied from the server (its cursor, its received events) and the first load's
    // checkpoints: the pull's own writes
    if (comConfiguracoes)
      sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS _guarda_cursor_%1 AFTER %2 ON main.configuracoes "
                             "WHEN NEW.chave = 'last_server_cursor' BEGIN INSERT INTO _guarda_pull VALUES "
                             "(guarda_tx()); END")
                  .arg(QString::fromLatin1(ev).toLower(), QString::fromLatin1(ev)));
  }
  // a refused edit the synchronisation resolved against the server's row: its entry goes, and the
  // row takes the server's values in the same transaction
  if (comOutbox)
    sql << (QStringLiteral(
        "CREATE TEMP TRIGGER IF NOT EXISTS _guarda_fila_delete AFTER DELETE ON main.sync_outbox "
        "BEGIN INSERT INTO _guarda_fila VALUES (OLD.entity_id, guarda_tx()); END"));
  if (existe("sync_processed_events"))
    sql << (QStringLiteral(
        "CREATE TEMP TRIGGER IF NOT EXISTS _guarda_evento AFTER INSERT ON "
        "main.sync_processed_events BEGIN INSERT INTO _guarda_pull VALUES (guarda_tx()); END"));

  // a twin retired into another (its pointer set): every terminal applies the merge to its own rows
  // and moves what named the twin, and the twin's maker alone tells the others, as in a pull
  for (const char* t : {"produtos", "clientes"})
    if (existe("sync_outbox") &&
        db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'fundido_em_id'"),
                           {QString::fromLatin1(t)})
                .value_or(0) > 0)
      sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS _guarda_fusao_%1 AFTER UPDATE OF fundido_em_id ON "
                             "main.%1 WHEN COALESCE(NEW.fundido_em_id, '') <> '' AND COALESCE(OLD.fundido_em_id, '') "
                             "= '' BEGIN INSERT INTO _guarda_pull VALUES (guarda_tx()); END")
                  .arg(QString::fromLatin1(t)));
  // `isentas` holds column exemptions, where an empty list means the whole table; `quando` holds
  // the row conditions.
  QHash<QString, QStringList> isentas;
  QHash<QString, QString> quando;
  for (const Isencao& i : isencoes()) {
    // An entry with a condition must stay out of `isentas`: its column list is empty there, and
    // would read as an exemption of the whole table.
    if (i.quando.isEmpty())
      isentas.insert(i.tabela, i.colunas);
    else
      quando.insert(i.tabela, i.quando);
  }
  // every table's columns in one statement: one query per table was most of the arming's time
  QHash<QString, QStringList> colunasDe;
  for (const DbRow& c :
       db_->rawQuery(QStringLiteral("SELECT m.name AS tabela, p.name AS coluna FROM main.sqlite_master m, "
                                    "pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid")))
    colunasDe[c.value(QStringLiteral("tabela")).toString()] << c.value(QStringLiteral("coluna")).toString();
  // the row's exemption as the trigger sees it: 0 where the table has none, or lacks a column the
  // condition reads (a test's own small schema)
  auto isenta = [&](const QString& t, const char* linha, const char* antes) {
    // Turns a condition into SQL for one trigger by putting the trigger's row names in place of
    // `R` and `ANTES`. For an update of `vendas`, R.status becomes NEW.status and ANTES.status
    // becomes OLD.status, so going from 'SUSPENSA' to 'CANCELADA' is exempt. For an insert both
    // become NEW, and a sale inserted as 'CANCELADA' is watched.
    const QString c = quando.value(t);
    if (c.isEmpty()) return QStringLiteral("0");
    static const QRegularExpression lida(QStringLiteral("\\b(?:R|ANTES)\\.(\\w+)"));
    // A trigger that names a column its table lacks would fail, so the condition is given up and
    // the table's writes are watched without exemption.
    for (auto it = lida.globalMatch(c); it.hasNext();)
      if (!colunasDe.value(t).contains(it.next().captured(1))) return QStringLiteral("0");
    QString e = c;
    // The word boundary limits the replacement to the two aliases and leaves longer names that
    // merely end in the same letters alone.
    e.replace(QRegularExpression(QStringLiteral("\\bANTES\\.")), QString::fromLatin1(antes) + QLatin1Char('.'));
    e.replace(QRegularExpression(QStringLiteral("\\bR\\.")), QString::fromLatin1(linha) + QLatin1Char('.'));
    // A condition over NULL columns can itself be NULL, and the NOT in `semEntrada` would then
    // drop the write without a report. NULL therefore counts as 0, not exempt.
    return QStringLiteral("COALESCE((%1), 0)").arg(e);
  };
  // Several registry definitions may name the same local table; it gets its triggers once.
  QSet<QString> vistas;
  for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
    // Tables the registry does not send need no entry, so they are not watched.
    if (def.direction != SyncDirection::bidirecional && def.direction != SyncDirection::envio) continue;
    const QString t = def.localTable.trimmed();
    if (t.isEmpty() || vistas.contains(t)) continue;
    vistas.insert(t);
    // Listed with neither columns nor condition: no trigger at all, so its writes do not show in
    // `escritasVistas` either.
    if (isentas.contains(t) && isentas.value(t).isEmpty()) continue;
    const QStringList colunas = colunasDe.value(t);
    // The triggers log `id`, so a table without that column cannot be watched.
    if (!colunas.contains(QStringLiteral("id"))) continue;
    // a row that travels inside its parent's entry is covered by that entry
    const QString pai = dentroDoPai().value(t);
    // The second id an entry may carry, besides the row's own `id`, by first match: the parent's
    // column, `sync_id`, `uuid`, then `id` itself. A parent column missing from this schema falls
    // through to the next choice.
    const QString sync = !pai.isEmpty() && colunas.contains(pai)       ? pai
                         : colunas.contains(QStringLiteral("sync_id")) ? QStringLiteral("sync_id")
                         // a table without the column goes out under its row's uuid
                         : colunas.contains(QStringLiteral("uuid")) ? QStringLiteral("uuid")
                                                                    : QStringLiteral("id");
    // The update trigger's condition, one comparison per column that counts. IS NOT treats NULL as
    // a value: NULL to 5 is a change, NULL to NULL is not, and an update that rewrites the same
    // values logs nothing.
    QStringList mudou;
    for (const QString& c : colunas) {
      // An exempt column hides just itself: an update of `produtos` that changes `estoque` and
      // also a watched column is still logged.
      if (colunasDaSincronizacao().contains(c) || isentas.value(t).contains(c)) continue;
      mudou << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(aspas(c));
    }
    const QString q = aspas(t);
    const QString n = QString(t).replace(QLatin1Char('"'), QLatin1Char('_'));
    // a row with a uuid may go out under it (the server's identity of promotions and their items)
    auto porUuid = [&](const char* linha) {
      // Nothing to add when the uuid is already the logged identity. Otherwise it is noted beside
      // the write, so an entry under any of the row's ids clears it.
      return colunas.contains(QStringLiteral("uuid")) && sync != QLatin1String("uuid")
                 ? QStringLiteral(" INSERT INTO _guarda_identidade VALUES ('%1', %2.id, %2.uuid, guarda_tx());")
                       .arg(t, QString::fromLatin1(linha))
                 : QString();
    };
    // An inserted row has no earlier state, so NEW stands for both sides of the condition.
    sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2 BEGIN INSERT INTO "
                           "_guarda_escritas VALUES ('%3', NEW.id, NEW.%4, 'INSERT', guarda_tx(), %5);%6 END")
                .arg(aspas(QStringLiteral("_guarda_i_") + n), q, t, aspas(sync), isenta(t, "NEW", "NEW"),
                     porUuid("NEW")));
    // With no column left to compare, the WHEN clause would be empty and the SQL invalid; such a
    // table gets no update trigger.
    if (!mudou.isEmpty())
      sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON main.%2 WHEN %5 BEGIN INSERT "
                             "INTO _guarda_escritas VALUES ('%3', NEW.id, NEW.%4, 'UPDATE', guarda_tx(), %6);%7 END")
                  .arg(aspas(QStringLiteral("_guarda_u_") + n), q, t, aspas(sync), mudou.join(QStringLiteral(" OR ")),
                       isenta(t, "NEW", "OLD"), porUuid("NEW")));
    // Notes the new identity even when nothing else in the row changed; by itself this makes no
    // logged write, it only widens the ids that can clear one.
    if (colunas.contains(QStringLiteral("sync_id")))
      sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF sync_id ON main.%2 WHEN NEW.sync_id "
                             "IS NOT OLD.sync_id BEGIN INSERT INTO _guarda_identidade VALUES ('%3', NEW.id, "
                             "NEW.sync_id, guarda_tx()); END")
                  .arg(aspas(QStringLiteral("_guarda_s_") + n), q, t));
    // OLD stands for both sides here, since a deletion has no new row.
    sql << (QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER DELETE ON main.%2 BEGIN INSERT INTO "
                           "_guarda_escritas VALUES ('%3', OLD.id, OLD.%4, 'DELETE', guarda_tx(), %5);%6 END")
                .arg(aspas(QStringLiteral("_guarda_d_") + n), q, t, aspas(sync), isenta(t, "OLD", "OLD"),
                     porUuid("OLD")));
    tabelas_ << t;
  }
  // The destructor does not run when a constructor throws, so a failed arming has to be undone
  // here. The transaction takes back its own tables and triggers.
  try {
    // the guard's temporary tables and triggers are the test's own fixture
    const EscopoDeOperacao fixture = EscopoDeOperacao::estrutura(QStringLiteral("guarda do outbox"));
    db_->transaction([&](DatabaseTransaction& tx) {
      for (const QString& s : sql) tx.execute(s);
    });
  } catch (...) {
    // not armed: the connection is left as it was
    sqlite3_commit_hook(h, nullptr, nullptr);
    sqlite3_rollback_hook(h, nullptr, nullptr);
    // Out of the map, so the connection can be armed again; kept alive, because guarda_tx stays
    // registered with this pointer.
    aposentar(geracoes().take(h));
    throw;
  }
  // Joined last, so `anotarEntrada` does not reach a guard whose arming could still fail.
  QMutexLocker lock(&mutexGuardas());
  guardasArmadas() << this;
}

// Must be called while the write's transaction is still open, as the number moves on at commit.
// With the count at 9, id V1 is kept as (9, V1) and clears a write of transaction 9 under that id;
// noted after the commit it would carry 10 and clear nothing there. A guard whose handle has no
// count is passed over.
void GuardaOutbox::anotarEntrada(const QString& entityId) {
  QMutexLocker lock(&mutexGuardas());
  for (GuardaOutbox* g : guardasArmadas())
    if (const Geracao* ger = geracoes().value(g->db_->handle()))
      g->entradasEmMemoria_ << qMakePair(ger->valor, entityId);
}

// Leaves the shared list first, so no entry is noted on a guard being taken apart, then drops the
// triggers and tables, removes the hooks and retires the count.
GuardaOutbox::~GuardaOutbox() {
  {
    QMutexLocker lock(&mutexGuardas());
    guardasArmadas().removeAll(this);
  }
  sqlite3* h = db_->handle();
  if (h != handle_) {  // closed meanwhile: its hooks went with it
    // The old handle serves only as a map key here; SQLite is not called with it.
    aposentar(geracoes().take(handle_));
    return;
  }
  // An exception leaving a destructor would end the process, so a failed drop is swallowed and the
  // hooks and the count are still dealt with below.
  try {
    QStringList sql;
    // Trigger names are read back from the temp schema instead of being built again. In LIKE an
    // underscore matches any character, hence the escape.
    for (const DbRow& r :
         db_->rawQuery(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE "
                                      "'\\_guarda\\_%' ESCAPE '\\'")))
      sql << QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(aspas(r.value(QStringLiteral("name")).toString()));
    // Queued after the triggers, which write into these tables: a trigger left without its table
    // would make the watched write fail.
    for (const char* t : {"_guarda_escritas", "_guarda_fila", "_guarda_pull", "_guarda_identidade"})
      sql << QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QString::fromLatin1(t));
    const EscopoDeOperacao fixture = EscopoDeOperacao::estrutura(QStringLiteral("guarda do outbox"));
    db_->transaction([&](DatabaseTransaction& tx) {
      for (const QString& s : sql) tx.execute(s);
    });
  } catch (const std::exception&) {
  }
  sqlite3_commit_hook(h, nullptr, nullptr);
  sqlite3_rollback_hook(h, nullptr, nullptr);
  aposentar(geracoes().take(h));
}

// A write is reported when its transaction is over, it is not exempt, no pull shares its number,
// and no entry of the same number carries one of its ids. The temp tables settle most of this in
// SQL; in-memory entries and the first start's users are sorted out row by row afterwards.
QStringList GuardaOutbox::semEntrada() const {
  const Geracao* g = geracoes().value(db_->handle());
  if (!g) return {QStringLiteral("(guarda desarmada: outra guarda do mesmo arquivo foi desfeita)")};
  // Upper bound for finished transactions. With the count at 5 and a transaction open, rows
  // numbered 5 may still get their entry, so the bound is 5 and they wait; with none open it is 6
  // and they count.
  const qint64 aberta = sqlite3_get_autocommit(db_->handle()) ? g->valor + 1 : g->valor;
  // Copied under the lock into a set, so the mutex is not held while the queries run and each
  // lookup is by transaction and id together.
  QSet<QPair<qint64, QString>> emMemoria;
  {
    QMutexLocker lock(&mutexGuardas());
    for (const auto& e : entradasEmMemoria_) emMemoria.insert(e);
  }
  QStringList out;
  // An entry must match by number as well as by id: a write in transaction 4 whose entry was
  // queued in transaction 5 is still reported.
  for (const DbRow& r : db_->rawQuery(
           QStringLiteral(
               "SELECT DISTINCT e.tabela, e.registro_id, e.sync_id, e.operacao, e.tx FROM "
               "temp._guarda_escritas e WHERE "
               "e.tx < ? AND NOT e.isenta AND e.tx NOT IN (SELECT tx FROM temp._guarda_pull) AND NOT EXISTS "
               "(SELECT 1 FROM "
               "temp._guarda_fila f WHERE f.tx = e.tx AND (f.entity_id IN (e.registro_id, e.sync_id) OR f.entity_id IN "
               "(SELECT i.sync_id FROM temp._guarda_identidade i WHERE i.tx = e.tx AND i.tabela = e.tabela "
               "AND i.registro_id = e.registro_id))) "
               "ORDER BY e.tabela, e.registro_id"),
           {aberta})) {
    const qint64 tx = r.value(QStringLiteral("tx")).toLongLong();
    QStringList ids{r.value(QStringLiteral("registro_id")).toString(), r.value(QStringLiteral("sync_id")).toString()};
    // Gathers the same ids the SQL tried, row id, logged identity and later identities, this time
    // to look them up among the in-memory entries.
    for (const DbRow& i :
         db_->rawQuery(QStringLiteral("SELECT sync_id FROM temp._guarda_identidade WHERE tx = ? AND "
                                      "tabela = ? AND registro_id = ?"),
                       {tx, r.value(QStringLiteral("tabela")), r.value(QStringLiteral("registro_id"))}))
      ids << i.value(QStringLiteral("sync_id")).toString();
    if (std::any_of(ids.cbegin(), ids.cend(), [&](const QString& id) { return emMemoria.contains(qMakePair(tx, id)); }))
      continue;
    // the first start's users carry every till's ids: their writes are never sent
    if (r.value(QStringLiteral("tabela")).toString() == QLatin1String("usuarios") &&
        UsuariosDoPrimeiroInicio::eh(r.value(QStringLiteral("registro_id")).toString()))
      continue;
    out << QStringLiteral("%1 %2 (%3)")
               .arg(r.value(QStringLiteral("tabela")).toString(), r.value(QStringLiteral("registro_id")).toString(),
                    r.value(QStringLiteral("operacao")).toString());
  }
  // A row written in two transactions comes back twice, since the number is part of the DISTINCT
  // but not of the text; one line is kept.
  out.removeDuplicates();
  return out;
}

// Writes and what could clear them go together. The count is not set back, so later transactions
// do not reuse an earlier number.
void GuardaOutbox::esquecer() {
  for (const char* t : {"_guarda_escritas", "_guarda_fila", "_guarda_pull", "_guarda_identidade"})
    db_->execute(QStringLiteral("DELETE FROM temp.%1").arg(QString::fromLatin1(t)));
  QMutexLocker lock(&mutexGuardas());
  entradasEmMemoria_.clear();
}

// The same object is not enough: a database closed and opened again has another handle, and the
// temp triggers went with the old connection.
bool GuardaOutbox::armadaEm(const Database& db) const {
  return &db == db_.get() && db_->handle() == handle_ && handle_ != nullptr;
}

// Includes exempt writes and those of a transaction still open. A result of 0 hints that the code
// under test did not write to a watched table here.
int GuardaOutbox::escritasVistas() const {
  return static_cast<int>(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM temp._guarda_escritas")).value_or(0));
}

namespace {

// Runs a callback once, at the first top-level window shown, as an event filter on the
// application. Destroying the object removes the filter, which is how a pending arming is called
// off.
class AoAbrirJanela : public QObject {
 public:
  // The application object must exist by now, since the filter is installed on it at once.
  explicit AoAbrirJanela(std::function<void()> armar) : armar_(std::move(armar)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    // Child widgets get Show events too; only a top-level window counts. The type check comes
    // before the cast, as the filter sees events of every kind of object.
    if (e->type() == QEvent::Show && armar_ && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
      QCoreApplication::instance()->removeEventFilter(this);
      // The filter is off and `armar_` emptied before the callback runs, so a window shown from
      // inside it cannot start a second arming.
      std::exchange(armar_, {})();
    }
    // The event goes on to the window as usual. A filter on the application runs ahead of the
    // receiver, so the guard is armed before the window handles its own Show.
    return false;
  }

 private:
  std::function<void()> armar_;
};

}  // namespace

// Destroying the fixture without `verificar` disarms the guard but checks nothing. Members go in
// reverse order, so the window filter, whose callback holds `this`, goes before the guard.
GuardaDoTeste::~GuardaDoTeste() = default;

// Holds the database weakly: waiting for a window does not keep it open, and if it is gone by then
// nothing is armed. A second call replaces the first.
void GuardaDoTeste::armarAoAbrirJanela(const std::shared_ptr<Database>& db) {
  std::weak_ptr<Database> fraco = db;
  aoAbrir_ = std::make_unique<AoAbrirJanela>([this, fraco] {
    if (auto d = fraco.lock()) armar(d);
  });
}

// Checks what came before, forgets it, runs the write, then forgets the write too, so neither part
// reaches the next check.
void GuardaDoTeste::semVigiar(const std::function<void()>& escritaDoTeste) {
  // the test's own write (a state forced between two steps) is no act of a user's: it passes the
  // write guard and the status triggers as the program's own operations do
  const EscopoDeOperacao doTeste = EscopoDeOperacao::sistema(QStringLiteral("escrita do teste"));
  const std::shared_ptr<Database> db = db_.lock();
  // Nothing armed, or the database already gone: the write still runs, just without a check around
  // it.
  if (!guarda_ || !db) {
    escritaDoTeste();
    return;
  }
  // the triggers stay: re-arming costs a table scan of the schema, forgetting costs nothing
  const QStringList sem = guarda_->semEntrada();
  // An expectation, not an assertion: the test is marked failed but the write below still runs and
  // the test goes on.
  EXPECT_TRUE(sem.isEmpty()) << "escritas sem entrada no outbox:\n" << sem.join('\n').toStdString();
  // Forgotten once checked, or the final check would report the same writes again.
  guarda_->esquecer();
  escritaDoTeste();
  // The write may have closed and reopened the file. If the connection is still the armed one,
  // clearing the logs is enough; otherwise its triggers are gone and a new guard is needed.
  if (guarda_->armadaEm(*db))
    guarda_->esquecer();
  else
    armar(db);  // the file was opened again meanwhile
}

// The old guard must go first: `GuardaOutbox` throws if the connection already has one, and
// building the new one before the reset would meet it.
void GuardaDoTeste::armar(const std::shared_ptr<Database>& db) {
  guarda_.reset();
  db_ = db;
  // A database of another engine leaves `guarda_` null, and the checks then pass without looking
  // at anything.
  if (auto s = std::dynamic_pointer_cast<SqliteDatabase>(db)) guarda_ = std::make_unique<GuardaOutbox>(s);
}

void GuardaDoTeste::verificarAposTrabalhoPendente() {
  // Waits at most 30 seconds for the global pool. The posted events run after it, because a worker
  // may hand its result back as an event whose handling writes again.
  QThreadPool::globalInstance()->waitForDone(30000);
  QCoreApplication::sendPostedEvents();
  verificar();
}

void GuardaDoTeste::verificar() {
  // A window shown after the check must not arm a new guard. This comes before the early return,
  // so it also holds when nothing was ever armed.
  aoAbrir_.reset();
  if (!guarda_) return;
  // what the test's operations wrote reaches the other terminals
  const QStringList sem = guarda_->semEntrada();
  EXPECT_TRUE(sem.isEmpty()) << "escritas sem entrada no outbox:\n" << sem.join('\n').toStdString();
  // Disarms while the connection is still open, and makes a second call do nothing.
  guarda_.reset();
}
