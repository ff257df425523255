// Mercado Pago Point charges, PIX charges and device management against the stand-in.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "pagamentos_nuvem_fixture.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/payments/compatibilidade_point_helper.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "support/preparo_do_teste.h"

namespace {

class MercadoPagoTest : public PagamentosNuvemFixture {
 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    configurar(MercadoPagoPaymentService::kChaveUrl, provedor.baseUrl());
    integracao.id = QStringLiteral("int-mp");
    integracao.mpAccessToken = QStringLiteral("APP_USR-SEGREDO-777");
    maquina.id = QStringLiteral("term-mp");
    maquina.apelido = QStringLiteral("Point Balcão");
    maquina.operatingMode = QStringLiteral("PDV");
    maquina.modelo = QStringLiteral("Point Smart");
  }

  PagamentoTransacaoRepository transacoes() { return PagamentoTransacaoRepository(db(), &fila); }
  QStringList eventos(const QString& id) {
    QStringList out;
    // Ordering by rowid after criado_em keeps insertion order when two events carry the same
    // timestamp, which is likely under a test clock. Without it the comparisons of whole event
    // lists could fail by chance.
    for (const auto& r : db()->rawQuery(
             QStringLiteral("SELECT event_type FROM payment_events WHERE transaction_id = ? ORDER BY criado_em, rowid"),
             {id}))
      out << r.value(QStringLiteral("event_type")).toString();
    return out;
  }
  // A stored attempt of a machine, as an earlier charge left it.
  PagamentoTransacaoModel anterior(const QString& terminal, const QString& ordem, PaymentTransactionStatus st,
                                   int minutosAtras) {
    // The row id and the idempotency key both derive from the order id ("ORD-VELHA" gives
    // "tx-ORD-VELHA" and "idem-ORD-VELHA"), so an order id should be used once per test. The 990
    // centavos come back as "R$ 9,90" in the message that blocks a mode change.
    PagamentoTransacaoModel t;
    t.id = QStringLiteral("tx-") + ordem;
    t.idempotencyKey = QStringLiteral("idem-") + ordem;
    t.empresaId = QStringLiteral("emp-1");
    t.provider = PaymentProviderType::MERCADO_PAGO;
    t.terminalId = terminal;
    t.providerOrderId = ordem;
    t.status = st;
    t.amountCents = 990;
    // Age is counted back from the context's own clock, not the system's. Tests use it to tell an
    // old open charge, which a busy machine may have cancelled, from a recent one that must be
    // left alone.
    t.criadoEm = ctx.agora().addSecs(-60 * minutosAtras);
    t.atualizadoEm = t.criadoEm;
    {
      // The preparation object lives just for this block, so the permission it grants for writing
      // the row directly has ended before the test goes on to call the service.
      const auto preparo = preparoDoTeste();
      transacoes().save(t);
    }
    return t;
  }
  // The act the hub's charge opens around the provider: whoever may charge through Mercado Pago.
  static EscopoDeOperacao atoDaCobranca() {
    return EscopoDeOperacao::concedido({QStringLiteral("PAYMENT_MERCADO_PAGO_USE")},
                                       QStringLiteral("cobrar pelo Mercado Pago"));
  }
  // Each charge under its own key ("idem-mp" first): the store keeps keys unique.
  PagamentoTransacaoModel cobrar(const QString& tipo = QStringLiteral("CREDITO")) {
    // A new service is built for every charge, so nothing can be carried from one charge to the
    // next except through the database and the fixture. The act is held in a local variable
    // because it has to stay open until enviarCobranca returns.
    MercadoPagoPaymentService mp(ctx);
    const auto ato = atoDaCobranca();
    // The counter is raised before the text is built, so the numbering skips 1: the first call
    // sees 0 and uses "idem-mp", the second sees 1 but formats 2, giving "idem-mp-2". A call that
    // ends in an exception has used up its number too.
    const QString chave = cobrancas++ ? QStringLiteral("idem-mp-%1").arg(cobrancas) : QStringLiteral("idem-mp");
    // The values are picked for their conversions: 1250 centavos must reach the provider as
    // "12.50", and the slash and space of the sale id must become underscores in the external
    // reference while staying as typed in the description.
    return mp.enviarCobranca(
        {.amountCents = 1250, .idempotencyKey = chave, .paymentMethodTipo = tipo, .saleId = QStringLiteral("12/34 A")},
        integracao, maquina);
  }

  int cobrancas = 0;
  PagamentoIntegracaoModel integracao{QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO};
  // The machine has two ids. This one is the provider's and appears in request bodies and URLs;
  // the local id "term-mp", set in SetUp, is what stored charges and mode logs refer to. Mixing
  // them up would make the lookups of pending charges find nothing.
  PagamentoTerminalModel maquina{QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO,
                                 QStringLiteral("NEWLAND_N950__N950NCB801293324")};
};

TEST(CompatibilidadePointTest, FollowsTheOrderOfTheTests) {
  // Most rows hold words that two rules would judge differently, so they pin which rule is asked
  // first. For instance "XYZ__1" alone passes because of its "__", yet "X__1" with model "D175"
  // fails, so a refused model word must be tested before that fallback. Reordering the helper's
  // checks will break rows here even if no word list changes.
  const struct {
    const char* a;
    std::optional<QString> b;
    bool compativel;
  } casos[] = {
      {"PAX_A910__SMART1", QStringLiteral("Point Mini"), false},  // the model's "MINI" before the id's PAX
      {"PAX_A910__SMART1", QStringLiteral("chip"), false},        // model words in any case
      {"MINI_X__1", QStringLiteral("Point Smart"), false},        // the id's blocked words before the model's
      {"GERTEC_MP35P__7", QStringLiteral("Point Air"), true},     //
      {"ABC__1", QStringLiteral(" point pro 2 "), true},          // trimmed, upper-cased
      {"XYZ__1", std::nullopt, true},                             // an id with "__" and nothing known
      {"XYZ1", std::nullopt, false},                              // an id without "__"
      {"Point Smart", QStringLiteral("NEWLAND_N950__9"), true},   // the id given second
      {"CHIP", QStringLiteral("PAX__9"), false},                  // swapped: "CHIP" is the model
      {"X__1", QStringLiteral("D175"), false},                    //
      {"D150__1", QStringLiteral("Point"), false},                //
      {"ABC", QStringLiteral("Modelo qualquer"), false},          // no "__" anywhere
      {"A930X", QStringLiteral("Terminal"), true},                // a known id word without "__"
  };
  for (const auto& c : casos)
    EXPECT_EQ(CompatibilidadePointHelper::isModeloCompativel(QString::fromLatin1(c.a), c.b), c.compativel)
        << c.a << " / " << c.b.value_or("(nulo)").toStdString();
}

TEST(MercadoPagoRegrasTest, ReferenceAmountAndDefaultType) {
  using M = MercadoPagoPaymentService;
  // A sale id gets the "VENDA_" prefix and has its slash and space replaced by underscores.
  // Without a sale id, whether empty or null, the idempotency key is used with the same
  // replacement but no prefix. The result is cut at 64 characters, so the 70-character key comes
  // back shorter.
  EXPECT_EQ(M::referenciaExterna(QStringLiteral("12/34 A"), QStringLiteral("k")), "VENDA_12_34_A");
  EXPECT_EQ(M::referenciaExterna(QString(), QStringLiteral("chave:1")), "chave_1");
  EXPECT_EQ(M::referenciaExterna(std::nullopt, QString(70, QLatin1Char('x'))).size(), 64);
  // Centavos become text with a dot, two decimals and no thousands separator. The small value
  // checks the zero padding (5 gives "0.05", not "0.5") and the large one checks that 1000.00
  // gains no comma.
  EXPECT_EQ(M::valorTexto(5), "0.05");
  EXPECT_EQ(M::valorTexto(100000), "1000.00");
  EXPECT_EQ(M::mapearTipoPadrao("Pix").value_or("-"), "qr");
  EXPECT_EQ(M::mapearTipoPadrao("CARTAO_DEBITO").value_or("-"), "debit_card");
  EXPECT_EQ(M::mapearTipoPadrao("CREDITO").value_or("-"), "credit_card");
  // An unknown type yields no value rather than a guessed one, so a caller has to handle the empty
  // optional.
  EXPECT_FALSE(M::mapearTipoPadrao("VOUCHER"));
}

TEST_F(MercadoPagoTest, TheAttemptIsStoredBeforeTheOrderGoesAndTheOrderBodyKeepsItsOrder) {
  std::optional<PagamentoTransacaoModel> naHora;
  QStringList eventosNaHora;
  provedor.aoReceber([&](const ProvedorPagamentoStandIn::Pedido&) {
    naHora = transacoes().getByIdempotencyKey(QStringLiteral("idem-mp"));
    if (naHora) eventosNaHora = eventos(naHora->id);
  });
  provedor.enfileirar("POST", "/v1/orders",
                      json(201, R"({"id":"ORD01JX","status":"created","transactions":{"payments":[)"
                                R"({"id":"PAY01","amount":"12.50","status":"created"}]}})"));
  // Both streams are captured because the service writes its progress to the console, and the
  // access token must not show up there either. The captures have to be collected right after the
  // charge, or later output would be swallowed as well.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const auto t = cobrar();
  const QString console =
      QString::fromStdString(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr());
  // The callback holds references to this test's local variables, so it is removed once the charge
  // is done and later requests cannot write into them.
  provedor.aoReceber({});
  ASSERT_TRUE(naHora);
  EXPECT_EQ(naHora->status, PaymentTransactionStatus::SENDING);
  EXPECT_EQ(eventosNaHora, QStringList({"TENTATIVA_INICIADA"}));

  EXPECT_EQ(t.status, PaymentTransactionStatus::CREATED);
  EXPECT_EQ(t.providerOrderId.value_or(""), "ORD01JX");
  EXPECT_EQ(t.providerPaymentId.value_or(""), "PAY01");
  // This answer's payment carries no reference of its own, so the payment id serves as the
  // transaction id too. When a reference_id is present, as in the status test, that one is used
  // instead.
  EXPECT_EQ(t.providerTransactionId.value_or(""), "PAY01");
  const auto guardada = transacoes().getById(t.id);
  ASSERT_TRUE(guardada);
  EXPECT_EQ(guardada->providerOrderId.value_or(""), "ORD01JX");
  EXPECT_EQ(eventos(t.id), QStringList({"TENTATIVA_INICIADA", "ORDER_CRIADA_SUCESSO"}));

  const auto post = provedor.pedidos("POST", "/v1/orders").first();
  // The body is compared as one exact string, so the order of its keys counts and not just their
  // values. An object type that sorts its keys would fail here even though the JSON means the
  // same.
  EXPECT_EQ(post.body, R"({"type":"point","external_reference":"VENDA_12_34_A","description":"Venda #12/34 A",)"
                       R"("config":{"point":{"terminal_id":"NEWLAND_N950__N950NCB801293324",)"
                       R"("print_on_terminal":"seller_ticket"},"payment_method":{"default_type":"credit_card"}},)"
                       R"("transactions":{"payments":[{"amount":"12.50"}]}})");
  EXPECT_EQ(post.header("X-Idempotency-Key"), "idem-mp");
  EXPECT_EQ(post.header("Authorization"), "Bearer APP_USR-SEGREDO-777");
  // The log list has the newest entry first, which is why tests read first() right after the call
  // they are checking.
  const auto l = logs().first();
  EXPECT_EQ(l.operacao, "ENVIAR_ORDEM_POINT");
  EXPECT_EQ(l.providerStatus.value_or(""), "created");
  EXPECT_FALSE(rastros().contains("SEGREDO-777"));
  EXPECT_TRUE(console.contains("[MercadoPagoService] Resposta ordem: HTTP 201"));
  EXPECT_FALSE(console.contains("SEGREDO-777"));
}

TEST_F(MercadoPagoTest, TimeoutRefusalAndBrokenAnswersAreStoredAndModesRefused) {
  // A timeout says nothing about whether the order was created, so the attempt ends UNKNOWN and
  // asks for reconciliation. Calling it declined would invite the cashier to charge a second time
  // for a sale that the machine may still collect.
  provedor.enfileirar("POST", "/v1/orders", lenta());
  // From here on this variable hides the fixture's lenta() function, so a further slow answer in
  // this test would need another name for the variable.
  const auto lenta = cobrar();
  EXPECT_EQ(lenta.status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_EQ(lenta.errorMessage.value_or(""), "Tempo limite esgotado no Mercado Pago. Reconciliação requerida.");
  EXPECT_EQ(transacoes().getById(lenta.id)->status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_EQ(eventos(lenta.id), QStringList({"TENTATIVA_INICIADA", "TIMEOUT_RESPOSTA_PRESERVADA"}));
  EXPECT_EQ(logs().first().httpStatus.value_or(0), 408);

  // A 400 is a definite answer: the provider refused and no order exists. That is why it may be
  // stored as DECLINED, unlike the timeout above.
  provedor.enfileirar("POST", "/v1/orders", json(400, R"({"message":"terminal not found"})"));
  const auto negada = cobrar();
  EXPECT_EQ(negada.status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(transacoes().getById(negada.id)->status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(logs().first().errorCode.value_or(""), "HTTP_400");

  // The status says created but the body cannot be read, so an order may exist whose id is
  // unknown. The result has to be UNKNOWN, as for a timeout, and it is logged as a network error
  // and not as HTTP 201.
  provedor.enfileirar("POST", "/v1/orders", {201, "<html>proxy</html>", "text/html", 0});
  const auto torta = cobrar();
  EXPECT_EQ(torta.status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_TRUE(torta.errorMessage.value_or("").startsWith("Falha de comunicação com o Mercado Pago: "));
  EXPECT_EQ(logs().first().errorCode.value_or(""), "NETWORK_ERROR");

  // Requests and stored rows are both counted before the refused modes are tried. Equal counts
  // afterwards show that the mode is checked before anything is saved or sent, so a refusal leaves
  // no attempt behind to reconcile.
  const int antes = provedor.pedidos().size();
  const int guardadas = db()->rawQuery(QStringLiteral("SELECT id FROM payment_transactions")).size();
  for (const char* modo : {"standalone", "UNDEFINED"}) {
    maquina.operatingMode = QString::fromLatin1(modo);
    try {
      cobrar();
      ADD_FAILURE() << "cobrança aceita em modo " << modo;
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains("Point Balcão")) << e.mensagem().toStdString();
    }
  }
  EXPECT_EQ(provedor.pedidos().size(), antes);
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM payment_transactions")).size(), guardadas);
}

TEST_F(MercadoPagoTest, ABusyMachineCancelsOnlyItsOwnOpenOrdersAndTheAttemptKeepsTheResendsKey) {
  // Of the stored attempts, two qualify for cancelling: both belong to this machine, are
  // unresolved and are at least ten minutes old. The others each miss one condition: one is
  // already approved, one belongs to another machine and one is a minute old. Dropping a condition
  // in the service adds a request to the path list below.
  anterior(maquina.id, QStringLiteral("ORD-VELHA"), PaymentTransactionStatus::WAITING_TERMINAL, 10);
  anterior(maquina.id, QStringLiteral("a1b2-intent"), PaymentTransactionStatus::UNKNOWN, 12);
  anterior(maquina.id, QStringLiteral("ORD-PAGA"), PaymentTransactionStatus::APPROVED, 5);
  anterior(QStringLiteral("outra-maquina"), QStringLiteral("ORD-OUTRA"), PaymentTransactionStatus::WAITING_TERMINAL, 1);
  // another till's charge on this machine, a minute old: it may be at the machine right now
  anterior(maquina.id, QStringLiteral("ORD-RECENTE"), PaymentTransactionStatus::WAITING_TERMINAL, 1);
  // Queued answers are handed out in order, so the first send gets the 409 and the resend gets the
  // new order. Answers set with fixar stay in place instead, which suits the cancel requests.
  provedor.enfileirar("POST", "/v1/orders", json(409, R"({"message":"terminal busy"})"));
  provedor.enfileirar("POST", "/v1/orders", json(201, R"({"id":"ORD-NOVA","status":"at_terminal"})"));
  provedor.fixar("POST", "/v1/orders/ORD-VELHA/cancel", json(200, "{}"));
  // An id without the "ORD" prefix belongs to the earlier integration, so it is cancelled with a
  // DELETE under the device's path and not with the orders endpoint.
  provedor.fixar("DELETE", "/point/integration-api/devices/NEWLAND_N950__N950NCB801293324/payment-intents/a1b2-intent",
                 {204, {}, {}, 0});
  const auto t = cobrar();

  QStringList caminhos;
  for (const auto& p : provedor.pedidos()) caminhos << QString::fromLatin1(p.method) + " " + p.path;
  // The full sequence is compared, so an extra, missing or reordered request fails. The old orders
  // must be cancelled before the resend, since the machine would otherwise still be busy with
  // them.
  EXPECT_EQ(caminhos,
            QStringList({"POST /v1/orders", "POST /v1/orders/ORD-VELHA/cancel",
                         "DELETE /point/integration-api/devices/NEWLAND_N950__N950NCB801293324/payment-intents/"
                         "a1b2-intent",
                         "POST /v1/orders"}));
  EXPECT_EQ(provedor.pedidos("POST", "/v1/orders/ORD-VELHA/cancel").first().header("X-Allow-Cancelable-Status"),
            "at_terminal");
  EXPECT_TRUE(esperas.contains(800));
  const auto envios = provedor.pedidos("POST", "/v1/orders");
  // The resend needs a fresh key because an idempotency key stands for one request and its
  // outcome; repeating "idem-mp" could bring back the same 409. The stored attempt must then
  // switch to the new key, or a later search by key would not lead to the order that was really
  // created.
  const QByteArray chaveReenvio = envios[1].header("X-Idempotency-Key");
  EXPECT_NE(chaveReenvio, "idem-mp");
  // the reference names the sale, the same in both
  EXPECT_EQ(envios[1].body, envios[0].body);
  EXPECT_EQ(t.status, PaymentTransactionStatus::WAITING_TERMINAL);
  EXPECT_EQ(t.idempotencyKey, QString::fromLatin1(chaveReenvio));
  const auto guardada = transacoes().getById(t.id);
  ASSERT_TRUE(guardada);
  EXPECT_EQ(guardada->idempotencyKey, QString::fromLatin1(chaveReenvio));
  EXPECT_EQ(guardada->providerOrderId.value_or(""), "ORD-NOVA");

  // a clean-up that cannot reach the provider ends it: the 409 stands
  provedor.enfileirar("POST", "/v1/orders", json(409, R"({"message":"terminal busy"})"));
  provedor.fixar("POST", "/v1/orders/ORD-VELHA/cancel", lenta());
  const auto ocupada = cobrar();
  // With no resend there is no new key either, so the attempt keeps the one it was given. This is
  // the second charge of the test, hence "idem-mp-2".
  EXPECT_EQ(ocupada.status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(ocupada.idempotencyKey, "idem-mp-2");
}

TEST_F(MercadoPagoTest, AResendThatTimesOutLeavesTheAttemptToReconcileUnderTheResendsKey) {
  // No earlier charges are stored here, yet the 409 still leads to one resend, and that is the
  // request left without an answer. The refused first send cannot have created an order, but the
  // second may have.
  provedor.enfileirar("POST", "/v1/orders", json(409, "{}"));
  provedor.enfileirar("POST", "/v1/orders", lenta());
  const auto t = cobrar();
  EXPECT_EQ(t.status, PaymentTransactionStatus::UNKNOWN);
  const auto envios = provedor.pedidos("POST", "/v1/orders");
  // This has to stop the test on failure, because the next line indexes the second request.
  ASSERT_EQ(envios.size(), 2);
  // The key must be saved even though the resend failed. If an order exists it was created under
  // this key, and the first key would lead nowhere.
  EXPECT_EQ(transacoes().getById(t.id)->idempotencyKey, QString::fromLatin1(envios[1].header("X-Idempotency-Key")));
}

// A machine's attempt that never learnt its order (its till died with the request out) is read by the
// order's reference: an order naming it is taken; none listed leaves a young attempt as it is (it may
// be on its way) and an old one to a person, whose "Cancelar cobrança" ends it; an unanswered search
// changes nothing and cancels nothing.
TEST_F(MercadoPagoTest, AnAttemptWithNoOrderIsReadAndCancelledByItsReference) {
  using S = PaymentTransactionStatus;
  // The listed order carries the attempt's reference and its exact amount, 12.50 for 1250
  // centavos. Both matter, as an approved payment for a different amount is sent to
  // reconciliation.
  const QByteArray nossa =
      R"({"data":[{"id":"ORD01ACHADA","type":"point","external_reference":"VENDA_v-9","status":"processed",)"
      R"("transactions":{"payments":[{"id":"PAY01ACHADA","amount":"12.50","status":"processed"}]}}]})";
  // The first two rows have the same empty answer and differ just in age, so they show that the
  // age decides: one minute keeps SENDING, ten minutes hands the case to a person. The 503 row is
  // as old as the second but keeps SENDING, because a failed search is not proof that no order
  // exists.
  const struct {
    const char* nome;
    int minutos;       // since the attempt was stored
    int codigo;        // of the search's answer
    QByteArray lista;  // its body
    S lida;            // the status the read gives
    bool cancelada;    // what "Cancelar cobrança" gives
  } casos[] = {
      {"nada listado, recente", 1, 200, R"({"data":[]})", S::SENDING, false},
      {"nada listado, antiga", 10, 200, R"({"data":[]})", S::RECONCILIATION_REQUIRED, true},
      {"busca sem resposta", 10, 503, R"({"message":"indisponível"})", S::SENDING, false},
      {"a ordem dela listada", 10, 200, nossa, S::APPROVED, true},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The attempt is built in memory and passed straight to the service; it has a reference but
    // neither an order id nor a payment id, which is what forces the search.
    PagamentoTransacaoModel t;
    t.id = QStringLiteral("tx-sem-ordem-%1").arg(++n);
    t.idempotencyKey = QStringLiteral("idem-sem-ordem-%1").arg(n);
    t.empresaId = QStringLiteral("emp-1");
    t.provider = PaymentProviderType::MERCADO_PAGO;
    t.terminalId = maquina.id;
    t.saleId = QStringLiteral("v-9");
    t.externalReference = QStringLiteral("VENDA_v-9");
    t.status = S::SENDING;
    t.amountCents = 1250;
    t.criadoEm = ctx.agora().addSecs(-60 * c.minutos);
    t.atualizadoEm = t.criadoEm;
    // The wildcard is needed because the query string contains dates that depend on the clock.
    // Setting the answer again on every pass replaces the previous row's answer.
    provedor.fixar("GET", QStringLiteral("/v1/orders?*"), json(c.codigo, c.lista));
    provedor.fixar("POST", QStringLiteral("/v1/orders/ORD01ACHADA/cancel"), json(200, R"({"status":"canceled"})"));
    MercadoPagoPaymentService mp(ctx);
    // The recorded requests pile up over the loop. Remembering the count lets mid(antes) isolate
    // what this one read sent.
    const int antes = static_cast<int>(provedor.pedidos().size());
    const PagamentoTransacaoModel lida = mp.consultarStatus(integracao, t);
    EXPECT_EQ(lida.status, c.lida);
    if (c.lida == S::APPROVED) EXPECT_EQ(lida.providerOrderId.value_or(""), "ORD01ACHADA");
    if (c.lida == S::RECONCILIATION_REQUIRED)
      EXPECT_TRUE(lida.errorMessage.value_or("").contains(QStringLiteral("Cancelar cobrança")));
    // asked by its reference over a window, never by creating anything
    const auto feitos = provedor.pedidos().mid(antes);
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_EQ(feitos.first().method, "GET");
    EXPECT_TRUE(feitos.first().path.contains(QStringLiteral("external_reference=VENDA_v-9")));
    EXPECT_TRUE(feitos.first().path.contains(QStringLiteral("begin_date=")));
    EXPECT_TRUE(feitos.first().path.contains(QStringLiteral("end_date=")));
    // Cancelling is given the original attempt and not the one just read, so it has to look the
    // order up for itself. With an old attempt and nothing listed it succeeds without any order to
    // cancel; with an unanswered search it must report false, since an order might still be live.
    EXPECT_EQ(mp.cancelarCobranca(integracao, t), c.cancelada);
    EXPECT_EQ(provedor.pedidos("POST", QStringLiteral("/v1/orders")).size(), 0);
  }
}

TEST_F(MercadoPagoTest, StatusMappingOfOrdersAndIntents) {
  MercadoPagoPaymentService mp(ctx);
  using S = PaymentTransactionStatus;
  // The status before the query matters as well as the answer. An unrecognised status leaves
  // PROCESSING alone but moves SENDING to WAITING_TERMINAL, since an order that answers has
  // certainly been sent. An answer with no status at all is a different case and gives
  // WAITING_TERMINAL even from PROCESSING.
  const struct {
    QByteArray resposta;
    S antes;
    S depois;
  } casos[] = {
      {R"({"status":"processed","transactions":{"payments":[{"status":"refunded"}]}})", S::WAITING_TERMINAL,
       S::APPROVED},
      {R"({"status":"processed","transactions":{"payments":[{"status":"action_required"}]}})", S::WAITING_TERMINAL,
       S::RECONCILIATION_REQUIRED},
      {R"({"status":"finished","transactions":{"payments":[{"status":"rejected"}]}})", S::WAITING_TERMINAL,
       S::DECLINED},
      {R"({"state":"at_terminal"})", S::CREATED, S::WAITING_TERMINAL},
      {R"({"status":"whatever"})", S::PROCESSING, S::PROCESSING},
      {R"({"status":"whatever"})", S::SENDING, S::WAITING_TERMINAL},
      {R"({"status":"canceled"})", S::WAITING_TERMINAL, S::CANCELED},
      {R"({"status":"expired"})", S::WAITING_TERMINAL, S::EXPIRED},
      {R"({})", S::PROCESSING, S::WAITING_TERMINAL},
  };
  for (const auto& c : casos) {
    PagamentoTransacaoModel t;
    t.providerOrderId = QStringLiteral("ORD-7");
    t.status = c.antes;
    provedor.enfileirar("GET", "/v1/orders/ORD-7", json(200, c.resposta));
    const auto r = mp.consultarStatus(integracao, t);
    EXPECT_EQ(r.status, c.depois) << c.resposta.toStdString();
    // This outcome needs someone to act, so the message has to include the provider's own word for
    // the payment's state.
    if (c.depois == S::RECONCILIATION_REQUIRED) {
      EXPECT_TRUE(r.errorMessage.value_or("").contains("action_required"));
    }
  }
  // the payment's details: an amount of 19.99 is 1999 centavos, the charge's own amount
  PagamentoTransacaoModel t;
  t.providerOrderId = QStringLiteral("ORD-7");
  t.amountCents = 1999;
  // The payment has both an id, "P1", and a reference_id, "R9". The reference is the one expected
  // as transaction id and as nsu, so this payload shows which of them wins.
  const QByteArray pago = R"({"id":"ORD-7","status":"processed","transactions":{"payments":[{"id":"P1",)"
                          R"("status":"approved","amount":"19.99","reference_id":"R9","authorization_code":"AC",)"
                          R"("card":{"brand":"visa","last_digits":"1111"},"payment_method":{"id":"visa"}}]}})";
  provedor.enfileirar("GET", "/v1/orders/ORD-7", json(200, pago));
  const auto paga = mp.consultarStatus(integracao, t);
  EXPECT_EQ(paga.status, S::APPROVED);
  EXPECT_EQ(paga.amountCents, 1999);
  EXPECT_EQ(paga.providerTransactionId.value_or(""), "R9");
  EXPECT_EQ(paga.nsu.value_or(""), "R9");
  EXPECT_EQ(paga.cardBrand.value_or(""), "visa");
  EXPECT_EQ(paga.cardLastFour.value_or(""), "1111");
  provedor.enfileirar("GET", "/v1/orders/ORD-7",
                      json(200, R"({"status":"processed","transactions":{"payments":[{"amount":"0"}]}})"));
  // A zero amount in the answer is treated as not given: the charge keeps its 1999 centavos and is
  // not marked as a mismatch.
  EXPECT_EQ(mp.consultarStatus(integracao, t).amountCents, 1999);
  // approved for another amount, or naming another order: not this charge's payment
  for (const auto& [cobrado, resposta] :
       {std::pair{qint64{5}, pago}, std::pair{qint64{1999}, QByteArray(pago).replace("ORD-7", "ORD-8")}}) {
    // In the first pass the charge is for 5 centavos while the answer says 19.99; in the second
    // the amounts agree but the answer names ORD-8. In both the charge keeps its own amount and
    // takes no nsu, so another payment's data never ends up on this sale.
    t.amountCents = cobrado;
    provedor.enfileirar("GET", "/v1/orders/ORD-7", json(200, resposta));
    const auto r = mp.consultarStatus(integracao, t);
    EXPECT_EQ(r.status, S::RECONCILIATION_REQUIRED) << resposta.constData();
    EXPECT_EQ(r.amountCents, cobrado);
    EXPECT_FALSE(r.nsu);
  }
  t.amountCents = 1999;
  // an intent of the earlier integration, a non-JSON answer, nothing to ask for
  t.providerOrderId = QStringLiteral("7f3a-99");
  provedor.enfileirar("GET", "/point/integration-api/payment-intents/7f3a-99",
                      json(200, R"({"state":"FINISHED","payment":{"id":77,"nsu":"N1"}})"));
  const auto intent = mp.consultarStatus(integracao, t);
  EXPECT_EQ(intent.status, S::APPROVED);
  EXPECT_EQ(intent.providerPaymentId.value_or(""), "77");
  EXPECT_EQ(intent.providerTransactionId.value_or(""), "N1");
  // An unreadable answer is no news, so the attempt keeps the status it had and is not moved to a
  // failure.
  provedor.enfileirar("GET", "/point/integration-api/payment-intents/7f3a-99", {200, "oops", "text/plain", 0});
  EXPECT_EQ(mp.consultarStatus(integracao, t).status, t.status);
  // An attempt with no order id, payment id or reference leaves nothing to ask about. Both calls
  // must return without a request: the query with the status unchanged, the cancel with false.
  PagamentoTransacaoModel vazia;
  const int antes = provedor.pedidos().size();
  EXPECT_EQ(mp.consultarStatus(integracao, vazia).status, vazia.status);
  EXPECT_FALSE(mp.cancelarCobranca(integracao, vazia));
  EXPECT_EQ(provedor.pedidos().size(), antes);
}

TEST_F(MercadoPagoTest, CancelAndRefund) {
  MercadoPagoPaymentService mp(ctx);
  PagamentoTransacaoModel t;
  t.providerOrderId = QStringLiteral("ORD-5");
  t.providerPaymentId = QStringLiteral("P5");
  t.status = PaymentTransactionStatus::APPROVED;
  // A 202 counts as a successful cancel just like the 200 used elsewhere, whereas the 409 below
  // means the order could not be cancelled and gives false.
  provedor.enfileirar("POST", "/v1/orders/ORD-5/cancel", json(202, "{}"));
  EXPECT_TRUE(mp.cancelarCobranca(integracao, t));
  EXPECT_EQ(provedor.pedidos("POST", "/v1/orders/ORD-5/cancel").first().body, "{}");
  provedor.enfileirar("POST", "/v1/orders/ORD-5/cancel", json(409, "{}"));
  EXPECT_FALSE(mp.cancelarCobranca(integracao, t));

  provedor.enfileirar("POST", "/v1/orders/ORD-5/refund", json(201, R"({"status":"refunded"})"));
  // An order is refunded whole. The 500 centavos asked for do not make it partial, and the log
  // summary confirms it with parcial false and a null valor. A caller who needs part of the money
  // back cannot get it through this route.
  const auto estornada = mp.estornarTransacao(500, integracao, std::nullopt, t);
  EXPECT_EQ(estornada.status, PaymentTransactionStatus::REFUNDED);
  const auto pedido = provedor.pedidos("POST", "/v1/orders/ORD-5/refund").first();
  const auto l = logs().first();
  EXPECT_EQ(l.operacao, "ESTORNO_ORDEM");
  EXPECT_FALSE(pedido.header("X-Idempotency-Key").isEmpty());
  EXPECT_TRUE(l.requestSummary.value_or("").contains(R"("parcial":false)")) << l.requestSummary->toStdString();
  EXPECT_TRUE(l.requestSummary.value_or("").contains(R"("valor":null)"));

  // an order refund that times out may have gone through: it is reconciled, and asked again
  // under the same key
  provedor.enfileirar("POST", "/v1/orders/ORD-5/refund", lenta());
  const auto semResposta = mp.estornarTransacao(std::nullopt, integracao, std::nullopt, t);
  EXPECT_EQ(semResposta.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
  EXPECT_EQ(logs().first().errorCode.value_or(""), "TIMEOUT");
  // Equal keys across two separate calls mean that the refund's key is not drawn at random each
  // time. That is what makes asking again after a timeout harmless: the provider can recognise the
  // same refund and not pay it out twice.
  EXPECT_EQ(provedor.pedidos("POST", "/v1/orders/ORD-5/refund").last().header("X-Idempotency-Key"),
            pedido.header("X-Idempotency-Key"));

  // a payment refund that times out must be reconciled
  t.providerOrderId.reset();
  provedor.enfileirar("POST", "/v1/payments/P5/refunds", lenta());
  const auto incerta = mp.estornarTransacao(std::nullopt, integracao, QStringLiteral("troca"), t);
  EXPECT_EQ(incerta.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
  EXPECT_EQ(logs().first().operacao, "ESTORNO_TRANSACAO");
  t.providerPaymentId.reset();
  EXPECT_EQ(mp.estornarTransacao(std::nullopt, integracao, std::nullopt, t).errorMessage.value_or(""),
            "Identificador do pagamento Mercado Pago não encontrado para estorno.");
}

// A payment's refund is REFUNDED only when approved for this payment and its whole amount.
TEST_F(MercadoPagoTest, RefundAnswersAreReadForTheirPaymentAndAmount) {
  MercadoPagoPaymentService mp(ctx);
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("t-5");
  t.providerPaymentId = QStringLiteral("P5");
  t.amountCents = 1000;
  t.status = PaymentTransactionStatus::APPROVED;
  struct Caso {
    const char* nome;
    int http;
    QByteArray corpo;
    PaymentTransactionStatus esperado;
  };
  // The charge is 1000 centavos, so 10.00 for P5 is the one full match. A rejected refund leaves
  // the payment APPROVED because the money has not moved. An approval for 0.01, an approval for P6
  // and an empty body all mean that something may have been refunded, so none of them may end as
  // REFUNDED or as still APPROVED.
  const QList<Caso> casos{
      {"aprovado", 201, R"({"id":77,"payment_id":"P5","amount":10.00,"status":"approved"})",
       PaymentTransactionStatus::REFUNDED},
      {"rejeitado", 201, R"({"status":"rejected"})", PaymentTransactionStatus::APPROVED},
      {"um centavo", 201, R"({"payment_id":"P5","amount":0.01,"status":"approved"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"outro pagamento", 201, R"({"payment_id":"P6","amount":10.00,"status":"approved"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {"vazio", 200, "", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
  };
  for (const Caso& c : casos) {
    provedor.enfileirar("POST", "/v1/payments/P5/refunds", json(c.http, c.corpo));
    EXPECT_EQ(mp.estornarTransacao(std::nullopt, integracao, std::nullopt, t).status, c.esperado) << c.nome;
  }
  // Giving the attempt an order id switches it to the order's refund address. The answer there
  // names ORD-9 and not ORD-5, so its "refunded" cannot be taken as this sale's.
  t.providerOrderId = QStringLiteral("ORD-5");
  provedor.enfileirar("POST", "/v1/orders/ORD-5/refund", json(201, R"({"id":"ORD-9","status":"refunded"})"));
  EXPECT_EQ(mp.estornarTransacao(std::nullopt, integracao, std::nullopt, t).status,
            PaymentTransactionStatus::RECONCILIATION_REQUIRED);
}

TEST_F(MercadoPagoTest, PixChargeWithItsCodeAndExpiryThenQueryAndCancel) {
  configurar(MercadoPagoPaymentService::kChaveEmailPagadorPix, QStringLiteral("caixa@loja.com.br"));
  // 14:00 in Brazil (UTC-3)
  relogio.set(QDateTime(QDate(2026, 3, 9), QTime(14, 0), QTimeZone(-3 * 3600)));
  provedor.enfileirar("POST", "/v1/payments",
                      json(201, R"({"id":123456789,"status":"pending","point_of_interaction":{"transaction_data":)"
                                R"({"qr_code":"00020126PIXCOPIAECOLA","qr_code_base64":"iVBORw0"}}})"));
  MercadoPagoPaymentService mp(ctx);
  const auto pix = mp.criarPixCobranca(1250, integracao, QStringLiteral("Venda 42"), QStringLiteral("idem-pix"),
                                       QStringLiteral("v42"));
  EXPECT_EQ(pix.status, PaymentTransactionStatus::WAITING_TERMINAL);
  EXPECT_EQ(pix.qrCode.value_or(""), "00020126PIXCOPIAECOLA");
  EXPECT_EQ(pix.qrCodeBase64.value_or(""), "iVBORw0");
  EXPECT_EQ(pix.expiracao.value_or(""), "2026-03-09T17:30:00.000Z");
  // The provider sends the id as a JSON number; it must become plain digits, since it is later
  // placed in the URL of the query and the cancel.
  EXPECT_EQ(pix.providerPaymentId.value_or(""), "123456789");
  EXPECT_EQ(pix.providerTransactionId.value_or(""), "123456789");
  // The missing order id is what makes the later query and cancel choose the payments address and
  // not the orders one.
  EXPECT_FALSE(pix.providerOrderId);
  EXPECT_EQ(pix.paymentMethodTipo, "PIX");
  const auto post = provedor.pedidos("POST", "/v1/payments").first();
  // Here the amount is a JSON number, 12.5, whereas the Point order sends the text "12.50". The
  // two bodies cannot share one way of writing amounts.
  EXPECT_EQ(post.body, R"({"transaction_amount":12.5,"description":"Venda 42","payment_method_id":"pix",)"
                       R"("payer":{"email":"caixa@loja.com.br"},"external_reference":"VENDA_v42",)"
                       R"("date_of_expiration":"2026-03-09T17:30:00.000Z"})");
  EXPECT_EQ(post.header("X-Idempotency-Key"), "idem-pix");
  const auto l = logs().first();
  EXPECT_EQ(l.operacao, "CRIAR_PIX");
  // The payer's e-mail has to be sent in the request but must stay out of the stored log.
  EXPECT_FALSE(l.requestSummary.value_or("").contains("caixa@loja"));
  EXPECT_EQ(l.responseSummary.value_or(""), "PIX ID 123456789 criado com sucesso");

  // the hub's query and cancel go through the Point operations
  // "approved" is a payment of this charge only when it names this payment and its amount
  const struct {
    QByteArray resposta;
    PaymentTransactionStatus esperado;
  } consultas[] = {
      {R"({"id":123456789,"status":"approved","transaction_amount":12.5,"acquirer_reference":"AR1"})",
       PaymentTransactionStatus::APPROVED},
      {R"({"id":"123456789","status":"approved","transaction_amount":"12.50","acquirer_reference":"AR1"})",
       PaymentTransactionStatus::APPROVED},
      {R"({"id":123456789,"status":"approved","transaction_amount":0.01,"acquirer_reference":"AR1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {R"({"id":7777,"status":"approved","transaction_amount":12.5,"acquirer_reference":"AR1"})",
       PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {R"({"status":"approved","acquirer_reference":"AR1"})", PaymentTransactionStatus::RECONCILIATION_REQUIRED},
      {R"({"status":"in_process","acquirer_reference":"AR1"})", PaymentTransactionStatus::WAITING_TERMINAL},
      {R"({"id":123456789,"status":"charged_back","transaction_amount":12.5,"acquirer_reference":"AR1"})",
       PaymentTransactionStatus::REFUNDED},
      {R"({"status":"expired","acquirer_reference":"AR1"})", PaymentTransactionStatus::WAITING_TERMINAL}};
  for (const auto& c : consultas) {
    provedor.enfileirar("GET", "/v1/payments/123456789", json(200, c.resposta));
    // The same original charge is queried each time, so a row's result does not affect the next
    // one.
    const auto r = mp.consultarStatus(integracao, pix);
    EXPECT_EQ(r.status, c.esperado) << c.resposta.constData();
    if (c.esperado == PaymentTransactionStatus::RECONCILIATION_REQUIRED) {
      // The reference AR1 is present in these answers too, but it must not be copied to a charge
      // whose payment was not recognised.
      EXPECT_FALSE(r.nsu) << c.resposta.constData();
      EXPECT_TRUE(r.errorMessage.value_or("").contains("não confere")) << c.resposta.constData();
    } else {
      EXPECT_EQ(r.nsu.value_or(""), "AR1");
    }
  }
  // The body decides here and not the HTTP code: a 400 that reports the payment as "cancelled"
  // counts as success, since the wanted state has been reached. The 404 with an HTML page says
  // nothing of the sort and gives false.
  provedor.enfileirar("PUT", "/v1/payments/123456789", json(400, R"({"status":"cancelled"})"));
  provedor.enfileirar("PUT", "/v1/payments/123456789", {404, "<html>not found</html>", "text/html", 0});
  EXPECT_TRUE(mp.cancelarCobranca(integracao, pix));
  EXPECT_FALSE(mp.cancelarCobranca(integracao, pix));
  EXPECT_EQ(provedor.pedidos("PUT", "/v1/payments/123456789").first().body, R"({"status":"cancelled"})");

  // refused, timed out, broken answers
  provedor.enfileirar("POST", "/v1/payments", json(401, R"({"message":"invalid token"})"));
  EXPECT_EQ(mp.criarPixCobranca(100, integracao, "d", "k2", std::nullopt).status, PaymentTransactionStatus::DECLINED);
  EXPECT_EQ(logs().first().errorCode.value_or(""), "HTTP_401");
  provedor.enfileirar("POST", "/v1/payments", lenta());
  const auto lenta = mp.criarPixCobranca(100, integracao, "d", "k3", std::nullopt);
  EXPECT_EQ(lenta.status, PaymentTransactionStatus::UNKNOWN);
  // The charge comes back with its key even after a timeout, so the caller can still refer to the
  // request that may have gone through.
  EXPECT_EQ(lenta.idempotencyKey, "k3");
  EXPECT_EQ(lenta.errorMessage.value_or(""), "Tempo limite esgotado criando cobrança PIX no Mercado Pago.");
  // An answer without the QR data must not fail: the status is read all the same and the code is
  // simply left empty.
  provedor.enfileirar("POST", "/v1/payments", json(201, R"({"id":"9","status":"approved"})"));
  const auto semQr = mp.criarPixCobranca(100, integracao, "d", "k4", std::nullopt);
  EXPECT_EQ(semQr.status, PaymentTransactionStatus::APPROVED);
  EXPECT_FALSE(semQr.qrCode);
  EXPECT_FALSE(rastros().contains("SEGREDO-777"));
}

TEST_F(MercadoPagoTest, DeviceListingWithItsFallbackAndMissingToken) {
  MercadoPagoPaymentService mp(ctx);
  // The 401 from the current listing is not final; the service then tries the earlier
  // integration's address. Its failure is reported once that one refuses as well, as checked
  // further down.
  provedor.enfileirar("GET", "/terminals/v1/list", json(401, "{}"));
  // The entries cover the odd cases: a mode in lower case, an id with nothing after "__", an
  // unrecognised mode and a bare string where an object belongs. The string is skipped, which is
  // why three terminals are expected.
  provedor.enfileirar("GET", "/point/integration-api/devices",
                      json(200, R"({"devices":[{"id":"PAX_A910__SMARTPOS8805517306","operating_mode":"pdv"},)"
                                R"({"id":"GERTEC_MP35P__","operating_mode":"STAND_ALONE","store":{"id":"L1"}},)"
                                R"({"id":"pax_a910__x1","name":"Fundos","pos_id":"C2"}, "x"]})"));
  const auto r = mp.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  ASSERT_TRUE(r.success) << r.errorMessage.value_or("").toStdString();
  ASSERT_EQ(r.terminals.size(), 3);
  // The serial number is the part of the id after "__". For "GERTEC_MP35P__" that part is empty,
  // so the field is left without a value and not set to an empty text.
  EXPECT_EQ(r.terminals[0].serialNumber.value_or(""), "SMARTPOS8805517306");
  EXPECT_EQ(r.terminals[0].modelo.value_or(""), "Point Pro 2 (PAX A910)");
  EXPECT_EQ(r.terminals[0].apelido, "Point Pro 2");
  EXPECT_EQ(r.terminals[0].operatingMode.value_or(""), "PDV");
  EXPECT_FALSE(r.terminals[1].serialNumber);
  EXPECT_EQ(r.terminals[1].modelo.value_or(""), "Point Air (Gertec MP35P)");
  EXPECT_EQ(r.terminals[1].operatingMode.value_or(""), "UNDEFINED");
  EXPECT_EQ(r.terminals[1].storeId.value_or(""), "L1");
  // Model words in the id are matched with their case: the lower-case "pax_a910" is not recognised
  // as the A910 and falls back to "Point Smart".
  EXPECT_EQ(r.terminals[2].modelo.value_or(""), "Point Smart");
  EXPECT_EQ(r.terminals[2].serialNumber.value_or(""), "x1");
  EXPECT_EQ(r.terminals[2].posId.value_or(""), "C2");
  ASSERT_TRUE(r.log);
  EXPECT_EQ(r.log->responseSummary.value_or(""), "3 dispositivos Point retornados");

  provedor.enfileirar("GET", "/terminals/v1/list", json(401, "{}"));
  provedor.enfileirar("GET", "/point/integration-api/devices", json(401, "{}"));
  const auto negada = mp.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  EXPECT_FALSE(negada.success);
  EXPECT_EQ(negada.httpStatus, 401);

  provedor.enfileirar("GET", "/users/me", json(200, R"({"id":1,"nickname":"LOJA"})"));
  const auto teste = mp.testarConexaoDetalhado(integracao);
  ASSERT_TRUE(teste);
  EXPECT_TRUE(teste->success);
  provedor.enfileirar("GET", "/users/me", json(200, R"({"id":1,"nickname":"LOJA"})"));
  EXPECT_EQ(mp.obterDadosConta(integracao).value_or(QVariantMap()).value("nickname").toString(), "LOJA");

  const int antes = provedor.pedidos().size();
  // Without a token the service answers by itself. The 400 and the MISSING_CREDENTIALS code are
  // its own, as the unchanged request count at the end shows.
  integracao.mpAccessToken.clear();
  const auto semToken = mp.sincronizarTerminaisDetalhado(integracao, QStringLiteral("emp-1"));
  EXPECT_EQ(semToken.httpStatus, 400);
  EXPECT_EQ(semToken.errorMessage.value_or(""), "Access Token do Mercado Pago não configurado.");
  EXPECT_EQ(mp.testarConexaoDetalhado(integracao)->errorCode.value_or(""), "MISSING_CREDENTIALS");
  EXPECT_FALSE(mp.obterDadosConta(integracao));
  EXPECT_EQ(provedor.pedidos().size(), antes);
}

// Adds what the mode changes need: the machine saved in the database, a remote listing that can be
// switched, and a record of the states reported on the way. Three views of the mode exist at once,
// the maquina member, the stored row and the provider's listing, and the tests set them apart on
// purpose.
class MercadoPagoModoTest : public MercadoPagoTest {
 protected:
  void SetUp() override {
    MercadoPagoTest::SetUp();
    // The mode is replaced after the parent's SetUp, which sets PDV, and before saving, so the
    // stored row starts as STANDALONE and a change to PDV has something to do.
    maquina.operatingMode = QStringLiteral("STANDALONE");
    {
      const auto preparo = preparoDoTeste();
      PagamentoTerminalRepository(db(), &fila).save(maquina);
    }
  }
  // Sets the mode that the provider reports until the next call. The path includes the paging
  // parameters, so a service that asked for another page size would not get this answer.
  void remota(const char* modo) {
    provedor.fixar("GET", "/terminals/v1/list?limit=50&offset=0",
                   json(200, QByteArray(R"({"data":{"terminals":[{"id":"NEWLAND_N950__N950NCB801293324",)"
                                        R"("operating_mode":")") +
                                 modo + R"("}]}})"));
  }
  struct LinhaModo {
    QString situacao, anterior, solicitado, retornado, erro;
    QVariant http;
  };
  // The id in the query is written out and has to stay equal to the one given to the machine in
  // SetUp. Rows come oldest first, so last() is the latest attempt, the opposite of logs().
  QList<LinhaModo> linhasModo() {
    QList<LinhaModo> out;
    for (const auto& r : db()->rawQuery(QStringLiteral(
             "SELECT * FROM payment_terminal_mode_logs WHERE terminal_id = 'term-mp' ORDER BY criado_em, rowid")))
      out << LinhaModo{r.value("situacao_operacao").toString(), r.value("modo_anterior").toString(),
                       r.value("modo_solicitado").toString(),   r.value("modo_retornado").toString(),
                       r.value("erro_sanitizado").toString(),   r.value("codigo_http")};
    return out;
  }
  // Reads the stored row and not the maquina member, because what a mode change has saved is the
  // thing to check. The row must exist, as the result is used without testing it.
  QString modoGuardado() { return PagamentoTerminalRepository(db()).getById(maquina.id)->operatingMode.value_or(""); }
  // The callback adds each reported state to the fixture's list, which is not emptied between
  // calls. A test that compares the whole sequence has to clear it first.
  ResultadoAlteracaoModo alterar(ModoOperacaoTerminal alvo) {
    MercadoPagoPaymentService mp(ctx);
    return mp.executarAlteracaoModoOperacao(
        integracao, alvo, [this](EstadoOperacaoAlteracaoModo e, const QString&) { estados << e; }, maquina);
  }
  QList<EstadoOperacaoAlteracaoModo> estados;
};

TEST_F(MercadoPagoModoTest, AModeChangeWithAPendingChargeIsBlockedAndLogged) {
  remota("STANDALONE");
  // one charge the provider reports finished, one whose question times out
  auto fechada = anterior(maquina.id, QStringLiteral("ORD-FEITA"), PaymentTransactionStatus::UNKNOWN, 20);
  // A charge whose state cannot be learnt counts as pending, so the timeout on this one is enough
  // to block the change. The other is reported as processed and does not appear in the message.
  auto aberta = anterior(maquina.id, QStringLiteral("ORD-ABERTA"), PaymentTransactionStatus::WAITING_TERMINAL, 10);
  provedor.fixar("GET", "/v1/orders/ORD-FEITA", json(200, R"({"status":"processed"})"));
  provedor.fixar("GET", "/v1/orders/ORD-ABERTA", lenta());
  const auto r = alterar(ModoOperacaoTerminal::PDV);
  EXPECT_FALSE(r.sucesso);
  const QString esperado =
      "Operação bloqueada: existem cobranças pendentes ou com resultado desconhecido nesta maquininha.\n"
      "Finalize ou confirme o resultado das cobranças antes de alterar o modo:\n• Cobrança " +
      aberta.idempotencyKey.left(8) + " (R$ 9,90) ainda com status WAITING_TERMINAL";
  EXPECT_EQ(r.mensagem, esperado);
  EXPECT_TRUE(provedor.pedidos("PATCH", "/terminals/v1/setup").isEmpty());
  const auto linhas = linhasModo();
  // A blocked change still leaves one row, so the refusal can be traced later. It holds the same
  // text the user sees, and the returned mode is the one the provider reported.
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0].situacao, "FALHOU");
  EXPECT_EQ(linhas[0].anterior, "STANDALONE");
  EXPECT_EQ(linhas[0].solicitado, "PDV");
  EXPECT_EQ(linhas[0].retornado, "STANDALONE");
  EXPECT_EQ(linhas[0].erro, esperado);
  EXPECT_EQ(modoGuardado(), "STANDALONE");
  EXPECT_EQ(estados.last(), EstadoOperacaoAlteracaoModo::VERIFICANDO_COBRANCAS);
  // the local attempts are not changed by the check
  EXPECT_EQ(transacoes().getById(fechada.id)->status, PaymentTransactionStatus::UNKNOWN);
}

TEST_F(MercadoPagoModoTest, AcceptedAlreadyThereIncompatibleAndConfirmed) {
  // already in the target mode: no request, even with charges pending
  remota("PDV");
  anterior(maquina.id, QStringLiteral("ORD-ABERTA"), PaymentTransactionStatus::WAITING_TERMINAL, 10);
  const auto ja = alterar(ModoOperacaoTerminal::PDV);
  EXPECT_TRUE(ja.sucesso);
  EXPECT_EQ(ja.mensagem,
            "A maquininha já está operando em modo Integrada ao Balcora. Nenhuma alteração foi necessária.");
  // The stored row said STANDALONE and is corrected to what the provider reports, although no
  // change was requested. No log row is written, because nothing was attempted.
  EXPECT_EQ(modoGuardado(), "PDV");
  EXPECT_TRUE(linhasModo().isEmpty());
  {
    const auto preparo = preparoDoTeste();
    // The charge left open above would block the next change, so it is removed first.
    db()->execute(QStringLiteral("DELETE FROM payment_transactions"));
  }

  // the setup request times out while the machine already reports the target
  estados.clear();
  remota("STANDALONE");
  provedor.enfileirar("PATCH", "/terminals/v1/setup", {200, "{}", "application/json", 1200});
  // The listing switches when the PATCH arrives. The read before it therefore sees STANDALONE, so
  // a change is needed, and the read after it sees PDV. That second read is what turns an
  // unanswered request into a success.
  provedor.aoReceber([&](const ProvedorPagamentoStandIn::Pedido& p) {
    if (p.method == "PATCH") remota("PDV");
  });
  maquina.operatingMode = QStringLiteral("STANDALONE");
  const auto aceita = alterar(ModoOperacaoTerminal::PDV);
  provedor.aoReceber({});
  EXPECT_TRUE(aceita.sucesso) << aceita.mensagem.toStdString();
  EXPECT_EQ(aceita.mensagem, "Modo alterado para Integrada ao Balcora. Reinicie a maquininha física para concluir.");
  EXPECT_EQ(provedor.pedidos("PATCH", "/terminals/v1/setup").first().body,
            R"({"terminals":[{"id":"NEWLAND_N950__N950NCB801293324","operating_mode":"PDV"}]})");
  auto linhas = linhasModo();
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0].situacao, "ALTERACAO_ACEITA");
  EXPECT_EQ(linhas[0].http.toInt(), 200);
  EXPECT_EQ(modoGuardado(), "PDV");
  // VERIFICANDO appears twice: once for the initial read and again for the read after the request.
  // The pending charges are checked in between, before anything is sent to the machine.
  EXPECT_EQ(estados, QList<EstadoOperacaoAlteracaoModo>(
                         {EstadoOperacaoAlteracaoModo::VERIFICANDO, EstadoOperacaoAlteracaoModo::VERIFICANDO_COBRANCAS,
                          EstadoOperacaoAlteracaoModo::ALTERACAO_SOLICITADA, EstadoOperacaoAlteracaoModo::VERIFICANDO,
                          EstadoOperacaoAlteracaoModo::ALTERACAO_ACEITA,
                          EstadoOperacaoAlteracaoModo::AGUARDANDO_REINICIALIZACAO}));

  // refused by both requests: logged with the provider's answer
  provedor.enfileirar("PATCH", "/terminals/v1/setup", json(400, "{}"));
  provedor.enfileirar("PATCH", "/point/integration-api/devices/NEWLAND_N950__N950NCB801293324",
                      json(403, R"({"message":"forbidden"})"));
  const auto recusada = alterar(ModoOperacaoTerminal::STANDALONE);
  EXPECT_FALSE(recusada.sucesso);
  EXPECT_EQ(recusada.mensagem, R"(Mercado Pago recusou a alteração (HTTP 403): {"message":"forbidden"})");
  linhas = linhasModo();
  EXPECT_EQ(linhas.last().situacao, "FALHOU");
  EXPECT_EQ(linhas.last().http.toInt(), 403);
  EXPECT_EQ(provedor.pedidos("PATCH", "/point/integration-api/devices/NEWLAND_N950__N950NCB801293324").first().body,
            R"({"operating_mode":"STANDALONE"})");

  // after the restart the machine answers another mode
  remota("STANDALONE");
  const auto confirmacao =
      MercadoPagoPaymentService(ctx).confirmarReinicializacaoEVerificar(integracao, ModoOperacaoTerminal::PDV, maquina);
  EXPECT_FALSE(confirmacao.sucesso);
  EXPECT_EQ(linhasModo().last().situacao, "RESULTADO_DESCONHECIDO");
  EXPECT_EQ(modoGuardado(), "STANDALONE");

  // a machine whose mode cannot be changed from here, and no token: no request
  const int antes = provedor.pedidos().size();
  // The model alone is enough to refuse the change, before any request. It is set back to "Point
  // Smart" afterwards so that the next refusal can come from the token.
  maquina.modelo = QStringLiteral("Point Mini");
  EXPECT_FALSE(alterar(ModoOperacaoTerminal::PDV).sucesso);
  EXPECT_EQ(linhasModo().last().erro,
            "Esta maquininha não permite alterar o modo pelo Balcora. Consulte as configurações do equipamento ou o "
            "Mercado Pago.");
  maquina.modelo = QStringLiteral("Point Smart");
  // A token made of blanks counts as missing, so testing for an empty text alone would not be
  // enough.
  integracao.mpAccessToken = QStringLiteral("  ");
  EXPECT_EQ(alterar(ModoOperacaoTerminal::PDV).mensagem,
            "Token de acesso do Mercado Pago não configurado para esta empresa.");
  EXPECT_EQ(provedor.pedidos().size(), antes);
}

}  // namespace
