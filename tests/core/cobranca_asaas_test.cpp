// The Asaas billing adapter against its stand-in on 127.0.0.1: each request's method, path,
// headers and body as Asaas reads them, the answers mapped back, and the customer links.
#include "pagamentos_nuvem_fixture.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "services/cobranca/asaas_cobranca_service.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Ties the adapter under test to a local provider that answers with queued or fixed replies. SetUp
// fills one configuration, customer and receivable, and the tests change those copies, so a change
// made midway through a test holds for the rest of it. Replies have to be registered before the
// adapter call that will ask for them, and the recorded requests are read afterwards.
class CobrancaAsaasTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    // Both environments share one server and differ by path prefix, /v3 for production and /api/v3
    // for the sandbox. The path of a recorded request therefore shows which address the adapter
    // chose.
    configurar(AsaasCobrancaService::kChaveUrlProducao, provedor.baseUrl() + QStringLiteral("/v3"));
    configurar(AsaasCobrancaService::kChaveUrlSandbox, provedor.baseUrl() + QStringLiteral("/api/v3"));
    // The refusal test raises this to 300 for its stalled answer.
    ctx.limiteRequisicaoMs = 0;
    // No environment is set here. The link lookup under PRODUCAO in the registration test relies
    // on that default.
    config = CobrancaIntegracaoModel::criar({.empresaId = QStringLiteral("emp-1"),
                                             .provedor = CobrancaProvedor::ASAAS,
                                             .ativo = true,
                                             .apiKey = QStringLiteral("$aact_chave")});
    cliente.id = QStringLiteral("cli-1");
    // The outer spaces are deliberate: the customer registration body must carry the name trimmed.
    cliente.nome = QStringLiteral(" Padaria Central ");
    // Punctuation is dropped and letters are kept, so this reaches the provider as 12ABC34501DE35,
    // both in the search query and in the registration body.
    cliente.cpfCnpj = QStringLiteral("12.ABC.345/01DE-35");
    cliente.celular = QStringLiteral("(91) 98888-7777");
    conta.id = QStringLiteral("cr-1");
    conta.descricao = QStringLiteral("Mensalidade dezembro");
    conta.vendaId = QStringLiteral("v-1");
    // Amounts are held in centavos and sent in reais: 15050 goes out as 150.5.
    conta.valorCentavos = 15050;
    // Ten days ahead of today, which is what the link case expects as dueDateLimitDays 10.
    conta.dataVencimento = QDateTime(QDate::currentDate().addDays(10), QTime(12, 0));
  }
  AsaasCobrancaService asaas() { return AsaasCobrancaService(ctx); }
  // The adapter links the customer as the hub's act that calls it: a charge is emitted by
  // whoever settles titles, a subscription created by whoever creates them.
  static EscopoDeOperacao atoDaEmissao() {
    return EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_SETTLEMENT")},
                                       QStringLiteral("emitir cobranças online"));
  }
  static EscopoDeOperacao atoDaAssinatura() {
    return EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_CREATE")},
                                       QStringLiteral("criar cobranças recorrentes"));
  }
  // Queues a search that finds the customer, so the adapter can take cus_9 without registering
  // anyone. It covers production alone, because the path starts with /v3.
  void clienteExistente() {
    provedor.enfileirar("GET", "/v3/customers?cpfCnpj=12ABC34501DE35", json(200, R"({"data":[{"id":"cus_9"}]})"));
  }

  CobrancaIntegracaoModel config;
  ClienteModel cliente;
  ContaReceberModel conta;
};

}  // namespace

// Runs one table of charge kinds twice. The first pass checks the whole request body and the
// mapped result with a new customer per case; the second checks the amount alone after a partial
// receipt.
TEST_F(CobrancaAsaasTest, EachChargeIsSentAsAsaasReadsItAndItsAnswerFillsTheCharge) {
  // The boleto falls due on the receivable's own date, while the Pix charge below, asked to last
  // 60 seconds, is expected with tomorrow's date by the fixture clock.
  const QString venc = conta.dataVencimento.date().toString(Qt::ISODate);
  const QString amanha = relogio.now().toLocalTime().addDays(1).date().toString(Qt::ISODate);
  // Each row pairs a call with the path it must post to, the canned answer, the exact body
  // expected and the checks particular to that kind. The lambdas capture by reference, so they see
  // later changes to config and conta, which the second pass needs.
  const struct {
    const char* nome;
    std::function<CobrancaTransacaoModel(AsaasCobrancaService&)> chamar;
    QString path;
    QByteArray resposta;
    QString corpo;
    std::function<void(const CobrancaTransacaoModel&)> conferir;
  } casos[] = {
      {"boleto", [&](AsaasCobrancaService& a) { return a.gerarBoleto(cliente, config, conta, conta.id); },
       "/v3/payments",
       R"({"id":"pay_1","invoiceNumber":987,"bankSlipUrl":"https://127.0.0.1/b.pdf","identificationField":"3419","barCode":"341"})",
       QStringLiteral(
           R"({"customer":"cus_9","billingType":"BOLETO","value":150.5,"dueDate":"%1","description":"Mensalidade dezembro","externalReference":"cr-1"})")
           .arg(venc),
       [](const CobrancaTransacaoModel& t) {
         EXPECT_EQ(t.metodo, CobrancaMetodo::BOLETO);
         EXPECT_EQ(t.gatewayPaymentId.value_or(""), "pay_1");
         // The provider sends the invoice number as a JSON number, 987, and the charge keeps it as
         // text.
         EXPECT_EQ(t.gatewayInvoiceId.value_or(""), "987");
         EXPECT_EQ(t.boletoPdfUrl.value_or(""), "https://127.0.0.1/b.pdf");
         // The single bankSlipUrl of the answer fills both the PDF address and the boleto address.
         EXPECT_EQ(t.boletoUrl.value_or(""), "https://127.0.0.1/b.pdf");
         EXPECT_EQ(t.boletoLinhaDigitavel.value_or(""), "3419");
       }},
      {"pix",
       [&](AsaasCobrancaService& a) { return a.gerarPix(cliente, config, conta, std::chrono::seconds(60), conta.id); },
       "/v3/payments", R"({"id":"pay_2"})",
       QStringLiteral(
           R"({"customer":"cus_9","billingType":"PIX","value":150.5,"dueDate":"%1","description":"Mensalidade dezembro","externalReference":"cr-1"})")
           .arg(amanha),
       [](const CobrancaTransacaoModel& t) {
         EXPECT_EQ(t.metodo, CobrancaMetodo::PIX);
         // These three values are not in the answer to the creation, which holds just an id. They
         // come from the second request, to pixQrCode for pay_2.
         EXPECT_EQ(t.pixCopiaCola.value_or(""), "000201pix");
         EXPECT_EQ(t.pixQrcode.value_or(""), "iVBOR");
         EXPECT_EQ(t.pixExpiracao.value_or(""), "2026-03-10 17:00:00");
       }},
      {"link", [&](AsaasCobrancaService& a) { return a.gerarLinkPagamento(cliente, config, conta, conta.id); },
       "/v3/paymentLinks", R"({"id":"lnk_1","url":"https://127.0.0.1/c/lnk_1"})",
       QStringLiteral(
           R"({"name":"Mensalidade dezembro","description":"Cobrança para  Padaria Central ","billingType":"UNDEFINED","chargeType":"DETACHED","value":150.5,"dueDateLimitDays":10,"externalReference":"cr-1"})"),
       [](const CobrancaTransacaoModel& t) {
         EXPECT_EQ(t.metodo, CobrancaMetodo::LINK_PAGAMENTO);
         EXPECT_EQ(t.linkPagamentoUrl.value_or(""), "https://127.0.0.1/c/lnk_1");
         // One url from the answer serves as both payment link and checkout address.
         EXPECT_EQ(t.checkoutUrl, t.linkPagamentoUrl);
       }},
  };
  // Fixed rather than queued, since the Pix case runs in both loops and asks for the code each
  // time.
  provedor.fixar("GET", "/v3/payments/pay_2/pixQrCode",
                 json(200, R"({"encodedImage":"iVBOR","payload":"000201pix","expirationDate":"2026-03-10 17:00:00"})"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // An empty search result followed by a creation answer drives the adapter through the
    // registration path before it posts the charge.
    provedor.enfileirar("GET", "/v3/customers?cpfCnpj=12ABC34501DE35", json(200, R"({"data":[]})"));
    provedor.enfileirar("POST", "/v3/customers", json(200, R"({"id":"cus_9"})"));
    provedor.enfileirar("POST", c.path, json(200, c.resposta));
    // a fresh company each time, so the customer is searched and created again
    config.empresaId = QStringLiteral("emp-") + QLatin1String(c.nome);
    AsaasCobrancaService a = asaas();
    // The lambda confines the act to the adapter call: it is released on return, before any
    // expectation runs, and t can still be const.
    const CobrancaTransacaoModel t = [&] {
      const auto ato = atoDaEmissao();
      return c.chamar(a);
    }();
    // Boleto and Pix post to the same path, so the request of the current case is the last one
    // recorded there, not the first.
    const auto pedidos = provedor.pedidos("POST", c.path);
    ASSERT_FALSE(pedidos.isEmpty());
    const auto& p = pedidos.last();
    EXPECT_EQ(QString::fromUtf8(p.body), c.corpo);
    EXPECT_EQ(p.header("access_token"), "$aact_chave");
    EXPECT_EQ(p.header("accept"), "application/json");
    EXPECT_TRUE(p.header("content-type").startsWith("application/json"));
    EXPECT_EQ(t.empresaId, config.empresaId);
    EXPECT_EQ(t.contaReceberId.value_or(""), "cr-1");
    EXPECT_EQ(t.clienteId, "cli-1");
    EXPECT_EQ(t.vendaId.value_or(""), "v-1");
    EXPECT_EQ(t.valorCentavos, 15050);
    EXPECT_EQ(t.status, CobrancaStatus::PENDENTE);
    // The raw text kept is the answer to the charge creation. For Pix that is the short answer
    // with the id, not the later one with the QR code.
    EXPECT_EQ(t.rawResponseJson.value_or(""), QString::fromUtf8(c.resposta));
    c.conferir(t);
  }
  // a partly received receivable is billed for what is still owed: R$ 150,50 with R$ 60,00 in
  conta.valorRecebidoCentavos = 6000;
  bool primeiro = true;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The customer search is answered for the first case alone. All cases here use emp-1, and the
    // link made by the first must serve the next two although each builds a new adapter, so it has
    // to live outside the adapter object.
    if (std::exchange(primeiro, false)) clienteExistente();
    provedor.enfileirar("POST", c.path, json(200, c.resposta));
    config.empresaId = QStringLiteral("emp-1");
    AsaasCobrancaService a = asaas();
    const CobrancaTransacaoModel t = [&] {
      const auto ato = atoDaEmissao();
      return c.chamar(a);
    }();
    const QString corpo = QString::fromUtf8(provedor.pedidos("POST", c.path).last().body);
    EXPECT_TRUE(corpo.contains(QStringLiteral("\"value\":90.5,"))) << corpo.toStdString();
    // Guards against the full amount slipping in anywhere else in the body, next to the reduced
    // value.
    EXPECT_FALSE(corpo.contains(QStringLiteral("150.5"))) << corpo.toStdString();
    EXPECT_EQ(t.valorCentavos, 9050);
  }
  conta.valorRecebidoCentavos.reset();
  // the customer went out with what it has and its CNPJ's letters, nothing invented
  const auto criacao = provedor.pedidos("POST", "/v3/customers").first();
  EXPECT_EQ(
      QString::fromUtf8(criacao.body),
      R"({"name":"Padaria Central","cpfCnpj":"12ABC34501DE35","mobilePhone":"91988887777","externalReference":"cli-1"})");
}

// The link between a customer and its remote id is keyed by environment, customer and company. A
// second charge must reuse it, and a change of environment must not.
TEST_F(CobrancaAsaasTest, ACustomerIsRegisteredOncePerCompanyAndEnvironment) {
  clienteExistente();
  // Fixed because two boletos are issued in a row and both need an answer.
  provedor.fixar("POST", "/v3/payments", json(200, R"({"id":"pay_1","identificationField":"1"})"));
  AsaasCobrancaService a = asaas();
  const auto ato = atoDaEmissao();
  a.gerarBoleto(cliente, config, conta, conta.id);
  a.gerarBoleto(cliente, config, conta, conta.id);
  // Two charges but one search: the second call found the stored link. No creation either, as the
  // search had already returned cus_9.
  EXPECT_EQ(provedor.pedidos("GET", "/v3/customers?cpfCnpj=12ABC34501DE35").size(), 1);
  EXPECT_TRUE(provedor.pedidos("POST", "/v3/customers").isEmpty());
  EXPECT_EQ(ClienteGatewayVinculoRepository(db()).obterRemoteCustomerId("PRODUCAO", "cli-1", "emp-1").value_or(""),
            "cus_9");
  // the sandbox has its own customers, at its own address
  config.ambiente = QStringLiteral("SANDBOX");
  provedor.enfileirar("POST", "/api/v3/customers", json(200, R"({"id":"cus_sb"})"));
  provedor.fixar("POST", "/api/v3/payments", json(200, R"({"id":"pay_s","identificationField":"1"})"));
  a.gerarBoleto(cliente, config, conta, conta.id);
  EXPECT_EQ(provedor.pedidos("POST", "/api/v3/customers").size(), 1);
  EXPECT_EQ(QString::fromUtf8(provedor.pedidos("POST", "/api/v3/payments").first().body).contains("cus_sb"), true);
}

// Covers three ways a charge can fail: an HTTP refusal, a 200 whose body is not JSON, and an
// answer that comes too late. One customer search answer is enough, since the link stored in the
// first attempt serves the others.
TEST_F(CobrancaAsaasTest, RefusalsAndBadAnswersReachTheCallerWithTheirText) {
  clienteExistente();
  provedor.enfileirar("POST", "/v3/payments",
                      json(400, R"({"errors":[{"code":"invalid_cpfCnpj","description":"CPF/CNPJ inválido"}]})"));
  AsaasCobrancaService a = asaas();
  const auto ato = atoDaEmissao();
  try {
    a.gerarBoleto(cliente, config, conta, conta.id);
    // Without this, a call that returned normally would skip the catch block and the test would
    // pass.
    ADD_FAILURE() << "a refusal read as a charge";
  } catch (const AppException& e) {
    // The message joins the operation, the HTTP status and the provider's body unaltered, so the
    // accented text must survive decoding as UTF-8.
    EXPECT_EQ(
        e.mensagem(),
        R"(Falha ao gerar boleto no Asaas (HTTP 400): {"errors":[{"code":"invalid_cpfCnpj","description":"CPF/CNPJ inválido"}]})");
  }
  // A success status alone must not count as a charge: this body is HTML, so there is no payment
  // id to read.
  provedor.enfileirar("POST", "/v3/payments", {200, "<html>proxy</html>", "text/html", 0});
  EXPECT_THROW(a.gerarPix(cliente, config, conta, std::chrono::seconds(1), conta.id), AppException);
  // a stalled answer ends at its time limit as a time-out
  ctx.limiteRequisicaoMs = 300;
  // The answer is held back 1500 ms against a limit of 300 ms, so the request must end by the
  // limit, well before the answer arrives.
  provedor.enfileirar("POST", "/v3/paymentLinks", json(200, R"({"id":"lnk"})", 1500));
  AsaasCobrancaService lenta(ctx);
  try {
    lenta.gerarLinkPagamento(cliente, config, conta, conta.id);
    ADD_FAILURE() << "a stalled request did not end";
  } catch (const AppException& e) {
    // The code is checked, not the text, because it sets a time-out apart from a refusal by the
    // provider.
    EXPECT_EQ(e.codigo(), "TIMEOUT");
  }
}

// Exercises reading and cancelling with charges built in memory. No act is held in this test,
// unlike those that issue charges, since nothing here links a customer.
TEST_F(CobrancaAsaasTest, AQueryMapsTheStatusAndOnlyAPaidChargeCarriesAPaidValue) {
  CobrancaTransacaoModel t;
  t.gatewayPaymentId = QStringLiteral("pay_1");
  t.metodo = CobrancaMetodo::BOLETO;
  t.status = CobrancaStatus::PENDENTE;
  t.valorCentavos = 15000;
  // The fee is value minus netValue: 150 less 147.01 gives 299 centavos, and 0 when netValue is
  // absent. It is reported for the overdue charge too, whereas the paid amount stays empty unless
  // the status maps to PAGO.
  const struct {
    const char* resposta;
    CobrancaStatus status;
    std::optional<qint64> pago;
    qint64 tarifa;
  } casos[] = {
      {R"({"status":"RECEIVED","value":150,"netValue":147.01,"paymentDate":"2026-03-09"})", CobrancaStatus::PAGO, 15000,
       299},
      {R"({"status":"RECEIVED_IN_CASH","value":150})", CobrancaStatus::PAGO, 15000, 0},
      {R"({"status":"OVERDUE","value":150,"netValue":147.01})", CobrancaStatus::VENCIDO, std::nullopt, 299},
      {R"({"status":"PENDING","value":150})", CobrancaStatus::PENDENTE, std::nullopt, 0},
      {R"({"status":"REFUNDED","value":150})", CobrancaStatus::ESTORNADO, std::nullopt, 0},
  };
  AsaasCobrancaService a = asaas();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resposta);
    provedor.enfileirar("GET", "/v3/payments/pay_1", json(200, c.resposta));
    const auto r = a.consultarCobranca(config, t);
    EXPECT_EQ(r.id, t.id);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.valorPagoCentavos, c.pago);
    EXPECT_EQ(r.tarifaCentavos, c.tarifa);
    EXPECT_EQ(r.rawResponseJson.value_or(""), QString::fromUtf8(c.resposta));
  }
  provedor.enfileirar("GET", "/v3/payments/pay_1", json(404, R"({"errors":[]})"));
  // A 404 on a query does not throw; the charge comes back with its update time untouched.
  EXPECT_EQ(a.consultarCobranca(config, t).atualizadoEm, t.atualizadoEm);

  // paid counts only for this charge; another amount received is paid with the difference said (less is
  // paid short, never a discount), and a cancelled charge paid is flagged
  CobrancaTransacaoModel cancelada = t;
  cancelada.status = CobrancaStatus::CANCELADO;
  // Each row adds the charge being asked about and a fragment the message must contain. With an
  // original value of 150, receiving 153 leaves R$ 3,00 explained as fine and interest, and
  // receiving 147 is reported as R$ 3,00 short; both are PAGO with the amount actually received.
  // An answer for pay_9 leaves pay_1 pending with nothing paid.
  const struct {
    const char* resposta;
    const CobrancaTransacaoModel& cobranca;
    CobrancaStatus status;
    std::optional<qint64> pago;
    const char* aviso;
  } conferidos[] = {
      {R"({"id":"pay_1","status":"RECEIVED","value":153,"originalValue":150})", t, CobrancaStatus::PAGO, 15300,
       "R$ 3,00 de multa e juros"},
      {R"({"id":"pay_1","status":"RECEIVED","value":147,"originalValue":150})", t, CobrancaStatus::PAGO, 14700,
       "Paga a menor: o Asaas recebeu R$ 147,00 na cobrança pay_1 de R$ 150,00, R$ 3,00 a menos"},
      {R"({"id":"pay_9","status":"RECEIVED","value":150})", t, CobrancaStatus::PENDENTE, std::nullopt, "pay_9"},
      {R"({"id":"pay_1","status":"RECEIVED","value":150})", cancelada, CobrancaStatus::PAGO, 15000, "devolva"},
  };
  for (const auto& c : conferidos) {
    SCOPED_TRACE(c.resposta);
    provedor.enfileirar("GET", "/v3/payments/pay_1", json(200, c.resposta));
    const auto r = a.consultarCobranca(config, c.cobranca);
    EXPECT_EQ(r.status, c.status);
    // only the money that came in for this charge counts as paid
    EXPECT_EQ(r.valorPagoCentavos, c.pago);
    EXPECT_TRUE(r.mensagemErro.value_or("").contains(QString::fromUtf8(c.aviso)))
        << r.mensagemErro.value_or("").toStdString();
  }

  // a link is read and cancelled as the link it is
  CobrancaTransacaoModel link = t;
  // The method decides the endpoint: with LINK_PAGAMENTO the same calls go to paymentLinks instead
  // of payments.
  link.metodo = CobrancaMetodo::LINK_PAGAMENTO;
  link.gatewayPaymentId = QStringLiteral("lnk_1");
  provedor.enfileirar("GET", "/v3/paymentLinks/lnk_1", json(200, R"({"id":"lnk_1","active":false})"));
  // A link answer has no payment status here; active set to false is what maps to CANCELADO.
  EXPECT_EQ(a.consultarCobranca(config, link).status, CobrancaStatus::CANCELADO);
  provedor.enfileirar("DELETE", "/v3/paymentLinks/lnk_1", json(200, R"({"deleted":true})"));
  EXPECT_TRUE(a.cancelarCobranca(config, link));
  provedor.enfileirar("DELETE", "/v3/payments/pay_1", json(404, R"({})"));
  // A cancellation the provider answers with 404 is reported as false, not as an exception.
  EXPECT_FALSE(a.cancelarCobranca(config, t));
  CobrancaTransacaoModel semId;
  // With no gateway id there is nothing to address, so the call returns false, and the count below
  // checks that no DELETE went out to the path with an empty id.
  EXPECT_FALSE(a.cancelarCobranca(config, semId));
  EXPECT_EQ(provedor.pedidos("DELETE", "/v3/payments/").size(), 0);
}

// Follows one subscription from creation to cancellation, then tests the connection with a good
// and a refused answer and looks at what was logged.
TEST_F(CobrancaAsaasTest, SubscriptionsCarryTheirCycleAndTheConnectionTestIsLogged) {
  clienteExistente();
  provedor.enfileirar("POST", "/v3/subscriptions", json(200, R"({"id":"sub_1"})"));
  CobrancaContratoRecorrenteModel c;
  c.id = QStringLiteral("ct-1");
  c.empresaId = QStringLiteral("emp-1");
  c.clienteId = QStringLiteral("cli-1");
  c.titulo = QStringLiteral("Plano anual");
  // Expected translations: CARTAO_RECORRENTE becomes CREDIT_CARD, ANUAL becomes YEARLY, and the
  // due date goes out without its time.
  c.metodo = QStringLiteral("CARTAO_RECORRENTE");
  c.periodicidade = RecorrenciaPeriodicidade::ANUAL;
  // A whole amount still keeps one decimal in the body: 120000 centavos is written as 1200.0.
  c.valorCentavos = 120000;
  c.proximoVencimento = QDateTime(QDate(2027, 1, 10), QTime(12, 0));
  AsaasCobrancaService a = asaas();
  // The subscription needs its own act, with the permission to create, and holds it just for this
  // call. The cancellation and connection tests further down run without one.
  const auto criado = [&] {
    const auto ato = atoDaAssinatura();
    return a.criarAssinaturaRecorrente(cliente, config, c);
  }();
  EXPECT_EQ(
      QString::fromUtf8(provedor.pedidos("POST", "/v3/subscriptions").first().body),
      R"({"customer":"cus_9","billingType":"CREDIT_CARD","value":1200.0,"nextDueDate":"2027-01-10","cycle":"YEARLY","description":"Plano anual","externalReference":"ct-1"})");
  EXPECT_EQ(criado.gatewaySubscriptionId.value_or(""), "sub_1");
  // The returned contract keeps its local id and gains the remote one, which the cancellation
  // below uses to build its path.
  EXPECT_EQ(criado.id, "ct-1");
  EXPECT_EQ(criado.status, ContratoRecorrenteStatus::ATIVO);
  provedor.enfileirar("DELETE", "/v3/subscriptions/sub_1", json(200, R"({"deleted":true})"));
  EXPECT_TRUE(a.cancelarAssinaturaRecorrente(config, criado));

  provedor.enfileirar("GET", "/v3/finance/balance", json(200, R"({"balance":10})"));
  EXPECT_TRUE(a.testarConexao(config));
  provedor.enfileirar("GET", "/v3/finance/balance", json(401, R"({"errors":[]})"));
  // A 401 gives false instead of throwing, so the caller can treat the result as a plain yes or
  // no.
  EXPECT_FALSE(a.testarConexao(config));
  const auto l = logs();
  // Both connection tests must leave an entry, the refused one included. The assertion also
  // protects the call to first() from an empty list.
  ASSERT_GE(l.size(), 2);
  EXPECT_EQ(l.first().provider, "ASAAS");
  // The API key set in SetUp goes out in a request header, so it must not turn up in what
  // rastros() collects.
  EXPECT_FALSE(rastros().contains(QLatin1String("$aact_chave")));
}

// A charge cancelled here and paid at Asaas all the same: the hub keeps it paid on the charge and
// on the receivable, with what to do said, and refuses a second charge over it.
TEST_F(CobrancaAsaasTest, AChargePaidAfterItsCancellationIsPaidAndNoNewChargeGoesOverIt) {
  // The passphrase is process-wide state. The guard puts the earlier one back on any exit,
  // including the early return of a failed ASSERT, so later tests are not affected.
  const QString fraseAntes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-cobranca-02"));
  const auto restaurar = qScopeGuard([&] { ProtecaoSegredos::setPassphrase(fraseAntes); });
  {
    const auto preparo = preparoDoTeste();
    // Saved before the hub is used, since the hub calls below receive no configuration and are not
    // handed one by the test.
    CobrancaIntegracaoRepository(db()).save(config);
  }
  {
    const auto preparo = preparoDoTeste();
    // The receivable is inserted as a row because the hub's outcome is later read back from this
    // table; its id matches conta and the charge.
    db()->insert("contas_receber", {{"id", "cr-1"},
                                    {"descricao", "Mensalidade dezembro"},
                                    {"valor_centavos", 15050},
                                    {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                    {"data_vencimento", "2026-12-20T12:00:00.000Z"},
                                    {"status", "PENDENTE"},
                                    {"criado_em", "2026-12-01T12:00:00.000Z"}});
  }
  conta.empresaId = QStringLiteral("emp-1");
  CobrancaHubService hub(db(), &fila);
  // The hub reaches Asaas through the adapter registered for that provider, so its requests land
  // on the same local server and can be counted.
  hub.registrarAdaptador(CobrancaProvedor::ASAAS, std::make_shared<AsaasCobrancaService>(ctx));
  // The charge is written as if already issued, which spares the test a creation request and fixes
  // its gateway id as pay_1.
  CobrancaTransacaoModel t;
  t.empresaId = QStringLiteral("emp-1");
  t.contaReceberId = QStringLiteral("cr-1");
  t.provedor = CobrancaProvedor::ASAAS;
  t.metodo = CobrancaMetodo::PIX;
  t.status = CobrancaStatus::PENDENTE;
  t.gatewayPaymentId = QStringLiteral("pay_1");
  t.valorCentavos = 15050;
  {
    const auto preparo = preparoDoTeste();
    CobrancaTransacaoRepository(db()).save(t);
  }

  provedor.enfileirar("DELETE", "/v3/payments/pay_1", json(200, R"({"deleted":true,"id":"pay_1"})"));
  ASSERT_TRUE(hub.cancelarCobranca(t));
  // Read back through the hub instead of reusing t, so the next query starts from the stored,
  // cancelled state.
  const CobrancaTransacaoModel cancelada = *hub.ultimaCobranca("cr-1");
  ASSERT_EQ(cancelada.status, CobrancaStatus::CANCELADO);

  // The provider reports full payment of a charge it had confirmed as deleted. The id and amount
  // match, so the cancellation is the one thing out of the ordinary.
  provedor.enfileirar("GET", "/v3/payments/pay_1",
                      json(200, R"({"id":"pay_1","status":"RECEIVED","value":150.50,"paymentDate":"2026-12-05"})"));
  const CobrancaTransacaoModel lida = hub.consultarStatus(cancelada);
  EXPECT_EQ(lida.status, CobrancaStatus::PAGO);
  EXPECT_EQ(lida.valorPagoCentavos, 15050);
  EXPECT_TRUE(lida.mensagemErro.value_or("").contains(QStringLiteral("R$ 150,50")))
      << lida.mensagemErro.value_or("").toStdString();
  // The returned object could be right while the row is stale, so the status and the message are
  // checked in the table as well, and then the status copied onto the receivable.
  const DbRow guardada =
      db()->rawQuery(QStringLiteral("SELECT status, mensagem_erro FROM cobranca_transacoes WHERE id = ?"), {t.id})
          .value(0);
  EXPECT_EQ(guardada.value("status").toString(), QStringLiteral("PAGO"));
  EXPECT_TRUE(guardada.value("mensagem_erro").toString().contains(QStringLiteral("dê a baixa")));
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT cobranca_status FROM contas_receber WHERE id = 'cr-1'"))
                .value(0)
                .value("cobranca_status")
                .toString(),
            QStringLiteral("PAGO"));

  // Counted just before the attempt so the check after it can show that the refusal came from the
  // hub's own records, without a request to the provider.
  const qsizetype pedidosAntes = provedor.pedidos().size();
  try {
    hub.gerarPix(conta, std::nullopt);
    ADD_FAILURE() << "uma segunda cobrança foi aceita sobre a paga";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("já foi paga"))) << e.mensagem().toStdString();
  }
  EXPECT_EQ(provedor.pedidos().size(), pedidosAntes);
  // The refused attempt must leave no half-made charge behind, so the original row remains the
  // sole one. The fallback of -1 keeps a query without a result from matching.
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cobranca_transacoes")).value_or(-1), 1);
}
