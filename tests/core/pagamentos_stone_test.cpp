// The Stone provider against its stand-in.
#include <gtest/gtest.h>

#include "pagamentos_nuvem_fixture.h"
#include "services/payments/stone_payment_service.h"

namespace {

class StoneTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    // The base address ends in a slash, yet the tests expect paths such as /v1/pos/orders, so
    // joining the two must not double it.
    configurar(StonePaymentService::kChaveUrlProducao, provedor.baseUrl() + "/v1/");
    integracao.id = QStringLiteral("int-stone");
    // The tests search for the tail SEGREDO123, not the whole key, so a mask that hid just the
    // prefix would still fail.
    integracao.stoneApiKey = QStringLiteral("sk_live_SEGREDO123");
    integracao.merchantCode = QStringLiteral("MC-77");
    maquina.id = QStringLiteral("term-1");
  }

  // Sends one charge of 1250 cents under the fixed key idem-1. Answers must be queued before the
  // call. Passing nullopt as the sale exercises the fallback for the external reference.
  PagamentoTransacaoModel cobrar(std::optional<QString> venda = QStringLiteral("venda-1"),
                                 const QString& tipo = QStringLiteral("DEBITO")) {
    StonePaymentService stone(ctx);
    return stone.enviarCobranca(
        {.amountCents = 1250, .idempotencyKey = QStringLiteral("idem-1"), .paymentMethodTipo = tipo, .saleId = venda},
        integracao, maquina);
  }

  PagamentoIntegracaoModel integracao{QStringLiteral("emp-1"), PaymentProviderType::STONE};
  // The machine has two identifiers: STN-900 is what the provider receives as terminal_id, while
  // term-1, set in SetUp, is what the returned attempt records as its terminalId.
  PagamentoTerminalModel maquina{QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("STN-900")};
};

TEST_F(StoneTest, ChargeWaitingForTheMachineWithItsBodyHeadersAndLogAndNoSecretAnywhere) {
  provedor.enfileirar("POST", "/v1/pos/orders",
                      json(201, R"({"order_id":"ord-55","status":"WAITING_PAYMENT","card":{"brand":"VISA"}})"));
  // Both streams are captured before the charge, since text printed earlier than this would not be
  // seen by the checks on the console.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto t = cobrar();
  const QString console =
      QString::fromStdString(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr());

  // WAITING_PAYMENT from the provider means the order reached the machine but is not paid yet, so
  // the attempt waits and is not approved.
  EXPECT_EQ(t.status, PaymentTransactionStatus::WAITING_TERMINAL);
  EXPECT_EQ(t.providerOrderId.value_or(""), "ord-55");
  EXPECT_EQ(t.cardBrand.value_or(""), "VISA");
  EXPECT_EQ(t.terminalId.value_or(""), "term-1");
  EXPECT_EQ(t.cnpjCredenciadora.value_or(""), StonePaymentService::kCnpjCredenciadora);
  EXPECT_EQ(t.provider, PaymentProviderType::STONE);

  const auto pedidos = provedor.pedidos("POST", "/v1/pos/orders");
  // Stops the test here if the charge was sent twice or not at all; the indexing below needs
  // exactly one request.
  ASSERT_EQ(pedidos.size(), 1);
  // The body is compared byte by byte, so field order counts as well as values. DEBITO becomes
  // debit_card, the amount stays in whole cents, and the sale id travels as external_reference.
  EXPECT_EQ(pedidos[0].body, R"({"idempotency_key":"idem-1","terminal_id":"STN-900","amount":1250,)"
                             R"("payment_method":"debit_card","installments":1,"external_reference":"venda-1"})");
  EXPECT_EQ(pedidos[0].header("Authorization"), "Bearer sk_live_SEGREDO123");
  // The key goes in the header as well as in the body, and both must hold the same value.
  EXPECT_EQ(pedidos[0].header("X-Idempotency-Key"), "idem-1");
  EXPECT_EQ(pedidos[0].header("X-Stone-Merchant-Code"), "MC-77");
  EXPECT_EQ(pedidos[0].header("X-Stone-Service-Referer"), "BALCORA");

  const auto l = logs();
  // One charge leaves one log row, carrying the provider's own status next to the service's
  // SUCCESS.
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l[0].operacao, "ENVIAR_COBRANCA");
  EXPECT_EQ(l[0].status, "SUCCESS");
  EXPECT_EQ(l[0].providerStatus.value_or(""), "WAITING_PAYMENT");
  EXPECT_EQ(l[0].paymentAttemptId.value_or(""), "idem-1");
  EXPECT_TRUE(l[0].requestSummary.value_or("").contains("debit_card"));
  // This covers the log rows and the log files; the console is checked apart, because rastros()
  // does not read it.
  EXPECT_FALSE(rastros().contains("SEGREDO123"));
  // Finding the expected line first proves that the capture holds the service's output; otherwise
  // the absence of the key below would prove nothing.
  EXPECT_TRUE(console.contains("[StoneService] Disparando cobrança"));
  EXPECT_FALSE(console.contains("SEGREDO123"));
}

// A provider's error that echoes the integration's key is kept masked in the attempt (its
// stored answer and message) and in every log trace, whatever the request.
TEST_F(StoneTest, AnErrorEchoingTheKeyIsMaskedWhereverItIsKept) {
  // The provider's message repeats the key in the middle of a sentence, so masking has to work on
  // free text and not just on known fields.
  const QByteArray eco = R"({"message":"chave sk_live_SEGREDO123 inválida para MC-77"})";
  provedor.enfileirar("POST", "/v1/pos/orders", json(401, eco));
  const auto recusada = cobrar();
  EXPECT_EQ(recusada.status, PaymentTransactionStatus::DECLINED);
  // The refund needs its own approved record, because the charge above was declined and has no
  // transaction to give back.
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("t-eco");
  t.status = PaymentTransactionStatus::APPROVED;
  t.providerTransactionId = QStringLiteral("stx-9");
  provedor.enfileirar("POST", "/v1/pos/transactions/stx-9/refund", json(400, eco));
  // The second refund answer is a 200 with the key inside the status field, so the path for
  // successful answers has to mask as well as the path for errors.
  provedor.enfileirar("POST", "/v1/pos/transactions/stx-9/refund", json(200, R"({"status":"x sk_live_SEGREDO123"})"));
  StonePaymentService stone(ctx);
  const auto estorno1 = stone.estornarTransacao(std::nullopt, integracao, std::nullopt, t);
  const auto estorno2 = stone.estornarTransacao(std::nullopt, integracao, std::nullopt, t);
  for (const auto& a : {recusada, estorno1, estorno2}) {
    EXPECT_FALSE(a.rawResponseJson.value_or("").contains("SEGREDO123")) << a.rawResponseJson.value_or("").toStdString();
    EXPECT_FALSE(a.errorMessage.value_or("").contains("SEGREDO123")) << a.errorMessage.value_or("").toStdString();
  }
  // The mark shows that the answer was stored and masked. Without this check, a service that
  // simply dropped the answer would pass the loop above.
  EXPECT_TRUE(recusada.rawResponseJson.value_or("").contains("[PROTEGIDO]"));
  EXPECT_FALSE(rastros().contains("SEGREDO123"));
  EXPECT_TRUE(rastros().contains("[PROTEGIDO]"));
}

TEST_F(StoneTest, ChargeOutcomesByAnswer) {
  // The rows separate a refusal from doubt. A 422 or 401 is DECLINED, while an answer with no
  // status, a page that is not JSON or a timeout is UNKNOWN, since the customer may have been
  // charged. The lowercase "paid" row shows that the status is read without regard to case.
  const struct {
    ProvedorPagamentoStandIn::Resposta resposta;
    PaymentTransactionStatus status;
    const char* erro;  // start of errorMessage, "" when none
    const char* codigoLog;
  } casos[] = {
      {json(200, R"({"id":"o-1"})"), PaymentTransactionStatus::UNKNOWN, "", ""},
      {json(200, R"({"id":"o-2","status":"paid"})"), PaymentTransactionStatus::APPROVED, "", ""},
      {json(422, R"({"message":"invalid amount"})"), PaymentTransactionStatus::DECLINED,
       "Valor ou dados do pedido rejeitados pelo terminal.", "HTTP_422"},
      {json(401, R"({"message":"unauthorized"})"), PaymentTransactionStatus::DECLINED, "", "HTTP_401"},
      {{200, "<html>gateway</html>", "text/html", 0},
       PaymentTransactionStatus::UNKNOWN,
       "Falha de comunicação com a Stone: ",
       "NETWORK_ERROR"},
      {lenta(), PaymentTransactionStatus::UNKNOWN, "Tempo limite esgotado. Transação em estado incerto.", "TIMEOUT"},
  };
  for (const auto& c : casos) {
    provedor.enfileirar("POST", "/v1/pos/orders", c.resposta);
    const auto t = cobrar();
    // Names the answer in any failure below, as the loop runs the same checks for each row.
    SCOPED_TRACE(c.resposta.body.toStdString());
    EXPECT_EQ(t.status, c.status);
    EXPECT_TRUE(t.errorMessage.value_or("").startsWith(QString::fromUtf8(c.erro)))
        << t.errorMessage.value_or("-").toStdString();
    // Rows from earlier turns stay in the log, so this relies on the newest coming first, which
    // the log's stepping clock makes certain even for charges made close together.
    const auto l = logs().first();
    EXPECT_EQ(l.errorCode.value_or(""), c.codigoLog);
    // The wrapper makes this compare text; two plain char pointers would compare addresses.
    if (QByteArray(c.codigoLog) == "TIMEOUT") {
      EXPECT_EQ(l.httpStatus.value_or(0), 408);
      EXPECT_TRUE(l.isTimeout());
    }
  }
  // no sale: the key is the reference; vouchers and anything unknown
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"status":"PROCESSING"})"));
  cobrar(std::nullopt, QStringLiteral("VALE_REFEICAO"));
  // The loop above has already posted to this path, so the charge of interest is the last request.
  const auto ultimo = provedor.pedidos("POST", "/v1/pos/orders").last().body;
  EXPECT_TRUE(ultimo.contains(R"("payment_method":"voucher")")) << ultimo.toStdString();
  EXPECT_TRUE(ultimo.contains(R"("external_reference":"idem-1")")) << ultimo.toStdString();
  // A payment type without a mapping of its own falls back to credit_card and is not refused.
  EXPECT_EQ(StonePaymentService::mapearFormaPagamento("DINHEIRO"), "credit_card");
}

TEST_F(StoneTest, StatusCancelAndRefund) {
  // The reads return a new record and leave t as it is, so the later steps still start from
  // WAITING_TERMINAL.
  StonePaymentService stone(ctx);
  PagamentoTransacaoModel t;
  t.idempotencyKey = QStringLiteral("idem-9");
  t.provider = PaymentProviderType::STONE;
  t.status = PaymentTransactionStatus::WAITING_TERMINAL;
  // without an order id the key names the order
  provedor.enfileirar("GET", "/v1/pos/orders/idem-9",
                      json(200, R"({"status":"APPROVED","transaction_id":"tx-1","authorization_code":"A1",)"
                                R"("card":{"brand":"MASTER","last_four_digits":"4321"}})"));
  const auto aprovada = stone.consultarStatus(integracao, t);
  EXPECT_EQ(aprovada.status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(aprovada.providerTransactionId.value_or(""), "tx-1");
  EXPECT_EQ(aprovada.cardLastFour.value_or(""), "4321");
  // The updated record must keep the attempt's own id, or saving it would not update the same
  // attempt.
  EXPECT_EQ(aprovada.id, t.id);
  // an error answer or a non-JSON body leaves it as it was
  provedor.enfileirar("GET", "/v1/pos/orders/idem-9", json(500, "{}"));
  provedor.enfileirar("GET", "/v1/pos/orders/idem-9", {200, "ok", "text/plain", 0});
  // The two reads take the two queued answers in turn: first the 500, then the plain text sent
  // with a 200.
  EXPECT_EQ(stone.consultarStatus(integracao, t).status, PaymentTransactionStatus::WAITING_TERMINAL);
  EXPECT_EQ(stone.consultarStatus(integracao, t).status, PaymentTransactionStatus::WAITING_TERMINAL);

  // an id never leaves its path segment
  PagamentoTransacaoModel torta = t;
  // Joined unescaped to /v1/pos/orders/, the two steps up would drop "orders" and "pos" and give
  // /v1/merchant/ping, a different endpoint.
  torta.providerOrderId = QStringLiteral("../../merchant/ping");
  // No answer is queued and the result is ignored; what matters is the path on which the request
  // arrives.
  stone.consultarStatus(integracao, torta);
  EXPECT_TRUE(provedor.pedidos("GET", "/v1/merchant/ping").isEmpty());
  EXPECT_TRUE(provedor.pedidos().last().path.startsWith("/v1/pos/orders/"))
      << provedor.pedidos().last().path.toStdString();

  provedor.enfileirar("POST", "/v1/pos/orders/idem-9/cancel", {204, {}, {}, 0});
  provedor.enfileirar("POST", "/v1/pos/orders/idem-9/cancel", json(202, "{}"));
  // A 204 confirms the cancellation. The 202 that follows says the request was accepted, not that
  // it was carried out, so it must not count as cancelled.
  EXPECT_TRUE(stone.cancelarCobranca(integracao, t));
  EXPECT_FALSE(stone.cancelarCobranca(integracao, t));

  // refund: no id, none requested; the payment id when there is no transaction id
  const auto semId = stone.estornarTransacao(std::nullopt, integracao, std::nullopt, t);
  EXPECT_EQ(semId.errorMessage.value_or(""), "Identificador Stone não encontrado na transação para estorno.");
  t.providerPaymentId = QStringLiteral("pay-3");
  provedor.enfileirar("POST", "/v1/pos/transactions/pay-3/refund",
                      json(201, R"({"status":"REFUNDED","payment_id":"pay-3"})"));
  const auto estornada = stone.estornarTransacao(500, integracao, std::nullopt, t);
  EXPECT_EQ(estornada.status, PaymentTransactionStatus::REFUNDED);
  // The 500 passed above does not reach the provider: the refund goes out with no body.
  EXPECT_TRUE(provedor.pedidos("POST", "/v1/pos/transactions/pay-3/refund").first().body.isEmpty());
  provedor.enfileirar("POST", "/v1/pos/transactions/pay-3/refund", lenta());
  // A refund that times out may have gone through, so it can be called neither refunded nor
  // refused and is left to reconcile.
  const auto incerta = stone.estornarTransacao(std::nullopt, integracao, QStringLiteral("troca"), t);
  EXPECT_EQ(incerta.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
  const auto l = logs().first();
  EXPECT_EQ(l.operacao, "ESTORNO_TRANSACAO");
  EXPECT_EQ(l.errorCode.value_or(""), "TIMEOUT");
  // The reason "troca" is kept in the log's request summary.
  EXPECT_TRUE(l.requestSummary.value_or("").contains("troca"));
  provedor.enfileirar("POST", "/v1/pos/transactions/pay-3/refund", json(403, "{}"));
  const auto recusada = stone.estornarTransacao(std::nullopt, integracao, std::nullopt, t);
  // A 403 is a clear refusal, so the record keeps the status it came with, here WAITING_TERMINAL.
  EXPECT_EQ(recusada.status, PaymentTransactionStatus::WAITING_TERMINAL);
  // The refund logs the bare number, while a refused charge logs it with the HTTP_ prefix; code
  // that reads errorCode has to expect both forms.
  EXPECT_EQ(logs().first().errorCode.value_or(""), "403");
}

// "Approved" counts for this charge only: an answer naming another order or another amount,
// to the charge or to a later read, leaves the attempt to reconcile with no authorisation.
TEST_F(StoneTest, AnApprovalOfAnotherOrderOrAmountIsNotThisChargesPayment) {
  StonePaymentService stone(ctx);
  PagamentoTransacaoModel t;
  t.idempotencyKey = QStringLiteral("idem-9");
  // With an order id present, the read asks for ord-9 and not for the key idem-9, as the queued
  // path below shows.
  t.providerOrderId = QStringLiteral("ord-9");
  t.amountCents = 1000;
  t.provider = PaymentProviderType::STONE;
  t.status = PaymentTransactionStatus::WAITING_TERMINAL;
  // The attempt is ord-9 for 1000 cents. A missing order or amount is no conflict, but one that
  // differs is: 1 is not 1000, and "10.00" is not a number of cents even though it names the same
  // sum. The last row shows that a refusal is taken even when it names another order, since the
  // check guards approvals.
  const struct {
    const char* nome;
    QByteArray corpo;
    PaymentTransactionStatus esperado;
  } leituras[] = {
      {"esta ordem, este valor", R"({"order_id":"ord-9","status":"PAID","amount":1000,"nsu":"N1"})",
       PaymentTransactionStatus::APPROVED},
      {"sem ordem nem valor", R"({"status":"PAID","nsu":"N1"})", PaymentTransactionStatus::APPROVED},
      {"um centavo", R"({"order_id":"ord-9","status":"PAID","amount":1,"nsu":"N1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"outra ordem", R"({"order_id":"ord-7777","status":"PAID","amount":1000,"nsu":"N1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"outra ordem pelo id", R"({"id":"ord-7777","status":"APPROVED","nsu":"N1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"valor em reais", R"({"order_id":"ord-9","status":"PAID","amount":"10.00","nsu":"N1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"recusa de outra ordem", R"({"order_id":"ord-7777","status":"DECLINED"})", PaymentTransactionStatus::DECLINED},
  };
  for (const auto& c : leituras) {
    provedor.enfileirar("GET", "/v1/pos/orders/ord-9", json(200, c.corpo));
    const auto r = stone.consultarStatus(integracao, t);
    EXPECT_EQ(r.status, c.esperado) << c.nome;
    // The amount stays the one that was charged; the figure in the answer never replaces it.
    EXPECT_EQ(r.amountCents, 1000) << c.nome;
    if (c.esperado == PaymentTransactionStatus::RECONCILIATION_REQUIRED) {
      // The nsu is dropped along with the approval, so nothing on the record looks like proof of
      // payment.
      EXPECT_FALSE(r.nsu) << c.nome;
      EXPECT_TRUE(r.errorMessage.value_or("").contains("não confere")) << c.nome;
    }
  }
  // the charge's own answer: a new order, judged by its amount
  for (const auto& [corpo, esperado] : QList<QPair<QByteArray, PaymentTransactionStatus>>{
           {R"({"order_id":"ord-1","status":"PAID","amount":1250,"nsu":"777"})", PaymentTransactionStatus::APPROVED},
           {R"({"order_id":"ord-1","status":"PAID","amount":125,"nsu":"777"})",
            PaymentTransactionStatus::RECONCILIATION_REQUIRED}}) {
    provedor.enfileirar("POST", "/v1/pos/orders", json(201, corpo));
    // A first charge has no order id to compare with, so ord-1 is accepted as new and the amount
    // decides: 1250 matches, 125 does not.
    const auto r = stone.enviarCobranca({.amountCents = 1250,
                                         .idempotencyKey = QStringLiteral("idem-1"),
                                         .paymentMethodTipo = QStringLiteral("DEBITO")},
                                        integracao, maquina);
    EXPECT_EQ(r.status, esperado) << corpo.constData();
    EXPECT_EQ(r.amountCents, 1250);
    // The order id is kept even when the amount is wrong, because a later status read needs it to
    // ask about the same order.
    EXPECT_EQ(r.providerOrderId.value_or(""), "ord-1") << "kept for the reconciliation";
  }
}

// A refund is recorded only when the answer says so for this payment and its whole amount; a
// refusal keeps the payment; anything else is left to reconcile. The retry of a refund that went
// through is told apart by its answer, and the status read knows a refunded order that it names.
TEST_F(StoneTest, RefundAnswersAreReadForTheirPaymentAndAmount) {
  // One refund answer and the status it must lead to, starting each time from the same approved
  // payment.
  struct Caso {
    const char* nome;
    int http;
    QByteArray corpo;
    PaymentTransactionStatus esperado;
  };
  // A 200 is not enough by itself: the body must say REFUNDED and must not contradict stx-1 or
  // 1000 cents. APPROVED means the refund was refused and the payment stands, as with the 403. The
  // 502 differs because the server may have failed after doing the work. The 409 counts as
  // refunded since its message says that an earlier try succeeded.
  const QList<Caso> casos{
      {"confirmado", 200, R"({"status":"REFUNDED","transaction_id":"stx-1","amount":1000})",
       PaymentTransactionStatus::REFUNDED},
      {"recusado no corpo", 200, R"({"status":"DECLINED"})", PaymentTransactionStatus::APPROVED},
      {"corpo vazio", 200, "", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"sem status", 200, R"({"transaction_id":"stx-1"})", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"em processamento", 200, R"({"status":"PROCESSING"})", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"outro pagamento", 200, R"({"status":"REFUNDED","transaction_id":"stx-2"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"outro valor", 200, R"({"status":"REFUNDED","amount":1})", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"já estornado", 409, R"({"message":"Transaction already refunded"})", PaymentTransactionStatus::REFUNDED},
      {"recusa", 403, "{}", PaymentTransactionStatus::APPROVED},
      {"erro do servidor", 502, "{}", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
  };
  StonePaymentService stone(ctx);
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("t-1");
  t.amountCents = 1000;
  t.status = PaymentTransactionStatus::APPROVED;
  t.providerTransactionId = QStringLiteral("stx-1");
  for (const Caso& c : casos) {
    provedor.enfileirar("POST", "/v1/pos/transactions/stx-1/refund", json(c.http, c.corpo));
    const auto r = stone.estornarTransacao(std::nullopt, integracao, std::nullopt, t);
    EXPECT_EQ(r.status, c.esperado) << c.nome;
    // Any outcome short of a refund has to tell the operator why.
    if (c.esperado != PaymentTransactionStatus::REFUNDED) EXPECT_FALSE(r.errorMessage.value_or("").isEmpty()) << c.nome;
  }
  // every try of the refund goes under one key
  const auto pedidos = provedor.pedidos("POST", "/v1/pos/transactions/stx-1/refund");
  // Equal counts show that each refund was sent exactly once, with no hidden repeat after the 502.
  ASSERT_EQ(pedidos.size(), casos.size());
  // Checked first because the comparison below would also hold if the header were missing from all
  // the requests.
  EXPECT_FALSE(pedidos.first().header("X-Idempotency-Key").isEmpty());
  for (const auto& p : pedidos) EXPECT_EQ(p.header("X-Idempotency-Key"), pedidos.first().header("X-Idempotency-Key"));

  // a refunded order counts when the read names it and its amount; a bare status says nothing
  for (const auto& [corpo, esperado] : QList<QPair<QByteArray, PaymentTransactionStatus>>{
           {R"({"order_id":"idem-1","status":"REFUNDED","amount":1000})", PaymentTransactionStatus::REFUNDED},
           {R"({"order_id":"idem-1","status":"REVERSED","amount":1000})", PaymentTransactionStatus::REFUNDED},
           {R"({"order_id":"idem-1","status":"PARTIALLY_REFUNDED","amount":1000})",
            PaymentTransactionStatus::PARTIALLY_REFUNDED},
           {R"({"status":"REFUNDED"})", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
           {R"({"status":"PARTIALLY_REFUNDED"})", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
           {R"({"status":"PAID"})", PaymentTransactionStatus::APPROVED}}) {
    provedor.enfileirar("GET", "/v1/pos/orders/idem-1", json(200, corpo));
    // The copy has no order id, so idem-1 names the order both in the path and when the answer's
    // order_id is compared.
    PagamentoTransacaoModel lida = t;
    lida.idempotencyKey = QStringLiteral("idem-1");
    // Starts from the doubtful state a refund can leave behind, to show which answers are enough
    // to settle it.
    lida.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
    EXPECT_EQ(stone.consultarStatus(integracao, lida).status, esperado) << corpo.constData();
  }
}

TEST_F(StoneTest, ListingAndConnectionTestWithMissingOrBadCredentials) {
  StonePaymentService stone(ctx);
  provedor.enfileirar("GET", "/v1/pos/terminals",
                      json(200, R"([{"terminal_id":"S1","name":"Caixa 1","online":false,"active":true},)"
                                R"({"id":"S2","serial_number":"SN2","model":"S920","online":false},{"id":"S3"}])"));
  const auto ok = stone.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  ASSERT_TRUE(ok.success);
  ASSERT_EQ(ok.terminals.size(), 3);
  // S1 says active but not online and is still ATIVO, so "active" outweighs "online". S2 has just
  // online false and is INATIVO. S3 has neither field and is VINCULADO.
  EXPECT_EQ(ok.terminals[0].statusConexao, "ATIVO");
  EXPECT_EQ(ok.terminals[0].apelido, "Caixa 1");
  EXPECT_EQ(ok.terminals[1].statusConexao, "INATIVO");
  EXPECT_EQ(ok.terminals[1].serialNumber.value_or(""), "SN2");
  EXPECT_EQ(ok.terminals[2].statusConexao, "VINCULADO");
  // With no name or model to show, the terminal gets a fixed label so that it is not listed blank.
  EXPECT_EQ(ok.terminals[2].apelido, "Stone Terminal");
  EXPECT_EQ(ok.terminals[2].integrationId.value_or(""), "int-stone");
  ASSERT_TRUE(ok.log);
  EXPECT_EQ(ok.log->responseSummary.value_or(""), "3 terminais recebidos");

  provedor.enfileirar("GET", "/v1/pos/terminals", json(401, R"({"error":"invalid key"})"));
  const auto negada = stone.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  EXPECT_FALSE(negada.success);
  EXPECT_EQ(negada.httpStatus, 401);
  EXPECT_TRUE(negada.terminals.isEmpty());
  EXPECT_FALSE(negada.errorMessage.value_or("").isEmpty());
  provedor.enfileirar("GET", "/v1/pos/terminals", json(200, R"([{"id":"S1"}, 7])"));
  // The stray 7 is not a terminal, so the whole listing fails and S1 is not returned as a success
  // on its own.
  const auto torta = stone.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  EXPECT_FALSE(torta.success);
  EXPECT_EQ(torta.httpStatus, 0);

  provedor.enfileirar("GET", "/v1/merchant/ping", json(401, "{}"));
  const auto teste = stone.testarConexaoDetalhado(integracao);
  // The result may be empty, so this must hold before it is dereferenced below.
  ASSERT_TRUE(teste);
  EXPECT_FALSE(teste->success);
  EXPECT_EQ(teste->errorCode.value_or(""), "HTTP_401");
  EXPECT_EQ(teste->errorMessage.value_or(""),
            "Credenciais inválidas ou não autorizadas. Verifique a Secret Key informada.");

  // Counting the requests before and after shows that, without a key, neither call contacts the
  // provider.
  const int antes = provedor.pedidos().size();
  integracao.stoneApiKey.clear();
  const auto semChave = stone.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  const auto testeSemChave = stone.testarConexaoDetalhado(integracao);
  EXPECT_EQ(provedor.pedidos().size(), antes);
  // No request was made, so this 400 comes from the service itself and not from an answer.
  EXPECT_EQ(semChave.httpStatus, 400);
  // Both results are dereferenced below, so the test stops here if either log entry is absent.
  ASSERT_TRUE(semChave.log && testeSemChave);
  EXPECT_EQ(semChave.log->errorCode.value_or(""), "MISSING_CREDENTIALS");
  EXPECT_EQ(testeSemChave->errorMessage.value_or(""), "Chave de API da Stone não configurada.");
  EXPECT_TRUE(testeSemChave->requestSummary.value_or("").contains("Chave de API ausente"));
}

}  // namespace
