#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

#include "core/database/passe_dos_dados.h"

class Database;
class DatabaseTransaction;

// The wipe of the previous company's rows when this computer is set up for another one.
namespace NovaEmpresaLimpeza {

// In one transaction, with foreign keys off (SQLite): empties every company table the
// database has (CompanyTables; a table it lacks is skipped, known before the transaction
// starts), stores each setting given (insert or replace) with `last_server_cursor` "0",
// updates the company row's CNPJ and names from them, and adds the administrator with
// `senhaAdminHash` when no user is left. Any failure rolls all of it back and is thrown
// as an AppException with a Portuguese message; the engine's text goes to the log.
// Changes the server never acknowledged (outbox rows not SYNCED, dead letters) refuse the
// wipe, naming their count, unless `descartarNaoEnviados`.
// `passosNovaEmpresa`, when given, runs in the same transaction after the settings and the
// company row (the caller's company rebuild and administrator), before the fallback
// administrator is considered; its failure rolls everything back. Over a registered company
// (`passe`) no administrator is added: its users come from the company.
using PassosNovaEmpresa = std::function<void(DatabaseTransaction& tx)>;
void limpar(const PasseDosDados& passe, Database& db, const QVariantMap& configuracoes, const QString& senhaAdminHash,
            bool descartarNaoEnviados = false, const PassosNovaEmpresa& passosNovaEmpresa = {});

}  // namespace NovaEmpresaLimpeza
