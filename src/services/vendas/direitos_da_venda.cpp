/*
 * Decides which rights a sale needs and asks the access guard for them. The payments are checked
 * first by the kind stored in the database and then by name, and that answer settles whether the
 * second right is requested.
 */
#include "services/vendas/direitos_da_venda.h"

#include "core/database/interfaces/database_executor.h"
#include "models/tipo_forma_pagamento.h"

namespace DireitosDaVenda {

// Stops at the first payment on account. An id with no stored row leaves the kind empty, so the
// payment's name decides; the sale's own payment text is the last resort.
bool vendeNoFiado(Database& db, const VendaModel& venda) {
  for (const VendaPagamentoModel& p : venda.pagamentos) {
    QString tipo;
    if (p.formaPagamentoId && !p.formaPagamentoId->isEmpty()) {
      const DbRows r =
          db.rawQuery(QStringLiteral("SELECT tipo FROM formas_pagamento WHERE id = ?"), {*p.formaPagamentoId});
      if (!r.isEmpty()) tipo = r.first().value(QStringLiteral("tipo")).toString();
    }
    if (TipoFormaPagamento::isCrediarioOuFiado(tipo) || TipoFormaPagamento::isCrediarioOuFiado(p.formaPagamentoNome))
      return true;
  }
  return TipoFormaPagamento::isCrediarioOuFiado(venda.formaPagamento);
}

Concedidos exigir(const std::shared_ptr<Database>& db, const VendaModel& venda) {
  Concedidos c{
      GuardaDeAcesso::exigir(
          {.codigo = QStringLiteral("PDV_FINALIZE_SALE"), .descricao = QStringLiteral("finalizar vendas")}, db),
      std::nullopt};
  // Asked only after the right to finalise was granted; a refusal here throws, and the first grant
  // is released with it.
  if (vendeNoFiado(*db, venda))
    c.fiado = GuardaDeAcesso::exigir({.codigo = QStringLiteral("PDV_USE_CREDIT"),
                                      .descricao = QStringLiteral("vender a prazo (fiado)"),
                                      .parametroLimite = QStringLiteral("max_credit_days"),
                                      .valor = kPrazoFiadoDias,
                                      .emDias = true},
                                     db);
  return c;
}

}  // namespace DireitosDaVenda
