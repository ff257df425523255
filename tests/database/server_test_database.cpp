#include "server_test_database.h"

#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "support/test_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

std::shared_ptr<DatabaseConnection> novaConexao(DatabaseType type) {
  if (type == DatabaseType::postgresql) return std::make_shared<PostgreSQLConnection>();
  return std::make_shared<MySqlConnection>();
}

}  // namespace

const char* ServerTestDatabase::envPrefix(DatabaseType type) {
  return type == DatabaseType::postgresql ? "BALCORA_TEST_PG_" : "BALCORA_TEST_MYSQL_";
}

DatabaseConfiguration ServerTestDatabase::baseConfiguration(DatabaseType type) {
  const std::string prefix = envPrefix(type);
  const auto env = [&](const char* k) { return TestEnv::env((prefix + k).c_str()); };
  DatabaseConfiguration c;
  c.type = type;
  c.host = env("HOST");
  c.port = env("PORT").toInt();
  c.username = env("USER");
  c.password = env("PASSWORD");
  c.database = env("DB");
  return c;
}

ServerTestDatabase::ServerTestDatabase(DatabaseType type) : config_(baseConfiguration(type)) {
  static std::atomic<int> seq{0};
  const QString nome = QStringLiteral("bt_%1_%2").arg(QCoreApplication::applicationPid()).arg(seq.fetch_add(1) + 1);
  auto admin = novaConexao(type);
  admin->open(config_);
  admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + nome);
  admin->execute(type == DatabaseType::postgresql
                     ? QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(nome)
                     : QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(nome));
  admin->close();
  config_.database = nome;
}

ServerTestDatabase::~ServerTestDatabase() {
  const QString nome = config_.database;
  try {
    auto admin = novaConexao(config_.type);
    DatabaseConfiguration base = baseConfiguration(config_.type);
    admin->open(base);
    // FORCE ends sessions a failed test may have left open
    admin->execute(config_.type == DatabaseType::postgresql
                       ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome)
                       : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(nome));
    admin->close();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "drop database " << nome.toStdString() << ": " << e.what();
  }
}

std::shared_ptr<Database> ServerTestDatabase::open() const {
  auto conn = novaConexao(config_.type);
  conn->open(config_);
  DatabaseMigrationManager::instance().migrateAll(*conn, conn->dialect());
  return std::make_shared<ServerDatabaseProxy>(conn, config_.describe());
}
