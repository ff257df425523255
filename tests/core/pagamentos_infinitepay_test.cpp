// The InfinitePay provider against its stand-in: charges followed to their end by polling.
#include <gtest/gtest.h>

#include "pagamentos_nuvem_fixture.h"
#include "services/payments/infinite_pay_payment_service.h"

namespace {

class InfinitePayTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    configurar(InfinitePayPaymentService::kChaveUrlSandbox, provedor.baseUrl() + "/v2");
    integracao.ambiente = QStringLiteral("sandbox");
    integracao.id = QStringLiteral("int-inf");
    // The key carries a recognisable marker, so the first test can search the traces for it and
    // prove that the credential was not written there.
    integracao.infinitePayApiKey = QStringLiteral("ipk_SEGREDO_42");
    integracao.infinitePayHandle = QStringLiteral("loja-bela");
    maquina.id = QStringLiteral("term-inf");
  }

  // Sends one charge of 3990 cents through a new service and returns the transaction as it stands
  // once polling has ended. Calls share the key "idem-inf", so replies must be queued before the
  // call. Passing QString() for venda gives an optional that holds an empty text, which is not the
  // same as std::nullopt.
  PagamentoTransacaoModel cobrar(const QString& tipo = QStringLiteral("DEBITO"),
                                 std::optional<QString> venda = QStringLiteral("venda-7")) {
    InfinitePayPaymentService inf(ctx);
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new field has to go in its declared place.
    return inf.enviarCobranca({.amountCents = 3990,
                               .idempotencyKey = QStringLiteral("idem-inf"),
                               .onStatus = [this](const QString& t) { textos << t; },
                               .paymentMethodTipo = tipo,
                               .saleId = venda},
                              integracao, maquina);
  }

  // Collects the operator texts of each charge in a test and is not cleared between charges, so
  // comparing the whole list only works after a single charge.
  QStringList textos;
  PagamentoIntegracaoModel integracao{QStringLiteral("emp-1"), PaymentProviderType::INFINITE_PAY};
  // The third argument is the machine's external id; it comes back as "terminal_id" in the order
  // body.
  PagamentoTerminalModel maquina{QStringLiteral("emp-1"), PaymentProviderType::INFINITE_PAY, QStringLiteral("SP-1")};
};

// The order reply carries neither "id" nor "order_id", so the service falls back to the
// idempotency key, both in the poll path and as the provider's transaction id.
TEST_F(InfinitePayTest, ChargeApprovedAfterThePollsUnderTheKeyWhenTheOrderHasNoId) {
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", json(201, R"({"created":true})"));
  // A 503 during polling does not end the charge, and neither does "pending": the service asks
  // again until the third answer settles it.
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/idem-inf", json(503, "indisponível"));
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/idem-inf", json(200, R"({"status":"pending"})"));
  // The status is accepted in lower case. This answer names no order and no amount, so nothing in
  // it contradicts the charge and the approval stands.
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/idem-inf",
                      json(200, R"({"status":"paid","acquirer_nsu":"N-8","auth_code":"AU","brand":"ELO"})"));
  const auto t = cobrar();
  EXPECT_EQ(t.status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(t.providerTransactionId.value_or(""), "idem-inf");
  EXPECT_EQ(t.nsu.value_or(""), "N-8");
  EXPECT_EQ(t.authorizationCode.value_or(""), "AU");
  EXPECT_EQ(t.cardBrand.value_or(""), "ELO");
  EXPECT_EQ(t.beneficiaryDocument.value_or(""), InfinitePayPaymentService::kCnpjBeneficiario);
  // There are three waits for three polls, and the third poll ended the charge, so each wait comes
  // before its poll. No wait follows the final answer.
  EXPECT_EQ(esperas, QList<qint64>({2000, 2000, 2000}));
  EXPECT_EQ(provedor.pedidos("GET", "/v2/cloud-pos/orders/idem-inf").size(), 3);
  // One order and three polls give only four texts: the polls that bring no end do not repeat the
  // waiting text.
  EXPECT_EQ(textos,
            QStringList({"Enviando cobrança para o Smart POS InfinitePay...", "Aguardando aprovação no terminal...",
                         "Aguardando cliente aproximar/inserir cartão na maquininha...", "Pagamento Aprovado!"}));
  const auto post = provedor.pedidos("POST", "/v2/cloud-pos/orders").first();
  // The body is compared as exact text, so the order of the keys counts too. DEBITO becomes
  // "debit", the sale goes out as "order_id" and the idempotency key is repeated inside the
  // metadata.
  EXPECT_EQ(post.body, R"({"amount":3990,"payment_method":"debit","installments":1,"terminal_id":"SP-1",)"
                       R"("order_id":"venda-7","metadata":{"idempotency_key":"idem-inf","app":"BALCORA_PDV"}})");
  EXPECT_EQ(post.header("X-Merchant-Handle"), "loja-bela");
  EXPECT_EQ(post.header("X-Idempotency-Key"), "idem-inf");
  // Only the request that creates the order carries the idempotency key; a poll merely reads, so
  // it goes without.
  EXPECT_TRUE(provedor.pedidos("GET", "/v2/cloud-pos/orders/idem-inf").first().header("X-Idempotency-Key").isEmpty());
  EXPECT_FALSE(rastros().contains("SEGREDO_42"));
}

TEST_F(InfinitePayTest, DeclinedCancelledAndTimedOutCharges) {
  // a poll that refuses without a reason
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", json(201, R"({"id":"io-1"})"));
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-1", json(200, R"({"status":"REJECTED"})"));
  // The type VOUCHER is sent as "credit", and an empty sale leaves "order_id" out of the body
  // altogether instead of sending it blank.
  const auto recusada = cobrar(QStringLiteral("VOUCHER"), QString());
  EXPECT_EQ(recusada.status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(recusada.errorMessage.value_or(""), "Transação Recusada");
  const QByteArray corpo = provedor.pedidos("POST", "/v2/cloud-pos/orders").last().body;
  EXPECT_TRUE(corpo.contains(R"("payment_method":"credit")"));
  EXPECT_FALSE(corpo.contains("order_id"));

  // The id is also accepted under "order_id", and the poll path shows which one was taken. An
  // expired order ends as CANCELED, not as a refusal.
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", json(201, R"({"order_id":"io-2"})"));
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-2", json(200, R"({"status":"expired"})"));
  EXPECT_EQ(cobrar().status, PaymentTransactionStatus::CANCELED);

  // the machine never answers: the 60 s of polls run out on the clock
  esperas.clear();
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", json(201, R"({"id":"io-3"})"));
  // This answer is fixed, not queued, because the same route is read many times. With 2 s between
  // polls, the 60 s allow 60 / 2 = 30 reads, and the waits counted below match because the list
  // was cleared first.
  provedor.fixar("GET", "/v2/cloud-pos/orders/io-3", json(200, R"({"status":"WAITING"})"));
  const auto semFim = cobrar();
  // The result is UNKNOWN and not DECLINED, since no answer ever said what became of the payment.
  EXPECT_EQ(semFim.status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_EQ(semFim.errorMessage.value_or(""), "Tempo limite excedido aguardando resposta da InfinitePay.");
  EXPECT_EQ(provedor.pedidos("GET", "/v2/cloud-pos/orders/io-3").size(), 30);
  EXPECT_EQ(esperas.size(), 30);

  // refused order; no answer to the order itself: unknown, its log row left started
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", json(400, R"({"message":"bad"})"));
  // A 400 on the order itself ends the charge without any poll. The operator sees the text chosen
  // for that code, not the provider's "bad".
  const auto negada = cobrar();
  EXPECT_EQ(negada.status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(negada.errorMessage.value_or(""),
            "Valor ou dados do pedido rejeitados pelo terminal. Verifique os dados da venda.");
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", lenta());
  // From here on this variable hides the helper lenta(), so the slow reply has to be queued before
  // it is declared.
  const auto lenta = cobrar();
  EXPECT_EQ(lenta.status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_EQ(lenta.errorMessage.value_or(""), "Tempo limite esgotado ao contatar o terminal InfinitePay.");
  EXPECT_EQ(logs().first().status, "STARTED");
  // A success code with a body that is not JSON is reported as a communication failure. Only the
  // prefix is compared, as the rest is detail of the error.
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", {201, "não é json", "text/plain", 0});
  EXPECT_TRUE(cobrar().errorMessage.value_or("").startsWith("Falha de comunicação: "));
}

// These calls start from a stored transaction instead of a new charge. Results come back as
// separate values and t is never reassigned, so each step begins again from UNKNOWN.
TEST_F(InfinitePayTest, StatusCancelAndRefund) {
  InfinitePayPaymentService inf(ctx);
  PagamentoTransacaoModel t;
  t.idempotencyKey = QStringLiteral("k-1");
  t.providerTransactionId = QStringLiteral("io-9");
  t.status = PaymentTransactionStatus::UNKNOWN;
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-9", json(200, R"({"status":"REJECTED"})"));
  EXPECT_EQ(inf.consultarStatus(integracao, t).status, PaymentTransactionStatus::UNKNOWN);
  // FAILED settles the transaction as DECLINED, and "decline_reason" is passed on as the error
  // message.
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-9", json(200, R"({"status":"FAILED","decline_reason":"51"})"));
  const auto recusada = inf.consultarStatus(integracao, t);
  EXPECT_EQ(recusada.status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(recusada.errorMessage.value_or(""), "51");
  provedor.enfileirar("POST", "/v2/cloud-pos/orders/io-9/cancel", json(202, "{}"));
  // A 202 is enough for the cancellation to count as accepted. The reply is used up by this call,
  // so the same request right after it finds nothing queued.
  EXPECT_TRUE(inf.cancelarCobranca(integracao, t));
  EXPECT_FALSE(inf.cancelarCobranca(integracao, t));  // 404
  provedor.enfileirar("POST", "/v2/cloud-pos/orders/io-9/refund", json(200, R"({"status":"REFUNDED"})"));
  EXPECT_EQ(inf.estornarTransacao(std::nullopt, integracao, QString(), t).status, PaymentTransactionStatus::REFUNDED);
  // An empty reason is left out, so the body is an empty object and has no blank "reason" field.
  EXPECT_EQ(provedor.pedidos("POST", "/v2/cloud-pos/orders/io-9/refund").first().body, "{}");
  provedor.enfileirar("POST", "/v2/cloud-pos/orders/io-9/refund", json(409, "valor inválido"));
  const auto falhou = inf.estornarTransacao(std::nullopt, integracao, QStringLiteral("defeito"), t);
  // A refused refund keeps the status the transaction came in with, here UNKNOWN, and carries the
  // provider's own text in the message.
  EXPECT_EQ(falhou.status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_TRUE(falhou.errorMessage.value_or("").contains("valor inválido")) << falhou.errorMessage->toStdString();
  EXPECT_EQ(provedor.pedidos("POST", "/v2/cloud-pos/orders/io-9/refund").last().body, R"({"reason":"defeito"})");
}

// "Approved" counts for this charge only, in the polls of the charge and in a later read: another
// order or another amount leaves the attempt to reconcile with no authorisation.
TEST_F(InfinitePayTest, AnApprovalOfAnotherOrderOrAmountIsNotThisChargesPayment) {
  provedor.enfileirar("POST", "/v2/cloud-pos/orders", json(201, R"({"id":"io-5"})"));
  // The order matches but the amount does not: 1 cent against the 3990 charged. The attempt keeps
  // its own amount and takes no NSU from the answer.
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-5",
                      json(200, R"({"id":"io-5","status":"PAID","amount":1,"acquirer_nsu":"N-8"})"));
  const auto paga = cobrar();
  EXPECT_EQ(paga.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
  EXPECT_EQ(paga.amountCents, 3990);
  EXPECT_FALSE(paga.nsu);
  EXPECT_EQ(paga.providerTransactionId.value_or(""), "io-5");
  EXPECT_NE(textos.last(), "Pagamento Aprovado!");

  InfinitePayPaymentService inf(ctx);
  // The reads start from the transaction left to reconcile, so the first two cases also show that
  // a later matching answer can still raise it to APPROVED.
  PagamentoTransacaoModel t = paga;
  // A field that is missing does not contradict the charge, but one that is present must match it.
  // "io-7777" fails on the order alone, and the last case fails on the amount alone, 1 against
  // 3990.
  const struct {
    const char* nome;
    QByteArray corpo;
    PaymentTransactionStatus esperado;
  } leituras[] = {
      {"esta ordem, este valor", R"({"id":"io-5","status":"PAID","amount":3990,"nsu":"N1"})",
       PaymentTransactionStatus::APPROVED},
      {"sem ordem nem valor", R"({"status":"APPROVED","nsu":"N1"})", PaymentTransactionStatus::APPROVED},
      {"outra ordem", R"({"id":"io-7777","status":"PAID","amount":3990,"nsu":"N1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"um centavo", R"({"id":"io-5","status":"COMPLETED","amount":1,"nsu":"N1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
  };
  for (const auto& c : leituras) {
    // One answer is queued for one read, and t stays as it was, so the cases do not depend on
    // their order.
    provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-5", json(200, c.corpo));
    const auto r = inf.consultarStatus(integracao, t);
    EXPECT_EQ(r.status, c.esperado) << c.nome;
    if (c.esperado == PaymentTransactionStatus::RECONCILIATION_REQUIRED) EXPECT_FALSE(r.nsu) << c.nome;
  }
}

// A refund is REFUNDED only when the answer says so for this order and amount; one whose answer
// was lost is left to reconcile, and the status read then tells a refunded order it names; "already
// refunded" to the retry is the refund done.
TEST_F(InfinitePayTest, RefundAnswersLostAnswersAndTheRetry) {
  InfinitePayPaymentService inf(ctx);
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("t-9");
  t.idempotencyKey = QStringLiteral("k-1");
  t.providerTransactionId = QStringLiteral("io-9");
  t.amountCents = 1000;
  t.status = PaymentTransactionStatus::APPROVED;
  struct Caso {
    const char* nome;
    ProvedorPagamentoStandIn::Resposta resposta;
    PaymentTransactionStatus esperado;
  };
  // Each refund starts from APPROVED with 1000 cents. An empty body or a lost answer proves
  // nothing, so both are left to reconcile, while FAILED is a clear no and keeps APPROVED.
  const QList<Caso> casos{
      {"confirmado", json(200, R"({"status":"REFUNDED","order_id":"io-9","amount":1000})"),
       PaymentTransactionStatus::REFUNDED},
      {"corpo vazio", json(200, "{}"), PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"outro valor", json(200, R"({"status":"REFUNDED","amount":1})"),
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"recusado", json(200, R"({"status":"FAILED"})"), PaymentTransactionStatus::APPROVED},
      {"sem resposta", lenta(), PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"já estornado", json(409, R"({"error":"order already refunded"})"), PaymentTransactionStatus::REFUNDED},
  };
  for (const Caso& c : casos) {
    provedor.enfileirar("POST", "/v2/cloud-pos/orders/io-9/refund", c.resposta);
    EXPECT_EQ(inf.estornarTransacao(std::nullopt, integracao, std::nullopt, t).status, c.esperado) << c.nome;
  }
  EXPECT_EQ(logs().first().operacao, "ESTORNO_TRANSACAO");
  const auto pedidos = provedor.pedidos("POST", "/v2/cloud-pos/orders/io-9/refund");
  // Repeated refunds of the same transaction must carry the same key, so that the provider can
  // tell a retry from a second refund.
  for (const auto& p : pedidos) EXPECT_EQ(p.header("X-Idempotency-Key"), pedidos.first().header("X-Idempotency-Key"));
  t.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED;
  // a bare status names no order: only the read of this order and its amount is the refund
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-9", json(200, R"({"status":"REFUNDED"})"));
  EXPECT_EQ(inf.consultarStatus(integracao, t).status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
  // With both the order and the 1000 cents named, the same status that was not enough above now
  // closes the refund.
  provedor.enfileirar("GET", "/v2/cloud-pos/orders/io-9",
                      json(200, R"({"id":"io-9","status":"REFUNDED","amount":1000})"));
  EXPECT_EQ(inf.consultarStatus(integracao, t).status, PaymentTransactionStatus::REFUNDED);
}

TEST_F(InfinitePayTest, ListingReportsItsFailuresAndOffersTheVirtualMachineOnlyWhenAsked) {
  InfinitePayPaymentService inf(ctx);
  // The list holds three entries, but the bare number 7 is not a machine and is skipped, which
  // leaves two.
  provedor.enfileirar("GET", "/v2/terminals",
                      json(200, R"({"data":[{"id":"T1","nickname":"Balcão","status":"inactive"},7,)"
                                R"({"serial_number":"SN-2","model":"POS-X"}]})"));
  const auto ok = inf.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  ASSERT_TRUE(ok.success);
  ASSERT_EQ(ok.terminals.size(), 2);
  EXPECT_EQ(ok.terminals[0].apelido, "Balcão");
  EXPECT_EQ(ok.terminals[0].statusConexao, "OFFLINE");
  // The second entry has no "id", so its serial number takes that place and also builds its name.
  // With no status given it counts as ONLINE.
  EXPECT_EQ(ok.terminals[1].terminalIdExterno, "SN-2");
  EXPECT_EQ(ok.terminals[1].apelido, "InfinitePay SmartPOS SN-2");
  EXPECT_EQ(ok.terminals[1].statusConexao, "ONLINE");
  ASSERT_TRUE(ok.log);
  // The log keeps only the number of machines found, not the provider's list.
  EXPECT_EQ(ok.log->responseSummary.value_or(""), R"({"terminais_encontrados":2})");

  provedor.enfileirar("GET", "/v2/terminals", json(401, R"({"error":"unauthorized"})"));
  // Even with the virtual machine asked for, a refused listing returns none: it is offered only
  // when the provider answered with an empty list.
  const auto negada = inf.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"), true);
  EXPECT_FALSE(negada.success);
  EXPECT_EQ(negada.httpStatus, 401);
  EXPECT_TRUE(negada.terminals.isEmpty());

  provedor.enfileirar("GET", "/v2/terminals", json(200, "[]"));
  // A bare array is read as well as one under "data". Without the third argument, an empty list
  // simply stays empty.
  EXPECT_TRUE(inf.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1")).terminals.isEmpty());
  // With no handle to name it, the virtual machine is called PRINCIPAL, both in its external id
  // and in its display name.
  integracao.infinitePayHandle = QString();
  provedor.enfileirar("GET", "/v2/terminals", json(200, "[]"));
  const auto virtual_ = inf.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"), true);
  ASSERT_EQ(virtual_.terminals.size(), 1);
  EXPECT_EQ(virtual_.terminals[0].terminalIdExterno, "INF-PRINCIPAL");
  EXPECT_EQ(virtual_.terminals[0].apelido, "InfinitePay Smart (PRINCIPAL)");

  provedor.enfileirar("GET", "/v2/terminals", lenta());
  const auto lenta = inf.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"), true);
  EXPECT_FALSE(lenta.success);
  // No HTTP answer arrived, so 408 is the service's own mark for a timeout. It sets this apart
  // from the unreachable network below, which reports 0.
  EXPECT_EQ(lenta.httpStatus, 408);
  ASSERT_TRUE(lenta.log);
  EXPECT_TRUE(lenta.log->isTimeout());

  // no network at all
  provedor.stop();
  const auto semRede = inf.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"), true);
  EXPECT_FALSE(semRede.success);
  EXPECT_EQ(semRede.httpStatus, 0);
  EXPECT_TRUE(semRede.terminals.isEmpty());
  EXPECT_TRUE(semRede.errorMessage.value_or("").startsWith("Falha de comunicação com a InfinitePay: "));
  ASSERT_TRUE(semRede.log);
  EXPECT_FALSE(semRede.log->success);
  EXPECT_EQ(semRede.log->errorCode.value_or(""), "NETWORK_ERROR");
}

}  // namespace
