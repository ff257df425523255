#pragma once

#include <QString>

#include <optional>

#include "models/movimentacao_estoque_model.h"
#include "repositories/outbox_port.h"

class DatabaseExecutor;

// The one way stock changes are written, inside the caller's transaction; the stock
// feature extends it.
namespace MovimentacaoEstoqueRepository {

// Applies a ledger row: the warehouse balance moves by its quantity (a missing balance row
// is created with it; with no warehouse only the product total moves), the product's
// `estoque` moves too, and the row is inserted and queued for the server.
// `agoraIso` is the caller's timestamp for `atualizado_em`.
void registrar(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov, const QString& agoraIso);

}  // namespace MovimentacaoEstoqueRepository
