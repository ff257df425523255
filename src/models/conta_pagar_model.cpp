/*
 * Moves a payable title between its row and the model. The shared columns go through `lerComum`
 * and `mapaComum`, and only the supplier and payment columns are handled here. Balance and status
 * are worked out again from `valores()` each time a row is written, so changed amounts reach both
 * columns.
 */
#include "models/conta_pagar_model.h"

#include "models/leitura_linha.h"

using namespace LeituraLinha;

ContaPagarModel ContaPagarModel::fromMap(const QVariantMap& r, std::optional<PlanoContaModel> planoConta,
                                         std::optional<LocalContaModel> localConta) {
  constexpr const char* registro = "conta a pagar";
  ContaPagarModel m;
  m.lerComum(r, {registro, false});
  m.fornecedorId = texto(valor(r, "fornecedor_id"));
  m.fornecedorNome = texto(valor(r, "fornecedor_nome"));
  m.dataPagamento = dataOuNada(valor(r, "data_pagamento"));
  m.valorPagoCentavos = inteiro(valor(r, "valor_pago_centavos", "paid_amount_cents"), "valor_pago_centavos", registro);
  m.planoConta = std::move(planoConta);
  m.localConta = std::move(localConta);
  return m;
}

TituloRegras::Valores ContaPagarModel::valores() const {
  // An absent paid amount counts as zero in the rules, while the field itself stays absent and
  // `toMap` passes it on that way.
  return valoresCom(valorPagoCentavos.value_or(0), QStringLiteral("PAGO"));
}

QVariantMap ContaPagarModel::toMap() const {
  QVariantMap m =
      mapaComum(saldoCentavos(), TituloRegras::statusArmazenado(valores(), QStringLiteral("PARCIALMENTE_PAGO")));
  m.insert(QStringLiteral("fornecedor_id"), ouNulo(fornecedorId));
  m.insert(QStringLiteral("fornecedor_nome"), aparado(fornecedorNome));
  m.insert(QStringLiteral("data_pagamento"), ouNulo(dataPagamento));
  m.insert(QStringLiteral("valor_pago_centavos"), ouNulo(valorPagoCentavos));
  return m;
}

ContaPagarModel ContaPagarModel::copyWith(std::optional<QDateTime> novoVencimento,
                                          std::optional<qint64> novoValor) const {
  ContaPagarModel c = *this;
  // An absent argument keeps the current due date or amount.
  if (novoVencimento) c.dataVencimento = *novoVencimento;
  if (novoValor) c.valorCentavos = *novoValor;
  return c;
}
