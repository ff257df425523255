#pragma once

// A database of one test alone on a test server, created empty and dropped at the end.
// Tests that use the application's own table names (configuracoes, empresa, produtos...)
// then never meet another test running at the same moment on the same server.

#include "core/database/interfaces/database_executor.h"
#include "core/database/models/database_configuration.h"

#include <memory>

class ServerTestDatabase {
 public:
  // The server named by the test variables of the engine (BALCORA_TEST_PG_* or
  // BALCORA_TEST_MYSQL_*); the caller checks that they are set.
  explicit ServerTestDatabase(DatabaseType type);
  // A copy of the model database `model` (ScratchDatabases::model) instead of an empty one.
  ServerTestDatabase(DatabaseType type, const QString& model);
  ~ServerTestDatabase();
  ServerTestDatabase(const ServerTestDatabase&) = delete;
  ServerTestDatabase& operator=(const ServerTestDatabase&) = delete;

  const DatabaseConfiguration& configuration() const { return config_; }
  // A database object on it, with the control table and the sqlite_master view in place and
  // nothing else: the program's migrations are not run.
  std::shared_ptr<Database> open() const;

  static const char* envPrefix(DatabaseType type);
  // The shared database the test variables name.
  static DatabaseConfiguration baseConfiguration(DatabaseType type);

 private:
  DatabaseConfiguration config_;
};
