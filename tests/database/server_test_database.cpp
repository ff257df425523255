/*
 * Creates a uniquely named database on a test server, opens connections to it and drops it when
 * the object dies. The constructor sends DROP and CREATE through the shared database and only then
 * writes the new name to config_, which open() and the destructor read. A model arrives through
 * PostgreSQL's TEMPLATE clause or, on the other engine, by a copy after creation.
 */
#include "server_test_database.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_migration_manager.h"
#include "scratch_databases.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

const char* ServerTestDatabase::envPrefix(DatabaseType type) { return ScratchDatabases::envPrefix(type); }

DatabaseConfiguration ServerTestDatabase::baseConfiguration(DatabaseType type) {
  return ScratchDatabases::shared(type);
}

ServerTestDatabase::ServerTestDatabase(DatabaseType type) : ServerTestDatabase(type, QString()) {}

ServerTestDatabase::ServerTestDatabase(DatabaseType type, const QString& model) : config_(baseConfiguration(type)) {
  static std::atomic<int> seq{0};
  // The process id separates test programs sharing a server, the counter separates objects within
  // one: process 4321 starts with bt_4321_1.
  const QString nome = QStringLiteral("bt_%1_%2").arg(QCoreApplication::applicationPid()).arg(seq.fetch_add(1) + 1);
  // the test's database is the harness's own structure work
  const EscopoDeOperacao bancos = EscopoDeOperacao::sistema(QStringLiteral("bancos do teste"));
  auto admin = ScratchDatabases::connect(config_);
  // Process ids come round again, so a database left under this name by an earlier run goes first.
  admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + nome);
  const bool pg = type == DatabaseType::postgresql;
  admin->execute(pg ? QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE %2")
                          .arg(nome, model.isEmpty() ? QStringLiteral("template0") : model)
                    : QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(nome));
  admin->close();
  config_.database = nome;
  if (pg || model.isEmpty()) return;
  try {
    ScratchDatabases::copyModelInto(model, config_);
  } catch (...) {
    // no destructor runs for a half-made object: the database goes here
    auto limpa = ScratchDatabases::connect(baseConfiguration(type));
    limpa->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + nome);
    limpa->close();
    throw;
  }
}

ServerTestDatabase::~ServerTestDatabase() {
  const QString nome = config_.database;
  const EscopoDeOperacao bancos = EscopoDeOperacao::sistema(QStringLiteral("bancos do teste"));
  try {
    // PostgreSQL refuses to drop the database a session is connected to, so this connects to the
    // shared one.
    auto admin = ScratchDatabases::connect(baseConfiguration(config_.type));
    // FORCE ends sessions a failed test may have left open
    admin->execute(config_.type == DatabaseType::postgresql
                       ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome)
                       : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(nome));
    admin->close();
  } catch (const std::exception& e) {
    // An exception leaving a destructor would end the program, so the error becomes a test
    // failure.
    ADD_FAILURE() << "drop database " << nome.toStdString() << ": " << e.what();
  }
}

std::shared_ptr<Database> ServerTestDatabase::open() const {
  auto conn = ScratchDatabases::connect(config_);
  // the catalogue view only: the schema is the test's own
  DatabaseMigrationManager::instance().ensureMigrationTable(*conn, conn->dialect());
  return std::make_shared<ServerDatabaseProxy>(conn, config_.describe());
}
