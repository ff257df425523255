#pragma once

#include <QString>

#include "core/database/interfaces/database_executor.h"

// The sums a cash session's expected drawer cash is made of: one rule for the figure a sale
// or a movement adds to the stored total, for the cash repository and for the recompute of
// open sessions at every open of the database.
//
// A sale brings its cash into the drawer when it is finished; whatever later goes back out
// (a return's refund, a cancellation's reversal) is a movement of its own. So a sale counts
// by having been finished, whatever its status now (cancelled, returned, pending), and never
// while it is a draft or held.
namespace CaixaSomas {
// Finished-sale payments of the session that count as cash: the resolved method is of type
// DINHEIRO, or no method resolved and the payment's name contains "dinheiro".
qint64 vendasEmDinheiro(DatabaseExecutor& ex, const QString& caixaId);
// The cash part of one sale by the same rule, whatever its status.
qint64 dinheiroDaVenda(DatabaseExecutor& ex, const QString& vendaId);
// ATIVA refunds and reversals.
qint64 devolucoes(DatabaseExecutor& ex, const QString& caixaId);
// The money that went into a session's drawer and out of it, by kind. A sale cancelled later
// brought its cash in; its refund is one of the exits.
struct Gaveta {
  qint64 abertura = 0, vendasEmDinheiro = 0, suprimentos = 0, recebimentos = 0;
  qint64 sangrias = 0, devolucoes = 0, pagamentos = 0;
  qint64 entradas() const { return abertura + vendasEmDinheiro + suprimentos + recebimentos; }
  qint64 saidas() const { return sangrias + devolucoes + pagamentos; }
  qint64 saldo() const { return entradas() - saidas(); }
};
// All zero for a session that does not exist.
Gaveta gaveta(DatabaseExecutor& ex, const QString& caixaId);
// The drawer's balance: float + cash sales + supplies and receipts - withdrawals, refunds and
// payments; 0 for a session that does not exist.
qint64 dinheiroEsperado(DatabaseExecutor& ex, const QString& caixaId);
// The join condition of a payment (vp) with its method (fp).
QString condicaoFormaDoPagamento();
// The statuses of a sale that was finished (its money came in), as an SQL list.
QString statusVendaConcluida();
// A payment (vp) of a sale (v) that the session still holds in its method's total: the sale
// stands, or its cancellation is pending and this payment's refund is not confirmed yet.
QString condicaoPagamentoRetido();
}  // namespace CaixaSomas
