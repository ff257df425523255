#pragma once

#include "core/database/adapters/database_connection.h"
#include "core/database/models/database_configuration.h"

#include <memory>

// One engine's way in: opens a connection for a configuration and hands out the
// connection and the engine's dialect.
class DatabaseAdapter {
 public:
  explicit DatabaseAdapter(DatabaseType type);
  ~DatabaseAdapter();

  DatabaseType type() const { return type_; }
  // Raises the driver's failure when the server cannot be reached or refuses the login.
  void open(const DatabaseConfiguration& configuration);
  void close();
  bool isConnected() const;
  std::shared_ptr<DatabaseConnection> connection() const { return connection_; }
  const DatabaseDialect& dialect() const { return DatabaseDialect::forType(type_); }
  const DatabaseConfiguration& configuration() const { return configuration_; }

 private:
  DatabaseType type_;
  DatabaseConfiguration configuration_;
  std::shared_ptr<DatabaseConnection> connection_;
};
