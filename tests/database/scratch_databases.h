#pragma once

// Server databases of this test program alone: created empty on the test servers and dropped
// when the program ends, so that migrations can start from nothing without touching the
// database the other tests share.

#include "core/database/adapters/database_connection.h"

#include <functional>
#include <memory>
#include <ostream>

namespace ScratchDatabases {

// The env prefix of an engine's test server ("BALCORA_TEST_PG_", "BALCORA_TEST_MYSQL_").
const char* envPrefix(DatabaseType type);
// The variable that tells whether the engine's test server is there.
const char* requiredEnv(DatabaseType type);

// The shared test database of the engine's server.
DatabaseConfiguration shared(DatabaseType type);
// A new, empty database on the engine's server, named after `tag` and this process.
DatabaseConfiguration fresh(DatabaseType type, const QString& tag);
// An open connection (PostgreSQL or MariaDB).
std::shared_ptr<DatabaseConnection> connect(const DatabaseConfiguration& c);

// A new database on the engine's server, named after `tag` and this process, holding what the
// program's migrations build on an empty one: a copy of a model database the migrations built
// once per test program build (kept on the server for the next processes of the same build).
DatabaseConfiguration migratedCopy(DatabaseType type, const QString& tag);

// The name of a model database of this test program build on the engine's server, `kind` telling
// one model from another: `build` makes it on an empty database the first time a process of the
// build asks (kept on the server for the next ones). A new PostgreSQL database copies it as its
// template; a MariaDB one through copyModelInto.
QString model(DatabaseType type, const QString& kind, const std::function<void(const DatabaseConfiguration&)>& build);
// The model's tables, their rows and its catalogue view into the empty MariaDB database `c`.
void copyModelInto(const QString& model, const DatabaseConfiguration& c);

// When BALCORA_TEST_MIGRATED_SERVERS is set, the engine suite runs on a database of this
// process that the program's migrations built (a copy of the model, once per engine and process).
bool migratedMode();
DatabaseConfiguration migrated(DatabaseType type);

}  // namespace ScratchDatabases

// Names an engine in test output.
inline void PrintTo(DatabaseType type, std::ostream* os) { *os << DatabaseTypes::code(type).toStdString(); }
