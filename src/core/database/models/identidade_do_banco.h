#pragma once

#include "core/database/models/database_configuration.h"

#include <QString>

// What a database is in the world, whatever words name it: the engine and the file's real path
// (a bare name is the one in the data folder, links followed), or the server's address (this
// machine's loopback names are one address), its port with the engine's default filled in and
// the database's name. Two configurations that name one database this way are one database.
namespace IdentidadeDoBanco {

QString de(const DatabaseConfiguration& c);
bool mesmo(const DatabaseConfiguration& a, const DatabaseConfiguration& b);

}  // namespace IdentidadeDoBanco
