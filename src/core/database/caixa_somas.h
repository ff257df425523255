#pragma once

#include <QString>

#include "core/database/interfaces/database_executor.h"

// The sums a cash session's expected drawer cash is made of: one rule for the cash
// repository and for the recompute of open sessions at every open of the database.
namespace CaixaSomas {
// Finished-sale payments of the session that count as cash: the resolved method is of type
// DINHEIRO, or no method resolved and the payment's name contains "dinheiro".
qint64 vendasEmDinheiro(DatabaseExecutor& ex, const QString& caixaId);
// ATIVA refunds and reversals.
qint64 devolucoes(DatabaseExecutor& ex, const QString& caixaId);
// float + cash sales + supplies - withdrawals - refunds; 0 for a session that does not exist.
qint64 dinheiroEsperado(DatabaseExecutor& ex, const QString& caixaId);
// The join condition of a payment (vp) with its method (fp).
QString condicaoFormaDoPagamento();
}  // namespace CaixaSomas
