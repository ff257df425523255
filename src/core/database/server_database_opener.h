#pragma once

#include "core/database/interfaces/database_executor.h"
#include "core/database/models/database_type.h"

#include <memory>

// The server side of opening the active database, used by DatabaseHelper.
namespace ServerDatabaseOpener {

// The engine of the saved configuration; SQLite when none is saved or it cannot be read.
DatabaseType activeEngine();

// Connects to the saved server configuration (initialising the manager when needed),
// applies the server migrations and default data, and returns the server database object.
// Throws DatabaseException with the engine's message when the server cannot be used.
std::shared_ptr<Database> openActive();

}  // namespace ServerDatabaseOpener
