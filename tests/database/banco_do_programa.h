#pragma once

// The program's own database on an engine, for the tests of money and records: a copy of the model
// file opened as the program's database (SQLite), or the database of this process that the server
// migrations built (PostgreSQL, MariaDB). The caller skips first when the engine's server is absent.

#include <QString>

#include <memory>

#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"

inline std::shared_ptr<Database> bancoDoPrograma(DatabaseType tipo, const QString& arquivoSqlite) {
  if (tipo == DatabaseType::sqlite) {
    BancoModelo::usarCopia(arquivoSqlite);
    return DatabaseHelper::instance().database();
  }
  const DatabaseConfiguration c = ScratchDatabases::migrated(tipo);
  return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
}
