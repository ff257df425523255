#pragma once

#include "core/database/adapters/database_connection.h"

#include <QSet>

// Brings a database to the program's server schema: the control table _schema_migrations
// (and, on servers, the sqlite_master compatibility view), the numbered migrations not yet
// recorded, each recorded as it ends, then the schema parity pass.
class DatabaseMigrationManager {
 public:
  struct Migration {
    int version = 0;
    QString description;
  };

  // What one run did, for the callers that report it (the log has the same).
  struct RunSummary {
    QList<int> applied;  // versions applied and recorded by this run
    int warnings = 0;    // statements the engine rejected and the run went past
    bool parityRan = false;
  };

  static DatabaseMigrationManager& instance();

  // Fails when the control table cannot be created, when a version cannot be recorded, or
  // when a statement finds the connection lost or the permission refused: the version is then
  // left unrecorded, so that the next run applies it again. Any other statement the engine
  // rejects (a table, column or index that exists; a type change the data does not allow) is
  // logged and the version recorded. A failing parity pass is logged only.
  RunSummary migrateAll(DatabaseConnection& connection, const DatabaseDialect& dialect);

  // The control table and, on servers, the sqlite_master view; a failing view is logged.
  void ensureMigrationTable(DatabaseConnection& connection, const DatabaseDialect& dialect);

  // Versions 1 to 24 in the order they are applied.
  static QList<Migration> allMigrations();
  // The statements of a version on an engine (versions 23 and 24: the full PostgreSQL schema).
  static QStringList statementsFor(int version, DatabaseType type);
  // The checksum a version is recorded with: a digest of its statements on the engine.
  static QString checksumOf(int version, DatabaseType type);

  // The statement that creates the control table on an engine.
  static QString migrationTableSql(DatabaseType type);
  // The statement that creates the sqlite_master view on a server engine ("" on SQLite).
  static QString sqliteMasterViewSql(DatabaseType type);

 private:
  QSet<int> appliedVersions(DatabaseConnection& connection);
  void recordMigration(DatabaseConnection& connection, DatabaseType type, const Migration& migration,
                       const QString& checksum);
};
