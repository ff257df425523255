/*
 * Maps payment kinds, stored type texts and fiscal codes to one another. One table, indexed by the
 * enum, serves the code, name and description of a kind; a second, wider one describes codes that
 * may be stored without a matching kind. fromTipoInterno turns free text into a kind, and
 * codigoEmVigor uses it to bring a stored code up to the current meaning.
 */
#include "models/tipo_pagamento_fiscal.h"

#include <array>

namespace {

struct DadosTipoPagamento {
  TipoPagamentoFiscal tipo;
  const char* nome;
  const char* codigo;
  const char* descricao;
};

// The payment means table of the NF-e/NFC-e as the Informe Técnico 2024.002 (Portal Nacional da NF-e,
// versions 1.00 to 1.11) left it: 05 became the store's own card ("private label"), credit at the store
// went to 21, and PIX split into 17 (dynamic QR, integrated) and 20 (static QR or key, manual).
const std::array<DadosTipoPagamento, 11>& tabelaTiposPagamento() {
  // Row order is part of the contract: dadosTipoPagamento uses the enum value as the index and
  // never looks at the tipo column. A new kind needs its row at the position of its value and a
  // larger array size.
  static const std::array<DadosTipoPagamento, 11> t{{
      {TipoPagamentoFiscal::CASH, "CASH", "01", "Dinheiro"},
      {TipoPagamentoFiscal::CHECK, "CHECK", "02", "Cheque"},
      {TipoPagamentoFiscal::CREDIT_CARD, "CREDIT_CARD", "03", "Cartão de Crédito"},
      {TipoPagamentoFiscal::DEBIT_CARD, "DEBIT_CARD", "04", "Cartão de Débito"},
      {TipoPagamentoFiscal::STORE_CREDIT, "STORE_CREDIT", "21", "Crédito em Loja"},
      {TipoPagamentoFiscal::FOOD_VOUCHER, "FOOD_VOUCHER", "10", "Vale Alimentação"},
      {TipoPagamentoFiscal::MEAL_VOUCHER, "MEAL_VOUCHER", "11", "Vale Refeição"},
      {TipoPagamentoFiscal::BANK_SLIP, "BANK_SLIP", "15", "Boleto Bancário"},
      {TipoPagamentoFiscal::PIX, "PIX", "20", "Pagamento Instantâneo (PIX) – Estático"},
      {TipoPagamentoFiscal::OTHER, "OTHER", "99", "Outros"},
      {TipoPagamentoFiscal::PIX_DINAMICO, "PIX_DINAMICO", "17", "Pagamento Instantâneo (PIX) – Dinâmico"},
  }};
  return t;
}

// Every code of that table with its text, for codes a method stores that no kind above produces.
struct CodigoOficial {
  const char* codigo;
  const char* descricao;
};
// Descriptions for shared codes appear in both tables, so a changed wording must be changed in
// both, or descricao and descricaoDoCodigo will disagree.
constexpr CodigoOficial kCodigosOficiais[] = {
    {"01", "Dinheiro"},
    {"02", "Cheque"},
    {"03", "Cartão de Crédito"},
    {"04", "Cartão de Débito"},
    {"05", "Cartão da Loja (Private Label)"},
    {"10", "Vale Alimentação"},
    {"11", "Vale Refeição"},
    {"12", "Vale Presente"},
    {"13", "Vale Combustível"},
    {"14", "Duplicata Mercantil"},
    {"15", "Boleto Bancário"},
    {"16", "Depósito Bancário"},
    {"17", "Pagamento Instantâneo (PIX) – Dinâmico"},
    {"18", "Transferência bancária, Carteira Digital"},
    {"19", "Programa de fidelidade, Cashback, Crédito Virtual"},
    {"20", "Pagamento Instantâneo (PIX) – Estático"},
    {"21", "Crédito em Loja"},
    {"22", "Pagamento Eletrônico não Informado – falha de hardware do sistema emissor"},
    {"90", "Sem pagamento"},
    {"91", "Pagamento Posterior"},
    {"99", "Outros"},
};

// The index is not range-checked, so a value cast from an unknown integer must not get here.
const DadosTipoPagamento& dadosTipoPagamento(TipoPagamentoFiscal t) {
  return tabelaTiposPagamento()[static_cast<std::size_t>(t)];
}

}  // namespace

namespace TipoPagamentoFiscalTexto {

QString codigo(TipoPagamentoFiscal t) { return QString::fromLatin1(dadosTipoPagamento(t).codigo); }
QString descricao(TipoPagamentoFiscal t) { return QString::fromUtf8(dadosTipoPagamento(t).descricao); }
QString nome(TipoPagamentoFiscal t) { return QString::fromLatin1(dadosTipoPagamento(t).nome); }
QString textoCompleto(TipoPagamentoFiscal t) { return QStringLiteral("TipoPagamentoFiscal.") + nome(t); }

// Codes are compared as text, so "1" does not find "01". An unknown code gives a null string.
QString descricaoDoCodigo(const QString& tPag) {
  for (const CodigoOficial& c : kCodigosOficiais)
    if (tPag == QLatin1String(c.codigo)) return QString::fromUtf8(c.descricao);
  return {};
}

// Pairs are code then description, in table order.
QList<QPair<QString, QString>> codigosOficiais() {
  QList<QPair<QString, QString>> out;
  for (const CodigoOficial& c : kCodigosOficiais)
    out.append({QString::fromLatin1(c.codigo), QString::fromUtf8(c.descricao)});
  return out;
}

// PIX codes follow integrado in both directions: "20" becomes "17" when integrated and "17"
// becomes "20" when not. "05" with type "FIADO" becomes "21", but with "CARTAO_CREDITO" it stays
// "05". Other codes, known or not, pass through unchanged.
QString codigoEmVigor(const QString& tPag, const QString& tipoDaForma, bool integrado) {
  if (tPag == QLatin1String("17") || tPag == QLatin1String("20"))
    return codigo(integrado ? TipoPagamentoFiscal::PIX_DINAMICO : TipoPagamentoFiscal::PIX);
  // methods of the store's own credit were given 05 before it meant the store's card
  if (tPag == QLatin1String("05") && fromTipoInterno(tipoDaForma) == TipoPagamentoFiscal::STORE_CREDIT)
    return codigo(TipoPagamentoFiscal::STORE_CREDIT);
  return tPag;
}

TipoPagamentoFiscal fromTipoInterno(const QString& texto) {
  using T = TipoPagamentoFiscal;
  const QString t = texto.toUpper().trimmed();
  struct Exato {
    const char* texto;
    T tipo;
  };
  // Whole-text matches run before the fragments below; otherwise the CREDIT in CREDITO_LOJA and
  // STORE_CREDIT would make them credit cards. PIX gives the static kind here; the dynamic one
  // comes from codigoEmVigor.
  static const Exato exatos[] = {
      {"CASH", T::CASH},
      {"DINHEIRO", T::CASH},
      {"CHECK", T::CHECK},
      {"CHEQUE", T::CHECK},
      {"CREDIT_CARD", T::CREDIT_CARD},
      {"CARTAO_CREDITO", T::CREDIT_CARD},
      {"CREDITO", T::CREDIT_CARD},
      {"DEBIT_CARD", T::DEBIT_CARD},
      {"CARTAO_DEBITO", T::DEBIT_CARD},
      {"DEBITO", T::DEBIT_CARD},
      {"STORE_CREDIT", T::STORE_CREDIT},
      {"CREDIARIO", T::STORE_CREDIT},
      {"CREDITO_LOJA", T::STORE_CREDIT},
      {"FIADO", T::STORE_CREDIT},
      {"CONVENIO", T::STORE_CREDIT},
      {"FOOD_VOUCHER", T::FOOD_VOUCHER},
      {"VALE_ALIMENTACAO", T::FOOD_VOUCHER},
      {"MEAL_VOUCHER", T::MEAL_VOUCHER},
      {"VALE_REFEICAO", T::MEAL_VOUCHER},
      {"BANK_SLIP", T::BANK_SLIP},
      {"BOLETO", T::BANK_SLIP},
      {"PIX", T::PIX},
      {"VALE", T::FOOD_VOUCHER},
  };
  for (const Exato& e : exatos)
    if (t == QLatin1String(e.texto)) return e.tipo;

  struct Trecho {
    const char* trecho;  // UTF-8
    T tipo;
  };
  // The first fragment found wins, so order matters: "Débito/Crédito" becomes DEBIT_CARD.
  // Upper-casing keeps accents, which is why accented and plain spellings are both listed. "Cartão
  // de Crédito" matches through "CRÉDIT".
  static const Trecho trechos[] = {
      {"PIX", T::PIX},
      {"DEBIT", T::DEBIT_CARD},
      {"DÉBIT", T::DEBIT_CARD},
      {"CREDIT", T::CREDIT_CARD},
      {"CRÉDIT", T::CREDIT_CARD},
      {"DINHEIRO", T::CASH},
      {"ALIMENTA", T::FOOD_VOUCHER},
      {"VOUCHER", T::FOOD_VOUCHER},
      {"REFEI", T::MEAL_VOUCHER},
  };
  for (const Trecho& tr : trechos)
    if (t.contains(QString::fromUtf8(tr.trecho))) return tr.tipo;
  // Empty or unrecognised text ends here, so the caller gets a usable kind but no sign that the
  // match failed.
  return T::OTHER;
}

// "17" counts here and "20" does not, so the answer can change with codigoEmVigor: a "05" stored
// for "FIADO" counts before that conversion, but its "21" does not.
bool isCodigoCartao(const QString& tPag) {
  static const char* const kCartao[] = {"03", "04", "05", "10", "11", "17"};
  for (const char* c : kCartao)
    if (tPag == QLatin1String(c)) return true;
  return false;
}

}  // namespace TipoPagamentoFiscalTexto
