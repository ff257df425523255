/*
 * Converts a sale payment between its in-memory form and a key/value map, in both directions.
 * fromMap starts from a default-built model and replaces fields with what the map yields, so a
 * default from the struct or from the read itself stands in for a missing value. Amounts are whole
 * cents in both directions, with no scaling. formaPagamentoTipo takes part in neither direction:
 * it is lost on a round trip and whoever needs it must fill it again.
 */
#include "models/venda_pagamento_model.h"

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

namespace {
constexpr const char* kRegistroPagamento = "pagamento da venda";
}

// Six fields, from vendaId to trocoCentavos, are looked up with an English key beside the
// Portuguese one. toMap writes the Portuguese one, so the two key sets are not symmetrical.
VendaPagamentoModel VendaPagamentoModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  VendaPagamentoModel p;
  // A missing or empty id leaves the new UUID from the member's initializer in place.
  if (auto v = texto(valor(m, "id")); v && !v->isEmpty()) p.id = *v;
  p.vendaId = texto(valor(m, "venda_id", "sale_id"));
  p.formaPagamentoId = texto(valor(m, "forma_pagamento_id", "payment_method_id"));
  p.formaPagamentoNome = texto(valor(m, "forma_pagamento_nome", "payment_method")).value_or(QStringLiteral("Dinheiro"));
  p.valorCentavos =
      inteiro(valor(m, "valor_centavos", "amount_cents"), "valor_centavos", kRegistroPagamento).value_or(0);
  p.valorRecebidoCentavos =
      inteiro(valor(m, "valor_recebido_centavos", "received_cents"), "valor_recebido_centavos", kRegistroPagamento)
          .value_or(0);
  p.trocoCentavos =
      inteiro(valor(m, "troco_centavos", "change_cents"), "troco_centavos", kRegistroPagamento).value_or(0);
  // Held in local time. When no date comes back, dataHora keeps the moment at which p was built.
  if (auto d = LeituraLinha::dataHora(valor(m, "data_hora"), "data_hora", kRegistroPagamento)) p.dataHora = d->toLocalTime();
  p.acrescimoCentavos = inteiro(valor(m, "acrescimo_centavos"), "acrescimo_centavos", kRegistroPagamento).value_or(0);
  p.taxaOperadoraCentavos =
      inteiro(valor(m, "taxa_operadora_centavos"), "taxa_operadora_centavos", kRegistroPagamento).value_or(0);
  p.valorLiquidoCentavos = inteiro(valor(m, "valor_liquido_centavos"), "valor_liquido_centavos", kRegistroPagamento);
  // Tests for presence, not for zero, so a stored net of 0 is kept. With valorCentavos 10000 and
  // taxaOperadoraCentavos 250 the net becomes 9750; both must already be read. After this the net
  // is set, so changing either amount later no longer moves valorLiquido().
  if (!p.valorLiquidoCentavos) p.valorLiquidoCentavos = p.valorCentavos - p.taxaOperadoraCentavos;
  p.operadoraNome = texto(valor(m, "operadora_nome"));
  p.diasRecebimento = inteiro(valor(m, "dias_recebimento"), "dias_recebimento", kRegistroPagamento);
  if (auto t = texto(valor(m, "data_prevista_recebimento"))) {
    const QDateTime d = DateFormatter::parseIsoStringOrNull(*t);
    // A text that does not parse leaves the field absent, so toMap writes a null instead of
    // formatting an invalid date.
    if (d.isValid()) p.dataPrevistaRecebimento = d;
  }
  p.parcelas = static_cast<int>(inteiro(valor(m, "parcelas"), "parcelas", kRegistroPagamento).value_or(1));
  p.paymentTransactionId = texto(valor(m, "payment_transaction_id"));
  p.provider = texto(valor(m, "provider"));
  p.terminalId = texto(valor(m, "terminal_id"));
  p.cardBrand = texto(valor(m, "card_brand"));
  p.nsu = texto(valor(m, "nsu"));
  p.authorizationCode = texto(valor(m, "authorization_code"));
  p.tipoIntegracao = texto(valor(m, "tipo_integracao")).value_or(QStringLiteral("2"));
  p.cnpjCredenciadora = texto(valor(m, "cnpj_credenciadora"));
  return p;
}

QVariantMap VendaPagamentoModel::toMap() const {
  using LeituraLinha::ouNulo;
  QVariantMap m{{QStringLiteral("id"), id}};
  // Without a sale the key itself is left out, while the optional fields below keep their key in
  // the map whether or not they hold a value.
  if (vendaId) m.insert(QStringLiteral("venda_id"), *vendaId);
  m.insert(QStringLiteral("forma_pagamento_id"), ouNulo(formaPagamentoId));
  m.insert(QStringLiteral("forma_pagamento_nome"), formaPagamentoNome);
  m.insert(QStringLiteral("valor_centavos"), valorCentavos);
  m.insert(QStringLiteral("valor_recebido_centavos"), valorRecebidoCentavos);
  m.insert(QStringLiteral("troco_centavos"), trocoCentavos);
  m.insert(QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora));
  m.insert(QStringLiteral("acrescimo_centavos"), acrescimoCentavos);
  m.insert(QStringLiteral("taxa_operadora_centavos"), taxaOperadoraCentavos);
  // Goes through the accessor so that a model built by hand, with no net set, is still written
  // with amount minus fee.
  m.insert(QStringLiteral("valor_liquido_centavos"), valorLiquido());
  m.insert(QStringLiteral("operadora_nome"), ouNulo(operadoraNome));
  m.insert(QStringLiteral("dias_recebimento"), ouNulo(diasRecebimento));
  m.insert(QStringLiteral("data_prevista_recebimento"),
           dataPrevistaRecebimento ? QVariant(DateFormatter::toIsoString(*dataPrevistaRecebimento)) : QVariant());
  m.insert(QStringLiteral("parcelas"), parcelas);
  m.insert(QStringLiteral("payment_transaction_id"), ouNulo(paymentTransactionId));
  m.insert(QStringLiteral("provider"), ouNulo(provider));
  m.insert(QStringLiteral("terminal_id"), ouNulo(terminalId));
  m.insert(QStringLiteral("card_brand"), ouNulo(cardBrand));
  m.insert(QStringLiteral("nsu"), ouNulo(nsu));
  m.insert(QStringLiteral("authorization_code"), ouNulo(authorizationCode));
  m.insert(QStringLiteral("tipo_integracao"), tipoIntegracao);
  m.insert(QStringLiteral("cnpj_credenciadora"), ouNulo(cnpjCredenciadora));
  return m;
}
