#include "core/database/server_database_opener.h"

// Least behaviour until the server engines are built: no server configuration is ever
// active, and asking for one reports it unavailable.
namespace ServerDatabaseOpener {

DatabaseType activeEngine() { return DatabaseType::sqlite; }

std::shared_ptr<Database> openActive() {
  throw DatabaseException(QStringLiteral("Bancos de dados em servidor ainda não estão disponíveis nesta versão."));
}

}  // namespace ServerDatabaseOpener
