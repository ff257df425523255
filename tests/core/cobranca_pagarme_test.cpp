// The Pagar.me billing adapter against its stand-in on 127.0.0.1: orders, links and
// subscriptions as Pagar.me reads them, and a customer that is never replaced by its document.
#include "pagamentos_nuvem_fixture.h"

#include <atomic>
#include <thread>

#include "core/app_exception.h"
#include "services/cobranca/pagarme_cobranca_service.h"

namespace {

class CobrancaPagarMeTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    ctx.limiteRequisicaoMs = 0;
    // The base URL already ends in /core/v5, so every path queued or looked up in the tests starts
    // with it.
    configurar(PagarMeCobrancaService::kChaveUrl, provedor.baseUrl() + QStringLiteral("/core/v5"));
    // Two different keys are set so that a mix-up shows: the Authorization header is expected to
    // carry clientSecret, not apiKey.
    config = CobrancaIntegracaoModel::criar({.empresaId = QStringLiteral("emp-1"),
                                             .provedor = CobrancaProvedor::PAGARME,
                                             .ativo = true,
                                             .apiKey = QStringLiteral("sk_chave"),
                                             .clientSecret = QStringLiteral("sk_segredo")});
    cliente.id = QStringLiteral("cli-1");
    cliente.nome = QStringLiteral("Padaria Central");
    // A CNPJ with letters. Only the punctuation may go: it is searched and registered as
    // 12ABC34501DE35, and stripping it down to digits would break both.
    cliente.cpfCnpj = QStringLiteral("12.ABC.345/01DE-35");
    cliente.celular = QStringLiteral("(91) 98888-7777");
    conta.id = QStringLiteral("cr-1");
    conta.descricao = QStringLiteral("Mensalidade");
    // Centavos, sent as they are: 15050 is R$ 150,50.
    conta.valorCentavos = 15050;
    conta.dataVencimento = QDateTime(QDate(2027, 1, 10), QTime(12, 0), Qt::UTC);
  }
  PagarMeCobrancaService pagarme() { return PagarMeCobrancaService(ctx); }
  // Answers for a customer the gateway doesn't know: the search by document comes back empty, then
  // the registration returns the id cus_pg.
  void clienteNovo() {
    provedor.enfileirar("GET", "/core/v5/customers?document=12ABC34501DE35", json(200, R"({"data":[]})"));
    provedor.enfileirar("POST", "/core/v5/customers", json(200, R"({"id":"cus_pg"})"));
  }

  CobrancaIntegracaoModel config;
  ClienteModel cliente;
  ContaReceberModel conta;
};

}  // namespace

TEST_F(CobrancaPagarMeTest, OrdersLinksAndSubscriptionsAreSentAsPagarMeReadsThem) {
  const struct {
    const char* nome;
    // Takes the service as a parameter because the loop builds a new one for each case.
    std::function<void(PagarMeCobrancaService&)> chamar;
    QString path;
    QByteArray resposta;
    QString corpo;
  } casos[] = {
      {"boleto",
       [&](PagarMeCobrancaService& p) {
         p.gerarBoleto(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
       },
       "/core/v5/orders",
       R"({"id":"or_1","charges":[{"id":"ch_1","last_transaction":{"pdf":"https://127.0.0.1/b.pdf","line":"237"}}]})",
       R"({"customer_id":"cus_pg","items":[{"amount":15050,"description":"Mensalidade","quantity":1,"code":"ITEM_cr-1"}],"payments":[{"payment_method":"boleto","boleto":{"instructions":"Não receber após o vencimento.","due_at":"2027-01-10T12:00:00.000Z"}}],"code":"CONTA_REC_cr-1"})"},
      {"pix",
       [&](PagarMeCobrancaService& p) {
         // One second is asked for, but the expected expires_in is 86400, a full day: the duration
         // is not passed on as given.
         p.gerarPix(cliente, config, conta, std::chrono::seconds(1), QStringLiteral("CONTA_REC_") + conta.id);
       },
       "/core/v5/orders", R"({"id":"or_2","charges":[{"id":"ch_2","last_transaction":{"qr_code":"000201pg"}}]})",
       R"({"customer_id":"cus_pg","items":[{"amount":15050,"description":"Cobrança PIX #cr-1","quantity":1}],"payments":[{"payment_method":"pix","pix":{"expires_in":86400}}],"code":"CONTA_REC_cr-1"})"},
      {"link",
       [&](PagarMeCobrancaService& p) {
         // Unlike an order, the expected link body has neither customer_id nor the CONTA_REC_
         // code; the customer appears only by name, in the title.
         p.gerarLinkPagamento(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
       },
       "/core/v5/payment-links", R"({"id":"pl_1","url":"https://127.0.0.1/pl"})",
       R"({"name":"Fatura #cr-1 - Padaria Central","type":"order","amount":15050,"is_building":false,"payment_settings":{"accepted_payment_methods":["credit_card","boleto","pix"]},"cart_settings":{"items":[{"amount":15050,"description":"Mensalidade","quantity":1,"default_quantity":1}]}})"},
      {"assinatura",
       [&](PagarMeCobrancaService& p) {
         CobrancaContratoRecorrenteModel c;
         c.id = QStringLiteral("ctr-1");
         c.titulo = QStringLiteral("Plano trimestral");
         c.valorCentavos = 9900;
         // There is no quarterly interval in the body: TRIMESTRAL becomes interval "month" with
         // interval_count 3.
         c.periodicidade = RecorrenciaPeriodicidade::TRIMESTRAL;
         EXPECT_EQ(p.criarAssinaturaRecorrente(cliente, config, c).gatewaySubscriptionId.value_or(""), "sub_pg");
       },
       "/core/v5/subscriptions", R"({"id":"sub_pg"})",
       R"({"customer_id":"cus_pg","payment_method":"boleto","currency":"BRL","interval":"month","interval_count":3,"pricing_scheme":{"scheme_type":"unit","price":9900},"quantity":1,"description":"Plano trimestral","code":"ctr-1"})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The search finds the customer this time, so cus_pg must come from this answer and no
    // registration should follow.
    provedor.enfileirar("GET", "/core/v5/customers?document=12ABC34501DE35",
                        json(200, R"({"data":[{"id":"cus_pg"}]})"));
    provedor.enfileirar("POST", c.path, json(200, c.resposta));
    PagarMeCobrancaService p = pagarme();
    c.chamar(p);
    const auto enviados = provedor.pedidos("POST", c.path);
    // Stops the test here, since last() on an empty list is invalid. Boleto and pix post to the
    // same path, so last() is what picks the current case's request.
    ASSERT_FALSE(enviados.isEmpty());
    // Compared as text, so key order and spacing count as well as the values.
    EXPECT_EQ(QString::fromUtf8(enviados.last().body), c.corpo);
    // the secret key authenticates, with an empty password
    EXPECT_EQ(enviados.last().header("authorization"), "Basic " + QByteArray("sk_segredo:").toBase64());
    EXPECT_FALSE(enviados.last().header("idempotency-key").isEmpty());
  }
  EXPECT_TRUE(provedor.pedidos("POST", "/core/v5/customers").isEmpty());
}

TEST_F(CobrancaPagarMeTest, ACustomerIsRegisteredWithWhatItHasAndARefusalFailsTheCharge) {
  clienteNovo();
  provedor.enfileirar("POST", "/core/v5/orders", json(200, R"({"id":"or_1"})"));
  PagarMeCobrancaService p = pagarme();
  const auto t = p.gerarBoleto(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
  EXPECT_EQ(t.gatewayPaymentId.value_or(""), "or_1");  // no charge in the answer: the order's id
  // The document has 14 characters, hence "company" and "CNPJ". The phone (91) 98888-7777 is split
  // into area 91 and number 988887777, with country code 55 added.
  EXPECT_EQ(
      QString::fromUtf8(provedor.pedidos("POST", "/core/v5/customers").first().body),
      R"({"name":"Padaria Central","type":"company","document":"12ABC34501DE35","document_type":"CNPJ","phones":{"mobile_phone":{"country_code":"55","area_code":"91","number":"988887777"}}})");

  // refused: the charge is not sent under the customer's document instead
  provedor.enfileirar("GET", "/core/v5/customers?document=12ABC34501DE35", json(200, R"({"data":[]})"));
  provedor.enfileirar("POST", "/core/v5/customers", json(422, R"({"message":"document invalid"})"));
  // The boleto above has already posted an order, so the check is that this count doesn't grow,
  // not that it is zero.
  const int pedidosAntes = provedor.pedidos("POST", "/core/v5/orders").size();
  try {
    p.gerarPix(cliente, config, conta, std::chrono::seconds(1), QStringLiteral("CONTA_REC_") + conta.id);
    ADD_FAILURE() << "a charge without a customer at the gateway";
  } catch (const AppException& e) {
    // The message keeps the HTTP status and the gateway's raw body, so the reason for the refusal
    // reaches the caller.
    EXPECT_EQ(e.mensagem(), R"(Falha ao cadastrar cliente no Pagar.me (422): {"message":"document invalid"})");
  }
  EXPECT_EQ(provedor.pedidos("POST", "/core/v5/orders").size(), pedidosAntes);
  // A customer with only a name: without a document the charge must throw as well.
  ClienteModel semDoc(QStringLiteral("Consumidor"));
  EXPECT_THROW(p.gerarBoleto(semDoc, config, conta, QStringLiteral("CONTA_REC_") + conta.id), AppException);
}

TEST_F(CobrancaPagarMeTest, AStalledOrderIsSentAgainWithTheSameIdempotencyKey) {
  std::atomic<int> vistos{0};
  // vistos++ yields the old value and is reached only for order posts, so just the first of them
  // sleeps; the customer search and the retry are answered at once.
  provedor.aoReceber([&](const ProvedorPagamentoStandIn::Pedido& p) {
    if (p.method == "POST" && p.path == "/core/v5/orders" && vistos++ == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(900));
  });
  // Fixed rather than queued, because the same order answer has to serve both attempts.
  provedor.fixar("GET", "/core/v5/customers?document=12ABC34501DE35", json(200, R"({"data":[{"id":"cus_pg"}]})"));
  provedor.fixar("POST", "/core/v5/orders", json(200, R"({"id":"or_1"})"));
  // Shorter than the 900 ms stall, so the first attempt runs out of time while the retry fits. It
  // is set before the service is built.
  ctx.limiteRequisicaoMs = 300;
  PagarMeCobrancaService p = pagarme();
  p.gerarBoleto(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
  // the stalled request is recorded once its answer is sent
  EXPECT_TRUE(QTest::qWaitFor([&] { return provedor.pedidos("POST", "/core/v5/orders").size() == 2; }, 3000));
  const auto enviados = provedor.pedidos("POST", "/core/v5/orders");
  ASSERT_EQ(enviados.size(), 2);
  // An equal key lets the gateway recognise the retry as the same order; a fresh one could bill
  // the customer twice. Equality also holds whichever of the two was recorded first.
  EXPECT_EQ(enviados.first().header("idempotency-key"), enviados.last().header("idempotency-key"));
  EXPECT_EQ(enviados.first().body, enviados.last().body);
}

TEST_F(CobrancaPagarMeTest, QueriesAndCancellationsAddressTheChargeOrTheLink) {
  PagarMeCobrancaService p = pagarme();
  CobrancaTransacaoModel t;
  t.gatewayPaymentId = QStringLiteral("ch_1");
  t.metodo = CobrancaMetodo::BOLETO;
  // A failed charge maps to CANCELADO, not to a status of its own, and a pending one stays
  // PENDENTE.
  for (const auto& [resposta, status] :
       {std::pair<const char*, CobrancaStatus>{R"({"status":"paid","paid_at":"2026-03-09T12:00:00Z"})",
                                               CobrancaStatus::PAGO},
        {R"({"status":"failed"})", CobrancaStatus::CANCELADO},
        {R"({"status":"pending"})", CobrancaStatus::PENDENTE}}) {
    provedor.enfileirar("GET", "/core/v5/charges/ch_1", json(200, resposta));
    EXPECT_EQ(p.consultarCobranca(config, t).status, status) << resposta;
  }
  // A copy, so t still points at charge ch_1 for the cancellation below. metodo decides the
  // address: LINK_PAGAMENTO goes to payment-links, BOLETO to charges.
  CobrancaTransacaoModel link = t;
  link.metodo = CobrancaMetodo::LINK_PAGAMENTO;
  link.gatewayPaymentId = QStringLiteral("pl_1");
  provedor.enfileirar("GET", "/core/v5/payment-links/pl_1", json(200, R"({"status":"canceled"})"));
  EXPECT_EQ(p.consultarCobranca(config, link).status, CobrancaStatus::CANCELADO);
  // A link is cancelled with PATCH on its /cancel path, a charge with DELETE on the charge itself.
  provedor.enfileirar("PATCH", "/core/v5/payment-links/pl_1/cancel", json(200, R"({})"));
  EXPECT_TRUE(p.cancelarCobranca(config, link));
  // A refused cancellation is reported as false, whereas a refused customer registration throws.
  provedor.enfileirar("DELETE", "/core/v5/charges/ch_1", json(400, R"({})"));
  EXPECT_FALSE(p.cancelarCobranca(config, t));
  // The connection test asks for a page of one customer; an empty list still passes.
  provedor.enfileirar("GET", "/core/v5/customers?page=1&size=1", json(200, R"({"data":[]})"));
  EXPECT_TRUE(p.testarConexao(config));
}
