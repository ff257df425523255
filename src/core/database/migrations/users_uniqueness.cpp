/*
 * Turns the uniqueness of a login from one that spans the whole usuarios table into one per
 * company, and later moves users of unknown companies to the shop's own. The first step fills in
 * missing companies, reads the table's stored CREATE text and, if login itself is UNIQUE, copies
 * the rows into a new table that takes the old one's place. The indexes are made after that,
 * because dropping the old table drops its indexes too. The move of users then works row by row,
 * so that no two live users of the shop end up with the same login.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/empresa_da_loja.h"
#include "core/database/migrations/schema_support.h"

#include <QSet>

namespace DatabaseMigrations {

namespace {

// For statements whose failure is expected or must not matter, such as adding a column that is
// already there. Steps the result depends on call execute directly, so that their errors reach the
// caller.
void tryExecuteUniqueness(DatabaseExecutor& db, const QString& sql) {
  try {
    db.execute(sql);
  } catch (const std::exception&) {
  }
}

// The login column carries no UNIQUE of its own, which is the point of the rebuild. A column of
// the old table that is missing here is lost with its data, so a new user column belongs both here
// and in copiedColumns.
const char* const kCreateRebuilt = R"(CREATE TABLE IF NOT EXISTS usuarios_multiempresa_temp (
  id TEXT PRIMARY KEY,
  nome TEXT NOT NULL,
  login TEXT NOT NULL,
  senha TEXT NOT NULL,
  cargo TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1,
  is_admin INTEGER NOT NULL DEFAULT 0,
  permissoes_json TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT,
  criado_por TEXT,
  atualizado_por TEXT,
  motivo_exclusao TEXT,
  empresa_id TEXT,
  email TEXT,
  telefone TEXT,
  password_hash TEXT,
  ultimo_acesso TEXT,
  tentativas_login_falhas INTEGER NOT NULL DEFAULT 0,
  bloqueado_ate TEXT,
  sync_id TEXT,
  somente_pdv INTEGER DEFAULT 0,
  foto_path TEXT
))";

// Column of the rebuilt table -> what is copied when the old table lacks it. The user's
// photo is kept too: the user record writes it.
const QList<QPair<QString, QString>>& copiedColumns() {
  // The second value is a piece of SQL, not a bound value, hence the inner quotes around texts.
  // NULL also tells colExpr that the column may stay empty, so use it only for columns that
  // kCreateRebuilt lets be null.
  static const QList<QPair<QString, QString>> cols = {
      {"id", "''"},
      {"nome", "''"},
      {"login", "''"},
      {"senha", "''"},
      {"cargo", "'Operador'"},
      {"ativo", "1"},
      {"is_admin", "0"},
      {"permissoes_json", "'{}'"},
      {"version", "1"},
      {"criado_em", "datetime()"},
      {"atualizado_em", "NULL"},
      {"deletado_em", "NULL"},
      {"deletado_por", "NULL"},
      {"criado_por", "NULL"},
      {"atualizado_por", "NULL"},
      {"motivo_exclusao", "NULL"},
      {"empresa_id", "'empresa-principal'"},
      {"email", "NULL"},
      {"telefone", "NULL"},
      {"password_hash", "NULL"},
      {"ultimo_acesso", "NULL"},
      {"tentativas_login_falhas", "0"},
      {"bloqueado_ate", "NULL"},
      {"sync_id", "NULL"},
      {"somente_pdv", "0"},
      {"foto_path", "NULL"},
  };
  return cols;
}

// Builds the SELECT expression for one column. For cargo it gives COALESCE(cargo, 'Operador') if
// the old table has the column and plain 'Operador' if not; for email it gives email or NULL.
QString colExpr(const QSet<QString>& old, const QString& column, const QString& fallback) {
  if (!old.contains(column)) return fallback;
  // a NULL in an old nullable column would break the copy into a NOT NULL one
  if (fallback == QLatin1String("NULL")) return column;
  return QStringLiteral("COALESCE(%1, %2)").arg(column, fallback);
}

void rebuild(DatabaseExecutor& tx) {
  QSet<QString> old;
  for (const DbRow& row : tx.rawQuery(QStringLiteral("PRAGMA table_info(usuarios);"))) {
    // SQLite ignores case in column names but QSet does not, so the names are lowered to match the
    // lower-case list in copiedColumns.
    old.insert(row.value(QStringLiteral("name")).toString().toLower());
  }
  QStringList names;
  QStringList exprs;
  // Both lists grow in the same pass, which keeps the nth name beside the nth expression in the
  // INSERT.
  for (const auto& [column, fallback] : copiedColumns()) {
    names.append(column);
    exprs.append(colExpr(old, column, fallback));
  }
  // A table left over under this name would be kept by the IF NOT EXISTS below, and its rows would
  // mix with the copied ones.
  tx.execute(QStringLiteral("DROP TABLE IF EXISTS usuarios_multiempresa_temp;"));
  tx.execute(QString::fromLatin1(kCreateRebuilt));
  tx.execute(QStringLiteral("INSERT INTO usuarios_multiempresa_temp (%1) SELECT %2 FROM usuarios;")
                 .arg(names.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", "))));
  tx.execute(QStringLiteral("DROP TABLE usuarios;"));
  // views elsewhere must not block the rename
  tx.execute(QStringLiteral("PRAGMA legacy_alter_table = ON;"));
  tx.execute(QStringLiteral("ALTER TABLE usuarios_multiempresa_temp RENAME TO usuarios;"));
  tx.execute(QStringLiteral("PRAGMA legacy_alter_table = OFF;"));
}

// Foreign keys must be off while the table is swapped (the PRAGMA does nothing inside a
// transaction), and the swap itself runs in one transaction, so a failure leaves the old
// table as it was.
void rebuildSafely(DatabaseExecutor& db) {
  // The cast tells a database of its own from a transaction handed in by a caller; only the former
  // can switch foreign keys and open a transaction here.
  auto* database = dynamic_cast<Database*>(&db);
  if (!database) {
    rebuild(db);  // already inside the caller's transaction
    return;
  }
  // With foreign keys on, SQLite's DROP TABLE first deletes the rows, which would trigger the ON
  // DELETE rules of tables that refer to usuarios.
  database->execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
  try {
    database->transaction([](DatabaseTransaction& tx) { rebuild(tx); });
  } catch (...) {
    // Rolling back does not reset this setting, and the failure may have come between its ON and
    // OFF. Both restores ignore their own errors so that the original exception is the one
    // rethrown.
    tryExecuteUniqueness(*database, QStringLiteral("PRAGMA legacy_alter_table = OFF;"));
    tryExecuteUniqueness(*database, QStringLiteral("PRAGMA foreign_keys = ON;"));
    throw;
  }
  database->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
}

}  // namespace

void garantirUnicidadeMultiempresaUsuarios(DatabaseExecutor& db) {
  tryExecuteUniqueness(db, QStringLiteral("ALTER TABLE usuarios ADD COLUMN empresa_id TEXT;"));
  tryExecuteUniqueness(db, QStringLiteral("ALTER TABLE usuarios ADD COLUMN email TEXT;"));
  // Must come before the unique index: NULLs count as different from each other there, so two
  // users without a company could share a login unnoticed.
  tryExecuteUniqueness(
      db,
      QStringLiteral(
          "UPDATE usuarios SET empresa_id = 'empresa-principal' WHERE empresa_id IS NULL OR TRIM(empresa_id) = '';"));

  // Stays false when the catalogue query fails or finds no table, so the rebuild happens only on
  // positive evidence.
  bool needsRebuild = false;
  try {
    const DbRows rows =
        db.rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'usuarios' LIMIT 1"));
    if (!rows.isEmpty()) {
      // Upper case makes the match independent of how the CREATE was typed. After a rebuild the
      // text reads LOGIN TEXT NOT NULL followed by a comma, so the next run does not rebuild
      // again.
      const QString sql = rows.first().value(QStringLiteral("sql")).toString().toUpper();
      needsRebuild =
          sql.contains(QLatin1String("LOGIN TEXT NOT NULL UNIQUE")) || sql.contains(QLatin1String("LOGIN TEXT UNIQUE"));
    }
  } catch (const std::exception&) {
  }
  if (needsRebuild) rebuildSafely(db);

  // Covers live users only: once "ana" of a company is deleted, a new "ana" can be made there, and
  // another company may have its own at any time.
  db.execute(
      QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_usuarios_empresa_login ON usuarios(empresa_id, login) "
                     "WHERE deletado_em IS NULL"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_usuarios_empresa ON usuarios(empresa_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_usuarios_login ON usuarios(login)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_usuarios_email ON usuarios(email)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_usuarios_sync_id ON usuarios(sync_id)"));
}

void levarUsuariosParaEmpresaDaLoja(DatabaseExecutor& db) {
  if (recordedStructureRevision(db) >= kUsuariosNaEmpresaDaLoja) return;
  if (!db.hasTable(QStringLiteral("empresa")) || !db.hasTable(QStringLiteral("usuarios"))) return;
  // Without a company row there is nowhere to move the users to, so nothing is changed.
  if (db.rawQuery(QStringLiteral("SELECT id FROM empresa LIMIT 1")).isEmpty()) return;
  const QString loja = EmpresaDaLoja::id(db);
  // one at a time: a login the shop already holds live under its id stays where it is (two of the
  // shop's ids may hold it), for the twins' merge of the sync to meet them
  int n = 0;
  // Oldest first decides ties: of two stray users "Ana" and "ana ", the earlier moves, and the
  // later then finds its login taken, since case and outer spaces are ignored, and stays.
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT id FROM usuarios WHERE empresa_id IS NULL OR empresa_id NOT "
                                                   "IN (SELECT id FROM empresa) ORDER BY criado_em, id")))
    n += db.rawUpdate(QStringLiteral("UPDATE usuarios SET empresa_id = ? WHERE id = ? AND NOT EXISTS (SELECT 1 FROM "
                                     "usuarios o WHERE o.empresa_id = ? AND o.deletado_em IS NULL AND o.id <> "
                                     "usuarios.id AND LOWER(TRIM(o.login)) = LOWER(TRIM(usuarios.login)))"),
                      {loja, r.value(QStringLiteral("id")), loja});
  // Runs after the move, so that it reaches the scopes of users who now belong to the shop; those
  // left behind keep theirs.
  if (db.hasTable(QStringLiteral("user_scopes")))
    db.rawUpdate(QStringLiteral("UPDATE user_scopes SET scope_value = ? WHERE scope_type = 'EMPRESA' AND "
                                "(scope_value IS NULL OR scope_value NOT IN (SELECT id FROM empresa)) AND user_id IN "
                                "(SELECT id FROM usuarios WHERE empresa_id = ?)"),
                 {loja, loja});
  if (n > 0)
    SchemaSupport::log(QStringLiteral("[Migration] Usuários levados à empresa da loja (%1): %2").arg(loja).arg(n));
}

}  // namespace DatabaseMigrations
