#include "models/tipo_pagamento_fiscal.h"

#include <array>

namespace {

struct DadosTipoPagamento {
  TipoPagamentoFiscal tipo;
  const char* nome;
  const char* codigo;
  const char* descricao;
};

const std::array<DadosTipoPagamento, 10>& tabelaTiposPagamento() {
  static const std::array<DadosTipoPagamento, 10> t{{
      {TipoPagamentoFiscal::CASH, "CASH", "01", "Dinheiro"},
      {TipoPagamentoFiscal::CHECK, "CHECK", "02", "Cheque"},
      {TipoPagamentoFiscal::CREDIT_CARD, "CREDIT_CARD", "03", "Cartão de Crédito"},
      {TipoPagamentoFiscal::DEBIT_CARD, "DEBIT_CARD", "04", "Cartão de Débito"},
      {TipoPagamentoFiscal::STORE_CREDIT, "STORE_CREDIT", "05", "Crédito Loja / Fiado"},
      {TipoPagamentoFiscal::FOOD_VOUCHER, "FOOD_VOUCHER", "10", "Vale Alimentação"},
      {TipoPagamentoFiscal::MEAL_VOUCHER, "MEAL_VOUCHER", "11", "Vale Refeição"},
      {TipoPagamentoFiscal::BANK_SLIP, "BANK_SLIP", "15", "Boleto Bancário"},
      {TipoPagamentoFiscal::PIX, "PIX", "17", "Pagamento Instantâneo (PIX)"},
      {TipoPagamentoFiscal::OTHER, "OTHER", "99", "Outros"},
  }};
  return t;
}

const DadosTipoPagamento& dadosTipoPagamento(TipoPagamentoFiscal t) {
  return tabelaTiposPagamento()[static_cast<std::size_t>(t)];
}

}  // namespace

namespace TipoPagamentoFiscalTexto {

QString codigo(TipoPagamentoFiscal t) { return QString::fromLatin1(dadosTipoPagamento(t).codigo); }
QString descricao(TipoPagamentoFiscal t) { return QString::fromUtf8(dadosTipoPagamento(t).descricao); }
QString nome(TipoPagamentoFiscal t) { return QString::fromLatin1(dadosTipoPagamento(t).nome); }
QString textoCompleto(TipoPagamentoFiscal t) { return QStringLiteral("TipoPagamentoFiscal.") + nome(t); }

TipoPagamentoFiscal fromTipoInterno(const QString& texto) {
  using T = TipoPagamentoFiscal;
  const QString t = texto.toUpper().trimmed();
  struct Exato {
    const char* texto;
    T tipo;
  };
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
  return T::OTHER;
}

bool isCodigoCartao(const QString& tPag) {
  return tPag == QLatin1String("03") || tPag == QLatin1String("04") || tPag == QLatin1String("17") ||
         tPag == QLatin1String("10") || tPag == QLatin1String("11");
}

}  // namespace TipoPagamentoFiscalTexto
