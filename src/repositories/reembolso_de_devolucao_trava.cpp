/*
 * Refuses to pay a return's refund when the card of the same sale is, or may be, giving that money
 * back. The check goes from the return to its sale, locks the sale's row, and only then looks for
 * a cancellation and, failing that, for a refunded card payment. The lock must stay ahead of those
 * two reads: a cancellation committed between a read and the lock would go unseen.
 */
#include "repositories/reembolso_de_devolucao_trava.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"

void ReembolsoDeDevolucaoTrava::conferir(DatabaseExecutor& tx, const QString& devolucaoId) {
  if (!tx.hasTable(QStringLiteral("devolucoes_venda"))) return;
  const DbRows dev = tx.rawQuery(
      QStringLiteral("SELECT venda_id, numero_venda FROM devolucoes_venda WHERE id = ? LIMIT 1"), {devolucaoId});
  // An unknown return has no sale to compare with, so the check ends without refusing.
  if (dev.isEmpty()) return;
  const QString vendaId = dev.first().value(QStringLiteral("venda_id")).toString();
  if (vendaId.isEmpty()) return;
  // held as a cancellation's start holds it: of the two, the second sees the first. The sale
  // is set to itself, a lock of the payment's own act, not a change of the sale
  if (tx.hasTable(QStringLiteral("vendas"))) {
    // Lives until the block closes, so the update below runs inside this scope.
    const EscopoDeOperacao trava = EscopoDeOperacao::sistema(QStringLiteral("trava da venda do reembolso"));
    tx.rawUpdate(QStringLiteral("UPDATE vendas SET atualizado_em = atualizado_em WHERE id = ?"), {vendaId});
  }
  bool emCurso = false;
  if (tx.hasTable(QStringLiteral("sale_cancellations")))
    emCurso = !tx.rawQuery(QStringLiteral("SELECT 1 FROM sale_cancellations WHERE sale_id = ? AND status IN "
                                          "('PROCESSING', 'RECONCILIATION_REQUIRED', 'PARTIALLY_REVERSED') LIMIT 1"),
                           {vendaId})
                   .isEmpty();
  // Asked only when no cancellation matched. One matching card among several payments of the sale
  // is enough to refuse.
  if (!emCurso && tx.hasTable(QStringLiteral("payment_transactions")) &&
      tx.hasTable(QStringLiteral("venda_pagamentos")))
    emCurso = !tx.rawQuery(QStringLiteral("SELECT 1 FROM venda_pagamentos vp JOIN payment_transactions pt ON pt.id = "
                                          "vp.payment_transaction_id WHERE vp.venda_id = ? AND pt.status IN "
                                          "('REFUNDING', 'REFUNDED', 'PARTIALLY_REFUNDED', 'RECONCILIATION_REQUIRED', "
                                          "'UNKNOWN') LIMIT 1"),
                           {vendaId})
                   .isEmpty();
  if (emCurso)
    throw AppException(
        QStringLiteral("O cartão desta venda foi (ou está sendo) estornado por um cancelamento: esse estorno devolve "
                       "o valor ao cliente. Reembolso impedido; confira o cancelamento da Venda #%1.")
            .arg(dev.first().value(QStringLiteral("numero_venda")).toString()));
}
