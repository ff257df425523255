#pragma once

#include <QDateTime>
#include <QList>

#include "models/balanca_catalogo_models.h"

class DatabaseExecutor;

// The scales common in Brazilian retail: 7 manufacturers, 22 models, 28 serial profiles,
// with fixed ids and `criado_por` "SISTEMA", all stamped with `em`.
namespace BalancaCatalogoOficial {

QList<BalancaFabricanteModel> fabricantes(const QDateTime& em);
QList<BalancaModeloModel> modelos(const QDateTime& em);
QList<BalancaPerfilModel> perfis(const QDateTime& em);

// Writes the built-in rows that are missing or were deleted, keyed by their ids; rows that
// are live (whatever a user changed in them) and every other row are left alone.
// Returns how many rows it wrote. A failing statement stops it and reaches the caller.
int escreverFaltantes(DatabaseExecutor& db);

}  // namespace BalancaCatalogoOficial
