#pragma once

#include <QList>
#include <QPair>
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
  PIX,  // static QR or key, confirmed by hand
  OTHER,
  PIX_DINAMICO,  // dynamic QR of an integrated provider
};

namespace TipoPagamentoFiscalTexto {
QString codigo(TipoPagamentoFiscal t);     // "01", "20", "99"...
QString descricao(TipoPagamentoFiscal t);  // "Dinheiro", "Pagamento Instantâneo (PIX) – Estático"...
QString nome(TipoPagamentoFiscal t);       // "CASH", "PIX"...
// "TipoPagamentoFiscal.PIX"
QString textoCompleto(TipoPagamentoFiscal t);
// The kind of an internal payment type or a payment method's name: the exact type texts
// first, then keywords; anything else is OTHER.
TipoPagamentoFiscal fromTipoInterno(const QString& texto);
// The text of any code of the official table; empty for a code it does not have.
QString descricaoDoCodigo(const QString& tPag);
// Every code of the official table with its text, in the table's order.
QList<QPair<QString, QString>> codigosOficiais();
// The code in force for a method's stored code: a PIX goes as 17 when integrated (dynamic QR) and 20
// otherwise; a store-credit method stored with 05 (now the store's card) goes as 21.
QString codigoEmVigor(const QString& tPag, const QString& tipoDaForma, bool integrado);
// Credit, debit, the store's card, food and meal vouchers and the integrated PIX: the codes that carry
// the card group.
bool isCodigoCartao(const QString& tPag);
}  // namespace TipoPagamentoFiscalTexto
