#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class Database;

namespace DatabaseMigrations {

// What the branch repository asks before each operation: the branches guard and the terminals
// guard on the first call for a database object (none on a local file at the current structure
// revision: the column pass that recorded it ran them), and on every call one read of whether a
// store lacks the rows each store needs (the head office, a first computer and a default
// warehouse), since stores arrive between calls; the seeds run only when one does.
void garantirFiliaisDoBanco(const std::shared_ptr<Database>& db);

// The row of a store's default warehouse (id "armazem-principal-" + store id), as the guard and
// the repository write it; `descricao` tells who made it.
QVariantMap armazemPrincipal(const QString& empresaId, const QString& filialId, const QString& descricao,
                             const QString& agora);

// The row of a store's first computer (the main till), as the guard and the repository write it.
QVariantMap computadorPrincipal(const QString& id, const QString& empresaId, const QString& filialId,
                                const QString& agora);

}  // namespace DatabaseMigrations
