#include "core/database/server_database_opener.h"

#include "core/database/database_seeder.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_log.h"
#include "core/database/services/database_manager.h"
#include "core/database/services/database_migration_manager.h"

namespace ServerDatabaseOpener {

DatabaseType activeEngine() {
  try {
    return DatabaseConfigurationStore::loadOrDefault().type;
  } catch (...) {
    return DatabaseType::sqlite;
  }
}

std::shared_ptr<Database> openActive() {
  const DatabaseConfiguration configuration = DatabaseConfigurationStore::loadOrDefault();
  if (configuration.type == DatabaseType::sqlite) {
    throw DatabaseException(QStringLiteral("Nenhum banco em servidor configurado."));
  }
  auto& manager = DatabaseManager::instance();
  // initialize() migrates and seeds what it opens; a manager that was already connected
  // (opened without migrations by a switch) gets them here, once
  const bool opened = !manager.isConnected();
  try {
    if (opened) manager.initialize(configuration);
  } catch (const DatabaseException&) {
    throw;
  } catch (const std::exception& e) {
    throw DatabaseException(QString::fromUtf8(e.what()));
  }
  auto proxy = manager.database();
  if (opened) return proxy;
  try {
    DatabaseMigrationManager::instance().migrateAll(*manager.connection(), manager.dialect());
  } catch (const std::exception& e) {
    databaseLog(QStringLiteral("[DatabaseHelper] Aviso ao aplicar migrações na base externa: ") +
                QString::fromUtf8(e.what()));
  }
  try {
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*proxy);
  } catch (const DatabaseException&) {
    throw;
  } catch (const std::exception& e) {
    throw DatabaseException(QString::fromUtf8(e.what()));
  }
  return proxy;
}

}  // namespace ServerDatabaseOpener
