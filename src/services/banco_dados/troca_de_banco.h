#pragma once

// Defined in services/empresa/cadastro_empresa_service.cpp, beside the code it shares a door with.
#include <QString>

#include <optional>

#include "core/database/transfer/database_migration_service.h"
#include "services/auth/liberacao_do_administrador.h"

struct DatabaseConfiguration;

// The moves of the shop's database a screen offers: copying every record to another database and
// making another database the active one. Each asks an administrator at that moment
// (LiberacaoDoAdministrador) and leaves its audit row on both sides: who released, from which
// database to which. Blocking: call them from a worker.
namespace TrocaDeBanco {

// Copies `origem` into `destino` (DatabaseMigrationService::migrateData). The grant's row is
// written on the source before the copy, which carries it to the target too.
void migrar(const DatabaseConfiguration& origem, const DatabaseConfiguration& destino,
            const DatabaseMigrationService::ProgressSink& sink,
            const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador);

// Makes `destino` the active database (DatabaseManager::switchDatabase); the row is written on
// the database left before the switch and on the new one after it.
void ativar(const DatabaseConfiguration& destino, bool executarMigracoes,
            const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador);

// Copies the local database to a file in the backups folder (DatabaseHelper::backupLocalDatabase);
// the grant's row names who released it and the file written. Returns the file.
QString fazerBackup(const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador);

inline const QString kAtoMigrar = QStringLiteral("copiar todos os dados para outro banco de dados");
inline const QString kAtoBackup = QStringLiteral("copiar todos os dados da loja para um arquivo de backup");
inline const QString kAtoAtivar = QStringLiteral("trocar o banco de dados em uso");

}  // namespace TrocaDeBanco
