#pragma once

#include <QVariantMap>

#include "repositories/outbox_port.h"

class DatabaseExecutor;

// The one way receivable titles are written, inside the caller's transaction; the
// receivables feature extends it.
namespace ContaReceberRepository {

// Inserts a `contas_receber` row shaped to the table's columns (a key the table lacks is
// dropped; a note goes to `observacoes` too on a table that has only that one) and queues
// the row exactly as inserted. Never alters the table: a DDL statement would end the
// caller's transaction on some engines. Returns the row inserted.
QVariantMap inserir(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& row);

// Marks every receivable of the sale CANCELADO with the note, whatever its status, and
// queues each row as updated. Returns how many rows changed.
int cancelarDaVenda(DatabaseExecutor& tx, OutboxPort& outbox, const QString& vendaId, const QString& observacao,
                    const QString& agoraIso);

}  // namespace ContaReceberRepository
