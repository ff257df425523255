#include "support/guarda_outbox.h"

#include <sqlite3.h>

#include <QSet>

#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"

namespace {

// One count per connection, raised at every commit and rollback: the writes and entries of one
// transaction carry the same number. The triggers are TEMP: nothing reaches the file, and other
// connections to it never see them.
struct Geracao {
  qint64 valor = 1;
};

int aoConfirmar(void* p) {
  ++static_cast<Geracao*>(p)->valor;
  return 0;
}
void aoDesfazer(void* p) { ++static_cast<Geracao*>(p)->valor; }
void funcaoTx(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_int64(ctx, static_cast<Geracao*>(sqlite3_user_data(ctx))->valor);
}

QHash<sqlite3*, Geracao*>& geracoes() {
  static QHash<sqlite3*, Geracao*> g;
  return g;
}

QString aspas(const QString& nome) {
  QString q = nome;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// Written by the synchronisation itself when the server took or sent the row, never an edit.
const QSet<QString>& colunasDaSincronizacao() {
  static const QSet<QString> s = {QStringLiteral("sync_id"), QStringLiteral("sync_status"),
                                  QStringLiteral("last_synced_at"), QStringLiteral("synced_at"),
                                  QStringLiteral("sincronizado_em")};
  return s;
}

}  // namespace

const QList<GuardaOutbox::Isencao>& GuardaOutbox::isencoes() {
  static const QList<Isencao> k = {
      {QStringLiteral("locais_conta"),
       {QStringLiteral("saldo_atual_centavos"), QStringLiteral("atualizado_em"), QStringLiteral("updated_at")},
       QStringLiteral("settlements and cash-book entries move the account's balance on this terminal only; the "
                      "balance never travels with the account")},
  };
  return k;
}

GuardaOutbox::GuardaOutbox(std::shared_ptr<SqliteDatabase> db) : db_(std::move(db)) {
  sqlite3* h = db_->handle();
  // one guard per connection at a time
  if (geracoes().contains(h)) throw std::logic_error("guarda do outbox já armada nesta conexão");
  auto* g = new Geracao;
  geracoes().insert(h, g);
  sqlite3_create_function(h, "guarda_tx", 0, SQLITE_UTF8, g, funcaoTx, nullptr, nullptr);
  sqlite3_commit_hook(h, aoConfirmar, g);
  sqlite3_rollback_hook(h, aoDesfazer, g);
  db_->execute(QStringLiteral(
      "CREATE TEMP TABLE IF NOT EXISTS _guarda_escritas (tabela TEXT, registro_id TEXT, sync_id TEXT, operacao TEXT, "
      "tx INTEGER)"));
  db_->execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS _guarda_fila (entity_id TEXT, tx INTEGER)"));
  db_->execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS _guarda_pull (tx INTEGER)"));
  for (const char* ev : {"INSERT", "UPDATE"}) {
    db_->execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS _guarda_fila_%1 AFTER %2 ON main.sync_outbox BEGIN "
                                "INSERT INTO _guarda_fila VALUES (NEW.entity_id, guarda_tx()); END")
                     .arg(QString::fromLatin1(ev).toLower(), QString::fromLatin1(ev)));
    // a page applied from the server (its cursor, its received events) and the first load's
    // checkpoints: the pull's own writes
    db_->execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS _guarda_cursor_%1 AFTER %2 ON main.configuracoes "
                                "WHEN NEW.chave = 'last_server_cursor' BEGIN INSERT INTO _guarda_pull VALUES "
                                "(guarda_tx()); END")
                     .arg(QString::fromLatin1(ev).toLower(), QString::fromLatin1(ev)));
  }
  db_->execute(
      QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS _guarda_evento AFTER INSERT ON "
                     "main.sync_processed_events BEGIN INSERT INTO _guarda_pull VALUES (guarda_tx()); END"));

  QHash<QString, QStringList> isentas;
  for (const Isencao& i : isencoes()) isentas.insert(i.tabela, i.colunas);
  QSet<QString> vistas;
  for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (def.direction != SyncDirection::bidirecional && def.direction != SyncDirection::envio) continue;
    const QString t = def.localTable.trimmed();
    if (t.isEmpty() || vistas.contains(t)) continue;
    vistas.insert(t);
    if (isentas.contains(t) && isentas.value(t).isEmpty()) continue;
    QStringList colunas;
    for (const DbRow& c : db_->rawQuery(QStringLiteral("PRAGMA main.table_info(%1)").arg(aspas(t))))
      colunas << c.value(QStringLiteral("name")).toString();
    if (!colunas.contains(QStringLiteral("id"))) continue;
    const QString sync = colunas.contains(QStringLiteral("sync_id")) ? QStringLiteral("sync_id") : QStringLiteral("id");
    QStringList mudou;
    for (const QString& c : colunas) {
      if (colunasDaSincronizacao().contains(c) || isentas.value(t).contains(c)) continue;
      mudou << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(aspas(c));
    }
    const QString q = aspas(t);
    const QString n = QString(t).replace(QLatin1Char('"'), QLatin1Char('_'));
    db_->execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2 BEGIN INSERT INTO "
                                "_guarda_escritas VALUES ('%3', NEW.id, NEW.%4, 'INSERT', guarda_tx()); END")
                     .arg(aspas(QStringLiteral("_guarda_i_") + n), q, t, aspas(sync)));
    if (!mudou.isEmpty())
      db_->execute(
          QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON main.%2 WHEN %5 BEGIN INSERT "
                         "INTO _guarda_escritas VALUES ('%3', NEW.id, NEW.%4, 'UPDATE', guarda_tx()); END")
              .arg(aspas(QStringLiteral("_guarda_u_") + n), q, t, aspas(sync), mudou.join(QStringLiteral(" OR "))));
    db_->execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER DELETE ON main.%2 BEGIN INSERT INTO "
                                "_guarda_escritas VALUES ('%3', OLD.id, OLD.%4, 'DELETE', guarda_tx()); END")
                     .arg(aspas(QStringLiteral("_guarda_d_") + n), q, t, aspas(sync)));
    tabelas_ << t;
  }
}

GuardaOutbox::~GuardaOutbox() {
  sqlite3* h = db_->handle();
  if (!h) return;
  try {
    for (const DbRow& r :
         db_->rawQuery(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE "
                                      "'\\_guarda\\_%' ESCAPE '\\'")))
      db_->execute(
          QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(aspas(r.value(QStringLiteral("name")).toString())));
    for (const char* t : {"_guarda_escritas", "_guarda_fila", "_guarda_pull"})
      db_->execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QString::fromLatin1(t)));
  } catch (const std::exception&) {
  }
  sqlite3_commit_hook(h, nullptr, nullptr);
  sqlite3_rollback_hook(h, nullptr, nullptr);
  delete geracoes().take(h);
}

QStringList GuardaOutbox::semEntrada() const {
  const Geracao* g = geracoes().value(db_->handle());
  if (!g) return {QStringLiteral("(guarda desarmada: outra guarda do mesmo arquivo foi desfeita)")};
  const qint64 aberta = sqlite3_get_autocommit(db_->handle()) ? g->valor + 1 : g->valor;
  QStringList out;
  for (const DbRow& r : db_->rawQuery(
           QStringLiteral("SELECT DISTINCT e.tabela, e.registro_id, e.operacao FROM temp._guarda_escritas e WHERE "
                          "e.tx < ? AND e.tx NOT IN (SELECT tx FROM temp._guarda_pull) AND NOT EXISTS (SELECT 1 FROM "
                          "temp._guarda_fila f WHERE f.tx = e.tx AND f.entity_id IN (e.registro_id, e.sync_id)) "
                          "ORDER BY e.tabela, e.registro_id"),
           {aberta}))
    out << QStringLiteral("%1 %2 (%3)")
               .arg(r.value(QStringLiteral("tabela")).toString(), r.value(QStringLiteral("registro_id")).toString(),
                    r.value(QStringLiteral("operacao")).toString());
  return out;
}

int GuardaOutbox::escritasVistas() const {
  return static_cast<int>(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM temp._guarda_escritas")).value_or(0));
}
