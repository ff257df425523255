#include "repositories/despesa_operacional_sql.h"

namespace {

// what a payable pays for, as its writer stored it: a supplier note's entry, an order's receipt or
// a customer's refund
QString doPorOrigem() {
  return QStringLiteral(
      "COALESCE(cp.origem_tipo, '') NOT IN ('ENTRADA_NFE', 'RECEBIMENTO_PEDIDO_COMPRA', 'REEMBOLSO_VENDA')");
}

QString doPorConta(const QString& codigo) {
  return QStringLiteral(
             "NOT (COALESCE(%1, '') = '1.1.3' OR COALESCE(%1, '') LIKE '1.1.3.%' OR COALESCE(%1, '') = "
             "'2.1.1.1' OR COALESCE(%1, '') = '5.1.1')")
      .arg(codigo);
}

}  // namespace

namespace DespesaOperacional {

QString condicao() {
  return QStringLiteral("(") + doPorOrigem() + QStringLiteral(" AND ") + doPorConta(QStringLiteral("pc.codigo")) +
         QStringLiteral(")");
}

QString condicaoSemJuncao() {
  return QStringLiteral("(") + doPorOrigem() + QStringLiteral(" AND ") +
         doPorConta(QStringLiteral("(SELECT pcx.codigo FROM plano_contas pcx WHERE pcx.id = cp.plano_conta_id)")) +
         QStringLiteral(")");
}

}  // namespace DespesaOperacional
