// The payment hub and the tracking of attempts: Stone through its stand-in, TEF through its
// confirmation and undo operations, on a fresh file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "pagamentos_nuvem_fixture.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/checkout/pos_venda.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/printing/impressao_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"

namespace {

using EstadoTeste = PaymentTransactionStatus;
using P = PaymentProviderType;

class PagamentoHubTest : public PagamentosNuvemFixture {
 public:
  using PagamentosNuvemFixture::configurar;

 protected:
  void SetUp() override {
    PagamentosNuvemFixture::SetUp();
    // The passphrase belongs to the whole process, so the value found here is kept and put back in
    // TearDown; otherwise the test's phrase would leak into the tests that run after it.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-hub-01"));
    configurar(StonePaymentService::kChaveUrlProducao, provedor.baseUrl() + "/v1/");
    acomp = std::make_unique<PagamentoAcompanhamentoService>(nullptr, &relogio);
    // Polls follow one another after a millisecond, which lets a test run through a whole tracking
    // in real time. The reconciliation test raises this value because it needs the tracking to
    // stay alive.
    acomp->setIntervaloMs(1);
    hub = std::make_unique<PagamentoHubService>(dependencias());
    acomp->usarHub(hub.get());
  }
  // The hub's parts as the program builds them on this file; a second set is another start.
  PagamentoHubService::Dependencias dependencias() {
    // Everything in here points back to the fixture: two hubs built from it share the tracking
    // service, the recorded lists and the current device. A second hub therefore behaves as a
    // restart on the same file and not as a separate world.
    PagamentoHubService::Dependencias d;
    d.contexto = ctx;
    d.acompanhamento = acomp.get();
    // The thread is noted before the failure is decided and the id only after it, so confirmadas
    // holds just the confirmations that succeeded, while threadsTef also counts the calls that
    // threw.
    d.confirmarTef = [this](const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& t) {
      threadsTef << QThread::currentThread();
      if (confirmacaoFalha.contains(t.id)) throw AppException(QStringLiteral("O cliente TEF não respondeu."));
      confirmadas << t.id;
      return true;
    };
    // The id is recorded before the answer is given: desfeitas lists the undos that were asked
    // for, also those refused through recusarDesfazimento. The batch test relies on this when it
    // expects t-tef both in the list and as a failed item.
    d.desfazerTef = [this](const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& t) {
      threadsTef << QThread::currentThread();
      desfeitas << t.id;
      return !recusarDesfazimento;
    };
    // Device and computer are read from the fixture at each call and not copied when the hub is
    // built. Changing deviceId in the middle of a test thus turns the same hub into the other
    // computer's.
    d.deviceId = [this] { return deviceId; };
    d.computadorAtual = [this] { return computador; };
    return d;
  }
  // The tracking is disposed of first so that it starts no new work, then the workers are drained,
  // and only then do the objects go. The hub is released before the tracking service because it
  // was built with a raw pointer to it.
  void TearDown() override {
    acomp->dispose();
    // workers still running hold the hub; let them end before it goes, also those a finished
    // worker's answer starts when its event is handled
    for (int i = 0; i < 5; ++i) {
      // The wait runs the event loop while it looks at the pool. An event handled there may start
      // another worker, so one quiet moment proves little and the check is made five times.
      QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
      QCoreApplication::processEvents();
    }
    QThreadPool::globalInstance()->waitForDone(5000);
    hub.reset();
    acomp.reset();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    PagamentosNuvemFixture::TearDown();
  }

 public:
  // Loads the provider's row of emp-1 if there is one and changes it, so a second call replaces
  // the settings of the first instead of adding an integration. The credentials are filled in even
  // with ativo false, which gives an integration that has a key and is switched off; TEF gets
  // none.
  void integrar(P p, bool ativo = true, const QStringList& formas = PagamentoIntegracaoModel::formasPadrao()) {
    PagamentoIntegracaoRepository repo(db(), &fila);
    PagamentoIntegracaoModel i =
        repo.getByProvider(QStringLiteral("emp-1"), p).value_or(PagamentoIntegracaoModel(QStringLiteral("emp-1"), p));
    i.ativo = ativo;
    i.formasHabilitadas = formas;
    if (p == P::STONE) i.stoneApiKey = QStringLiteral("sk_teste");
    if (p == P::MERCADO_PAGO) i.mpAccessToken = QStringLiteral("APP_USR-teste");
    {
      // The preparation object lives just for this inner block, around the write. The same pattern
      // is used throughout the tests, so that it has ended by the time the hub is called.
      const auto preparo = preparoDoTeste();
      repo.save(i);
    }
  }
  // Stores a machine and also returns the model. A test may alter the returned copy without saving
  // it, as the refusal test does with operatingMode. The external id is derived from the id: "s1"
  // becomes "EXT-s1". The caixa argument ties the machine to a register or, in one test, to a
  // computer's id.
  PagamentoTerminalModel maquina(const QString& id, P p, const QString& apelido, const QString& status = "ONLINE",
                                 std::optional<QString> caixa = std::nullopt,
                                 QStringList capacidades = PagamentoTerminalModel::capacidadesPadrao()) {
    PagamentoTerminalModel m(QStringLiteral("emp-1"), p, QStringLiteral("EXT-") + id, apelido);
    m.id = id;
    m.statusConexao = status;
    m.caixaPadraoId = caixa;
    m.capacidades = capacidades;
    {
      const auto preparo = preparoDoTeste();
      PagamentoTerminalRepository(db(), &fila).save(m);
    }
    return m;
  }
  PagamentoTransacaoModel tentativa(const QString& id, P p, EstadoTeste status,
                                    std::optional<QString> venda = std::nullopt,
                                    std::optional<QString> terminal = std::nullopt, bool tefPendente = false,
                                    qint64 idadeSegundos = 600) {
    PagamentoTransacaoModel t;
    t.id = id;
    t.idempotencyKey = QStringLiteral("idem-") + id;
    t.empresaId = QStringLiteral("emp-1");
    t.provider = p;
    t.status = status;
    t.saleId = venda;
    t.terminalId = terminal;
    t.amountCents = 1250;
    t.providerOrderId = QStringLiteral("ord-") + id;
    t.providerTransactionId = QStringLiteral("tx-") + id;
    // This marker, and not the status, is what makes a TEF approval one that still waits for its
    // confirmation or undo. Without it an approved TEF attempt counts as already confirmed.
    if (tefPendente) t.tefStatusConfirmacao = QStringLiteral("PENDENTE_CONFIRMACAO");
    // The age is counted back from the fixture's clock, the same one the tracking service was
    // given, so limits such as 179 against 180 seconds do not depend on how fast the test runs.
    t.criadoEm = relogio.now().addSecs(-idadeSegundos);
    {
      const auto preparo = preparoDoTeste();
      hub->transacoes().save(t);
    }
    return t;
  }
  // Reads the attempt back from the database, so an assertion on it checks what was stored and not
  // what a call returned. The id must exist, for the result is dereferenced without a check.
  PagamentoTransacaoModel lida(const QString& id) { return *hub->transacoes().getById(id); }
  // Gives the attempt's journal as "TYPE: text" lines, oldest first. Events written at the same
  // instant have the same criado_em, so rowid decides between them and the order stays that of
  // writing.
  QStringList eventos(const QString& id) {
    QStringList r;
    for (const DbRow& l : db()->rawQuery(QStringLiteral("SELECT event_type, payload_json FROM payment_events WHERE "
                                                        "transaction_id = ? ORDER BY criado_em, rowid"),
                                         {id}))
      r << l.value("event_type").toString() + ": " + l.value("payload_json").toString();
    return r;
  }
  // The preference is stored for register caixa-1 alone, the register the choice test passes to
  // the hub. The row id joins type and terminal, so different pairs do not collide.
  void preferir(const QString& tipo, const QString& terminal) {
    {
      const auto preparo = preparoDoTeste();
      db()->rawInsert(QStringLiteral("INSERT INTO cashier_payment_preferences (id, empresa_id, caixa_id, tipo_forma, "
                                     "terminal_id_preferido, criado_em) VALUES (?, 'emp-1', 'caixa-1', ?, ?, 'x')"),
                      {tipo + terminal, tipo, terminal});
    }
  }
  // The row is written by SQL with the wanted status, without going through a sale. Its total of
  // 1250 cents equals the amount of the attempts that tentativa creates.
  void venda(const QString& id, const QString& status) {
    {
      const auto preparo = preparoDoTeste();
      db()->rawInsert(
          QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                         "status) VALUES (?, ?, '2026-03-09', 1250, 1250, ?)"),
          {id, id, status});
    }
  }
  // A recorded payment line of the sale naming the attempt.
  void linha(const QString& vendaId, const QString& transacao) {
    {
      const auto preparo = preparoDoTeste();
      db()->rawInsert(
          QStringLiteral("INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, valor_centavos, "
                         "valor_recebido_centavos, data_hora, payment_transaction_id) VALUES (?, ?, "
                         "'Cartão', 1250, 1250, '2026-03-09', ?)"),
          {QStringLiteral("pag-") + transacao, vendaId, transacao});
    }
  }
  // The row's id is "pc-" plus the device, so "device-a" becomes "pc-device-a"; the test of a
  // point bound in the payment settings uses exactly that text as the machine's register. An empty
  // maquininha leaves the computer without a machine of its own.
  void computadorDe(const QString& device, const QString& maquininha) {
    ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                      QStringLiteral("Caixa ") + device);
    c.id = QStringLiteral("pc-") + device;
    c.deviceId = device;
    c.maquininhaId = maquininha;
    {
      const auto preparo = preparoDoTeste();
      FilialRepository(db()).adicionarComputador(c);
    }
  }

  // Declared before the hub, so that even the default destruction of the members would release the
  // hub first.
  std::unique_ptr<PagamentoAcompanhamentoService> acomp;
  std::unique_ptr<PagamentoHubService> hub;
  // These lists grow for the whole test unless they are cleared: a later assertion either starts
  // from clear() or expects the earlier ids as well.
  QStringList confirmadas, desfeitas;
  // The thread of each TEF call, with which the tests prove that the TEF work stayed off the
  // thread of the window.
  QList<QThread*> threadsTef;
  bool recusarDesfazimento = false;
  QStringList confirmacaoFalha;  // the client fails these confirmations
  QString deviceId = QStringLiteral("device-a");
  // What computadorAtual answers: this computer as the hub sees it, held in memory and not
  // necessarily stored. While it is empty, the rule about the computer's own machine has nothing
  // to work with.
  std::optional<ComputadorModel> computador;
  QString fraseAntes_;
};

// The steps remove one obstacle at a time, so each refusal shows that the earlier checks now pass:
// integration absent, form not enabled, sale with an unresolved attempt, machine in the wrong
// mode. Nothing may have reached the provider at the end.
TEST_F(PagamentoHubTest, ChargeRefusalsBeforeAnythingIsSent) {
  const auto stone = maquina("m-stone", P::STONE, "Balcão 1");
  auto mp = maquina("m-mp", P::MERCADO_PAGO, "Point 2");
  // The mode is changed in the copies and not in the stored row. The refusals further down
  // therefore also show that the hub judges the machine it is handed.
  mp.operatingMode = QStringLiteral("STANDALONE");
  auto mpIndefinida = mp;
  mpIndefinida.operatingMode = QStringLiteral("UNDEFINED");

  // Turns the outcome into text: the refusal's message, or a marker that equals none of the
  // expected messages if the charge went through. An exception of another kind escapes and fails
  // the test.
  auto erro = [&](const PagamentoTerminalModel& m, const QString& tipo, const std::optional<QString>& vendaId) {
    try {
      hub->iniciarCobranca(1250, {}, tipo, vendaId, m, QStringLiteral("emp-1"));
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QStringLiteral("(aceita)");
  };
  EXPECT_EQ(erro(stone, "DEBITO", std::nullopt),
            "A integração com Stone / Ton está desativada ou não foi configurada.");
  // The integration is now active but takes credit alone, so the refusal moves from the
  // integration to the form. The next call restores the default forms.
  integrar(P::STONE, true, {"CREDITO"});
  EXPECT_EQ(erro(stone, "DEBITO", std::nullopt), "A adquirente Stone / Ton não está habilitada para a forma DEBITO.");
  integrar(P::STONE);
  tentativa("t-velha", P::STONE, EstadoTeste::DECLINED, QStringLiteral("venda-9"));
  // The declined attempt on venda-9 does not block, the uncertain one does, although it was made
  // with another provider than the Stone machine now asked. The check runs over the sale and not
  // over the machine or the acquirer.
  tentativa("t-incerta", P::INFINITE_PAY, EstadoTeste::UNKNOWN, QStringLiteral("venda-9"));
  EXPECT_EQ(erro(stone, "DEBITO", QStringLiteral("venda-9")),
            "Existe um pagamento em andamento ou não resolvido nesta venda no terminal InfinitePay (Status: UNKNOWN). "
            "Verifique a situação antes de tentar novamente.");
  integrar(P::MERCADO_PAGO);
  // These two calls pass no sale, so the uncertain attempt of venda-9 cannot answer first and the
  // machine's mode is what gets refused.
  EXPECT_EQ(erro(mp, "DEBITO", std::nullopt),
            "A maquininha \"Point 2\" está configurada para uso independente (STANDALONE). Para receber pagamentos "
            "integrados pelo Balcora, altere o modo para \"Integrada ao Balcora\" nas configurações de pagamento.");
  EXPECT_EQ(erro(mpIndefinida, "DEBITO", std::nullopt),
            "A maquininha \"Point 2\" está com modo de operação não reconhecido (UNDEFINED). Atualize a situação da "
            "maquininha nas configurações antes de enviar cobranças.");
  EXPECT_TRUE(provedor.pedidos().isEmpty());
}

// The two queued answers are served in order: the first charge gets WAITING_PAYMENT and stays at
// the machine, the second gets PAID and is settled at once. Only the first has anything left to
// poll.
TEST_F(PagamentoHubTest, ChargeIsStoredWithItsEventAndTrackedOnlyWhileInProgress) {
  integrar(P::STONE);
  const auto m = maquina("m-stone", P::STONE, "Balcão 1");
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-1","status":"WAITING_PAYMENT"})"));
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-2","status":"PAID"})"));

  const auto espera = hub->iniciarCobranca(1250, {}, "DEBITO", QStringLiteral("venda-1"), m, QStringLiteral("emp-1"));
  EXPECT_EQ(lida(espera.id).status, EstadoTeste::WAITING_TERMINAL);
  // stored before its request went out, then with the machine's answer
  EXPECT_EQ(eventos(espera.id),
            (QStringList{"COBRANCA_ENVIADA: Cobrança de R$ 12,50 sendo enviada ao terminal Balcão 1 (Stone / Ton).",
                         "COBRANCA_DISPARADA: Cobrança de R$ 12,50 enviada ao terminal Balcão 1 (Stone / Ton). Status: "
                         "WAITING_TERMINAL"}));
  // Events already queued are handled before the tracking is looked at. Further down the same call
  // makes the negative check worth something: a tracking started late for the approved charge
  // would have shown by then.
  QCoreApplication::processEvents();
  EXPECT_TRUE(acomp->acompanhando(espera.id));
  // The summary carries the status as text, while the stored model has the enum, hence the two
  // ways of comparing.
  const auto resumo = hub->carregarTransacao(espera.id);
  ASSERT_TRUE(resumo);
  EXPECT_EQ(resumo->paymentMethodType, "DEBITO");
  EXPECT_EQ(resumo->status, "WAITING_TERMINAL");

  const auto aprovada = hub->iniciarCobranca(990, {}, "DEBITO", QStringLiteral("venda-2"), m, QStringLiteral("emp-1"));
  EXPECT_EQ(lida(aprovada.id).status, EstadoTeste::APPROVED);
  QCoreApplication::processEvents();
  EXPECT_FALSE(acomp->acompanhando(aprovada.id));
}

// A charge the machine approves after it was sent: the status read brings the provider's ids,
// and the stored attempt keeps them, for the refund is asked by them.
TEST_F(PagamentoHubTest, AnApprovalReadLaterKeepsTheIdsItsRefundNeeds) {
  integrar(P::STONE);
  const auto m = maquina("m-stone", P::STONE, "Balcão 1");
  // The answer to the charge names only the order. The transaction and payment ids first appear in
  // the status read queued below it.
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-7","status":"WAITING_PAYMENT"})"));
  provedor.enfileirar("GET", "/v1/pos/orders/ord-7",
                      json(200, R"({"order_id":"ord-7","status":"PAID","amount":1250,"transaction_id":"stx-7",)"
                                R"("payment_id":"pay-7","nsu":"n-7"})"));
  const auto espera = hub->iniciarCobranca(1250, {}, "DEBITO", QStringLiteral("venda-7"), m, QStringLiteral("emp-1"));
  ASSERT_EQ(espera.status, EstadoTeste::WAITING_TERMINAL);
  EXPECT_EQ(hub->atualizarStatusTransacao(lida(espera.id)).status, EstadoTeste::APPROVED);
  // Read back from the database on purpose: the refund below starts from this stored copy, so it
  // can only work if the ids were saved and not merely returned.
  const auto paga = lida(espera.id);
  EXPECT_EQ(paga.status, EstadoTeste::APPROVED);
  EXPECT_EQ(paga.providerTransactionId.value_or(""), "stx-7");
  EXPECT_EQ(paga.providerPaymentId.value_or(""), "pay-7");

  // The answer is queued under the id stx-7. A refund asked by the order id or by an empty id
  // would miss this path, and the count below would be zero.
  provedor.enfileirar("POST", "/v1/pos/transactions/stx-7/refund",
                      json(200, R"({"status":"REFUNDED","transaction_id":"stx-7","amount":1250})"));
  EXPECT_EQ(hub->estornarTransacao(paga, OrigemReversao::avulsa).status, EstadoTeste::REFUNDED);
  EXPECT_EQ(provedor.pedidos("POST", "/v1/pos/transactions/stx-7/refund").size(), 1);
  EXPECT_EQ(lida(espera.id).status, EstadoTeste::REFUNDED);
}

TEST_F(PagamentoHubTest, RefundByStatusAndItsJournal) {
  integrar(P::STONE);
  const auto estornada = tentativa("t-est", P::STONE, EstadoTeste::REFUNDED);
  // An attempt already refunded comes back unchanged, with neither request nor journal entry. A
  // repeated refund is thus harmless, while a declined attempt, which took no money, is an error.
  EXPECT_EQ(hub->estornarTransacao(estornada, OrigemReversao::avulsa).status, EstadoTeste::REFUNDED);
  try {
    hub->estornarTransacao(tentativa("t-rec", P::STONE, EstadoTeste::DECLINED), OrigemReversao::avulsa);
    // Reached only if the refund did not throw, so a wrongly accepted declined attempt fails the
    // test.
    ADD_FAILURE();
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), "A transação t-rec está com status DECLINED e não pode ser estornada.");
  }
  EXPECT_TRUE(provedor.pedidos().isEmpty());
  EXPECT_TRUE(eventos("t-est").isEmpty());

  // The status comes in small letters here and in capitals in other tests; both must be read as a
  // confirmed refund.
  provedor.enfileirar("POST", "/v1/pos/transactions/tx-t-ok/refund", json(200, R"({"status":"refunded"})"));
  // The reason "Troca" has to show up in the first journal line. The two lines come in the order
  // of the work: the request before the provider is asked, the confirmation after its answer.
  const auto r = hub->estornarTransacao(tentativa("t-ok", P::STONE, EstadoTeste::APPROVED), OrigemReversao::avulsa,
                                        QStringLiteral("Troca"));
  EXPECT_EQ(r.status, EstadoTeste::REFUNDED);
  EXPECT_EQ(lida("t-ok").status, EstadoTeste::REFUNDED);
  EXPECT_EQ(eventos("t-ok"),
            (QStringList{"SOLICITACAO_ESTORNO: Iniciando solicitação de estorno junto à Stone / Ton. Motivo: Troca",
                         "ESTORNO_CONFIRMADO: Estorno total confirmado pela adquirente Stone / Ton."}));
}

// Giving a payment back asks no right of its own while its sale is being made, or while the
// cancellation of its sale (which asked its own right) is under way. A finished or abandoned
// sale's payment, one named for a cancellation that is not under way, and one given back by
// itself ask the refund's or the pending charge's right; the stored sale decides, not the
// caller's word.
TEST_F(PagamentoHubTest, AReversalOutsideTheSaleBeingMadeOrItsCancellationNeedsItsRight) {
  // Crosses the state of the stored sale with the origin the caller claims, once for a user with
  // the two rights and once for one without. For each pair it tries refund, cancellation, PIX
  // cancellation and batch.
  integrar(P::STONE);
  integrar(P::TEF);
  venda("v-aberta", "ABERTA");
  venda("v-fim", "FINALIZADA");
  venda("v-largada", "CANCELADA");
  venda("v-cancelando", "FINALIZADA");
  venda("v-cancelada", "FINALIZADA");
  const auto cancelamento = [&](const QString& id, const QString& vendaId, const QString& status) {
    {
      const auto preparo = preparoDoTeste();
      db()->rawInsert(
          QStringLiteral("INSERT INTO sale_cancellations (id, company_id, sale_id, status, reason_code, "
                         "requested_by, started_at, created_at) VALUES (?, 'emp-1', ?, ?, 'x', 'x', 'x', 'x')"),
          {id, vendaId, status});
    }
  };
  // Only a cancellation in PROCESSING counts as under way. The FAILED one leaves v-cancelada as a
  // plain finished sale, and giving its payment back then asks the right.
  cancelamento("c-1", "v-cancelando", "PROCESSING");
  cancelamento("c-2", "v-cancelada", "FAILED");
  // Builds a role with the given permissions and a user holding it. The authorisation cache is
  // dropped at the end so that the new role is read from the database and not judged by what was
  // cached before.
  const auto usuario = [&](const QString& login, const QStringList& codigos) {
    const QString roleId = QStringLiteral("r-") + login;
    {
      const auto preparo = preparoDoTeste();
      db()->insert("roles", {{"id", roleId},
                             {"nome", login},
                             {"ativo", 1},
                             {"parametros_json", "{}"},
                             {"criado_em", "2024-01-01T00:00:00.000Z"}});
    }
    for (const QString& c : codigos) {
      const auto preparo = preparoDoTeste();
      db()->insert("role_permissions", {{"role_id", roleId}, {"permission_code", c}, {"allowed", 1}});
    }
    UsuarioModel u({}, login, login, {}, QStringLiteral("Operador"), false);
    u.empresaId = QStringLiteral("emp-1");
    u.passwordHash = PasswordSecurityService::instance().hashPassword(login + "-senha1");
    u.roles = {CargoModel::fromMap({{"id", roleId}})};
    {
      const auto preparo = preparoDoTeste();
      UsuarioRepository(db()).insert(u);
    }
    AutorizacaoService::instance().invalidateCache();
    return u;
  };
  const UsuarioModel caixa = usuario("caixa", {});
  const UsuarioModel chefe = usuario("chefe", {"PAYMENT_REFUND", "PAYMENT_CANCEL_PENDING"});
  struct Caso {
    const char* venda;  // none: a charge made before its sale had a record
    // What the caller says about the reversal. For v-fim with vendaEmCurso the caller claims a
    // sale being made, but the stored row is FINALIZADA, so pedeDireito is true and the user caixa
    // must be refused.
    OrigemReversao origem;
    bool pedeDireito;
  } casos[] = {
      {nullptr, OrigemReversao::vendaEmCurso, false},
      {"v-aberta", OrigemReversao::vendaEmCurso, false},
      {"v-cancelando", OrigemReversao::cancelamentoDaVenda, false},
      {"v-fim", OrigemReversao::vendaEmCurso, true},
      {"v-largada", OrigemReversao::vendaEmCurso, true},
      {"v-cancelada", OrigemReversao::cancelamentoDaVenda, true},
      {"v-fim", OrigemReversao::cancelamentoDaVenda, true},
      {"v-aberta", OrigemReversao::avulsa, true},
      {nullptr, OrigemReversao::avulsa, true},
  };
  // the guard's refusal, if any
  const auto recusa = [](const std::function<void()>& f) -> QString {
    // Gives back only the message of the access guard. Other AppExceptions, such as a provider
    // error because no answer was queued, end as an empty text: here they mean that the guard let
    // the call through, which is all this test wants to know.
    try {
      f();
    } catch (const AppException& e) {
      if (e.codigo() == GuardaDeAcesso::kCodigoRecusa) return e.mensagem();
    }
    return {};
  };
  int n = 0;
  for (const Caso& c : casos) {
    const std::optional<QString> vendaId =
        c.venda ? std::optional<QString>(QString::fromLatin1(c.venda)) : std::nullopt;
    SCOPED_TRACE(vendaId.value_or("(sem venda)").toStdString() + " " + std::to_string(static_cast<int>(c.origem)));
    // Numbers the cases so that the attempts of each one get ids of their own, such as t-paga-3.
    // Two cases share v-aberta and two share v-fim, so the sale could not serve as the key.
    const QString k = QString::number(++n);
    // the attempts are the test's own rows, stored with nobody logged in
    AuditContext::clear();
    const auto paga = tentativa("t-paga-" + k, P::STONE, EstadoTeste::APPROVED, vendaId);
    const auto pendente = tentativa("t-pend-" + k, P::STONE, EstadoTeste::WAITING_TERMINAL, vendaId);
    const auto tef = tentativa("t-tef-" + k, P::TEF, EstadoTeste::APPROVED, vendaId, std::nullopt, true);
    // Both users act on the same in-memory attempts, the one without rights first. In the cases
    // that ask a right, the second pass shows that the refusal came from the missing permission
    // and not from the attempt.
    for (const UsuarioModel& u : {caixa, chefe}) {
      // A refusal is expected in one combination alone: the case asks a right and the user is the
      // one without any. For chefe it is false in each case.
      const bool pede = c.pedeDireito && u.id == caixa.id;
      AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
      // Counted before the three direct calls, so the comparison below covers the refund and both
      // cancellations together.
      const auto pedidosAntes = provedor.pedidos().size();
      const QString estorno = recusa([&] { hub->estornarTransacao(paga, c.origem); });
      EXPECT_EQ(estorno.contains("PAYMENT_REFUND"), pede) << u.login.toStdString() << ": " << estorno.toStdString();
      const QString cancela = recusa([&] { hub->cancelarTransacao(pendente, c.origem); });
      EXPECT_EQ(cancela.contains("PAYMENT_CANCEL_PENDING"), pede) << u.login.toStdString();
      // The attempt is a Stone one, which does not matter here: only the guard's answer is
      // compared, and whatever comes after it is swallowed by recusa.
      const QString pix = recusa([&] { hub->cancelarPixMercadoPago(pendente, c.origem); });
      EXPECT_EQ(pix.contains("PAYMENT_CANCEL_PENDING"), pede) << u.login.toStdString();
      if (pede) EXPECT_EQ(provedor.pedidos().size(), pedidosAntes) << "a refused request reached the provider";
      // the batch names the refusal of each line and gives nothing back for it
      const QStringList antes = desfeitas;
      // The batch does not throw for a refused line. The refusal arrives as the message of the
      // item, and the list of undos must not have grown. Where no refusal is due it must have
      // grown, for the second user as well.
      const LoteReversaoResultado lote = hub->reverterLote(QStringLiteral("Remoção"), {tef}, c.origem);
      ASSERT_EQ(lote.itens.size(), 1);
      EXPECT_EQ(lote.itens[0].mensagem.value_or("").contains("PAYMENT_CANCEL_PENDING"), pede);
      EXPECT_EQ(desfeitas.size() == antes.size(), pede);
    }
  }
  // The logged-in user is state of the whole process, so it is cleared for the tests that follow.
  AuditContext::clear();
}

// A failed undo does not stop the batch; the work runs on a worker and its progress and end
// come back on the caller's thread.
TEST_F(PagamentoHubTest, BatchReversalGoesOnAfterAFailureOffTheCallersThread) {
  // Five lines with five different fates: an undo the client refuses, a refund that works, two
  // attempts already settled and one id that is not stored. The failure comes first, so the rest
  // proves that the batch went on.
  integrar(P::STONE);
  integrar(P::TEF);
  recusarDesfazimento = true;
  tentativa("t-tef", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v"), std::nullopt, true);
  tentativa("t-stone", P::STONE, EstadoTeste::APPROVED, QStringLiteral("v"));
  tentativa("t-feita", P::STONE, EstadoTeste::REFUNDED, QStringLiteral("v"));
  tentativa("t-cancelada", P::STONE, EstadoTeste::CANCELED, QStringLiteral("v"));
  provedor.enfileirar("POST", "/v1/pos/transactions/tx-t-stone/refund", json(200, R"({"status":"REFUNDED"})"));

  QList<TransacaoPagamentoResumo> resumos;
  for (const char* id : {"t-tef", "t-stone", "t-feita", "t-cancelada", "t-sumiu"}) {
    TransacaoPagamentoResumo r;
    // The summaries carry the id and nothing else, so the hub has to load each attempt itself.
    // That is why t-sumiu, which was never saved, can only end as a failed item.
    r.id = QString::fromLatin1(id);
    resumos << r;
  }
  // Lives on the test's thread and is handed over as the context of the callbacks; the thread
  // checks at the end confirm that they arrive here.
  QObject contexto;
  std::optional<LoteReversaoResultado> fim;
  QStringList progresso;
  QList<QThread*> threadsProgresso;
  hub->reverterLoteTransacoes(
      QStringLiteral("Cancelamento"), resumos, OrigemReversao::vendaEmCurso, &contexto,
      [&](LoteReversaoResultado l) { fim = l; },
      [&](const PagamentoTransacaoModel& t, const QString& texto) {
        threadsProgresso << QThread::currentThread();
        progresso << t.id + ": " + texto;
      });
  // Nothing has come back yet when the call returns: the result needs the event loop, which first
  // runs inside the wait below.
  EXPECT_FALSE(fim);
  QTRY_VERIFY_WITH_TIMEOUT(fim.has_value(), 10000);

  EXPECT_FALSE(fim->sucesso);
  // One item for each line asked, in the same order, whatever became of it. The assertions by
  // index depend on this.
  ASSERT_EQ(fim->itens.size(), 5);
  EXPECT_FALSE(fim->itens[0].sucesso);
  EXPECT_EQ(fim->itens[0].mensagem.value_or(""), "Falha no desfazimento da transação TEF.");
  EXPECT_TRUE(fim->itens[1].sucesso);
  EXPECT_EQ(fim->itens[1].transacao.status, "REFUNDED");
  EXPECT_TRUE(fim->itens[2].sucesso);
  EXPECT_TRUE(fim->itens[3].sucesso);
  EXPECT_FALSE(fim->itens[4].sucesso);
  // The single request is the refund of t-stone. The refunded and the cancelled attempt succeed
  // without one, and the TEF undo goes through the lambda.
  EXPECT_EQ(provedor.pedidos().size(), 1);
  EXPECT_EQ(desfeitas, QStringList{"t-tef"});
  ASSERT_EQ(threadsTef.size(), 1);
  EXPECT_NE(threadsTef[0], QThread::currentThread());
  EXPECT_TRUE(progresso.contains("t-stone: Solicitando estorno de R$ 12,50 junto à Stone / Ton..."));
  EXPECT_TRUE(progresso.contains("t-tef: Iniciando reversão no provedor " +
                                 PaymentProviderTypeTexto::nomeExibicao(P::TEF) + "..."));
  // The TEF call ran on another thread, while each progress text arrived on this one, where a
  // screen may be changed.
  for (QThread* t : threadsProgresso) EXPECT_EQ(t, QThread::currentThread());
}

// Removing a paid line or clearing the cart: only a declined, cancelled, expired or refunded
// attempt goes without a request; an uncertain one is asked about, refunded if it still
// stands, and fails as uncertain while nobody knows.
TEST_F(PagamentoHubTest, AnUncertainAttemptIsAskedAboutBeforeItsLineGoes) {
  // The first two attempts are uncertain and the other four are settled without money to return.
  // The index in the list is the index in the result, so the order of this list is part of the
  // test.
  integrar(P::STONE);
  QList<PagamentoTransacaoModel> lista{
      tentativa("t-incerta", P::STONE, EstadoTeste::RECONCILIATION_REQUIRED, QStringLiteral("v")),
      tentativa("t-paga", P::STONE, EstadoTeste::UNKNOWN, QStringLiteral("v")),
      tentativa("t-recusada", P::STONE, EstadoTeste::DECLINED, QStringLiteral("v")),
      tentativa("t-cancelada", P::STONE, EstadoTeste::CANCELED, QStringLiteral("v")),
      tentativa("t-expirada", P::STONE, EstadoTeste::EXPIRED, QStringLiteral("v")),
      tentativa("t-estornada", P::STONE, EstadoTeste::REFUNDED, QStringLiteral("v")),
  };
  // A status word that the reading does not know leaves the attempt uncertain. It must then fail
  // without a refund being tried, for nobody can say whether money was taken.
  provedor.fixar("GET", "/v1/pos/orders/ord-t-incerta", json(200, R"({"status":"WHO_KNOWS"})"));
  // Here the question settles it: the order turns out to be paid, so the refund that follows is
  // needed and the item succeeds as REFUNDED.
  provedor.fixar("GET", "/v1/pos/orders/ord-t-paga", json(200, R"({"status":"PAID"})"));
  provedor.fixar("POST", "/v1/pos/transactions/tx-t-paga/refund", json(200, R"({"status":"refunded"})"));

  const LoteReversaoResultado lote = hub->reverterLote(QStringLiteral("Remoção"), lista, OrigemReversao::vendaEmCurso);
  EXPECT_FALSE(lote.sucesso);
  ASSERT_EQ(lote.itens.size(), lista.size());
  EXPECT_FALSE(lote.itens[0].sucesso);
  EXPECT_TRUE(lote.itens[0].mensagem.value_or("").contains("continua incerta"))
      << lote.itens[0].mensagem.value_or("").toStdString();
  EXPECT_TRUE(lote.itens[1].sucesso);
  EXPECT_EQ(lote.itens[1].transacao.status, "REFUNDED");
  EXPECT_EQ(lida("t-paga").status, EstadoTeste::REFUNDED);
  for (int i = 2; i < lista.size(); ++i) EXPECT_TRUE(lote.itens[i].sucesso) << lista[i].id.toStdString();
  EXPECT_TRUE(provedor.pedidos("POST", "/v1/pos/transactions/tx-t-incerta/refund").isEmpty());
  EXPECT_EQ(provedor.pedidos("POST", "/v1/pos/transactions/tx-t-paga/refund").size(), 1);
  // the settled ones were not even asked about
  EXPECT_EQ(provedor.pedidos().size(), 3);

  EXPECT_FALSE(PagamentoHubService::nadaAReverter(lida("t-incerta")));
  // For a TEF attempt still waiting for its confirmation there is something to reverse even though
  // its status is unknown, while the expired one below has nothing.
  EXPECT_FALSE(PagamentoHubService::nadaAReverter(tentativa("t-tef", P::TEF, EstadoTeste::UNKNOWN, {}, {}, true)));
  EXPECT_TRUE(PagamentoHubService::nadaAReverter(lida("t-expirada")));
}

// Lets the tracking run to its limit with a provider that answers PROCESSING each time. The
// attempt must end as uncertain and not as declined, because the customer may have paid at the
// machine.
TEST_F(PagamentoHubTest, AnAttemptStillProcessingAfterThePollsIsLeftForReconciliation) {
  integrar(P::STONE);
  const auto t = tentativa("t-lenta", P::STONE, EstadoTeste::WAITING_TERMINAL, QStringLiteral("venda-5"));
  // A fixed answer serves each request to its path, unlike a queued one, which is used up. The
  // number of polls is not known beforehand, so a queue would not do.
  provedor.fixar("GET", "/v1/pos/orders/ord-t-lenta", json(200, R"({"status":"PROCESSING"})"));
  QSignalSpy atualizadas(acomp.get(), &PagamentoAcompanhamentoService::transacaoAtualizada);
  QSignalSpy acao(acomp.get(), &PagamentoAcompanhamentoService::actionRequired);
  QStringList ordem;
  // Two spies count their signals but cannot tell which came first. This shared list records the
  // order, needed to check that the update with the final status comes before the call for action.
  QObject::connect(
      acomp.get(), &PagamentoAcompanhamentoService::transacaoAtualizada,
      [&](const PagamentoTransacaoModel& x) { ordem << "upd:" + PaymentTransactionStatusTexto::nome(x.status); });
  QObject::connect(acomp.get(), &PagamentoAcompanhamentoService::actionRequired,
                   [&](const PagamentoTransacaoModel&) { ordem << "acao"; });

  acomp->iniciarAcompanhamento(t);
  // The tracked attempt is found by its sale as soon as the tracking starts, before any poll has
  // been answered.
  ASSERT_TRUE(acomp->getTransacaoEmAndamentoParaVenda("venda-5"));
  QTRY_COMPARE_WITH_TIMEOUT(acao.count(), 1, 20000);

  const auto final = lida("t-lenta");
  EXPECT_EQ(final.status, EstadoTeste::RECONCILIATION_REQUIRED);
  EXPECT_EQ(final.errorMessage.value_or(""),
            "Tempo limite de acompanhamento atingido. Verifique na maquininha se o comprovante foi emitido.");
  EXPECT_EQ(eventos("t-lenta"),
            QStringList{"TIMEOUT_POLLING: Tempo limite de polling esgotado (123 s). Transação mantida em estado "
                        "incerto para conciliação segura."});
  // The number of polls depends on timing, so only its limits are fixed: at least one, at most the
  // service's own maximum.
  const int consultas = static_cast<int>(provedor.pedidos("GET", "/v1/pos/orders/ord-t-lenta").size());
  EXPECT_GE(consultas, 1);
  EXPECT_LE(consultas, PagamentoAcompanhamentoService::kMaximoConsultas);
  ASSERT_GE(ordem.size(), 2);
  EXPECT_EQ(ordem.mid(ordem.size() - 2), (QStringList{"upd:RECONCILIATION_REQUIRED", "acao"}));
  // one update per answered poll and one for the time-out; a poll still out when the time ran
  // out is answered to nobody (at most one is ever out)
  EXPECT_GE(atualizadas.count(), consultas);
  EXPECT_LE(atualizadas.count(), consultas + 1);
  EXPECT_FALSE(acomp->acompanhando("t-lenta"));
  // still uncertain for the sale, now without polling
  EXPECT_EQ(acomp->getTransacaoEmAndamentoParaVenda("venda-5")->status, EstadoTeste::RECONCILIATION_REQUIRED);
}

TEST_F(PagamentoHubTest, AnApprovalFoundByAPollIsRememberedOnceForItsSale) {
  integrar(P::STONE);
  const auto t = tentativa("t-ap", P::STONE, EstadoTeste::WAITING_TERMINAL, QStringLiteral("venda-7"));
  // The queued answers are used first and the fixed one after them: the polls see PROCESSING,
  // PROCESSING and then PAID.
  provedor.enfileirar("GET", "/v1/pos/orders/ord-t-ap", json(200, R"({"status":"PROCESSING"})"));
  provedor.enfileirar("GET", "/v1/pos/orders/ord-t-ap", json(200, R"({"status":"PROCESSING"})"));
  provedor.fixar("GET", "/v1/pos/orders/ord-t-ap", json(200, R"({"status":"PAID","nsu":"123"})"));
  QSignalSpy aprovadas(acomp.get(), &PagamentoAcompanhamentoService::pagamentoAprovado);
  QSignalSpy atualizadas(acomp.get(), &PagamentoAcompanhamentoService::transacaoAtualizada);
  acomp->iniciarAcompanhamento(t);
  QTRY_COMPARE_WITH_TIMEOUT(aprovadas.count(), 1, 10000);
  // Three polls give three updates, also for the two that changed nothing. The journal line
  // checked below is written for the change from waiting to approved.
  EXPECT_EQ(atualizadas.count(), 3);
  EXPECT_FALSE(acomp->acompanhando("t-ap"));
  EXPECT_EQ(lida("t-ap").status, EstadoTeste::APPROVED);
  EXPECT_TRUE(eventos("t-ap").contains("STATUS_ATUALIZADO: Status alterado de WAITING_TERMINAL para APPROVED"));
  // Reading the remembered approval takes it away, so the sale can receive it once; the second
  // call finds nothing.
  ASSERT_TRUE(acomp->consumirPagamentoAprovadoRecente("venda-7"));
  EXPECT_FALSE(acomp->consumirPagamentoAprovadoRecente("venda-7"));
}

TEST_F(PagamentoHubTest, ReconciliationResumesOnlyRecentAttemptsAndFlagsUncertainOnes) {
  integrar(P::STONE);
  // With a minute between polls, a resumed attempt is still being tracked when the assertions run,
  // and no poll of its own disturbs the result.
  acomp->setIntervaloMs(60000);
  // The ages, and not the numbers in the ids, decide here: 179 seconds is still recent enough for
  // the tracking to resume, while 180 on the next line is not. The pair fixes the limit from both
  // sides.
  tentativa("t-259", P::STONE, EstadoTeste::WAITING_TERMINAL, QStringLiteral("v1"), std::nullopt, false, 179);
  tentativa("t-300", P::STONE, EstadoTeste::WAITING_TERMINAL, QStringLiteral("v2"), std::nullopt, false, 180);
  tentativa("t-inc", P::STONE, EstadoTeste::UNKNOWN, QStringLiteral("v3"));
  tentativa("t-ok", P::STONE, EstadoTeste::PROCESSING, QStringLiteral("v4"));
  provedor.fixar("GET", "/v1/pos/orders/ord-t-259", json(200, R"({"status":"PROCESSING"})"));
  provedor.fixar("GET", "/v1/pos/orders/ord-t-300", json(200, R"({"status":"PROCESSING"})"));
  provedor.fixar("GET", "/v1/pos/orders/ord-t-inc", json(200, R"({"status":"WHO_KNOWS"})"));
  provedor.fixar("GET", "/v1/pos/orders/ord-t-ok", json(200, R"({"status":"PAID"})"));
  QSignalSpy acao(acomp.get(), &PagamentoAcompanhamentoService::actionRequired);
  std::optional<QList<PagamentoTransacaoModel>> lista;
  // The list comes through a callback after the provider has been asked, so the test has to wait
  // for it. It holds all four attempts, also the one that turned out to be paid.
  acomp->reconciliarTodasTentativasNaoResolvidas([&](QList<PagamentoTransacaoModel> l) { lista = l; });
  QTRY_VERIFY_WITH_TIMEOUT(lista.has_value(), 10000);
  EXPECT_EQ(lista->size(), 4);
  EXPECT_TRUE(acomp->acompanhando("t-259"));
  EXPECT_FALSE(acomp->acompanhando("t-300"));
  // Only the attempt whose answer stayed unreadable calls for action. The one that is merely too
  // old to resume does so quietly.
  ASSERT_EQ(acao.count(), 1);
  EXPECT_EQ(acao.at(0).at(0).value<PagamentoTransacaoModel>().id, "t-inc");
  EXPECT_EQ(lida("t-ok").status, EstadoTeste::APPROVED);
  // An approval found by reconciliation is remembered for its sale in the same way as one found by
  // a poll.
  EXPECT_EQ(acomp->consumirPagamentoAprovadoRecente("v4")->id, "t-ok");
}

// Two computers share one database: the start-up of the first settles its own pending TEF
// transactions (confirming the one a finalised sale's line took, undoing one the finalised
// sale was paid without and an abandoned one once it is old enough) and never touches the
// second's.
TEST_F(PagamentoHubTest, StartUpSettlesOnlyThisComputersPendingTefTransactions) {
  // The machine's id links each attempt to its computer: tef-a belongs to device-a and tef-b to
  // device-b. The sales are shared, and v-aberta even has attempts from both, so the sale cannot
  // be what separates them.
  integrar(P::TEF);
  computadorDe("device-a", "tef-a");
  computadorDe("device-b", "tef-b");
  maquina("tef-a", P::TEF, "TEF A");
  maquina("tef-b", P::TEF, "TEF B");
  venda("v-fin", "FINALIZADA");
  venda("v-aberta", "ABERTA");
  venda("v-fin-b", "FINALIZADA");
  tentativa("a-fin", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fin"), QStringLiteral("tef-a"), true);
  tentativa("a-aberta", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-aberta"), QStringLiteral("tef-a"), true);
  tentativa("a-sem-venda", P::TEF, EstadoTeste::APPROVED, std::nullopt, QStringLiteral("tef-a"), true);
  // Same open sale as a-aberta, but 60 seconds old instead of 600: it may belong to a sale still
  // at the counter, so it stays pending.
  tentativa("a-recente", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-aberta"), QStringLiteral("tef-a"), true, 60);
  tentativa("b-aberta", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-aberta"), QStringLiteral("tef-b"), true);
  tentativa("b-fin", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fin-b"), QStringLiteral("tef-b"), true);
  // the finalised sale was paid by a-fin; a-fin-sobra is an earlier approval it did not take
  tentativa("a-fin-sobra", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fin"), QStringLiteral("tef-a"), true, 30);
  linha("v-fin", "a-fin");
  linha("v-fin-b", "b-fin");

  hub->reconciliarTransacoesPendentesNaInicializacao();
  // it returned before any TEF work: the window is shown meanwhile
  EXPECT_TRUE(confirmadas.isEmpty());
  EXPECT_TRUE(desfeitas.isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(desfeitas.size(), 3, 10000);
  // The last undo is recorded before its result is written to the row, so waiting for the count
  // alone would be too early. The rows are read once no worker is active.
  QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);

  EXPECT_EQ(confirmadas, QStringList{"a-fin"});
  EXPECT_EQ(desfeitas, (QStringList{"a-aberta", "a-sem-venda", "a-fin-sobra"}));
  for (QThread* t : threadsTef) EXPECT_NE(t, QThread::currentThread());
  EXPECT_EQ(lida("a-fin").tefStatusConfirmacao.value_or(""), "CONFIRMADO");
  EXPECT_EQ(lida("a-aberta").tefStatusConfirmacao.value_or(""), "DESFEITO");
  EXPECT_EQ(lida("a-aberta").status, EstadoTeste::CANCELED);
  EXPECT_EQ(lida("a-recente").tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO");
  for (const char* b : {"b-aberta", "b-fin"}) {
    // The second computer's attempts are untouched in marker, status and journal, although b-fin
    // would be ready for confirmation and b-aberta old enough to undo.
    EXPECT_EQ(lida(b).tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO") << b;
    EXPECT_EQ(lida(b).status, EstadoTeste::APPROVED) << b;
    EXPECT_TRUE(eventos(b).isEmpty()) << b;
  }
  EXPECT_EQ(eventos("a-fin"),
            QStringList{"TEF_CONFIRMADO: Transação TEF confirmada formalmente após fechamento da venda."});

  // the second computer's own start-up settles its own
  confirmadas.clear();
  desfeitas.clear();
  deviceId = QStringLiteral("device-b");
  hub->reconciliarTransacoesPendentesNaInicializacao();
  QTRY_COMPARE_WITH_TIMEOUT(desfeitas.size(), 1, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(confirmadas.size(), 1, 10000);
  EXPECT_EQ(confirmadas, QStringList{"b-fin"});
  EXPECT_EQ(desfeitas, QStringList{"b-aberta"});
}

// A PIX charge left payable on a sale then finished in cash: its payment found after a restart
// on a computer without card machines is refreshed, journalled, told to the operator and listed
// for its refund; a PIX of a sale still open is not listed.
TEST_F(PagamentoHubTest, APixPaidAfterItsSaleWasFinishedAnotherWayIsListedForRefund) {
  // The computer is stored without a machine, so the charges cannot be matched to it by terminal.
  // What remains is the computer named in the sale's terminal_id, set by the two updates below.
  configurar(MercadoPagoPaymentService::kChaveUrl, provedor.baseUrl());
  integrar(P::MERCADO_PAGO);
  ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa A"));
  c.id = QStringLiteral("pc-a");
  c.deviceId = QStringLiteral("device-a");
  {
    const auto preparo = preparoDoTeste();
    FilialRepository(db()).adicionarComputador(c);
  }
  venda("v-dinheiro", "FINALIZADA");
  // The line names an attempt other than the PIX one. The sale is therefore finished and has a
  // payment, yet nothing in it accounts for pix-pago.
  linha("v-dinheiro", "nenhuma");  // its cash line
  venda("v-aberta", "EM_ABERTO");
  venda("v-outro-pc", "FINALIZADA");
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE vendas SET terminal_id = 'pc-a' WHERE id IN ('v-dinheiro', 'v-aberta')"));
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("UPDATE vendas SET terminal_id = 'pc-b' WHERE id = 'v-outro-pc'"));
  }
  int n = 9000;
  for (const auto& [id, venda] : {std::pair{"pix-pago", "v-dinheiro"}, std::pair{"pix-aberta", "v-aberta"},
                                  std::pair{"pix-outro", "v-outro-pc"}}) {
    // Saved twice under one id: tentativa writes the plain attempt, and the second save adds the
    // PIX type and the payment id by which the provider is asked.
    PagamentoTransacaoModel t =
        tentativa(id, P::MERCADO_PAGO, EstadoTeste::WAITING_TERMINAL, QString::fromLatin1(venda));
    t.paymentMethodTipo = QStringLiteral("PIX");
    t.providerPaymentId = QString::number(++n);
    {
      const auto preparo = preparoDoTeste();
      hub->transacoes().save(t);
    }
    // The provider gives the amount in reais, so 12.5 corresponds to the 1250 cents of the
    // attempt.
    provedor.fixar("GET", "/v1/payments/" + *t.providerPaymentId,
                   json(200, QByteArray(R"({"id":)") + t.providerPaymentId->toUtf8() +
                                 R"(,"status":"approved","transaction_amount":12.5})"));
  }
  QSignalSpy semVenda(acomp.get(), &PagamentoAcompanhamentoService::pagamentoSemVenda);
  hub->reconciliarTransacoesPendentesNaInicializacao();
  QTRY_COMPARE_WITH_TIMEOUT(lida("pix-pago").status, EstadoTeste::APPROVED, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(lida("pix-aberta").status, EstadoTeste::APPROVED, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(semVenda.count(), 1, 5000);
  QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
  // Checked again after the pool has become idle, since the wait above would also pass if a second
  // signal came later.
  ASSERT_EQ(semVenda.count(), 1);
  EXPECT_EQ(semVenda.at(0).at(0).value<PagamentoTransacaoModel>().id, "pix-pago");
  // Its provider would answer approved as well. That it still waits shows that this start did not
  // ask about a sale of computer pc-b.
  EXPECT_EQ(lida("pix-outro").status, EstadoTeste::WAITING_TERMINAL) << "another computer's charge";
  QStringList listadas;
  for (const auto& t : hub->transacoes().getAprovadasSemVenda()) listadas << t.id;
  EXPECT_EQ(listadas, QStringList{"pix-pago"});
  EXPECT_TRUE(eventos("pix-pago")
                  .last()
                  .startsWith("ESTORNO_PENDENTE: Pagamento de R$ 12,50 aprovado em Mercado Pago "
                              "para a venda v-dinheiro, finalizada sem ele."))
      << eventos("pix-pago").join('\n').toStdString();
  EXPECT_TRUE(hub->aprovadaSemVenda(lida("pix-pago")));
  // This one was found paid too, but its sale is open and may still take it, so it is not money to
  // give back.
  EXPECT_FALSE(hub->aprovadaSemVenda(lida("pix-aberta")));
}

// Each case starts from an empty register, prepares machines and settings, and names the machine
// the hub must pick, or none when the operator has to choose. Read together the cases give the
// precedence: stored preference, this computer's machine, the register's default, the default
// provider, and last a sole provider.
TEST_F(PagamentoHubTest, CardMachineChoiceByRule) {
  struct Caso {
    const char* nome;
    // The preparation receives the fixture as an argument, so the table can be filled before any
    // case runs and each entry changes the state only when its turn comes.
    std::function<void(PagamentoHubTest&)> preparar;
    QString tipo;
    std::optional<QString> esperado;
  };
  const QStringList soCredito{"CREDITO"};
  const std::vector<Caso> casos = {
      {"cash and on-account take no machine", [](PagamentoHubTest& f) { f.maquina("s1", P::STONE, "A"); }, "DINHEIRO",
       std::nullopt},
      {"on account", [](PagamentoHubTest& f) { f.maquina("s1", P::STONE, "A"); }, "FIADO", std::nullopt},
      {"stored preference, even offline",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A");
         f.maquina("s2", P::STONE, "B", "OFFLINE");
         // The preference wins twice here: over the online machine s1 and over the default
         // provider set on the next line. Being offline does not disqualify a machine that was
         // chosen explicitly.
         f.preferir("DEBITO", "s2");
         f.configurar("provedor_padrao_debito", "MERCADO_PAGO");
       },
       "DEBITO", QStringLiteral("s2")},
      {"stored preference not compatible gives none",
       [soCredito](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A");
         // Takes credit only, so the preference for debit cannot be honoured. The hub does not
         // fall back to s1, although s1 would do.
         f.maquina("s2", P::STONE, "B", "ONLINE", std::nullopt, soCredito);
         f.preferir("DEBITO", "s2");
       },
       "DEBITO", std::nullopt},
      {"default provider without compatible machines gives none",
       [soCredito](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A");
         f.maquina("m1", P::MERCADO_PAGO, "M", "ONLINE", std::nullopt, soCredito);
         // Spaces and small letters are part of the case. If the setting were not recognised, s1
         // would be the only debit machine and would be chosen; the expected empty result shows
         // that the provider was understood.
         f.configurar("provedor_padrao_debito", " mercado_pago ");
       },
       "DEBITO", std::nullopt},
      {"default provider: its first online machine",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A");
         f.maquina("m1", P::MERCADO_PAGO, "M1", "OFFLINE");
         f.maquina("m2", P::MERCADO_PAGO, "M2");
         // The key is the one for credit, matching the type asked. Both machines of this provider
         // are compatible, and the offline m1 is passed over for m2.
         f.configurar("provedor_padrao_credito", "MERCADO_PAGO");
       },
       "CREDITO", QStringLiteral("m2")},
      {"this computer's machine when compatible",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A", "ONLINE", QStringLiteral("caixa-1"));
         f.maquina("m1", P::MERCADO_PAGO, "M1");
         f.computador = ComputadorModel(QStringLiteral("emp-1"), QStringLiteral("f"), QStringLiteral("PC"));
         // The machine of the computer beats s1, which is the default of the very register that is
         // asking.
         f.computador->maquininhaId = QStringLiteral("m1");
       },
       "DEBITO", QStringLiteral("m1")},
      {"this computer's incompatible machine: the cash register's default",
       [soCredito](PagamentoHubTest& f) {
         // The computer names this machine, but it takes credit only. The search goes on to s1
         // through the register and does not stop, unlike with a preference that does not fit.
         f.maquina("m1", P::MERCADO_PAGO, "M1", "ONLINE", std::nullopt, soCredito);
         f.maquina("s1", P::STONE, "A", "ONLINE", QStringLiteral("caixa-1"));
         f.maquina("m2", P::MERCADO_PAGO, "M2");
         f.computador = ComputadorModel(QStringLiteral("emp-1"), QStringLiteral("f"), QStringLiteral("PC"));
         f.computador->maquininhaId = QStringLiteral("m1");
       },
       "DEBITO", QStringLiteral("s1")},
      {"this computer's machine over the default provider's bound to another till",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A", "ONLINE", QStringLiteral("caixa-2"));
         f.maquina("m1", P::MERCADO_PAGO, "M1");
         // The default provider is Stone, but its machine is tied to caixa-2. The computer's own
         // machine from another provider comes first.
         f.configurar("provedor_padrao_debito", "STONE");
         f.computador = ComputadorModel(QStringLiteral("emp-1"), QStringLiteral("f"), QStringLiteral("PC"));
         f.computador->maquininhaId = QStringLiteral("m1");
       },
       "DEBITO", QStringLiteral("m1")},
      {"the default provider's only machine is another till's: the operator chooses",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A", "ONLINE", QStringLiteral("caixa-2"));
         f.configurar("provedor_padrao_debito", "STONE");
       },
       "DEBITO", std::nullopt},
      {"the default provider: a machine bound nowhere over another till's",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A", "ONLINE", QStringLiteral("caixa-2"));
         // Offline, yet chosen before the online s1, because s1 is tied to another register.
         // Taking a neighbour's machine would be worse than offering one that has to be switched
         // on.
         f.maquina("s2", P::STONE, "B", "OFFLINE");
         f.configurar("provedor_padrao_debito", "STONE");
       },
       "DEBITO", QStringLiteral("s2")},
      {"the default provider's machine named by another computer: the operator chooses",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A");
         const auto banco = DatabaseHelper::instance().database();
         // The other computer is stored under the id of a store that already exists in the file.
         const QString loja =
             banco->rawQuery(QStringLiteral("SELECT id FROM filiais LIMIT 1")).value(0).value("id").toString();
         ComputadorModel outro(QStringLiteral("emp-1"), loja, QStringLiteral("Caixa 2"));
         outro.maquininhaId = QStringLiteral("s1");
         {
           const auto preparo = preparoDoTeste();
           FilialRepository(banco).adicionarComputador(outro);
         }
         f.configurar("provedor_padrao_debito", "STONE");
         // This computer is set in memory and has no machine. The stored row of Caixa 2 naming s1
         // is enough to take s1 out of the automatic choice, though s1 itself is tied to no
         // register.
         f.computador = ComputadorModel(QStringLiteral("emp-1"), QStringLiteral("f"), QStringLiteral("PC"));
       },
       "DEBITO", std::nullopt},
      {"one provider whose machine is another till's: the operator chooses",
       [](PagamentoHubTest& f) { f.maquina("s1", P::STONE, "A", "ONLINE", QStringLiteral("caixa-9")); }, "DEBITO",
       std::nullopt},
      {"one provider: the online one",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A", "OFFLINE");
         f.maquina("s2", P::STONE, "B");
       },
       "DEBITO", QStringLiteral("s2")},
      {"two providers and no rule: the operator chooses",
       [](PagamentoHubTest& f) {
         f.maquina("s1", P::STONE, "A");
         f.maquina("m1", P::MERCADO_PAGO, "M");
       },
       "DEBITO", std::nullopt},
  };
  for (const Caso& c : casos) {
    // Machines, preferences and computers would otherwise pile up from case to case, and a
    // leftover s1 would change the result of the next one. The two settings and the computer are
    // reset below for the same reason.
    for (const char* t : {"cashier_payment_preferences", "payment_terminals", "loja_computadores"}) {
      const auto preparo = preparoDoTeste();
      db()->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    }
    configurar("provedor_padrao_debito", "");
    configurar("provedor_padrao_credito", "");
    computador.reset();
    // Both providers are active with the same forms in each case, so a machine falls out only
    // through its own capabilities or ties.
    integrar(P::STONE, true, {"DEBITO", "CREDITO", "PIX"});
    integrar(P::MERCADO_PAGO, true, {"DEBITO", "CREDITO", "PIX"});
    c.preparar(*this);
    const auto m = hub->resolverTerminalParaVenda(QStringLiteral("emp-1"), QStringLiteral("caixa-1"), c.tipo);
    EXPECT_EQ(m ? std::optional<QString>(m->id) : std::nullopt, c.esperado) << c.nome;
  }
  // The choice worked from the stored rows alone in all the cases.
  EXPECT_TRUE(provedor.pedidos().isEmpty());
}

TEST_F(PagamentoHubTest, AnEmptyRegisterIsFilledFromTheProvidersWithCredentials) {
  // The integration has a token but is switched off, so an empty register gives an empty list
  // without a question to the provider.
  integrar(P::MERCADO_PAGO, false);
  EXPECT_TRUE(hub->listarTerminaisCompativeis(QStringLiteral("emp-1"), "DEBITO").isEmpty());
  EXPECT_TRUE(provedor.pedidos().isEmpty());

  integrar(P::STONE, true, {"DEBITO", "CREDITO"});
  // A single answer for the machine list. The first listing uses it up and stores what it brings.
  provedor.enfileirar("GET", "/v1/pos/terminals",
                      json(200, R"([{"terminal_id":"STN-1","name":"Balcão","online":true}])"));
  const auto lista = hub->listarTerminaisCompativeis(QStringLiteral("emp-1"), "DEBITO");
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista[0].terminalIdExterno, "STN-1");
  EXPECT_EQ(PagamentoTerminalRepository(db(), &fila).getAll(true, {}).size(), 1);
  EXPECT_TRUE(
      hub->listarTerminaisCompativeis(QStringLiteral("emp-1"), "PIX").isEmpty());  // not enabled in the settings
  // One request in all: the later listing for PIX sent nothing, and the machine is now in the
  // register.
  EXPECT_EQ(provedor.pedidos().size(), 1);
}

// The settings screen stores what an integration takes in its own words (DEBITO, CREDITO_VISTA,
// VOUCHER...); the counter asks with the type of the store's payment method (CARTAO_CREDITO...).
TEST_F(PagamentoHubTest, TheStoresPaymentMethodsReachTheMachinesTheSettingsEnabled) {
  // The machine has the default capabilities throughout, so the table varies just the forms
  // enabled in the integration.
  maquina("s1", P::STONE, "Balcão");
  const struct {
    QStringList formas;
    // The type in the counter's words, while formas uses those of the settings. With CREDITO_VISTA
    // enabled, CARTAO_CREDITO must find s1; with DEBITO alone it must find nothing.
    const char* tipo;
    bool aceita;
  } casos[] = {
      {{"DEBITO", "CREDITO_VISTA", "CREDITO_PARCELADO"}, "CARTAO_CREDITO", true},
      {{"DEBITO", "CREDITO_VISTA", "CREDITO_PARCELADO"}, "CARTAO_DEBITO", true},
      {{"DEBITO", "CREDITO_VISTA", "CREDITO_PARCELADO"}, "PIX", false},
      {{"DEBITO", "CREDITO_VISTA", "CREDITO_PARCELADO"}, "VALE", false},
      {{"DEBITO"}, "CARTAO_CREDITO", false},
      // a charge is sent in one instalment: only "à vista" takes it
      {{"CREDITO_PARCELADO"}, "CARTAO_CREDITO", false},
      {{"CREDITO_VISTA"}, "CARTAO_DEBITO", false},
      {{"VOUCHER"}, "VALE", true},
      {{"VOUCHER"}, "VALE_ALIMENTACAO", true},
      {{"VOUCHER"}, "CARTAO_CREDITO", false},
  };
  for (const auto& c : casos) {
    // Replaces the forms of the previous case in the same integration row, so no case inherits
    // what another enabled.
    integrar(P::STONE, true, c.formas);
    SCOPED_TRACE(std::string(c.tipo) + " / " + c.formas.join(',').toStdString());
    EXPECT_EQ(hub->idsTerminaisCompativeisRegistrados(QStringLiteral("emp-1"), c.tipo),
              c.aceita ? QStringList{"s1"} : QStringList{});
  }
  integrar(P::STONE, true, {"DEBITO", "CREDITO_VISTA"});
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-1","status":"WAITING_PAYMENT"})"));
  // Read back from the register, so the charge is made with the stored machine as the counter
  // would find it.
  const auto m = PagamentoTerminalRepository(db(), &fila).getById(QStringLiteral("s1"));
  ASSERT_TRUE(m);
  const auto t = hub->iniciarCobranca(2150, {}, "CARTAO_CREDITO", QStringLiteral("venda-1"), *m, "emp-1");
  EXPECT_EQ(t.status, EstadoTeste::WAITING_TERMINAL);
  const auto enviados = provedor.pedidos("POST", "/v1/pos/orders");
  ASSERT_EQ(enviados.size(), 1);
  // The same translation has to hold in the request: CARTAO_CREDITO reaches the provider as
  // credit_card.
  EXPECT_TRUE(enviados[0].body.contains(R"("payment_method":"credit_card")")) << enviados[0].body.toStdString();
}

// Two companies on one database, each with its Stone account and machine: a sale sees and
// charges only through its own company's, with its own company's key.
TEST_F(PagamentoHubTest, TwoCompaniesOnOneDatabaseKeepTheirMachinesAndAccounts) {
  integrar(P::STONE);
  const auto nossa = maquina("m-nossa", P::STONE, "Balcão 1");
  // Written directly, as integrar and maquina work for emp-1 only. The key differs from the one
  // integrar stores, which lets the last assertions tell the accounts apart.
  PagamentoIntegracaoModel outra(QStringLiteral("emp-2"), P::STONE);
  outra.stoneApiKey = QStringLiteral("sk_da_outra");
  {
    const auto preparo = preparoDoTeste();
    PagamentoIntegracaoRepository(db(), &fila).save(outra);
  }
  PagamentoTerminalModel alheia(QStringLiteral("emp-2"), P::STONE, QStringLiteral("EXT-alheia"), "Loja vizinha");
  alheia.id = QStringLiteral("m-alheia");
  alheia.statusConexao = QStringLiteral("ONLINE");
  {
    const auto preparo = preparoDoTeste();
    PagamentoTerminalRepository(db(), &fila).save(alheia);
  }

  auto ids = [](const QList<PagamentoTerminalModel>& l) {
    QStringList r;
    for (const auto& m : l) r << m.id;
    return r;
  };
  EXPECT_EQ(ids(hub->listarTerminaisCompativeis(QStringLiteral("emp-1"), "DEBITO")), QStringList{"m-nossa"});
  EXPECT_EQ(ids(hub->listarTerminaisCompativeis(QStringLiteral("emp-2"), "DEBITO")), QStringList{"m-alheia"});
  EXPECT_EQ(hub->idsTerminaisCompativeisRegistrados(QStringLiteral("emp-2"), "DEBITO"), QStringList{"m-alheia"});
  // An empty company must not be read as "all companies", which would list both machines.
  EXPECT_TRUE(hub->listarTerminaisCompativeis(QString(), "DEBITO").isEmpty());  // no company, no machine
  const auto escolhida = hub->resolverTerminalParaVenda(QStringLiteral("emp-1"), QStringLiteral("caixa-1"), "DEBITO");
  ASSERT_TRUE(escolhida);
  EXPECT_EQ(escolhida->id, "m-nossa");

  try {
    // The machine of emp-2 is handed over directly, as if a screen had offered it by mistake. The
    // hub compares companies itself and refuses before a request goes out.
    hub->iniciarCobranca(1250, {}, "DEBITO", QStringLiteral("venda-1"), alheia, QStringLiteral("emp-1"));
    ADD_FAILURE() << "a machine of another company charged";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(),
              "A maquininha \"Loja vizinha\" não pertence à empresa desta venda. Escolha uma "
              "maquininha da empresa.");
  }
  EXPECT_TRUE(provedor.pedidos().isEmpty());

  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-1","status":"PAID"})"));
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-2","status":"PAID"})"));
  hub->iniciarCobranca(1250, {}, "DEBITO", QStringLiteral("venda-1"), nossa, QStringLiteral("emp-1"));
  hub->iniciarCobranca(700, {}, "DEBITO", QStringLiteral("venda-2"), alheia, QStringLiteral("emp-2"));
  const auto pedidos = provedor.pedidos("POST", "/v1/pos/orders");
  ASSERT_EQ(pedidos.size(), 2);
  // The header shows which account paid for each request: the key follows the company of the
  // charge, not the first integration found for the provider.
  EXPECT_EQ(pedidos[0].header("Authorization"), "Bearer sk_teste");
  EXPECT_EQ(pedidos[1].header("Authorization"), "Bearer sk_da_outra");
}

}  // namespace

namespace {

// Builds the request that follows a finished sale, with one payment line for each attempt id. The
// ids are not checked, so a test can pass one that does not exist. The sale's id is v-pos, and the
// attempts and rows meant for it must use the same.
PosVendaPedido posVendaDe(const QStringList& transacoes, bool imprimir) {
  PosVendaPedido p;
  p.venda.vendaId = QStringLiteral("v-pos");
  p.venda.numeroVenda = QStringLiteral("000042");
  p.impressao.automatico = imprimir;
  for (const QString& id : transacoes) {
    PagamentoItem l;
    l.nome = QStringLiteral("Cartão de Crédito");
    l.paymentTransactionId = id;
    l.tipoIntegracao = QStringLiteral("1");
    p.pagamentos << l;
  }
  return p;
}

// Reads the recorded print requests and keeps the card receipts, in the order they were asked for.
// A receipt without an attempt shows up as an empty entry instead of disappearing, so it would
// break the comparison.
QStringList comprovantesDeCartao() {
  QStringList r;
  for (const auto& p : ImpressaoService::instance().pedidosVendaRegistrados())
    if (p.tipo == PedidoImpressaoVenda::Tipo::comprovanteCartao) r << p.transacaoId.value_or(QString());
  return r;
}

}  // namespace

// Four lines go through together: a pending TEF, a confirmed TEF, a declined Stone charge and an
// unknown id. The last two must neither stop the work nor get a receipt.
TEST_F(PagamentoHubTest, AfterTheSaleItsPendingTefPaymentIsConfirmedAndEachCardReceiptRequestedOnce) {
  integrar(P::TEF);
  tentativa("tef-pend", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-pos"), std::nullopt, true);
  tentativa("tef-ok", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-pos"));
  tentativa("st-rec", P::STONE, EstadoTeste::DECLINED, QStringLiteral("v-pos"));
  // The print service is one instance for the whole process, so requests left by earlier tests are
  // dropped before counting.
  ImpressaoService::instance().limparPedidos();
  PosVenda::executar(posVendaDe({"tef-pend", "tef-ok", "st-rec", "nao-existe"}, true), *hub);
  EXPECT_EQ(confirmadas, QStringList{"tef-pend"}) << "one already confirmed is not confirmed again";
  EXPECT_EQ(lida("tef-pend").tefStatusConfirmacao.value_or(""), "CONFIRMADO");
  EXPECT_TRUE(eventos("tef-pend").join('\n').contains("TEF_CONFIRMADO"));
  // the confirmation reaches the server: the attempt's row queued with it
  bool confirmacaoNaFila = false;
  // Searches the outgoing queue for the row of tef-pend with the new marker. Finding the attempt
  // alone would not be enough, as the save in tentativa may have queued it in its pending state.
  for (const auto& e : fila.entradas)
    if (e.entity == QLatin1String("payment_transactions") && e.entityId == QLatin1String("tef-pend") &&
        e.row.value(QStringLiteral("tef_status_confirmacao")).toString() == QLatin1String("CONFIRMADO"))
      confirmacaoNaFila = true;
  EXPECT_TRUE(confirmacaoNaFila);
  EXPECT_EQ(comprovantesDeCartao(), QStringList({"tef-pend", "tef-ok"}));

  // without automatic printing the confirmation still happens, and nothing is printed
  tentativa("tef-2", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-pos"), std::nullopt, true);
  ImpressaoService::instance().limparPedidos();
  PosVenda::executar(posVendaDe({"tef-2"}, false), *hub);
  // The list was not cleared, so it holds the first confirmation as well: tef-2 was added once.
  EXPECT_EQ(confirmadas, QStringList({"tef-pend", "tef-2"}));
  EXPECT_TRUE(comprovantesDeCartao().isEmpty());
  // The receipts asked for above may still be printing. They are awaited before the shared list is
  // emptied, so that nothing of this test runs on into the next.
  ImpressaoService::instance().aguardarImpressoes();
  ImpressaoService::instance().limparPedidos();
}

namespace {

// An order of the restaurant, open or closed, on a table or a comanda.
void pedidoRestaurante(const std::shared_ptr<Database>& db, const QString& id, const QString& status,
                       const QString& mesa, const QString& comanda = {}) {
  // Counts on through the whole process, giving each order a number of its own, also across tests.
  // An empty table or comanda is stored as NULL, so an order has just the one it was given.
  static int numero = 0;
  {
    const auto preparo = preparoDoTeste();
    db->insert(QStringLiteral("restaurante_pedidos"),
               {{QStringLiteral("id"), id},
                {QStringLiteral("empresa_id"), QStringLiteral("emp-1")},
                {QStringLiteral("mesa_id"), mesa.isEmpty() ? QVariant() : QVariant(mesa)},
                {QStringLiteral("comanda_id"), comanda.isEmpty() ? QVariant() : QVariant(comanda)},
                {QStringLiteral("numero_pedido"), ++numero},
                {QStringLiteral("status"), status},
                {QStringLiteral("criado_em"), QStringLiteral("2026-03-09T12:00:00.000")},
                {QStringLiteral("atualizado_em"), QStringLiteral("2026-03-09T12:00:00.000")}});
  }
}

}  // namespace

// A charge made for a table's or comanda's account is that account's while one of the orders it
// held is open: offered to its next receive and to no other account, never to the next party at
// the same table; once the account ended without it, or when it belongs to nothing and is older
// than a closing lasts, it is money to give back.
TEST_F(PagamentoHubTest, AnApprovalBelongsToItsAccountWhileItIsOpenAndIsToRefundOnceItEnds) {
  // Four orders of one table in different states. The next party's order is open, but no attempt
  // names it: if the table alone were compared, it would wrongly keep "encerrada" alive.
  pedidoRestaurante(db(), "p-aberto", "EM_PREPARO", "mesa-1");
  pedidoRestaurante(db(), "p-fechado", "ENTREGUE", "mesa-1");
  pedidoRestaurante(db(), "p-cancelado", "CANCELADO", "mesa-1");
  pedidoRestaurante(db(), "p-proximo", "RECEBIDO", "mesa-1");  // the next party at the table
  pedidoRestaurante(db(), "p-comanda", "EM_PREPARO", {}, "cmd-1");
  venda("v-fim", "FINALIZADA");
  struct Caso {
    const char* id;
    EstadoTeste status;
    const char* tipo;  // none: no account
    const char* conta;
    QStringList pedidos;
    // The ages fall from case to case, so "oldest first" gives the same order as the table and the
    // expected lists can be built while looping.
    qint64 idade;
    bool paga;  // a payment line took it
    // Refers to the table mesa-1. The comanda's attempt has false here although it belongs to an
    // open account; it is checked separately below.
    bool daConta;
    bool aEstornar;
  };
  // In "viva" one of two orders is still open, and that is enough. In "encerrada" one was
  // delivered and one cancelled, so nothing can take the money. "sem-conta-velha" and
  // "sem-conta-nova" differ only in age, 850 against 60 seconds: the younger may still be on its
  // way into a sale.
  const Caso casos[] = {
      {"viva", EstadoTeste::APPROVED, "MESA", "mesa-1", {"p-fechado", "p-aberto"}, 900, false, true, false},
      {"encerrada", EstadoTeste::APPROVED, "MESA", "mesa-1", {"p-fechado", "p-cancelado"}, 890, false, false, true},
      {"viva-paga", EstadoTeste::APPROVED, "MESA", "mesa-1", {"p-aberto"}, 880, true, false, false},
      {"viva-estornada", EstadoTeste::REFUNDED, "MESA", "mesa-1", {"p-aberto"}, 870, false, false, false},
      {"comanda", EstadoTeste::APPROVED, "COMANDA", "cmd-1", {"p-comanda"}, 860, false, false, false},
      {"sem-conta-velha", EstadoTeste::APPROVED, nullptr, nullptr, {}, 850, false, false, true},
      {"sem-conta-nova", EstadoTeste::APPROVED, nullptr, nullptr, {}, 60, false, false, false},
  };
  QStringList daMesa, aEstornar;
  for (const Caso& c : casos) {
    PagamentoTransacaoModel t =
        tentativa(QString::fromLatin1(c.id), P::STONE, c.status, std::nullopt, QStringLiteral("m-1"), false, c.idade);
    // The account is added after tentativa has stored the attempt, so the second save is what
    // writes it to the row.
    if (c.tipo) t.conta = ContaDaCobranca{QString::fromLatin1(c.tipo), QString::fromLatin1(c.conta), c.pedidos};
    {
      const auto preparo = preparoDoTeste();
      hub->transacoes().save(t);
    }
    if (c.paga) linha("v-fim", t.id);
    if (c.daConta) daMesa << t.id;
    if (c.aEstornar) aEstornar << t.id;
  }
  const auto ids = [](const QList<PagamentoTransacaoModel>& l) {
    QStringList r;
    for (const auto& t : l) r << t.id;
    return r;
  };
  EXPECT_EQ(ids(hub->transacoes().getAprovadasDaConta("MESA", "mesa-1")), daMesa);
  EXPECT_EQ(ids(hub->transacoes().getAprovadasDaConta("COMANDA", "cmd-1")), QStringList{"comanda"});
  // The kind of account is compared along with its id: cmd-1 exists, but as a comanda and not as a
  // table.
  EXPECT_TRUE(hub->transacoes().getAprovadasDaConta("MESA", "cmd-1").isEmpty());
  EXPECT_EQ(ids(hub->listarPagamentosAEstornar()), aEstornar);
  EXPECT_EQ(hub->transacoes().getById("viva")->conta->pedidos, (QStringList{"p-fechado", "p-aberto"}));

  // this computer's start: what nothing will take is journalled for its refund, saying why; a TEF
  // approval kept for an open account is left for it, one whose account ended is undone
  computadorDe(QStringLiteral("device-a"), QStringLiteral("m-1"));
  integrar(P::TEF);
  for (const auto& [id, pedido] : {std::pair{"tef-viva", "p-aberto"}, std::pair{"tef-encerrada", "p-fechado"}}) {
    PagamentoTransacaoModel t = tentativa(QString::fromLatin1(id), P::TEF, EstadoTeste::APPROVED, std::nullopt,
                                          QStringLiteral("m-1"), true, 800);
    t.conta = ContaDaCobranca{"MESA", "mesa-1", {QString::fromLatin1(pedido)}};
    {
      const auto preparo = preparoDoTeste();
      hub->transacoes().save(t);
    }
  }
  // Does the work before it returns, so the results can be read at once, without the waits that
  // the start-up in the background needs.
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-a"));
  EXPECT_EQ(desfeitas, QStringList{"tef-encerrada"});
  EXPECT_TRUE(confirmadas.isEmpty());
  // Returns the text of the refund notice, or nothing if there is none. The prefix
  // "ESTORNO_PENDENTE: " is 18 characters long, hence the cut.
  const auto aviso = [&](const char* id) {
    for (const QString& e : eventos(QString::fromLatin1(id)))
      if (e.startsWith("ESTORNO_PENDENTE: ")) return e.mid(18);
    return QString();
  };
  EXPECT_EQ(aviso("encerrada"),
            "Pagamento de R$ 12,50 aprovado em Stone / Ton para a conta da mesa mesa-1, encerrada "
            "sem ele. O valor deve ser devolvido ao cliente.");
  EXPECT_EQ(aviso("sem-conta-velha"),
            "Pagamento de R$ 12,50 aprovado em Stone / Ton sem venda nem conta que o "
            "receba. O valor deve ser devolvido ao cliente.");
  for (const char* id : {"viva", "sem-conta-nova", "comanda", "tef-viva"}) EXPECT_EQ(aviso(id), QString()) << id;

  // the table's account ends: its approval is no longer offered and joins the money to give back
  {
    const auto preparo = preparoDoTeste();
    // Closing this one order ends the account of "viva", whose other order was already delivered.
    // Nothing in the attempt itself changes.
    db()->execute(QStringLiteral(
        "UPDATE restaurante_pedidos SET status = 'ENTREGUE' WHERE id = 'p-aberto' AND status <> 'ENTREGUE'"));
  }
  EXPECT_TRUE(hub->transacoes().getAprovadasDaConta("MESA", "mesa-1").isEmpty());
  // the TEF one still pending confirmation goes back by its undo, not from the list
  EXPECT_EQ(ids(hub->listarPagamentosAEstornar()), (QStringList{"viva", "encerrada", "sem-conta-velha"}));
  EXPECT_TRUE(hub->aprovadaSemVenda(lida("viva")));
  EXPECT_FALSE(hub->aprovadaSemVenda(lida("sem-conta-nova")));
}

// The account travels with the charge into its stored attempt, and a charge still waiting at
// the machine for that account refuses a second one for it, whichever terminal asks.
TEST_F(PagamentoHubTest, AChargeStoresItsAccountAndASecondWaitsForTheFirst) {
  integrar(P::STONE);
  const auto m = maquina("m-stone", P::STONE, "Balcão 1");
  pedidoRestaurante(db(), "p-1", "EM_PREPARO", "mesa-1");
  // Two answers for three tries. If the refused second charge went out, it would use up the PAID
  // answer and the charge of mesa-2 would have none.
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-1","status":"WAITING_PAYMENT"})"));
  provedor.enfileirar("POST", "/v1/pos/orders", json(201, R"({"order_id":"ord-2","status":"PAID"})"));
  const ContaDaCobranca conta{"MESA", "mesa-1", {"p-1"}};
  const auto espera =
      hub->iniciarCobranca(4590, {}, "CREDITO", std::nullopt, m, QStringLiteral("emp-1"), std::nullopt, conta);
  ASSERT_TRUE(lida(espera.id).conta);
  EXPECT_EQ(*lida(espera.id).conta, conta);
  const auto pedidos = provedor.pedidos().size();
  try {
    // Same machine and same account, with no sale on either charge, so the refusal can only come
    // from the account.
    hub->iniciarCobranca(4590, {}, "CREDITO", std::nullopt, m, QStringLiteral("emp-1"), std::nullopt, conta);
    ADD_FAILURE() << "a second charge of the account went out";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("nesta conta")) << e.mensagem().toStdString();
  }
  EXPECT_EQ(provedor.pedidos().size(), pedidos);
  // another account is charged meanwhile
  pedidoRestaurante(db(), "p-2", "EM_PREPARO", "mesa-2");
  // The first charge is still waiting at this same machine. What is blocked is the account, not
  // the machine.
  const auto outra = hub->iniciarCobranca(990, {}, "CREDITO", std::nullopt, m, QStringLiteral("emp-1"), std::nullopt,
                                          ContaDaCobranca{"MESA", "mesa-2", {"p-2"}});
  EXPECT_EQ(lida(outra.id).status, EstadoTeste::APPROVED);
  EXPECT_EQ(lida(outra.id).conta->id, "mesa-2");
}

// The list of the payments to refund: without the refund right neither the provider's refund
// nor a refund made elsewhere is recorded; with it, each takes its payment off the list (the
// provider's only once it confirmed), a second try on the same payment is refused, and a
// refund made elsewhere needs to say how.
TEST_F(PagamentoHubTest, ThePaymentsToRefundAreRefundedOrRecordedOnlyUnderTheRefundRight) {
  // Three approved payments of a finished sale that no payment line names, so all three start out
  // on the list. One is refunded by the provider, one is refused there and one is recorded as
  // refunded elsewhere.
  integrar(P::STONE);
  venda("v-fim", "FINALIZADA");
  tentativa("na-adquirente", P::STONE, EstadoTeste::APPROVED, QStringLiteral("v-fim"));
  tentativa("recusada", P::STONE, EstadoTeste::APPROVED, QStringLiteral("v-fim"));
  tentativa("fora", P::STONE, EstadoTeste::APPROVED, QStringLiteral("v-fim"));
  const QString caixa = usuarioComDireitos(db(), "caixa-sem", {});
  const QString gerente = usuarioComDireitos(db(), "gerente", {"PAYMENT_REFUND"});
  AutorizacaoService::instance().invalidateCache();
  // Switches the logged-in user in the process-wide context that the guard consults. It must be
  // cleared at the end.
  const auto comoUsuario = [](const QString& id) {
    AuditContext::setUsuario(QStringLiteral("empresa-principal"), std::nullopt, id, id);
  };
  const auto ids = [&] {
    QStringList r;
    for (const auto& t : hub->listarPagamentosAEstornar()) r << t.id;
    return r;
  };
  comoUsuario(caixa);
  const auto pedidosAntes = provedor.pedidos().size();
  // Both ways off the list are tried without the right. The payment, the provider and the list
  // must all be as before.
  EXPECT_TRUE(recusaDoGuarda([&] { hub->estornarPagamentoSemVenda("na-adquirente", "x"); }));
  EXPECT_TRUE(recusaDoGuarda([&] { hub->registrarEstornoExterno("fora", "devolvido em dinheiro"); }));
  EXPECT_EQ(provedor.pedidos().size(), pedidosAntes);
  EXPECT_EQ(ids(), (QStringList{"na-adquirente", "recusada", "fora"}));

  comoUsuario(gerente);
  provedor.enfileirar("POST", "/v1/pos/transactions/tx-na-adquirente/refund", json(200, R"({"status":"refunded"})"));
  const auto estornada = hub->estornarPagamentoSemVenda("na-adquirente", "Pagamento sem venda");
  EXPECT_EQ(estornada.status, EstadoTeste::REFUNDED);
  EXPECT_EQ(lida("na-adquirente").status, EstadoTeste::REFUNDED);
  provedor.enfileirar("POST", "/v1/pos/transactions/tx-recusada/refund", json(200, R"({"status":"declined"})"));
  // The provider's refusal does not throw. It shows in the status returned, and the stored attempt
  // stays approved, so the payment remains on the list for another try.
  EXPECT_NE(hub->estornarPagamentoSemVenda("recusada", "Pagamento sem venda").status, EstadoTeste::REFUNDED);
  EXPECT_EQ(lida("recusada").status, EstadoTeste::APPROVED) << "a refused refund is no refund";
  try {
    // Spaces alone do not count as an explanation. This user has the right, so the refusal comes
    // from the text and not from the guard.
    hub->registrarEstornoExterno("fora", "   ");
    ADD_FAILURE() << "a refund made elsewhere was recorded without saying how";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith("Informe como")) << e.mensagem().toStdString();
  }
  const auto fora = hub->registrarEstornoExterno("fora", "estornado na própria maquininha");
  EXPECT_EQ(fora.status, EstadoTeste::REFUNDED);
  EXPECT_TRUE(eventos("fora").last().startsWith("ESTORNO_EXTERNO_REGISTRADO: Estorno de R$ 12,50 em Stone / Ton"))
      << eventos("fora").join('\n').toStdString();
  EXPECT_EQ(ids(), QStringList{"recusada"});
  // One was refunded through the provider and the other by hand; neither can be recorded again,
  // because both have left the list.
  for (const char* id : {"na-adquirente", "fora"}) {
    try {
      hub->registrarEstornoExterno(QString::fromLatin1(id), "de novo");
      ADD_FAILURE() << id << " was refunded twice";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains("não está mais entre")) << e.mensagem().toStdString();
    }
  }
  AuditContext::clear();
}

// A start-up settles each of this computer's pending TEF rows by itself: a confirmation the
// client fails ends that row, journalled, and the rows after it are still confirmed; a row
// recorded as refunded outside while its confirmation was pending (as files hold them from
// before) gets no undo, start after start, and stops asking. Each start is a fresh set of
// services on the same file.
TEST_F(PagamentoHubTest, EachStartUpSettlesEveryRowWhateverOneOfThemDoes) {
  integrar(P::TEF);
  computadorDe("device-a", "tef-a");
  maquina("tef-a", P::TEF, "TEF A");
  venda("v-fora", "FINALIZADA");
  venda("v-falha", "FINALIZADA");
  venda("v-fin", "FINALIZADA");
  venda("v-fin2", "FINALIZADA");
  // The ages of 900, 800 and 700 seconds put the troublesome rows before a-fin, so its
  // confirmation shows that they did not hold up the work.
  tentativa("a-fora", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fora"), QStringLiteral("tef-a"), true, 900);
  {
    const auto preparo = preparoDoTeste();
    // The status is changed by SQL, past the repository, because that leaves the pending marker in
    // place: a refunded row still asking for a confirmation.
    db()->execute(QStringLiteral(
        "UPDATE payment_transactions SET status = 'REFUNDED' WHERE id = 'a-fora' AND status = 'APPROVED'"));
  }
  tentativa("a-falha", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-falha"), QStringLiteral("tef-a"), true, 800);
  tentativa("a-fin", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fin"), QStringLiteral("tef-a"), true, 700);
  linha("v-falha", "a-falha");
  linha("v-fin", "a-fin");
  confirmacaoFalha = {QStringLiteral("a-falha")};

  for (int inicio = 1; inicio <= 2; ++inicio) {
    SCOPED_TRACE("início " + std::to_string(inicio));
    confirmadas.clear();
    desfeitas.clear();
    // A new hub for each round on the same database. Nothing kept in memory by the previous one
    // can explain why a row is or is not handled.
    PagamentoHubService deste(dependencias());
    if (inicio == 2) {
      // the next sale's TEF payment, finished before this start
      tentativa("a-fin2", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fin2"), QStringLiteral("tef-a"), true, 600);
      linha("v-fin2", "a-fin2");
    }
    deste.reconciliarPendentesDesteComputador(QStringLiteral("device-a"));
    EXPECT_TRUE(desfeitas.isEmpty()) << desfeitas.join(", ").toStdString();
    // a-fin was confirmed in the first round and must not be confirmed again in the second, where
    // the new a-fin2 takes its place.
    EXPECT_EQ(confirmadas, inicio == 1 ? QStringList{"a-fin"} : QStringList{"a-fin2"});
    EXPECT_EQ(lida("a-fora").status, EstadoTeste::REFUNDED);
    EXPECT_EQ(lida("a-fora").tefStatusConfirmacao.value_or(""), "NAO_APLICAVEL");
    EXPECT_EQ(lida("a-falha").tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO") << "tried again next start";
    // One failure is journalled per start, so the count equals the number of the round: the row
    // keeps its pending marker and is tried again.
    EXPECT_EQ(eventos("a-falha").filter("RECONCILIACAO_FALHOU: ").size(), inicio);
    EXPECT_TRUE(eventos("a-falha").join('\n').contains("O cliente TEF não respondeu."))
        << eventos("a-falha").join('\n').toStdString();
  }
  EXPECT_EQ(lida("a-fin").tefStatusConfirmacao.value_or(""), "CONFIRMADO");
  EXPECT_EQ(lida("a-fin2").tefStatusConfirmacao.value_or(""), "CONFIRMADO");
  // Two starts, one closing entry: after the first the marker is NAO_APLICAVEL, and the second
  // finds nothing to close.
  EXPECT_EQ(eventos("a-fora").filter("TEF_PENDENCIA_ENCERRADA: ").size(), 1);
}

// A TEF approval still pending confirmation goes back by its undo, sent by its own computer's
// start-up: it is not among the payments to refund, and a refund made outside cannot be
// recorded over it (the customer would be given it twice); once undone nothing is left to refund.
TEST_F(PagamentoHubTest, ATefApprovalPendingConfirmationIsUndoneNeverListedToRefund) {
  integrar(P::TEF);
  integrar(P::STONE);
  computadorDe("device-a", "tef-a");
  maquina("tef-a", P::TEF, "TEF A");
  venda("v-abandonada", "CANCELADA");
  // The three attempts hang on the same cancelled sale. Only the pending marker sets this one
  // apart from tef-confirmada, and it alone keeps it off the list.
  tentativa("tef-pendente", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-abandonada"), QStringLiteral("tef-a"),
            true);
  tentativa("tef-confirmada", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-abandonada"), QStringLiteral("tef-a"));
  tentativa("stone", P::STONE, EstadoTeste::APPROVED, QStringLiteral("v-abandonada"));
  const auto ids = [&] {
    QStringList r;
    for (const auto& t : hub->listarPagamentosAEstornar()) r << t.id;
    return r;
  };
  EXPECT_EQ(ids(), (QStringList{"tef-confirmada", "stone"}));
  {
    const auto preparo = preparoDoTeste();
    // The repository refuses by returning false, even when called without the hub. The hub, asked
    // next, turns the same situation into an exception for the operator.
    EXPECT_FALSE(hub->transacoes().registrarEstornoExterno("tef-pendente", "estornado na maquininha",
                                                           {QStringLiteral("ESTORNO_EXTERNO_REGISTRADO"), "x"}));
  }
  try {
    hub->registrarEstornoExterno(QStringLiteral("tef-pendente"), QStringLiteral("estornado na maquininha"));
    ADD_FAILURE() << "a refund made outside was recorded over a pending TEF approval";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("não está mais entre")) << e.mensagem().toStdString();
  }
  EXPECT_EQ(lida("tef-pendente").status, EstadoTeste::APPROVED);
  EXPECT_EQ(lida("tef-pendente").tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO");
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-a"));
  EXPECT_EQ(desfeitas, QStringList{"tef-pendente"});
  // The undo leaves the attempt CANCELED and not REFUNDED. No approval remains, so it does not
  // join the list now that it is no longer pending.
  EXPECT_EQ(lida("tef-pendente").status, EstadoTeste::CANCELED);
  EXPECT_EQ(ids(), (QStringList{"tef-confirmada", "stone"}));
}

// A TEF point the payment settings bound to a computer (the point's computer, which is how the
// counter finds its machine; the computer's own record names none) is that computer's: its
// start-up confirms a finished sale's pending payment and undoes an abandoned one, while another
// computer's start-up and sales leave both to it.
TEST_F(PagamentoHubTest, ATefPointBoundToAComputerInThePaymentSettingsIsSettledByThatComputer) {
  integrar(P::TEF);
  computadorDe("device-a", QString());
  computadorDe("device-b", QString());
  // The register given here is the id that computadorDe made for device-a, "pc-" plus "device-a".
  // It is the only link between point and computer, as both computers were stored without a
  // machine.
  maquina("tef-a", P::TEF, "TEF A", "ONLINE", QStringLiteral("pc-device-a"));
  venda("v-fin", "FINALIZADA");
  venda("v-cancelada", "CANCELADA");
  tentativa("a-fin", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-fin"), QStringLiteral("tef-a"), true, 900);
  linha("v-fin", "a-fin");
  tentativa("a-abandonada", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-cancelada"), QStringLiteral("tef-a"), true,
            900);
  // Set before the second hub is used, since the device is read at each call. The same goes for
  // the change back to device-a, after which the fixture's own hub acts as A.
  deviceId = QStringLiteral("device-b");
  {
    PagamentoHubService deB(dependencias());
    deB.reconciliarPendentesDesteComputador(QStringLiteral("device-b"));
    // Declines with false and does not throw, so a sale on B is not disturbed by a payment that A
    // has to confirm.
    EXPECT_FALSE(deB.confirmarTransacao(lida("a-fin")));
    EXPECT_TRUE(confirmadas.isEmpty()) << confirmadas.join(", ").toStdString();
    EXPECT_TRUE(desfeitas.isEmpty()) << desfeitas.join(", ").toStdString();
  }
  deviceId = QStringLiteral("device-a");
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-a"));
  EXPECT_EQ(confirmadas, QStringList{"a-fin"});
  EXPECT_EQ(desfeitas, QStringList{"a-abandonada"});
  EXPECT_EQ(lida("a-fin").tefStatusConfirmacao.value_or(""), "CONFIRMADO");
  EXPECT_EQ(lida("a-abandonada").status, EstadoTeste::CANCELED);
}

// A table's TEF approval made at computer A's point and received at computer B: B's sale does
// not confirm it through its own client (A's holds it) and journals why; A's next start-up
// confirms it. B's own approvals are confirmed by B as before.
TEST_F(PagamentoHubTest, ATefApprovalIsConfirmedOnlyThroughThePointThatMadeIt) {
  integrar(P::TEF);
  computadorDe("device-a", "tef-a");
  computadorDe("device-b", "tef-b");
  maquina("tef-a", P::TEF, "TEF A");
  maquina("tef-b", P::TEF, "TEF B");
  // The id must be v-pos because posVendaDe writes it into its request, and both attempts have a
  // payment line in this sale.
  venda("v-pos", "FINALIZADA");
  tentativa("de-a", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-pos"), QStringLiteral("tef-a"), true);
  tentativa("de-b", P::TEF, EstadoTeste::APPROVED, QStringLiteral("v-pos"), QStringLiteral("tef-b"), true);
  linha("v-pos", "de-a");
  linha("v-pos", "de-b");

  deviceId = QStringLiteral("device-b");
  PagamentoHubService emB(dependencias());
  // Judged by the attempt's terminal against the current device: tef-a is the machine of device-a,
  // so it is foreign to B, while tef-b is B's own.
  EXPECT_TRUE(emB.pontoTefDeOutroComputador(lida("de-a")));
  EXPECT_FALSE(emB.pontoTefDeOutroComputador(lida("de-b")));
  PosVenda::confirmarTransacoesTef(posVendaDe({"de-a", "de-b"}, false), emB);
  EXPECT_EQ(confirmadas, QStringList{"de-b"});
  EXPECT_EQ(lida("de-a").tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO");
  EXPECT_TRUE(
      eventos("de-a").join('\n').contains("TEF_DE_OUTRO_COMPUTADOR: Transação TEF feita no ponto de outro "
                                          "computador"))
      << eventos("de-a").join('\n').toStdString();
  // The undo is held back in the same way as the confirmation. Sending it from B would go to a
  // client that did not make the transaction.
  EXPECT_FALSE(emB.desfazerTransacao(lida("de-a")));
  EXPECT_TRUE(desfeitas.isEmpty());

  deviceId = QStringLiteral("device-a");
  PagamentoHubService emA(dependencias());
  emA.reconciliarPendentesDesteComputador(QStringLiteral("device-a"));
  // The list was not cleared: de-b comes from B's sale, de-a from A's start afterwards, and each
  // is confirmed once.
  EXPECT_EQ(confirmadas, (QStringList{"de-b", "de-a"}));
  EXPECT_EQ(lida("de-a").tefStatusConfirmacao.value_or(""), "CONFIRMADO");
}
