#include "core/database/services/database_migration_manager.h"

#include "core/database/company_tables.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/busca_produtos_servidor.h"
#include "core/database/services/database_log.h"
#include "core/database/services/indices_desempenho_servidor.h"
#include "core/database/services/numero_venda_unico.h"
#include "core/database/services/postgres_full_schema_sync.h"
#include "core/database/services/saldo_armazem_unico.h"
#include "core/database/services/schema_parity_sync.h"
#include "core/database/services/server_migration_script.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <atomic>

namespace {
const CompanyTables::Registro kTabelasCompartilhadasMigracoes{CompanyTables::Papel::compartilhada,
                                                              {{"_schema_migrations", 1}}};

const QString kFullSchemaDescription23 =
    QStringLiteral("Paridade integral de todas as 187 tabelas e colunas no PostgreSQL");
const QString kFullSchemaDescription24 = QStringLiteral(
    "Reaplica paridade PostgreSQL com DEFAULTs corrigidos (setor_producao, tipo_pesagem, tipo_integracao, cut_mode, "
    "feed_mode)");

// A statement failure after which going on would record a version that did not run: the
// connection is gone, or the server refused the user the right to change its schema.
bool endsTheRun(DatabaseConnection& connection, const DatabaseException& e) {
  if (!connection.isConnected()) return true;
  const QString code = e.codigo();
  switch (connection.type()) {
    case DatabaseType::postgresql:
      // connection exceptions, server shutting down, insufficient privilege, invalid login
      return code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) ||
             code == QLatin1String("42501") || code.startsWith(QLatin1String("28"));
    case DatabaseType::mysql: {
      static const QSet<QString> codes = {
          QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),  // gone away, lost
          QStringLiteral("1044"), QStringLiteral("1045"), QStringLiteral("1142"),
          QStringLiteral("1143"), QStringLiteral("1227"), QStringLiteral("1370")};  // access denied
      return codes.contains(code);
    }
    case DatabaseType::sqlite: {
      QString digits = code;
      digits.remove(QStringLiteral("SQLITE_"));
      bool ok = false;
      const int primary = digits.toInt(&ok) & 0xff;
      // SQLITE_PERM, SQLITE_READONLY, SQLITE_AUTH
      return ok && (primary == 3 || primary == 8 || primary == 23);
    }
    case DatabaseType::sqlServer: {
      const QString m = e.mensagem().toLower();
      return m.contains(QLatin1String("permission")) && m.contains(QLatin1String("denied"));
    }
  }
  return false;
}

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
          "applied_at VARCHAR(64) NOT NULL, checksum VARCHAR(64)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 "
          "COLLATE=utf8mb4_unicode_ci");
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

QList<DatabaseMigrationManager::Migration> DatabaseMigrationManager::allMigrations() {
  QList<Migration> out;
  for (const ServerMigrationScript::Migration& m : ServerMigrationScript::migrations())
    out.append({m.version, m.description});
  out.append({23, kFullSchemaDescription23});
  out.append({24, kFullSchemaDescription24});
  return out;
}

QStringList DatabaseMigrationManager::statementsFor(int version, DatabaseType type) {
  if (version == 23 || version == 24) {
    return type == DatabaseType::postgresql ? PostgresFullSchemaSync::buildStatements() : QStringList();
  }
  return ServerMigrationScript::statementsFor(version, type);
}

namespace {
QString digestOf(const QStringList& statements) {
  return QString::fromLatin1(
      QCryptographicHash::hash(statements.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());
}
}  // namespace

QString DatabaseMigrationManager::checksumOf(int version, DatabaseType type) {
  return digestOf(statementsFor(version, type));
}

void DatabaseMigrationManager::recordMigration(DatabaseConnection& connection, DatabaseType type, const Migration& m,
                                               const QString& checksum) {
  const QString appliedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  // descriptions longer than the servers' 255-character column (versions 15 and 18) would
  // make the record fail in strict mode and the version run again forever
  const QString description =
      type == DatabaseType::mysql || type == DatabaseType::sqlServer ? m.description.left(255) : m.description;
  switch (type) {
    case DatabaseType::sqlite:
      connection.rawInsert(
          QStringLiteral("INSERT OR REPLACE INTO _schema_migrations (version, description, applied_at, checksum) "
                         "VALUES (?, ?, ?, ?)"),
          {m.version, m.description, appliedAt, checksum});
      return;
    case DatabaseType::postgresql:
      connection.execute(
          QStringLiteral("INSERT INTO _schema_migrations (version, description, applied_at, checksum) VALUES (?, ?, ?, "
                         "?) ON CONFLICT (version) DO NOTHING"),
          {m.version, m.description, appliedAt, checksum});
      return;
    case DatabaseType::mysql:
      connection.execute(
          QStringLiteral("INSERT INTO _schema_migrations (version, description, applied_at, checksum) VALUES (?, ?, ?, "
                         "?) ON DUPLICATE KEY UPDATE applied_at = ?"),
          {m.version, description, appliedAt, checksum, appliedAt});
      return;
    case DatabaseType::sqlServer:
      connection.execute(
          QStringLiteral("IF NOT EXISTS (SELECT 1 FROM _schema_migrations WHERE version = ?) INSERT INTO "
                         "_schema_migrations (version, description, applied_at, checksum) VALUES (?, ?, ?, ?)"),
          {m.version, m.version, description, appliedAt, checksum});
      return;
  }
}

DatabaseMigrationManager::RunSummary DatabaseMigrationManager::migrateAll(DatabaseConnection& connection,
                                                                          const DatabaseDialect& dialect) {
  RunSummary summary;
  const QString tag = QStringLiteral("[DatabaseMigrationManager] ");
  // two terminals starting on one server take turns: the second finds the first's work done
  // instead of altering tables under the first one's sales
  const DatabaseMigrations::TravaDaEstrutura trava(connection);
  databaseLog(tag + QStringLiteral("Iniciando verificação e migração de esquema..."));
  ensureMigrationTable(connection, dialect);
  const DatabaseType type = dialect.type();
  const QSet<int> applied = appliedVersions(connection);
  for (const Migration& m : allMigrations()) {
    if (applied.contains(m.version)) continue;
    databaseLog(tag + QStringLiteral("Aplicando migração v%1: %2").arg(m.version).arg(m.description));
    try {
      const QStringList statements = statementsFor(m.version, type);
      for (const QString& sql : statements) {
        try {
          connection.execute(sql);
        } catch (const DatabaseException& e) {
          if (endsTheRun(connection, e)) throw;
          ++summary.warnings;
          databaseLog(tag + QStringLiteral("Aviso na instrução (%1): %2")
                                .arg(DatabaseTypes::code(type), QString::fromUtf8(e.what())));
        }
      }
      recordMigration(connection, type, m, digestOf(statements));
    } catch (const std::exception& e) {
      databaseLog(tag + QStringLiteral("ERRO na migração v%1: %2").arg(m.version).arg(QString::fromUtf8(e.what())));
      throw;
    }
    summary.applied.append(m.version);
    databaseLog(tag + QStringLiteral("Migração v%1 concluída.").arg(m.version));
  }
  try {
    summary.parityRan = SchemaParitySync::sincronizar(connection, dialect).has_value();
  } catch (const std::exception& e) {
    databaseLog(tag + QStringLiteral("Aviso na paridade de esquema: ") + QString::fromUtf8(e.what()));
  }
  // after the parity pass, which makes the numbering table the sales take their numbers from
  NumeroVendaUnico::garantir(connection);
  SaldoArmazemUnico::garantir(connection);
  IndicesDesempenhoServidor::garantir(connection);
  BuscaProdutosServidor::garantir(connection);
  // the file's other unique keys, after the guards above that merge a key's repeated rows first
  if (summary.parityRan) {
    RelatorioParidade chaves;
    SchemaParitySync::alinharChavesUnicas(connection, dialect, SchemaParitySync::chavesReferencia(), chaves);
    if (!chaves.chavesUnicasCriadas.isEmpty() || !chaves.pendencias.isEmpty())
      databaseLog(tag + QStringLiteral("Chaves únicas criadas: %1; pendências: %2")
                            .arg(chaves.chavesUnicasCriadas.join(QStringLiteral(", ")),
                                 chaves.pendencias.join(QStringLiteral(" | "))));
    // and every other index of the file, in the engine's form: a look-up the file answers from an
    // index must not walk the server's table
    RelatorioParidade indices;
    SchemaParitySync::alinharIndices(connection, dialect, SchemaParitySync::indicesReferencia(), indices);
    if (!indices.indicesCriados.isEmpty() || !indices.pendencias.isEmpty())
      databaseLog(tag + QStringLiteral("Índices criados: %1; pendências: %2")
                            .arg(indices.indicesCriados.size())
                            .arg(indices.pendencias.join(QStringLiteral(" | "))));
  }
  // the keys and indexes the repositories' fiscal guard makes, made here: inside an act's
  // transaction that guard does nothing on a server (MariaDB would commit the act half-way)
  if (type != DatabaseType::sqlite && (summary.parityRan || !summary.applied.isEmpty())) {
    try {
      // a name of this run alone: the guard remembers the database objects it prepared by name
      static std::atomic<int> execucao{0};
      ServerDatabaseProxy proxy(std::shared_ptr<DatabaseConnection>(std::shared_ptr<void>(), &connection),
                                QStringLiteral("migração %1").arg(++execucao));
      DatabaseMigrations::garantirEstruturaFiscal(proxy);
    } catch (const std::exception& e) {
      databaseLog(tag + QStringLiteral("Aviso na estrutura fiscal: ") + QString::fromUtf8(e.what()));
    }
  }
  // every text column at the one width the program declares for it, after the columns and keys
  // the passes and the fiscal guard above made
  if (type != DatabaseType::sqlite && summary.parityRan) {
    try {
      SchemaParitySync::alinharLarguras(connection);
    } catch (const std::exception& e) {
      databaseLog(tag + QStringLiteral("Aviso nas larguras das colunas: ") + QString::fromUtf8(e.what()));
    }
  }
  // the data the file's column pass brings to a new structure, once per structure a server is
  // aligned to: the merge pointers older releases and other tills stored in other forms
  if (type != DatabaseType::sqlite && summary.parityRan) {
    try {
      const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("passagem de colunas"));
      static std::atomic<int> dados{0};
      ServerDatabaseProxy proxy(std::shared_ptr<DatabaseConnection>(std::shared_ptr<void>(), &connection),
                                QStringLiteral("dados da estrutura %1").arg(++dados));
      proxy.transaction([&](DatabaseTransaction& tx) { DatabaseMigrations::levarPonteirosDeFusaoAFormaGuardada(tx); });
    } catch (const std::exception& e) {
      databaseLog(tag + QStringLiteral("Aviso nos ponteiros de fusão: ") + QString::fromUtf8(e.what()));
    }
  }
  // after every table and column of the run
  GatilhosMovimentos::garantir(connection);
  // the file's catalogue of permissions and its built-in profiles, at every open: the column pass
  // that seeds them on a file runs here only on the reference, in memory
  if (type != DatabaseType::sqlite) {
    try {
      static std::atomic<int> semeadura{0};
      ServerDatabaseProxy proxy(std::shared_ptr<DatabaseConnection>(std::shared_ptr<void>(), &connection),
                                QStringLiteral("perfis %1").arg(++semeadura));
      const bool novaEstrutura = summary.parityRan || !summary.applied.isEmpty();
      proxy.transaction([&](DatabaseTransaction& tx) {
        DatabaseMigrations::semearPerfisDoServidor(tx, novaEstrutura);
        DatabaseMigrations::semearMeiosPagamentoSefaz(tx);
      });
    } catch (const std::exception& e) {
      databaseLog(tag + QStringLiteral("Aviso nos perfis de acesso: ") + QString::fromUtf8(e.what()));
    }
  }
  databaseLog(tag + QStringLiteral("Esquema validado e atualizado."));
  return summary;
}
