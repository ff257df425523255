// A status read taken after an uncertain refund counts as the money given back only when it
// names the payment asked about and the amount charged; a read naming another order, another
// payment or another amount, or naming no payment or no amount, leaves the attempt as it was,
// its own ids untouched.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "pagamentos_nuvem_fixture.h"
#include "services/payments/infinite_pay_payment_service.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/stone_payment_service.h"

namespace {

class LeituraEstornoTest : public PagamentosNuvemFixture {};

// Rows are filled by position (name, body, verdict), so a new field belongs at the end.
struct Leitura {
  const char* nome;
  QByteArray corpo;
  // True expects REFUNDED; false expects the attempt to stay in RECONCILIATION_REQUIRED. No third
  // outcome is accepted.
  bool confere;
};

// The blocks below use designated initialisers, which C++ requires in declaration order: nome,
// then integracao, then caminho. Keep that order when moving fields.
struct Provedor {
  const char* nome;
  QString chaveUrl;  // the setting with the provider's address, and what follows the stand-in's
  QString sufixoUrl;
  PagamentoIntegracaoModel integracao;
  PagamentoTransacaoModel tentativa;
  // Used both to queue the replies and to count the requests, so it must be the exact path the
  // service asks for, built from the id that the attempt holds.
  QByteArray caminho;  // the read's GET path
  QList<Leitura> leituras;
};

// Takes the amount in cents (1250 is R$ 12,50) and sets no provider id; each block adds just the
// ids its attempt is meant to know.
PagamentoTransacaoModel tentativa(PaymentProviderType p, qint64 valor, const QString& tipo) {
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("t-1");
  t.provider = p;
  t.amountCents = valor;
  t.paymentMethodTipo = tipo;
  t.idempotencyKey = QStringLiteral("idem-1");
  // the refund went unanswered: the attempt waits for a read
  t.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
  return t;
}

TEST_F(LeituraEstornoTest, SoOPagamentoPedidoEOValorCobradoContamComoEstornados) {
  QList<Provedor> provedores;
  {
    Provedor p{.nome = "Stone",
               .integracao = {QStringLiteral("emp-1"), PaymentProviderType::STONE},
               .caminho = "/v1/pos/orders/ord-1"};
    p.chaveUrl = StonePaymentService::kChaveUrlProducao;
    p.sufixoUrl = QStringLiteral("/v1/");
    p.integracao.stoneApiKey = QStringLiteral("sk_teste");
    p.tentativa = tentativa(PaymentProviderType::STONE, 1250, QStringLiteral("DEBITO"));
    p.tentativa.providerOrderId = QStringLiteral("ord-1");
    p.tentativa.providerPaymentId = QStringLiteral("pay-1");
    p.tentativa.providerTransactionId = QStringLiteral("stx-1");
    // One matching id is enough when nothing contradicts it: stx-1 alone with 1250 counts. A
    // contradiction is not outweighed by a match, so ord-1 with pay-2 is refused, and the right
    // amount with no id proves nothing.
    p.leituras = {
        {"o pedido", R"({"order_id":"ord-1","payment_id":"pay-1","status":"REFUNDED","amount":1250})", true},
        {"outra ordem", R"({"order_id":"ord-2","payment_id":"pay-1","status":"REFUNDED","amount":1250})", false},
        {"outro pagamento", R"({"order_id":"ord-1","payment_id":"pay-2","status":"REFUNDED","amount":1250})", false},
        {"um centavo", R"({"order_id":"ord-1","payment_id":"pay-1","status":"REFUNDED","amount":1})", false},
        {"parcial de outra ordem", R"({"order_id":"ord-9","status":"PARTIALLY_REFUNDED","amount":1250})", false},
        {"pela transação", R"({"transaction_id":"stx-1","status":"REFUNDED","amount":1250})", true},
        {"sem dizer qual", R"({"status":"REFUNDED"})", false},
        {"sem dizer qual, com o valor", R"({"status":"REFUNDED","amount":1250})", false},
        {"sem o valor", R"({"order_id":"ord-1","payment_id":"pay-1","status":"REFUNDED"})", false},
    };
    provedores << p;
  }
  {
    Provedor p{.nome = "Mercado Pago PIX",
               .integracao = {QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO},
               .caminho = "/v1/payments/123456789"};
    p.chaveUrl = MercadoPagoPaymentService::kChaveUrl;
    p.sufixoUrl = QStringLiteral("");
    p.integracao.mpAccessToken = QStringLiteral("APP_USR-teste");
    p.tentativa = tentativa(PaymentProviderType::MERCADO_PAGO, 1250, QStringLiteral("PIX"));
    p.tentativa.providerPaymentId = QStringLiteral("123456789");
    // Here the amount comes in reais and the id as a JSON number: 12.5 has to match 1250 cents,
    // and 123456789 the id kept as text. 0.01 is one cent and is refused.
    p.leituras = {
        {"o pagamento", R"({"id":123456789,"status":"refunded","transaction_amount":12.5})", true},
        {"outro pagamento", R"({"id":7777,"status":"refunded","transaction_amount":12.5})", false},
        {"um centavo", R"({"id":123456789,"status":"refunded","transaction_amount":0.01})", false},
        {"sem dizer qual", R"({"status":"charged_back"})", false},
    };
    provedores << p;
  }
  {
    Provedor p{.nome = "Mercado Pago Point",
               .integracao = {QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO},
               .caminho = "/v1/orders/ORD-7"};
    p.chaveUrl = MercadoPagoPaymentService::kChaveUrl;
    p.sufixoUrl = QStringLiteral("");
    p.integracao.mpAccessToken = QStringLiteral("APP_USR-teste");
    // Same provider as the block above, but this attempt has an order id and is read under
    // /v1/orders, where the payment and its amount sit nested inside the order.
    p.tentativa = tentativa(PaymentProviderType::MERCADO_PAGO, 1999, QStringLiteral("CREDITO"));
    p.tentativa.providerOrderId = QStringLiteral("ORD-7");
    p.tentativa.providerPaymentId = QStringLiteral("P1");
    p.tentativa.providerTransactionId = QStringLiteral("R9");
    // The two literals join into one JSON body. The amount is text here, and "19.99" has to match
    // 1999 cents.
    const QByteArray estornado = R"({"id":"ORD-7","status":"refunded","transactions":{"payments":[{"id":"P1",)"
                                 R"("status":"refunded","amount":"19.99","reference_id":"R9"}]}})";
    // QByteArray::replace edits in place, so each variant works on its own copy. Only one value
    // changes at a time: the ORD-8 reply still carries P1, R9 and 19.99 and must be refused all
    // the same.
    p.leituras = {
        {"a ordem", estornado, true},
        {"outra ordem", QByteArray(estornado).replace("ORD-7", "ORD-8"), false},
        {"outro pagamento", QByteArray(estornado).replace("\"P1\"", "\"P2\""), false},
        {"um centavo", QByteArray(estornado).replace("19.99", "0.01"), false},
        {"sem dizer qual", R"({"status":"refunded"})", false},
        {"sem o valor",
         R"({"id":"ORD-7","status":"refunded","transactions":{"payments":[{"id":"P1",)"
         R"("status":"refunded","reference_id":"R9"}]}})",
         false},
    };
    provedores << p;
  }
  {
    Provedor p{.nome = "InfinitePay",
               .integracao = {QStringLiteral("emp-1"), PaymentProviderType::INFINITE_PAY},
               .caminho = "/v2/cloud-pos/orders/io-1"};
    // The sandbox address key goes with ambiente "sandbox" below; change the two together.
    p.chaveUrl = InfinitePayPaymentService::kChaveUrlSandbox;
    p.sufixoUrl = QStringLiteral("/v2");
    p.integracao.ambiente = QStringLiteral("sandbox");
    p.integracao.infinitePayApiKey = QStringLiteral("ipk_teste");
    p.integracao.infinitePayHandle = QStringLiteral("loja");
    p.tentativa = tentativa(PaymentProviderType::INFINITE_PAY, 3990, QStringLiteral("DEBITO"));
    // The order's id is kept as the transaction id, and providerOrderId stays unset. The reply
    // naming order_id io-3 therefore also checks that a foreign id is not copied into the empty
    // field.
    p.tentativa.providerTransactionId = QStringLiteral("io-1");
    p.leituras = {
        {"a ordem", R"({"id":"io-1","status":"REFUNDED","amount":3990})", true},
        {"outra ordem", R"({"id":"io-2","status":"REFUNDED","amount":3990})", false},
        {"outra ordem pelo nome do pedido", R"({"order_id":"io-3","status":"REVERSED","amount":3990})", false},
        {"um centavo", R"({"id":"io-1","status":"REFUNDED","amount":1})", false},
        {"sem dizer qual", R"({"status":"REFUNDED"})", false},
        {"sem o valor", R"({"id":"io-1","status":"REFUNDED"})", false},
    };
    provedores << p;
  }

  for (const Provedor& p : provedores) {
    configurar(p.chaveUrl, provedor.baseUrl() + p.sufixoUrl);
    // Stays null for a provider with no branch below, so a new kind of provider in the table needs
    // its own branch before the inner loop uses the pointer.
    std::unique_ptr<PagamentoProvedorInterface> provedorReal;
    if (p.integracao.provider == PaymentProviderType::STONE) provedorReal = std::make_unique<StonePaymentService>(ctx);
    if (p.integracao.provider == PaymentProviderType::MERCADO_PAGO)
      provedorReal = std::make_unique<MercadoPagoPaymentService>(ctx);
    if (p.integracao.provider == PaymentProviderType::INFINITE_PAY)
      provedorReal = std::make_unique<InfinitePayPaymentService>(ctx);
    for (const Leitura& l : p.leituras) {
      // The expectations do not stop the loop, so this names the provider and reply behind each
      // failure.
      SCOPED_TRACE(std::string(p.nome) + ": " + l.nome);
      provedor.enfileirar("GET", p.caminho, json(200, l.corpo));
      // The result goes into a separate value; feeding it back would let one REFUNDED reply decide
      // the rows after it.
      const PagamentoTransacaoModel r = provedorReal->consultarStatus(p.integracao, p.tentativa);
      EXPECT_EQ(r.status,
                l.confere ? PaymentTransactionStatus::REFUNDED : PaymentTransactionStatus::RECONCILIATION_REQUIRED);
      // the refund is asked again, and reconciled, with the attempt's own ids
      EXPECT_EQ(r.providerOrderId, p.tentativa.providerOrderId);
      EXPECT_EQ(r.providerPaymentId, p.tentativa.providerPaymentId);
      EXPECT_EQ(r.providerTransactionId, p.tentativa.providerTransactionId);
      EXPECT_EQ(r.amountCents, p.tentativa.amountCents);
    }
    // One GET per reply, nine for Stone, shows that each verdict came from a real read. The count
    // is per path, so two table entries sharing a path would add up and fail here.
    EXPECT_EQ(provedor.pedidos("GET", p.caminho).size(), p.leituras.size()) << p.nome;
  }
}

}  // namespace
