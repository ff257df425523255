#pragma once

#include "core/database/adapters/database_connection.h"

#include <QSet>

// Brings a database to the program's server schema. For now: the control table
// _schema_migrations and, on servers, the sqlite_master compatibility view; the numbered
// migrations are added to the list as they come.
class DatabaseMigrationManager {
 public:
  static DatabaseMigrationManager& instance();

  // Fails when the control table cannot be created; a failing view is logged and skipped.
  void migrateAll(DatabaseConnection& connection, const DatabaseDialect& dialect);

  // The statement that creates the control table on an engine.
  static QString migrationTableSql(DatabaseType type);
  // The statement that creates the sqlite_master view on a server engine ("" on SQLite).
  static QString sqliteMasterViewSql(DatabaseType type);

 private:
  void ensureMigrationTable(DatabaseConnection& connection, const DatabaseDialect& dialect);
  QSet<int> appliedVersions(DatabaseConnection& connection);
};
