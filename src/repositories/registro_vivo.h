#pragma once

#include <QString>

#include "core/database/interfaces/database_executor.h"

// A deleted record takes no new dependents: money into or out of a deleted account, a debt of a
// deleted customer, goods of a deleted product or in a deleted warehouse, an order of a deleted
// supplier. Every write that gives one of them a dependent
// passes here, in its transaction, after the record's row is held where the writer holds it.
namespace RegistroVivo {

enum class Tipo { conta, cliente, produto, armazem, fornecedor };

// Refused with AppException naming the record when it is marked deleted; a record not stored at
// all is the writer's own question.
void exigir(DatabaseExecutor& tx, Tipo tipo, const QString& id);
// The same with the record's row held first, for a writer that holds nothing of it: a deletion on
// another terminal at this moment waits, or is seen by the hold even where this transaction's
// reads still show the row as it was.
void exigirComTrava(DatabaseExecutor& tx, Tipo tipo, const QString& id);
// The same judged on a row of the record the writer read itself (with its `deletado_em`), under
// the hold it keeps: no second read.
void exigirNaLinha(Tipo tipo, const QString& id, const DbRow& linha);

}  // namespace RegistroVivo
