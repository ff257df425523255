/*
 * Adds missing columns, rebuilds tables whose id is an integer type, and keeps the process-wide
 * flags that tell the schema passes what is done or pending. The flags and the set of handled
 * paths sit in one object behind one mutex, reached through the GuardState functions. The column
 * helpers come in two families: one compares names exactly and stays silent on refusal, the other
 * ignores case and logs. Both batch their statements on SQLite and fall back to single columns
 * when the batch fails.
 */
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"
#include "core/database/sqlite/sqlite_executor.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace DatabaseMigrations {

namespace {

// Every field is read and written under mutex. QMutex is not recursive, so a function holding it
// must not call another one that locks it.
struct EnsuredState {
  QMutex mutex;
  QSet<QString> paths;
  bool creationUnclaimed = false;
  bool forcePending = false;
};

// A function-local static is built on first use, and C++ guarantees that concurrent first calls
// build it once.
EnsuredState& state() {
  static EnsuredState s;
  return s;
}

QString errorText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
  return QString::fromUtf8(e.what());
}

// A column as the existing table declares it, kept so that a rebuild can carry it over.
struct OldColumn {
  QString name;
  QString type;
};

// The id column's declared type of a table, upper-cased; empty when it has none.
QString idColumnType(Database& db, const QString& table, QList<OldColumn>* columns) {
  QString type;
  // A missing table yields no rows, hence an empty type. Errors are not caught here; they go to
  // the caller's try block.
  const DbRows rows = db.rawQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table));
  for (const DbRow& row : rows) {
    const QString name = row.value(QStringLiteral("name")).toString();
    if (columns) columns->append({name, row.value(QStringLiteral("type")).toString()});
    if (name == QLatin1String("id")) type = row.value(QStringLiteral("type")).toString().toUpper();
  }
  return type;
}

QString quoted(const QString& identifier) {
  QString inner = identifier;
  // SQL escapes a double quote inside a quoted identifier by doubling it: a"b becomes "a""b".
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

}  // namespace

namespace GuardState {

void markEnsured(const QString& dbPath) {
  // An empty path names no file, so it is never recorded and isEnsured returns false for it. Paths
  // are compared as text, so two spellings of one file count as two.
  if (dbPath.isEmpty()) return;
  QMutexLocker lock(&state().mutex);
  state().paths.insert(dbPath);
}

bool isEnsured(const QString& dbPath) {
  QMutexLocker lock(&state().mutex);
  return state().paths.contains(dbPath);
}

void noteCreationWithoutPath() {
  QMutexLocker lock(&state().mutex);
  state().creationUnclaimed = true;
}

bool claimCreation() {
  QMutexLocker lock(&state().mutex);
  // Reading and clearing happen under one lock, so of several callers only one gets true for a
  // noted creation. Two notes before a claim still count as one.
  const bool had = state().creationUnclaimed;
  state().creationUnclaimed = false;
  return had;
}

void requestForcedPass() {
  QMutexLocker lock(&state().mutex);
  state().forcePending = true;
}

bool takeForcedPass() {
  QMutexLocker lock(&state().mutex);
  // One-shot like claimCreation: the request is used up by whoever takes it.
  const bool had = state().forcePending;
  state().forcePending = false;
  return had;
}

QString describe(const std::exception& e) { return errorText(e); }

}  // namespace GuardState

void resetColumnsEnsuredCache() {
  // The lock is held until the end, so the two memo resets also run under it and must not call
  // back into functions that take this mutex.
  QMutexLocker lock(&state().mutex);
  state().paths.clear();
  state().creationUnclaimed = false;
  state().forcePending = false;
  GuardState::resetFiscalMemo();
  GuardState::resetBranchesMemo();
}

bool isColumnsEnsured(const QString& dbPath) { return GuardState::isEnsured(dbPath); }

// Names come back lower-cased, so test them with lower-case text. An empty set means either a
// missing table or a failed read; callers treat both as nothing to work on.
QSet<QString> _getTableColumns(DatabaseExecutor& db, const QString& table) {
  QSet<QString> out;
  try {
    const DbRows rows = db.rawQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table));
    for (const DbRow& row : rows) {
      const QString name = row.value(QStringLiteral("name")).toString();
      if (!name.isEmpty()) out.insert(name.toLower());
    }
  } catch (const std::exception&) {
    // Drops names gathered before the failure, so that a partial list is not taken for the whole
    // table.
    out.clear();
  }
  return out;
}

void addColumnIfNotExists(DatabaseExecutor& db, const QString& table, const QString& column,
                          const QString& definition) {
  try {
    const DbRows rows = db.rawQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table));
    for (const DbRow& row : rows) {
      // An exact comparison. With "Lote" in the table and "lote" asked for, the ALTER is sent,
      // SQLite refuses it as a duplicate, and the catch absorbs that.
      if (row.value(QStringLiteral("name")).toString() == column) return;
    }
    db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition));
  } catch (const std::exception&) {
    // a missing table or a column present in other capitals: nothing to do
  }
}

void addColumnsIfNotExist(DatabaseExecutor& db, const QString& table,
                          const QList<QPair<QString, QString>>& columnsAndDefinitions) {
  // a server takes one statement per call
  if (!isSqliteExecutor(db)) {
    for (const auto& [column, definition] : columnsAndDefinitions) addColumnIfNotExists(db, table, column, definition);
    return;
  }
  QStringList statements;
  try {
    QSet<QString> present;  // compared as addColumnIfNotExists compares
    for (const DbRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table)))
      present.insert(row.value(QStringLiteral("name")).toString());
    if (present.isEmpty()) return;  // no such table
    for (const auto& [column, definition] : columnsAndDefinitions) {
      if (present.contains(column)) continue;
      // Keeps a column listed twice from producing a second ALTER, which would make the whole
      // batch fail.
      present.insert(column);
      statements.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition));
    }
  } catch (const std::exception&) {
    // If the columns cannot be read, nothing is added and the caller is not told.
    return;
  }
  if (statements.isEmpty()) return;
  try {
    // one text: the local file's database object recreates the table once for all of them
    db.execute(statements.join(QLatin1Char(' ')));
  } catch (const std::exception&) {
    // one was refused (a name there in other capitals...): the rest one by one, as before
    for (const auto& [column, definition] : columnsAndDefinitions) addColumnIfNotExists(db, table, column, definition);
  }
}

// Differs from addColumnsIfNotExist in ignoring case and in logging refusals. If the batch stops
// partway, the fallback rereads the table, so columns already added are skipped.
void addColsIfMissing(DatabaseExecutor& db, const QString& table,
                      const QList<QPair<QString, QString>>& columnsAndDefinitions) {
  if (!isSqliteExecutor(db)) {
    for (const auto& [column, definition] : columnsAndDefinitions) addColIfMissing(db, table, column, definition);
    return;
  }
  QSet<QString> present = _getTableColumns(db, table);
  if (present.isEmpty()) return;
  QStringList statements;
  for (const auto& [column, definition] : columnsAndDefinitions) {
    if (present.contains(column.toLower())) continue;
    present.insert(column.toLower());
    statements.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition));
  }
  if (statements.isEmpty()) return;
  try {
    db.execute(statements.join(QLatin1Char(' ')));
  } catch (const std::exception&) {
    // the rest one by one, each refusal logged
    for (const auto& [column, definition] : columnsAndDefinitions) addColIfMissing(db, table, column, definition);
  }
}

void addColIfMissing(DatabaseExecutor& db, const QString& table, const QString& column, const QString& definition) {
  const QSet<QString> cols = _getTableColumns(db, table);
  if (cols.isEmpty() || cols.contains(column.toLower())) return;
  try {
    db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition));
  } catch (const std::exception& e) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Aviso ao adicionar coluna %1 na tabela %2: %3").arg(column, table, errorText(e)));
  }
}

// Rebuilds the table under a temporary name, copies the rows and swaps the names. createStatement
// must contain "CREATE TABLE " directly followed by the table name, and columns must list exactly
// what it declares: a name left out would be added again as an extra, and a surplus one would be
// missing at the INSERT. Failures are logged, not thrown.
void ensureTableHasTextId(Database& db, const QSet<QString>& existingTables, const QString& table,
                          const QString& createStatement, const QStringList& columns,
                          const QStringList& indexStatements) {
  if (!existingTables.contains(table)) return;
  bool fkOff = false;
  try {
    QList<OldColumn> oldColumns;
    const QString type = idColumnType(db, table, &oldColumns);
    // Matches INTEGER, BIGINT and the like. After a successful rebuild to TEXT the test fails, so
    // later runs stop here.
    if (!type.contains(QLatin1String("INT"))) return;
    SchemaSupport::log(QStringLiteral("[MIGRATION] Tabela %1 possui id %2. Migrando para id TEXT...").arg(table, type));

    // Identifiers to store as text, so that links between converted tables still compare equal: 7
    // becomes '7', and NULL stays NULL.
    static const QSet<QString> castColumns = {
        QStringLiteral("id"),         QStringLiteral("caixa_id"),           QStringLiteral("dia_operacional_id"),
        QStringLiteral("usuario_id"), QStringLiteral("forma_pagamento_id"), QStringLiteral("venda_id"),
        QStringLiteral("produto_id")};
    QSet<QString> current;
    for (const QString& c : columns) current.insert(c.toLower());
    const QString temp = table + QStringLiteral("_temp_mig");
    QStringList names;
    QStringList exprs;
    // a column the current form does not know stays, with its declared type and its values:
    // it may be another program's or a newer version's, and only its owner may drop it
    QStringList extraColumns;
    // Names and exprs grow in step, one entry per old column. With old columns id INTEGER and obs
    // VARCHAR(20), and only id in columns, obs becomes the extra "obs" VARCHAR(20), and both are
    // copied, id through a CAST.
    for (const OldColumn& old : oldColumns) {
      const QString& name = old.name;
      if (!current.contains(name.toLower())) {
        // the declared type is repeated only when it is a plain type name ("VARCHAR(20)");
        // without it the column still keeps every value as stored
        static const QRegularExpression plainType(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*(\\([0-9 ,+-]*\\))?$"));
        const bool keepType = !old.type.isEmpty() && plainType.match(old.type).hasMatch();
        extraColumns.append(quoted(name) + (keepType ? QLatin1Char(' ') + old.type : QString()));
      }
      names.append(quoted(name));
      exprs.append(castColumns.contains(name.toLower()) ? QStringLiteral("CAST(%1 AS TEXT) AS %1").arg(quoted(name))
                                                        : quoted(name));
    }
    QString create = createStatement;
    create.replace(QStringLiteral("CREATE TABLE ") + table, QStringLiteral("CREATE TABLE ") + temp);

    // The PRAGMA is a no-op inside a transaction: switch enforcement off around it, so
    // the DROP does not cascade, and keep every step of the copy in one transaction.
    db.execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    // Set only once enforcement is really off, so the cleanup at the end runs only when there is
    // something to restore.
    fkOff = true;
    db.transaction([&](DatabaseTransaction& tx) {
      tx.execute(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(temp));
      tx.execute(create);
      for (const QString& extra : extraColumns) {
        // Must precede the INSERT, whose column list includes the extras.
        tx.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(temp, extra));
      }
      if (!names.isEmpty()) {
        // Both sides name their columns, so the new table may order them differently. Columns new
        // to the table are left out and take their defaults.
        tx.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4;")
                       .arg(temp, names.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")), table));
      }
      tx.execute(QStringLiteral("DROP TABLE %1;").arg(table));
      // views of other tables must not block the rename
      tx.execute(QStringLiteral("PRAGMA legacy_alter_table = ON;"));
      tx.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(temp, table));
      tx.execute(QStringLiteral("PRAGMA legacy_alter_table = OFF;"));
      // Dropping the old table removed its indexes, and these statements name the final table, so
      // they must wait for the rename.
      for (const QString& index : indexStatements) tx.execute(index);
    });
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    fkOff = false;
    SchemaSupport::log(QStringLiteral("[MIGRATION] Tabela %1 migrada para id TEXT com sucesso!").arg(table));
  } catch (const std::exception& e) {
    SchemaSupport::log(QStringLiteral("[MIGRATION] Erro ao verificar/migrar %1: %2").arg(table, errorText(e)));
  }
  if (fkOff) {
    try {
      db.execute(QStringLiteral("PRAGMA legacy_alter_table = OFF;"));
      db.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    } catch (const std::exception&) {
    }
  }
}

}  // namespace DatabaseMigrations
