#pragma once

#include <QString>

#include <span>

#include "core/database/migrations/security_catalog.h"

class DatabaseExecutor;

// Small helpers shared by the schema files; not part of the public interface.
namespace SchemaSupport {

// Current UTC time as ISO-8601 text with milliseconds and the suffix Z.
QString agoraIsoUtc();

// A new UUID version 7 as lower-case text.
QString novoUuidV7();

// One console line; the caller gives the bracketed tag as part of the text.
void log(const QString& linha);

// A permission code a structure guard adds to the catalogue (the codes and their names are kept
// with the catalogue's).
using PermissionSeed = SecurityCatalog::PermissionSeed;

// Inserts each code when missing and grants it to "role-admin", both insert-or-ignore.
// Does nothing while the permission tables are not there (a creation in progress: a
// failed insert would spoil its transaction). A code that cannot be written is skipped
// and tried again at the next run; returns how many were skipped, the last error in
// `ultimoErro`.
int seedPermissions(DatabaseExecutor& db, std::span<const PermissionSeed> seeds, QString* ultimoErro = nullptr);

}  // namespace SchemaSupport
