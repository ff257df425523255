#include "core/database/services/database_environment_service.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_log.h"
#include "core/database/services/database_manager.h"

#include <QRegularExpression>

namespace {

// The maintenance database each engine lets a fresh login into.
QString maintenanceDatabase(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral("postgres");
    case DatabaseType::sqlServer:
      return QStringLiteral("master");
    default:
      return {};
  }
}

void ensureDatabase(const DatabaseConfiguration& c) {
  // the name is checked, since it cannot be bound in CREATE DATABASE
  static const QRegularExpression safe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!safe.match(c.database).hasMatch()) return;
  // making the database the configuration names is the program's own work, whoever asked for it
  const EscopoDeOperacao criacao = EscopoDeOperacao::sistema(QStringLiteral("criação do banco de dados do servidor"));
  DatabaseConfiguration admin = c;
  admin.database = maintenanceDatabase(c.type);
  auto adapter = DatabaseManager::createAdapterForType(c.type);
  adapter->open(admin);
  auto& conn = *adapter->connection();
  switch (c.type) {
    case DatabaseType::postgresql:
      if (conn.rawQuery(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {c.database}).isEmpty()) {
        conn.execute(QStringLiteral("CREATE DATABASE ") + c.database + QStringLiteral(" ENCODING 'UTF8'"));
      }
      break;
    case DatabaseType::mysql:
      conn.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + c.database +
                   QStringLiteral(" CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
      break;
    case DatabaseType::sqlServer:
      conn.execute(QStringLiteral("IF DB_ID('%1') IS NULL CREATE DATABASE %1").arg(c.database));
      break;
    case DatabaseType::sqlite:
      break;
  }
  adapter->close();
}

}  // namespace

namespace DatabaseEnvironmentService {

DatabaseConfiguration resolveAutoConfiguration(DatabaseType type, const QString& host, const QString& password,
                                               int port, const QString& user) {
  if (type == DatabaseType::sqlite) return DatabaseConfiguration::defaultSqlite();
  DatabaseConfiguration base = DatabaseConfiguration::defaultFor(type);
  base.host = host.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : host.trimmed();
  base.port = port < 1 ? DatabaseTypes::defaultPort(type) : port;
  base.username = user.trimmed().isEmpty() ? DatabaseConfiguration::defaultUser(type) : user.trimmed();
  base.password = password;

  QStringList passwords{password};
  try {
    for (const QString& p : DatabaseConfigurationStore::candidatePasswords()) {
      if (!passwords.contains(p)) passwords << p;
    }
  } catch (...) {
  }
  for (const QString& p : passwords) {
    DatabaseConfiguration c = base;
    c.password = p;
    try {
      ensureDatabase(c);
      auto adapter = DatabaseManager::createAdapterForType(type);
      adapter->open(c);
      adapter->close();
      return c;
    } catch (const std::exception& e) {
      // the password is never logged
      databaseLog(QStringLiteral("[DatabaseEnvironmentService] Tentativa de conexão a %1 como %2 falhou: %3")
                      .arg(c.describe(), c.username, QString::fromUtf8(e.what())));
    } catch (...) {
    }
  }
  return base;
}

}  // namespace DatabaseEnvironmentService
