#pragma once

#include "core/database/models/database_configuration.h"

// Works out a usable configuration for an engine on this machine.
namespace DatabaseEnvironmentService {

// SQLite: the local file. A server: an empty host is 127.0.0.1, a port below 1 the
// engine's default; tries the given user (the engine's usual one when empty) with the
// given password and then each candidate password of the setting (empty by default),
// creates the application database when missing, and returns the first credentials
// that connected; when none does, the engine's defaults with what was given. Never throws.
DatabaseConfiguration resolveAutoConfiguration(DatabaseType type, const QString& host, const QString& password,
                                               int port, const QString& user);

}  // namespace DatabaseEnvironmentService
