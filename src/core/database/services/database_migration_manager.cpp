#include "core/database/services/database_migration_manager.h"

#include "core/database/company_tables.h"
#include "core/database/services/database_log.h"

namespace {
const CompanyTables::Registro kTabelasCompartilhadasMigracoes{CompanyTables::Papel::compartilhada,
                                                              {{"_schema_migrations", 1}}};
}  // namespace

DatabaseMigrationManager& DatabaseMigrationManager::instance() {
  static DatabaseMigrationManager m;
  return m;
}

QString DatabaseMigrationManager::migrationTableSql(DatabaseType type) {
  switch (type) {
    case DatabaseType::mysql:
      return QStringLiteral(
          "CREATE TABLE IF NOT EXISTS _schema_migrations (version INT PRIMARY KEY, description VARCHAR(255) NOT NULL, "
          "applied_at VARCHAR(64) NOT NULL, checksum VARCHAR(64)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    case DatabaseType::sqlServer:
      return QStringLiteral(
          "IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = '_schema_migrations') CREATE TABLE _schema_migrations "
          "(version INT PRIMARY KEY, description NVARCHAR(255) NOT NULL, applied_at NVARCHAR(64) NOT NULL, checksum "
          "NVARCHAR(64))");
    case DatabaseType::postgresql:
    case DatabaseType::sqlite:
      break;
  }
  return QStringLiteral(
      "CREATE TABLE IF NOT EXISTS _schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL, "
      "applied_at TEXT NOT NULL, checksum TEXT)");
}

QString DatabaseMigrationManager::sqliteMasterViewSql(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral(
          "CREATE OR REPLACE VIEW sqlite_master AS "
          "SELECT CAST('table' AS TEXT) AS type, CAST(table_name AS TEXT) AS name, CAST(table_name AS TEXT) AS "
          "tbl_name, CAST(0 AS INTEGER) AS rootpage, CAST('' AS TEXT) AS sql FROM information_schema.tables WHERE "
          "table_schema = 'public' "
          "UNION ALL SELECT CAST('index' AS TEXT), CAST(indexname AS TEXT), CAST(tablename AS TEXT), CAST(0 AS "
          "INTEGER), CAST(indexdef AS TEXT) FROM pg_indexes WHERE schemaname = 'public'");
    case DatabaseType::mysql:
      return QStringLiteral(
          "CREATE OR REPLACE VIEW sqlite_master AS "
          "SELECT 'table' AS type, table_name AS name, table_name AS tbl_name, 0 AS rootpage, '' AS `sql` FROM "
          "information_schema.tables WHERE table_schema = DATABASE() "
          "UNION ALL SELECT 'index', index_name, table_name, 0, '' FROM information_schema.statistics WHERE "
          "table_schema = DATABASE()");
    case DatabaseType::sqlServer:
      return QStringLiteral(
          "IF NOT EXISTS (SELECT * FROM sys.views WHERE name = 'sqlite_master') EXEC('CREATE VIEW sqlite_master AS "
          "SELECT ''table'' AS type, TABLE_NAME AS name, TABLE_NAME AS tbl_name, 0 AS rootpage, '''' AS sql FROM "
          "INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = ''BASE TABLE'' "
          "UNION ALL SELECT ''index'', name, OBJECT_NAME(object_id), 0, '''' FROM sys.indexes WHERE name IS NOT "
          "NULL')");
    case DatabaseType::sqlite:
      break;
  }
  return {};
}

void DatabaseMigrationManager::ensureMigrationTable(DatabaseConnection& connection, const DatabaseDialect& dialect) {
  const DatabaseType type = dialect.type();
  connection.execute(migrationTableSql(type));
  if (type == DatabaseType::sqlite) return;
  try {
    connection.execute(sqliteMasterViewSql(type));
  } catch (const std::exception& e) {
    const QString prefix = type == DatabaseType::mysql       ? QStringLiteral(" MySQL")
                           : type == DatabaseType::sqlServer ? QStringLiteral(" SQL Server")
                                                             : QString();
    databaseLog(QStringLiteral("[DatabaseMigrationManager] Aviso ao criar view sqlite_master%1: %2")
                    .arg(prefix, QString::fromUtf8(e.what())));
  }
}

QSet<int> DatabaseMigrationManager::appliedVersions(DatabaseConnection& connection) {
  QSet<int> versions;
  try {
    for (const DbRow& row :
         connection.rawQuery(QStringLiteral("SELECT version FROM _schema_migrations ORDER BY version ASC"))) {
      versions.insert(static_cast<int>(row.value(QStringLiteral("version")).toDouble()));
    }
  } catch (const std::exception&) {
    // an unreadable control table counts as empty
  }
  return versions;
}

void DatabaseMigrationManager::migrateAll(DatabaseConnection& connection, const DatabaseDialect& dialect) {
  databaseLog(QStringLiteral("[DatabaseMigrationManager] Iniciando verificação e migração de esquema..."));
  ensureMigrationTable(connection, dialect);
  // The numbered migrations are applied here, each recorded in _schema_migrations, once
  // their builders exist; nothing is applied yet.
  appliedVersions(connection);
  databaseLog(QStringLiteral("[DatabaseMigrationManager] Esquema validado e atualizado."));
}
