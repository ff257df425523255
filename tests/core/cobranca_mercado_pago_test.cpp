// The Mercado Pago billing adapter against its stand-in on 127.0.0.1: payments, checkout
// preferences and plans as Mercado Pago reads them, with nothing of the payer made up.
#include "pagamentos_nuvem_fixture.h"

#include "core/app_exception.h"
#include "services/cobranca/mercado_pago_cobranca_service.h"

namespace {

// Shared setup for the Mercado Pago tests. The customer is complete, address included, so a test
// about a missing part can blank just that one and know what caused the refusal.
class CobrancaMercadoPagoTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    ctx.limiteRequisicaoMs = 0;
    configurar(MercadoPagoCobrancaService::kChaveUrl, provedor.baseUrl());
    // The return address is a setting of its own and comes back as back_url in the subscription
    // plan's body.
    configurar(MercadoPagoCobrancaService::kChaveRetornoAssinatura,
               QStringLiteral("https://127.0.0.1/retorno-assinatura"));
    config = CobrancaIntegracaoModel::criar({.empresaId = QStringLiteral("emp-1"),
                                             .provedor = CobrancaProvedor::MERCADO_PAGO,
                                             .ativo = true,
                                             .apiKey = QStringLiteral("APP_USR-cobranca")});
    cliente.id = QStringLiteral("cli-1");
    cliente.nome = QStringLiteral("Padaria Central");
    cliente.cpfCnpj = QStringLiteral("12.ABC.345/01DE-35");
    cliente.email = QStringLiteral("financeiro@padaria.com.br");
    // Sent as 66000000: the postal code loses its punctuation just as the CNPJ above does.
    cliente.cep = QStringLiteral("66.000-000");
    cliente.logradouro = QStringLiteral("Travessa Mauriti");
    cliente.numero = QStringLiteral("100");
    cliente.bairro = QStringLiteral("Marco");
    cliente.cidadeNome = QStringLiteral("Belém");
    cliente.estadoSigla = QStringLiteral("PA");
    conta.id = QStringLiteral("X");
    conta.descricao = QStringLiteral("Mensalidade");
    // Mercado Pago is given reais as a JSON number, so 15050 cents appear as 150.5 in the bodies,
    // without the trailing zero.
    conta.valorCentavos = 15050;
    // The boleto expires at exactly this instant, while the payment link gets one more day and
    // ends on 2027-01-11 at the same hour.
    conta.dataVencimento = QDateTime(QDate(2027, 1, 10), QTime(12, 0), Qt::UTC);
  }
  MercadoPagoCobrancaService mp() { return MercadoPagoCobrancaService(ctx); }

  CobrancaIntegracaoModel config;
  ClienteModel cliente;
  ContaReceberModel conta;
};

}  // namespace

// Compares the whole body, the bearer and the idempotency key of each kind of charge. The stored
// amount must stay in cents although the request carries reais.
TEST_F(CobrancaMercadoPagoTest, EachChargeIsSentAsMercadoPagoReadsIt) {
  const struct {
    const char* nome;
    std::function<CobrancaTransacaoModel(MercadoPagoCobrancaService&)> chamar;
    QString path;
    QByteArray resposta;
    QString corpo;
  } casos[] = {
      {"boleto",
       [&](MercadoPagoCobrancaService& m) {
         // The boleto is the one case here whose payer carries an address, which is why the
         // address parts are required in the next test.
         return m.gerarBoleto(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
       },
       "/v1/payments",
       R"({"id":123,"transaction_details":{"digitable_line":"2379","external_resource_url":"https://127.0.0.1/b","barcode":{"content":"237"}}})",
       R"({"transaction_amount":150.5,"description":"Cobrança #X - Mensalidade","payment_method_id":"bolbradesco","date_of_expiration":"2027-01-10T12:00:00.000Z","payer":{"email":"financeiro@padaria.com.br","first_name":"Padaria Central","identification":{"type":"CNPJ","number":"12ABC34501DE35"},"address":{"zip_code":"66000000","street_name":"Travessa Mauriti","street_number":"100","neighborhood":"Marco","city":"Belém","federal_unit":"PA"}},"external_reference":"CONTA_REC_X"})"},
      {"pix",
       [&](MercadoPagoCobrancaService& m) {
         // The expected expiry is a fixed instant and unrelated to the due date in 2027, so the
         // text can match only while the fixture holds the adapter's clock still.
         return m.gerarPix(cliente, config, conta, std::chrono::seconds(1), QStringLiteral("CONTA_REC_") + conta.id);
       },
       "/v1/payments",
       R"({"id":124,"point_of_interaction":{"transaction_data":{"qr_code":"000201mp","qr_code_base64":"iVBO"}}})",
       R"({"transaction_amount":150.5,"description":"Cobrança PIX #X - Mensalidade","payment_method_id":"pix","date_of_expiration":"2026-03-10T17:00:00.000Z","payer":{"email":"financeiro@padaria.com.br","first_name":"Padaria Central","identification":{"type":"CNPJ","number":"12ABC34501DE35"}},"external_reference":"CONTA_REC_X"})"},
      {"link",
       [&](MercadoPagoCobrancaService& m) {
         // A checkout preference, not a payment: it has a path of its own, lists items with a unit
         // price, and names the payer only by name and e-mail.
         return m.gerarLinkPagamento(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
       },
       "/checkout/preferences", R"({"id":"pref-1","init_point":"https://127.0.0.1/checkout?pref=1&a=b"})",
       R"({"items":[{"id":"X","title":"Mensalidade","quantity":1,"currency_id":"BRL","unit_price":150.5}],"payer":{"name":"Padaria Central","email":"financeiro@padaria.com.br"},"external_reference":"CONTA_REC_X","expires":true,"expiration_date_to":"2027-01-11T12:00:00.000Z"})"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Boleto and PIX share /v1/payments, so each reply is queued right before its call and the
    // request is then read with last().
    provedor.enfileirar("POST", c.path, json(201, c.resposta));
    MercadoPagoCobrancaService m = mp();
    const auto t = c.chamar(m);
    const auto p = provedor.pedidos("POST", c.path).last();
    EXPECT_EQ(QString::fromUtf8(p.body), c.corpo);
    EXPECT_EQ(p.header("authorization"), "Bearer APP_USR-cobranca");
    // the key is the reference the request went under, so it is sent again with it
    EXPECT_EQ(QString::fromUtf8(p.header("x-idempotency-key")), QStringLiteral("CONTA_REC_") + conta.id);
    EXPECT_EQ(t.valorCentavos, 15050);
    EXPECT_EQ(t.provedor, CobrancaProvedor::MERCADO_PAGO);
  }
}

TEST_F(CobrancaMercadoPagoTest, AMissingAddressPartIsNamedAndNothingIsSent) {
  const struct {
    // A pointer to a member lets the table name the field to blank. It fits only the customer's
    // optional text fields.
    std::optional<QString> ClienteModel::*campo;
    const char* nome;
  } faltas[] = {{&ClienteModel::logradouro, "logradouro"},
                {&ClienteModel::cep, "CEP"},
                {&ClienteModel::cidadeNome, "cidade"},
                {&ClienteModel::cpfCnpj, "CPF/CNPJ"}};
  MercadoPagoCobrancaService m = mp();
  for (const auto& f : faltas) {
    // A new copy for each round, so exactly one part is missing and the message can be held to
    // that part's name.
    ClienteModel incompleto = cliente;
    incompleto.*(f.campo) = std::nullopt;
    try {
      m.gerarBoleto(incompleto, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
      ADD_FAILURE() << f.nome;
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QLatin1String(f.nome))) << e.mensagem().toStdString();
    }
  }
  // Checked after the loop, so it covers all four refusals: the customer is validated before
  // anything goes to the gateway.
  EXPECT_TRUE(provedor.pedidos().isEmpty());
}

TEST_F(CobrancaMercadoPagoTest, QueriesPlansAndLinksUseTheirOwnResources) {
  MercadoPagoCobrancaService m = mp();
  CobrancaTransacaoModel t;
  t.gatewayPaymentId = QStringLiteral("123");
  // An approved payment reads as paid, a charge-back as refunded, and one still in process as
  // pending.
  for (const auto& [resposta, status] :
       {std::pair<const char*, CobrancaStatus>{
            R"({"status":"approved","date_approved":"2026-03-09T10:00:00.000-03:00"})", CobrancaStatus::PAGO},
        {R"({"status":"charged_back"})", CobrancaStatus::ESTORNADO},
        {R"({"status":"in_process"})", CobrancaStatus::PENDENTE}}) {
    provedor.enfileirar("GET", "/v1/payments/123", json(200, resposta));
    EXPECT_EQ(m.consultarCobranca(config, t).status, status) << resposta;
  }
  CobrancaTransacaoModel link = t;
  // A link's id belongs to a preference, so cancelling it must go to /checkout/preferences. The
  // check below makes sure that the id was not tried as a payment.
  link.metodo = CobrancaMetodo::LINK_PAGAMENTO;
  link.gatewayPaymentId = QStringLiteral("pref-1");
  provedor.enfileirar("PUT", "/checkout/preferences/pref-1", json(200, R"({"id":"pref-1"})"));
  EXPECT_TRUE(m.cancelarCobranca(config, link));
  EXPECT_TRUE(provedor.pedidos("PUT", "/v1/payments/pref-1").isEmpty());

  CobrancaContratoRecorrenteModel c;
  c.titulo = QStringLiteral("Plano ouro");
  c.descricao = QStringLiteral("Plano ouro");
  c.valorCentavos = 9900;
  // Half-yearly billing becomes a frequency of 6 with the type months, and 9900 cents become 99.0.
  c.periodicidade = RecorrenciaPeriodicidade::SEMESTRAL;
  provedor.enfileirar("POST", "/preapproval_plan",
                      json(201, R"({"id":"plan-1","init_point":"https://127.0.0.1/adesao"})"));
  const auto criado = m.criarAssinaturaRecorrente(cliente, config, c);
  EXPECT_EQ(
      QString::fromUtf8(provedor.pedidos("POST", "/preapproval_plan").first().body),
      R"({"reason":"Plano ouro","auto_recurring":{"frequency":6,"frequency_type":"months","transaction_amount":99.0,"currency_id":"BRL"},"back_url":"https://127.0.0.1/retorno-assinatura","payer_email":"financeiro@padaria.com.br"})");
  // The customer joins the plan through init_point, and the contract carries that address as a
  // second line of its description. The text given by the caller has to survive above it.
  EXPECT_EQ(criado.descricao.value_or(""), "Plano ouro\nLink Adesão: https://127.0.0.1/adesao");
  EXPECT_EQ(criado.gatewaySubscriptionId.value_or(""), "plan-1");
  // Without a gatewaySubscriptionId there is no plan to name, so the cancellation gives false
  // instead of throwing.
  CobrancaContratoRecorrenteModel semPlano;
  EXPECT_FALSE(m.cancelarAssinaturaRecorrente(config, semPlano));
  auto semToken = config;
  semToken.apiKey.reset();
  // The log already holds this test's requests; an equal size afterwards shows that the connection
  // test gave up before sending when the token is missing.
  const int antes = provedor.pedidos().size();
  EXPECT_FALSE(m.testarConexao(semToken));
  EXPECT_EQ(provedor.pedidos().size(), antes);
}
