/*
 * Moves a receivable title between its row and the model, adding customer, sale, card fee and
 * online charge to the shared columns that `lerComum` and `mapaComum` handle. Reading accepts a
 * second column name for some fields, while writing uses one name for each. The balance and status
 * written come from `valores()`, not from what the row held before.
 */
#include "models/conta_receber_model.h"

#include "models/leitura_linha.h"

using namespace LeituraLinha;

ContaReceberModel ContaReceberModel::fromMap(const QVariantMap& r, std::optional<PlanoContaModel> planoConta) {
  constexpr const char* registro = "conta a receber";
  // `s` is a second column name for the same field, handed to `valor` along with the first.
  const auto t = [&r](const char* c, const char* s = nullptr) { return texto(valor(r, c, s)); };
  ContaReceberModel m;
  m.lerComum(r, {registro, true});
  // Has to follow `lerComum`, which may already have set the origin. Only an absent origin is
  // filled here; an empty one is replaced by the sale when `toMap` writes.
  if (!m.origemId) m.origemId = t("venda_id");
  m.clienteId = t("cliente_id", "customer_id");
  m.clienteNome = t("cliente_nome", "customer_name");
  m.vendaId = t("venda_id", "sale_id");
  m.dataRecebimento = dataOuNada(valor(r, "data_recebimento", "payment_date"));
  m.valorRecebidoCentavos =
      inteiro(valor(r, "valor_recebido_centavos", "received_amount_cents"), "valor_recebido_centavos", registro);
  // An absent fee becomes 0, but an absent net value stays absent, so that `toMap` can still
  // derive it.
  m.taxaOperadoraCentavos =
      inteiro(valor(r, "taxa_operadora_centavos"), "taxa_operadora_centavos", registro).value_or(0);
  m.valorLiquidoCentavos = inteiro(valor(r, "valor_liquido_centavos"), "valor_liquido_centavos", registro);
  m.operadoraNome = t("operadora_nome");
  m.cobrancaIdGateway = t("cobranca_id_gateway");
  m.provedorCobranca = t("provedor_cobranca");
  m.boletoUrl = t("boleto_url");
  m.boletoLinhaDigitavel = t("boleto_linha_digitavel");
  m.pixQrcode = t("pix_qrcode");
  m.linkPagamento = t("link_pagamento");
  m.cobrancaStatus = t("cobranca_status");
  m.planoConta = std::move(planoConta);
  return m;
}

TituloRegras::Valores ContaReceberModel::valores() const {
  // A title with no received amount yet enters the rules as zero received.
  return valoresCom(valorRecebidoCentavos.value_or(0), QStringLiteral("RECEBIDO"));
}

QVariantMap ContaReceberModel::toMap() const {
  QVariantMap m =
      mapaComum(saldoCentavos(), TituloRegras::statusArmazenado(valores(), QStringLiteral("PARCIALMENTE_RECEBIDO")));
  // a sale's title keeps its sale as the origin
  m.insert(QStringLiteral("origem_id"), ouNulo(origemId && !origemId->isEmpty() ? origemId : vendaId));
  m.insert(QStringLiteral("cliente_id"), ouNulo(clienteId));
  m.insert(QStringLiteral("cliente_nome"), aparado(clienteNome));
  m.insert(QStringLiteral("venda_id"), ouNulo(vendaId));
  m.insert(QStringLiteral("data_recebimento"), ouNulo(dataRecebimento));
  m.insert(QStringLiteral("valor_recebido_centavos"), ouNulo(valorRecebidoCentavos));
  m.insert(QStringLiteral("taxa_operadora_centavos"), taxaOperadoraCentavos);
  // A net value already present is written as it is; otherwise it is amount less fee: 10000 with a
  // fee of 350 gives 9650.
  m.insert(QStringLiteral("valor_liquido_centavos"),
           valorLiquidoCentavos.value_or(valorCentavos - taxaOperadoraCentavos));
  m.insert(QStringLiteral("operadora_nome"), aparado(operadoraNome));
  m.insert(QStringLiteral("cobranca_id_gateway"), ouNulo(cobrancaIdGateway));
  m.insert(QStringLiteral("provedor_cobranca"), ouNulo(provedorCobranca));
  m.insert(QStringLiteral("boleto_url"), ouNulo(boletoUrl));
  m.insert(QStringLiteral("boleto_linha_digitavel"), ouNulo(boletoLinhaDigitavel));
  m.insert(QStringLiteral("pix_qrcode"), ouNulo(pixQrcode));
  m.insert(QStringLiteral("link_pagamento"), ouNulo(linkPagamento));
  m.insert(QStringLiteral("cobranca_status"), ouNulo(cobrancaStatus));
  return m;
}
