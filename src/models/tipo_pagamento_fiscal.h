#pragma once

#include <QString>

// The payment kinds a fiscal document's payment group carries, with their tPag codes.
enum class TipoPagamentoFiscal {
  CASH,
  CHECK,
  CREDIT_CARD,
  DEBIT_CARD,
  STORE_CREDIT,
  FOOD_VOUCHER,
  MEAL_VOUCHER,
  BANK_SLIP,
  PIX,
  OTHER,
};

namespace TipoPagamentoFiscalTexto {
QString codigo(TipoPagamentoFiscal t);     // "01", "17", "99"...
QString descricao(TipoPagamentoFiscal t);  // "Dinheiro", "Pagamento Instantâneo (PIX)"...
QString nome(TipoPagamentoFiscal t);       // "CASH", "PIX"...
// "TipoPagamentoFiscal.PIX"
QString textoCompleto(TipoPagamentoFiscal t);
// The kind of an internal payment type or a payment method's name: the exact type texts
// first, then keywords; anything else is OTHER.
TipoPagamentoFiscal fromTipoInterno(const QString& texto);
// Credit, debit, PIX, food and meal vouchers: the codes that carry card data.
bool isCodigoCartao(const QString& tPag);
}  // namespace TipoPagamentoFiscalTexto
