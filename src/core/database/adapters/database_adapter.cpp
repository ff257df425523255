/*
 * Binds one engine type to one connection object for the adapter's whole life: the constructor
 * picks the class, and open, close and isConnected pass straight through to it.
 */
#include "core/database/adapters/database_adapter.h"

#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/adapters/sql_server_connection.h"
#include "core/database/adapters/sqlite_connection.h"

namespace {
std::shared_ptr<DatabaseConnection> makeConnection(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return std::make_shared<PostgreSQLConnection>();
    case DatabaseType::mysql:
      return std::make_shared<MySqlConnection>();
    case DatabaseType::sqlServer:
      return std::make_shared<SqlServerConnection>();
    case DatabaseType::sqlite:
      break;
  }
  // SQLite leaves the switch to arrive here, as would a value outside the enum.
  return std::make_shared<SqliteConnection>();
}
}  // namespace

DatabaseAdapter::DatabaseAdapter(DatabaseType type) : type_(type), connection_(makeConnection(type)) {}

DatabaseAdapter::~DatabaseAdapter() = default;

void DatabaseAdapter::open(const DatabaseConfiguration& configuration) {
  connection_->open(configuration);
  // Recorded only after the connection's open returns, so one that throws leaves the previous
  // configuration in place.
  configuration_ = configuration;
}

void DatabaseAdapter::close() { connection_->close(); }

bool DatabaseAdapter::isConnected() const { return connection_->isConnected(); }
