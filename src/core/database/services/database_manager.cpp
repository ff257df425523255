#include "core/database/services/database_manager.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"

#include "core/database/database_seeder.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_log.h"
#include "core/database/services/database_migration_manager.h"

namespace {
QString describeForPath(const DatabaseConfiguration& c) {
  if (c.type == DatabaseType::sqlite) return c.database;
  return QStringLiteral("%1://%2@%3").arg(DatabaseTypes::code(c.type), c.username, c.describe());
}
QString managerErrorOf(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

DatabaseManager& DatabaseManager::instance() {
  static DatabaseManager m;
  return m;
}

std::unique_ptr<DatabaseAdapter> DatabaseManager::createAdapterForType(DatabaseType type) {
  return std::make_unique<DatabaseAdapter>(type);
}

void DatabaseManager::activate(std::unique_ptr<DatabaseAdapter> adapter) {
  adapter_ = std::move(adapter);
  active_ = adapter_->configuration();
  proxy_ = std::make_shared<ServerDatabaseProxy>(adapter_->connection(), describeForPath(*active_));
}

void DatabaseManager::initialize(std::optional<DatabaseConfiguration> configuration) {
  std::lock_guard lock(mutex_);
  if (adapter_ && adapter_->isConnected()) return;
  const DatabaseConfiguration c = configuration.value_or(DatabaseConfigurationStore::loadOrDefault());
  auto adapter = createAdapterForType(c.type);
  adapter->open(c);
  activate(std::move(adapter));
  DatabaseMigrationManager::instance().migrateAll(*adapter_->connection(), adapter_->dialect());
  try {
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*proxy_);
  } catch (const std::exception& e) {
    databaseLog(QStringLiteral("[DatabaseManager] Aviso ao garantir dados padrões na abertura do adaptador: ") +
                managerErrorOf(e));
  }
}

void DatabaseManager::openWithoutMigrations(const DatabaseConfiguration& c) {
  auto adapter = createAdapterForType(c.type);
  adapter->open(c);
  activate(std::move(adapter));
}

void DatabaseManager::switchDatabase(const DatabaseConfiguration& c, bool runMigrations) {
  // every record follows the active database: only an administrator's release of this move
  if (!EscopoDeOperacao::concede(LiberacaoDoBanco::kMoverBanco))
    throw AppException(QStringLiteral("Trocar o banco de dados em uso exige a liberação de um administrador."),
                       QStringLiteral("ACESSO_NEGADO"));
  std::lock_guard lock(mutex_);
  const QString name = DatabaseTypes::displayName(c.type);
  databaseLog(QStringLiteral("[DatabaseManager] Solicitada alternância para %1 (%2:%3/%4)")
                  .arg(name, c.host)
                  .arg(c.port)
                  .arg(c.database));
  const std::optional<DatabaseConfiguration> previous = active_;
  try {
    auto adapter = createAdapterForType(c.type);
    adapter->open(c);
    if (runMigrations) DatabaseMigrationManager::instance().migrateAll(*adapter->connection(), adapter->dialect());
    if (adapter_) {
      try {
        adapter_->close();
      } catch (const std::exception& e) {
        databaseLog(QStringLiteral("[DatabaseManager] Aviso ao fechar adaptador anterior: ") + managerErrorOf(e));
      }
    }
    activate(std::move(adapter));
    if (runMigrations) {
      try {
        DatabaseSeeder::garantirDadosPadroesObrigatorios(*proxy_);
      } catch (const std::exception& e) {
        databaseLog(QStringLiteral("[DatabaseManager] Aviso ao garantir dados padrões pós-migração: ") +
                    managerErrorOf(e));
      }
    }
    DatabaseConfigurationStore::save(c);
    emit configurationChanged(c);
    databaseLog(QStringLiteral("[DatabaseManager] Banco alterado com sucesso para ") + name);
  } catch (const std::exception& e) {
    databaseLog(QStringLiteral("[DatabaseManager] Falha ao alternar para %1: %2").arg(name, managerErrorOf(e)));
    if (!adapter_ || !adapter_->isConnected()) {
      try {
        openWithoutMigrations(previous.value_or(DatabaseConfiguration::defaultSqlite()));
      } catch (const std::exception&) {
        try {
          openWithoutMigrations(DatabaseConfiguration::defaultSqlite());
        } catch (const std::exception&) {
          adapter_.reset();
          proxy_.reset();
        }
      }
    }
    throw;
  }
}

void DatabaseManager::close() {
  std::lock_guard lock(mutex_);
  if (adapter_ && adapter_->isConnected()) adapter_->close();
  adapter_.reset();
  proxy_.reset();
  active_.reset();
}

bool DatabaseManager::isConnected() const {
  std::lock_guard lock(mutex_);
  return adapter_ && adapter_->isConnected();
}

namespace {
[[noreturn]] void notInitialised() {
  throw AppException(QStringLiteral("DatabaseManager não foi inicializado. Chame initialize() primeiro."));
}
}  // namespace

std::shared_ptr<DatabaseConnection> DatabaseManager::connection() const {
  std::lock_guard lock(mutex_);
  if (!adapter_) notInitialised();
  return adapter_->connection();
}

const DatabaseDialect& DatabaseManager::dialect() const {
  std::lock_guard lock(mutex_);
  if (!adapter_) notInitialised();
  return adapter_->dialect();
}

std::shared_ptr<ServerDatabaseProxy> DatabaseManager::database() const {
  std::lock_guard lock(mutex_);
  if (!proxy_) notInitialised();
  return proxy_;
}

DatabaseConfiguration DatabaseManager::currentConfiguration() const {
  std::lock_guard lock(mutex_);
  return active_.value_or(DatabaseConfigurationStore::loadOrDefault());
}
