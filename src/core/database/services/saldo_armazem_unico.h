#pragma once

#include <QStringList>

class DatabaseConnection;

// One balance row per warehouse and product on the server, as the local file has it: a
// unique index on armazem_estoque_saldos (armazem_id, produto_id). A server database from
// before, where two terminals each inserted the first balance of a product in a warehouse,
// has its repeated rows merged first: the oldest row keeps the sum of their quantities (each
// was moved by its own ledger rows) and the latest time; the others are deleted.
// Never fails the migration run: what could not be done is logged and tried at the next.
namespace SaldoArmazemUnico {
// The merged pairs as "warehouse/product: n rows -> quantity" lines; empty when none.
QStringList garantir(DatabaseConnection& connection);
}  // namespace SaldoArmazemUnico
