#pragma once

#include <QString>

// Predicates over the free-text type (or name) of a payment method, compared upper-cased
// and trimmed.
namespace TipoFormaPagamento {

// Store credit or on account ("CREDIARIO", "FIADO", "CREDITO_LOJA"...).
bool isCrediarioOuFiado(const QString& texto);
// Money the customer takes on account (owed, never received at the counter): by the method's
// type, else by its name unless the type names a means of payment (PIX, card, cash): "Fiado
// Mensal" of kind "Outros / Convênio" is on account. The one test the counter, the sale's write
// and the summaries share.
bool isAPrazoDoCliente(const QString& nome, const QString& tipo);
bool isDinheiroFisico(const QString& texto);
// Any card (credit, debit, voucher), by type or by name.
bool isCartao(const QString& texto);
// A credit card: by the method's type when it names a card kind; otherwise by the name, with
// accents ignored ("Cartão de Crédito" is a credit card as much as "Cartao de Credito").
bool isCartaoCredito(const QString& tipo, const QString& nome);
// A card the operator settles later (credit, debit, meal voucher): a sale's receivable
// forecast. The method's type decides; its name only when the type says nothing ("OUTRO").
bool isPrevisaoCartao(const QString& tipo, const QString& nome);
// A card or PIX charged electronically (never cash, on account, cheque, bank slip or others).
bool isEletronicoCartaoOuPix(const QString& texto);
// The Portuguese label of a stored kind ("CARTAO_CREDITO" is "Cartão de Crédito"), for display
// only: the stored value stays as other terminals read it. A kind it does not know comes back as is.
QString rotulo(const QString& tipo);

}  // namespace TipoFormaPagamento
