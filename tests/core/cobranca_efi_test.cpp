// The Efí billing adapter against its stand-in on 127.0.0.1: the client-credentials token,
// each charge's request as Efí reads it, the subscription of the customer to its plan.
#include "pagamentos_nuvem_fixture.h"

#include <QRegularExpression>

#include <atomic>
#include <thread>

#include "core/app_exception.h"
#include "services/cobranca/efi_bank_cobranca_service.h"

namespace {

class CobrancaEfiTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    ctx.limiteRequisicaoMs = 0;
    configurar(EfiBankCobrancaService::kChaveUrlProducao, provedor.baseUrl() + QStringLiteral("/v1"));
    configurar(EfiBankCobrancaService::kChavePixUrlProducao, provedor.baseUrl() + QStringLiteral("/pix"));
    config = CobrancaIntegracaoModel::criar({.empresaId = QStringLiteral("emp-1"),
                                             .provedor = CobrancaProvedor::EFI_BANK,
                                             .ativo = true,
                                             .walletId = QStringLiteral(" chave@loja.com "),
                                             .clientId = QStringLiteral(" Client_Id_1 "),
                                             .clientSecret = QStringLiteral("Client_Secret_1")});
    cliente.id = QStringLiteral("cli-1");
    cliente.nome = QStringLiteral("Padaria Central");
    // A CNPJ with letters and punctuation. It must go out as 12ABC34501DE35, with dots, slash and
    // dash removed and the letters kept, and under the company fields rather than as a CPF.
    cliente.cpfCnpj = QStringLiteral("12.ABC.345/01DE-35");
    conta.id = QStringLiteral("0190a1b2-c3d4");
    conta.descricao = QStringLiteral("Mensalidade");
    // The discount below comes off before sending: 16050 - 1000 = 15050 cents, which the charge
    // API gets as 15050 and the PIX API as the text "150.50".
    conta.valorCentavos = 16050;
    conta.descontoCentavos = 1000;
    conta.dataVencimento = QDateTime(QDate(2027, 1, 10), QTime(12, 0), Qt::UTC);
    provedor.fixar("POST", "/v1/authorize", json(200, R"({"access_token":"tok-efi","expires_in":600})"));
  }
  // Builds a new adapter from ctx, so a test that needs another request limit has to change ctx
  // before calling this.
  EfiBankCobrancaService efi() { return EfiBankCobrancaService(ctx); }

  CobrancaIntegracaoModel config;
  ClienteModel cliente;
  ContaReceberModel conta;
};

}  // namespace

// Runs one table of calls through the same checks. Bodies are compared as whole text, so key order
// and number format count as well as the values.
TEST_F(CobrancaEfiTest, EachChargeIsSentAsEfiReadsItAfterItsToken) {
  const struct {
    const char* nome;
    std::function<CobrancaTransacaoModel(EfiBankCobrancaService&)> chamar;
    QByteArray metodo;
    QString path;  // empty: the PIX charge, whose path carries its txid
    QByteArray resposta;
    QString corpo;
  } casos[] = {
      {"boleto",
       [&](EfiBankCobrancaService& e) {
         return e.gerarBoleto(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
       },
       "POST", "/v1/charge/one-step",
       R"({"data":{"charge_id":777,"barcode":"0019","line":"00190.00009","pdf":{"charge":"https://127.0.0.1/b.pdf"}}})",
       R"({"items":[{"name":"Mensalidade","value":15050,"amount":1}],"payment":{"banking_billet":{"expire_at":"2027-01-10","customer":{"name":"Padaria Central","juridical_person":{"corporate_name":"Padaria Central","cnpj":"12ABC34501DE35"}}}},"metadata":{"custom_id":"CONTA_REC_0190a1b2-c3d4"}})"},
      {"link",
       [&](EfiBankCobrancaService& e) {
         // The link case expects the very body of the boleto case on the same path. What differs
         // is the reply, which carries a link instead of a barcode and a typed line.
         return e.gerarLinkPagamento(cliente, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
       },
       "POST", "/v1/charge/one-step", R"({"data":{"charge_id":778,"link":"https://127.0.0.1/l"}})",
       R"({"items":[{"name":"Mensalidade","value":15050,"amount":1}],"payment":{"banking_billet":{"expire_at":"2027-01-10","customer":{"name":"Padaria Central","juridical_person":{"corporate_name":"Padaria Central","cnpj":"12ABC34501DE35"}}}},"metadata":{"custom_id":"CONTA_REC_0190a1b2-c3d4"}})"},
      {"pix",
       [&](EfiBankCobrancaService& e) {
         // Five seconds are asked for here, yet the expected body has an expiracao of 86400, a
         // full day, so the short time is not passed on as given.
         return e.gerarPix(cliente, config, conta, std::chrono::seconds(5), QStringLiteral("CONTA_REC_") + conta.id);
       },
       "PUT", QString(), R"({"loc":{"id":42},"pixCopiaECola":"000201efi"})",
       R"({"calendario":{"expiracao":86400},"devedor":{"cnpj":"12ABC34501DE35","nome":"Padaria Central"},"valor":{"original":"150.50"},"chave":"chave@loja.com","solicitacaoPagador":"Balcora Cobrança #0190a1b2-c3d4","infoAdicionais":[{"nome":"Referência","valor":"CONTA_REC_0190a1b2-c3d4"}]})"},
  };
  // A PIX charge takes two requests: the PUT answers with loc.id 42, and that id forms the path of
  // this GET, which brings the QR image.
  provedor.fixar("GET", "/pix/v2/loc/42/qrcode", json(200, R"({"imagemQrcode":"data:image/png;base64,AAA"})"));
  // The path ends in a wildcard because the txid is known only after the call. casos[2] has to
  // remain the PIX case; reordering the table would give the PUT another charge's reply.
  provedor.fixar("PUT", "/pix/v2/cob/*", json(201, casos[2].resposta));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Boleto and link share a path, so the reply is queued just before its own call. Queued
    // together, they would depend on the order in which they are used up.
    if (!c.path.isEmpty()) provedor.enfileirar(c.metodo, c.path, json(201, c.resposta));
    EfiBankCobrancaService e = efi();
    const CobrancaTransacaoModel t = c.chamar(e);
    // a PIX charge's path carries its txid, which is its id at the gateway
    const QString path = c.path.isEmpty() ? QStringLiteral("/pix/v2/cob/") + t.gatewayPaymentId.value_or("") : c.path;
    // The reference CONTA_REC_0190a1b2-c3d4 loses its punctuation and gives the first 16
    // characters, CONTAREC0190a1b2; 16 hexadecimal digits follow, 32 characters in all.
    if (c.path.isEmpty()) {
      // the txid is the reference's, the same whenever it is asked for
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^CONTAREC0190a1b2[0-9a-f]{16}$"))
                      .match(t.gatewayPaymentId.value_or(""))
                      .hasMatch())
          << t.gatewayPaymentId.value_or("").toStdString();
      EXPECT_EQ(t.gatewayPaymentId.value_or(""),
                EfiBankCobrancaService::gerarTxid(QStringLiteral("CONTA_REC_") + conta.id));
      // The extra character falls beyond the readable 16, so the two txids can differ only in the
      // hexadecimal part. That part must therefore depend on the whole reference, or receivables
      // with similar ids would share a charge.
      EXPECT_NE(EfiBankCobrancaService::gerarTxid(QStringLiteral("CONTA_REC_") + conta.id + QLatin1Char('x')),
                t.gatewayPaymentId.value_or(""));
      EXPECT_EQ(t.pixCopiaCola.value_or(""), "000201efi");
      EXPECT_EQ(t.pixQrcode.value_or(""), "data:image/png;base64,AAA");
    }
    // The log keeps the requests of earlier cases and the link repeats the boleto's path, hence
    // last(). The assertion on the next line guards that call against an empty list.
    const auto enviados = provedor.pedidos(c.metodo, path);
    ASSERT_FALSE(enviados.isEmpty());
    const auto& p = enviados.last();
    EXPECT_EQ(QString::fromUtf8(p.body), c.corpo);
    EXPECT_EQ(p.header("authorization"), "Bearer tok-efi");
    EXPECT_EQ(t.valorCentavos, 15050);  // the open balance
    EXPECT_EQ(t.provedor, CobrancaProvedor::EFI_BANK);
    EXPECT_EQ(t.contaReceberId.value_or(""), conta.id);
  }
  const auto token = provedor.pedidos("POST", "/v1/authorize").first();
  EXPECT_EQ(token.header("authorization"), "Basic " + QByteArray("Client_Id_1:Client_Secret_1").toBase64());
  EXPECT_EQ(token.body, R"({"grant_type":"client_credentials"})");
}

TEST_F(CobrancaEfiTest, NothingIsInventedForACustomerAndUnsupportedPeriodsAreRefused) {
  ClienteModel semDoc(QStringLiteral("Consumidor"));
  semDoc.id = QStringLiteral("cli-2");
  EfiBankCobrancaService e = efi();
  // A try block instead of EXPECT_THROW, because the message is checked too: it has to tell the
  // operator which document is missing.
  try {
    e.gerarBoleto(semDoc, config, conta, QStringLiteral("CONTA_REC_") + conta.id);
    ADD_FAILURE() << "a boleto without the payer's document";
  } catch (const AppException& ex) {
    EXPECT_TRUE(ex.mensagem().contains(QLatin1String("CPF/CNPJ"))) << ex.mensagem().toStdString();
  }
  CobrancaContratoRecorrenteModel c;
  c.titulo = QStringLiteral("Plano");
  c.valorCentavos = 5000;
  // Weekly billing is refused. The empty log checked below covers both refusals and includes the
  // token request, so validation has to come before authentication.
  c.periodicidade = RecorrenciaPeriodicidade::SEMANAL;
  EXPECT_THROW(e.criarAssinaturaRecorrente(cliente, config, c), AppException);
  EXPECT_TRUE(provedor.pedidos().isEmpty());

  // a period Efí knows is billed by its months, and the customer is subscribed to the plan
  c.periodicidade = RecorrenciaPeriodicidade::TRIMESTRAL;
  c.proximoVencimento = QDateTime(QDate(2027, 2, 5), QTime(12, 0));
  // Two requests in sequence: the plan's reply gives plan_id 55, and the subscription is posted
  // under that id. TRIMESTRAL becomes an interval of 3 months.
  provedor.enfileirar("POST", "/v1/plan", json(200, R"({"data":{"plan_id":55}})"));
  provedor.enfileirar("POST", "/v1/plan/55/subscription/one-step", json(200, R"({"data":{"subscription_id":901}})"));
  const auto criado = e.criarAssinaturaRecorrente(cliente, config, c);
  EXPECT_EQ(QString::fromUtf8(provedor.pedidos("POST", "/v1/plan").first().body),
            R"({"name":"Plano","interval":3,"repeats":null})");
  // The gateway sends the id as a number and the contract keeps it as text, which then forms the
  // path of the cancellation.
  EXPECT_EQ(criado.gatewaySubscriptionId.value_or(""), "901");
  provedor.enfileirar("PUT", "/v1/subscription/901/cancel", json(200, R"({"code":200})"));
  EXPECT_TRUE(e.cancelarAssinaturaRecorrente(config, criado));
  EXPECT_EQ(provedor.pedidos("PUT", "/v1/subscription/901/cancel").size(), 1);
}

TEST_F(CobrancaEfiTest, QueriesMapEachApisStatusAndCredentialsAreRequired) {
  EfiBankCobrancaService e = efi();
  CobrancaTransacaoModel pix;
  // The method decides which API is asked: a PIX charge is looked up by txid under /pix/v2/cob, a
  // boleto by its charge id under /v1/charge.
  pix.metodo = CobrancaMetodo::PIX;
  pix.gatewayPaymentId = QStringLiteral("QX0190a1b2T1abcdefghijklmnopqrst");
  provedor.enfileirar("GET", "/pix/v2/cob/QX0190a1b2T1abcdefghijklmnopqrst",
                      json(200, R"({"status":"CONCLUIDA","pix":[{"horario":"2026-03-09T15:00:00Z"}]})"));
  const auto pago = e.consultarCobranca(config, pix);
  EXPECT_EQ(pago.status, CobrancaStatus::PAGO);
  // Compared in UTC, so the result does not depend on the time zone of the machine or of the
  // returned value.
  EXPECT_EQ(pago.dataPagamento->toUTC(), QDateTime(QDate(2026, 3, 9), QTime(15, 0), Qt::UTC));
  CobrancaTransacaoModel boleto;
  boleto.metodo = CobrancaMetodo::BOLETO;
  boleto.gatewayPaymentId = QStringLiteral("777");
  for (const auto& [resposta, status] :
       {std::pair<const char*, CobrancaStatus>{R"({"data":{"status":"settled"}})", CobrancaStatus::PAGO},
        {R"({"data":{"status":"canceled"}})", CobrancaStatus::CANCELADO},
        {R"({"data":{"status":"waiting"}})", CobrancaStatus::PENDENTE}}) {
    provedor.enfileirar("GET", "/v1/charge/777", json(200, resposta));
    EXPECT_EQ(e.consultarCobranca(config, boleto).status, status) << resposta;
  }
  // A gateway that refuses the cancellation gives false, not an exception, so callers have to look
  // at the result.
  provedor.enfileirar("PUT", "/v1/charge/777/cancel", json(400, R"({"error":"x"})"));
  EXPECT_FALSE(e.cancelarCobranca(config, boleto));

  // an API key stands in for the client credentials; without either nothing is sent
  auto soChave = config;
  // Only the id is removed and the secret stays. Half a credential pair must not be used for a
  // token; the API key goes out directly as the bearer.
  soChave.clientId.reset();
  soChave.apiKey = QStringLiteral("tok-manual");
  provedor.enfileirar("GET", "/v1/charge/777", json(200, R"({"data":{"status":"paid"}})"));
  e.consultarCobranca(soChave, boleto);
  EXPECT_EQ(provedor.pedidos("GET", "/v1/charge/777").last().header("authorization"), "Bearer tok-manual");
  auto nada = soChave;
  nada.apiKey.reset();
  // Counted beforehand because the log already holds this test's earlier requests. An unchanged
  // size shows that neither call below sent anything, not even a token request.
  const int antes = provedor.pedidos().size();
  EXPECT_THROW(e.gerarBoleto(cliente, nada, conta, QStringLiteral("CONTA_REC_") + conta.id), AppException);
  EXPECT_FALSE(e.testarConexao(nada));
  EXPECT_EQ(provedor.pedidos().size(), antes);
  EXPECT_TRUE(e.testarConexao(config));
}

TEST_F(CobrancaEfiTest, AStalledPixChargeEndsAtItsLimitAndIsSentAgainUnderTheSameTxid) {
  // Atomic because the callback that raises it may run on another thread than the test that reads
  // it.
  std::atomic<int> vistos{0};
  provedor.aoReceber([&](const ProvedorPagamentoStandIn::Pedido& p) {
    // Stalls the first PUT for 900 ms, three times the 300 ms limit set below. The method is
    // tested first, so the token's POST does not raise the counter.
    if (p.method == "PUT" && vistos++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(900));
  });
  provedor.fixar("PUT", "/pix/v2/cob/*", json(201, R"({"pixCopiaECola":"000201efi"})"));
  ctx.limiteRequisicaoMs = 300;
  EfiBankCobrancaService e = efi();
  // The txid derives from the reference, so the second PUT names the same charge instead of
  // opening another. The log should then hold at least three requests: the token and two PUTs.
  const auto t = e.gerarPix(cliente, config, conta, std::chrono::seconds(1), QStringLiteral("CONTA_REC_") + conta.id);
  // the stalled request is recorded once its answer is sent
  EXPECT_TRUE(QTest::qWaitFor([&] { return vistos == 2 && provedor.pedidos().size() >= 3; }, 3000));
  QStringList caminhos;
  for (const auto& p : provedor.pedidos())
    if (p.method == "PUT") caminhos << p.path;
  ASSERT_EQ(caminhos.size(), 2);
  EXPECT_EQ(caminhos.first(), caminhos.last());
  EXPECT_EQ(caminhos.first(), QStringLiteral("/pix/v2/cob/") + t.gatewayPaymentId.value_or(""));
}
