// A process killed right after card charges were approved and before their sales were
// written: the next start finds the approvals in the table, offers them to their sales, and
// its start-up settlement confirms only the authorisations a finalised sale's payment lines
// took (TEF through the emulated file-exchange client, Stone through its stand-in).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrlQuery>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/payments/infinite_pay_payment_service.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "support/banco_modelo.h"
#include "support/processo_filho.h"
#include "support/qtry_gtest.h"
#include "tef_falsos.h"

#include <cstdio>
#include "support/preparo_do_teste.h"

namespace {

const char* const kQuedaDbEnv = "BALCORA_PAGAMENTO_QUEDA_DB";
const char* const kQuedaLogsEnv = "BALCORA_PAGAMENTO_QUEDA_LOGS";
const char* const kFraseQueda = "frase-de-teste-queda-01";

// Charged in the child, in this order: two TEF sales and one Stone sale, R$ 12,50 each.
struct Cobrancas {
  QString venda;
  const char* maquina;
};
const Cobrancas kCobrancas[] = {{"venda-1", "m-tef"}, {"venda-3", "m-tef"}, {"venda-2", "m-stone"}};

// Run by the parent in a child process of this same test program: charges, reports, and waits
// to be killed before any sale is written.
TEST(PagamentoQuedaChild, ChargesThenWaitsToBeKilled) {
  const QString path = qEnvironmentVariable(kQuedaDbEnv);
  if (path.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda de pagamento";
  ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFraseQueda));
  auto db = DatabaseHelper::openLocal(path);
  PagamentoLoggerService::instance().configurar(db, &Clock::system(), qEnvironmentVariable(kQuedaLogsEnv));
  OutboxDeTeste fila;
  PagamentoProvedorContexto ctx;
  ctx.database = db;
  ctx.outbox = &fila;
  TefPagamentoService tef(ctx);
  PagamentoAcompanhamentoService acomp;
  PagamentoHubService::Dependencias d;
  d.contexto = ctx;
  d.acompanhamento = &acomp;
  d.provedor = [&tef](PaymentProviderType p) -> PagamentoProvedorInterface* {
    return p == PaymentProviderType::TEF ? &tef : nullptr;
  };
  PagamentoHubService hub(d);
  acomp.usarHub(&hub);
  PagamentoTerminalRepository maquinas(db, &fila);
  for (const auto& c : kCobrancas) {
    const auto m = maquinas.getById(QString::fromLatin1(c.maquina));
    ASSERT_TRUE(m);
    const auto t = hub.iniciarCobranca(1250, {}, QStringLiteral("DEBITO"), c.venda, *m, QStringLiteral("emp-1"));
    ASSERT_EQ(t.status, PaymentTransactionStatus::APPROVED) << c.venda.toStdString();
  }
  std::puts("APROVADAS");
  std::fflush(stdout);
  for (;;) QThread::msleep(1000);
}

// Run by the parent in a child process: one TEF charge, during which it is killed.
TEST(PagamentoQuedaChild, ChargesTefAndIsKilledWhileTheClientHoldsTheRequest) {
  const QString path = qEnvironmentVariable(kQuedaDbEnv);
  if (path.isEmpty() || qEnvironmentVariableIsEmpty("BALCORA_PAGAMENTO_QUEDA_TEF"))
    GTEST_SKIP() << "só roda como processo filho do teste de queda de pagamento";
  ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFraseQueda));
  auto db = DatabaseHelper::openLocal(path);
  PagamentoLoggerService::instance().configurar(db, &Clock::system(), qEnvironmentVariable(kQuedaLogsEnv));
  OutboxDeTeste fila;
  PagamentoProvedorContexto ctx;
  ctx.database = db;
  ctx.outbox = &fila;
  TefPagamentoService tef(ctx);
  PagamentoAcompanhamentoService acomp;
  PagamentoHubService::Dependencias d;
  d.contexto = ctx;
  d.acompanhamento = &acomp;
  d.provedor = [&tef](PaymentProviderType p) -> PagamentoProvedorInterface* {
    return p == PaymentProviderType::TEF ? &tef : nullptr;
  };
  PagamentoHubService hub(d);
  acomp.usarHub(&hub);
  const auto m = PagamentoTerminalRepository(db, &fila).getById(QStringLiteral("m-tef"));
  ASSERT_TRUE(m);
  hub.iniciarCobranca(1250, {}, QStringLiteral("DEBITO"), QStringLiteral("venda-1"), *m, QStringLiteral("emp-1"));
  ADD_FAILURE() << "the charge was expected to be interrupted";
}

// Run by the parent in a child process: the TEF approval named refunded from the payments to
// refund ("Estornar"), during which it is killed.
TEST(PagamentoQuedaChild, RefundsTefFromTheListAndIsKilledWhileTheClientHoldsTheRequest) {
  const QString path = qEnvironmentVariable(kQuedaDbEnv);
  if (path.isEmpty() || qEnvironmentVariableIsEmpty("BALCORA_PAGAMENTO_QUEDA_ESTORNO_TEF"))
    GTEST_SKIP() << "só roda como processo filho do teste de queda de pagamento";
  ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFraseQueda));
  auto db = DatabaseHelper::openLocal(path);
  PagamentoLoggerService::instance().configurar(db, &Clock::system(), qEnvironmentVariable(kQuedaLogsEnv));
  OutboxDeTeste fila;
  PagamentoProvedorContexto ctx;
  ctx.database = db;
  ctx.outbox = &fila;
  TefPagamentoService tef(ctx);
  PagamentoAcompanhamentoService acomp;
  PagamentoHubService::Dependencias d;
  d.contexto = ctx;
  d.acompanhamento = &acomp;
  d.provedor = [&tef](PaymentProviderType p) -> PagamentoProvedorInterface* {
    return p == PaymentProviderType::TEF ? &tef : nullptr;
  };
  d.deviceId = [] { return QStringLiteral("device-1"); };
  PagamentoHubService hub(d);
  acomp.usarHub(&hub);
  hub.estornarPagamentoSemVenda(qEnvironmentVariable("BALCORA_PAGAMENTO_QUEDA_ESTORNO_TEF"),
                                QStringLiteral("Pagamento sem venda"));
  ADD_FAILURE() << "the refund was expected to be interrupted";
}

// Run by the parent in a child process: one charge at the machine named, killed while its request
// is out (the provider's stand-in holds it).
TEST(PagamentoQuedaChild, ChargesAtAMachineAndIsKilledWhileTheRequestIsOut) {
  const QString path = qEnvironmentVariable(kQuedaDbEnv);
  const QString maquina = qEnvironmentVariable("BALCORA_PAGAMENTO_QUEDA_MAQUINA");
  if (path.isEmpty() || maquina.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda de pagamento";
  ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFraseQueda));
  auto db = DatabaseHelper::openLocal(path);
  PagamentoLoggerService::instance().configurar(db, &Clock::system(), qEnvironmentVariable(kQuedaLogsEnv));
  OutboxDeTeste fila;
  PagamentoAcompanhamentoService acomp;
  PagamentoHubService::Dependencias d;
  d.contexto.database = db;
  d.contexto.outbox = &fila;
  d.acompanhamento = &acomp;
  PagamentoHubService hub(d);
  acomp.usarHub(&hub);
  const auto m = PagamentoTerminalRepository(db, &fila).getById(maquina);
  ASSERT_TRUE(m);
  hub.iniciarCobranca(8000, {}, QStringLiteral("CREDITO"), qEnvironmentVariable("BALCORA_PAGAMENTO_QUEDA_VENDA"), *m,
                      QStringLiteral("emp-1"));
  ADD_FAILURE() << "the charge was expected to be interrupted";
}

class PagamentoQuedaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QString::fromLatin1(kFraseQueda));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    req_ = dir_.filePath(QStringLiteral("req"));
    resp_ = dir_.filePath(QStringLiteral("resp"));
    roteiro_ = dir_.filePath(QStringLiteral("roteiro"));
    logs_ = dir_.filePath(QStringLiteral("logs"));
    for (const QString& p : {req_, resp_, roteiro_, logs_}) QDir().mkpath(p);
    provedor.start();
    PagamentoLoggerService::instance().configurar(db(), &relogio, logs_);
  }
  void TearDown() override {
    if (acomp) acomp->dispose();
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
    QCoreApplication::processEvents();
    hub.reset();
    acomp.reset();
    provedor.stop();
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    DatabaseHelper::instance().close();
    ProtecaoSegredos::setPassphrase(fraseAntes_);
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  void preparar() {
    PagamentoIntegracaoRepository integ(db(), &fila);
    PagamentoIntegracaoModel stone(QStringLiteral("emp-1"), PaymentProviderType::STONE);
    stone.ativo = true;
    stone.stoneApiKey = QStringLiteral("sk_teste");
    {
      const auto preparo = preparoDoTeste();
      integ.save(stone);
    }
    PagamentoIntegracaoModel tef(QStringLiteral("emp-1"), PaymentProviderType::TEF);
    tef.ativo = true;
    tef.tefSolucao = QStringLiteral("PAYGO");
    tef.tefCaminhoRequisicao = req_;
    tef.tefCaminhoResposta = resp_;
    tef.tefNumeroTerminal = QStringLiteral("T01");
    {
      const auto preparo = preparoDoTeste();
      integ.save(tef);
    }
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db()).set(StonePaymentService::kChaveUrlProducao, provedor.baseUrl() + "/v1/");
    }
    PagamentoTerminalRepository maquinas(db(), &fila);
    PagamentoTerminalModel ms(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("S-1"),
                              QStringLiteral("Balcão"));
    ms.id = QStringLiteral("m-stone");
    {
      const auto preparo = preparoDoTeste();
      maquinas.save(ms);
    }
    PagamentoTerminalModel mt(QStringLiteral("emp-1"), PaymentProviderType::TEF, QStringLiteral("T01"),
                              QStringLiteral("TEF PayGo (T01)"));
    mt.id = QStringLiteral("m-tef");
    {
      const auto preparo = preparoDoTeste();
      maquinas.save(mt);
    }
    ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa 1"));
    c.id = QStringLiteral("pc-1");
    c.deviceId = QStringLiteral("device-1");
    c.maquininhaId = QStringLiteral("m-stone");
    c.tefTerminalId = QStringLiteral("T01");
    {
      const auto preparo = preparoDoTeste();
      FilialRepository(db()).adicionarComputador(c);
    }
    // the counter's drafts, kept by its auto-save
    for (const auto& k : kCobrancas) venda(k.venda, QStringLiteral("EM_ABERTO"));
  }
  void venda(const QString& id, const QString& status) {
    {
      const auto preparo = preparoDoTeste();
      db()->execute(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, "
                                   "total_centavos, status, terminal_id) VALUES (?, ?, '2026-03-09', 1250, 1250, ?, "
                                   "'pc-1') ON CONFLICT(id) DO UPDATE SET status = excluded.status"),
                    {id, id, status});
    }
  }
  // The sale written with one card line naming the attempt.
  void finalizarCom(const QString& vendaId, const QString& transacao) {
    venda(vendaId, QStringLiteral("FINALIZADA"));
    {
      const auto preparo = preparoDoTeste();
      db()->execute(QStringLiteral("INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, valor_centavos, "
                                   "valor_recebido_centavos, data_hora, payment_transaction_id) VALUES (?, ?, "
                                   "'Cartão de Débito', 1250, 1250, '2026-03-09', ?)"),
                    {QStringLiteral("pag-") + vendaId, vendaId, transacao});
    }
  }
  void gravar(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
  }
  // Every machine provider's integration and machine, besides the Stone and TEF ones of `preparar`.
  void prepararMaquinas() {
    PagamentoIntegracaoModel inf(QStringLiteral("emp-1"), PaymentProviderType::INFINITE_PAY);
    inf.ativo = true;
    inf.infinitePayApiKey = QStringLiteral("ip_teste");
    PagamentoIntegracaoModel mp(QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO);
    mp.ativo = true;
    mp.mpPointAtivo = true;
    mp.mpAccessToken = QStringLiteral("APP_USR-teste");
    const auto preparo = preparoDoTeste();
    PagamentoIntegracaoRepository(db(), &fila).save(inf);
    PagamentoIntegracaoRepository(db(), &fila).save(mp);
    ConfiguracaoRepository(db()).set(InfinitePayPaymentService::kChaveUrlProducao, provedor.baseUrl());
    ConfiguracaoRepository(db()).set(MercadoPagoPaymentService::kChaveUrl, provedor.baseUrl());
    PagamentoTerminalModel mi(QStringLiteral("emp-1"), PaymentProviderType::INFINITE_PAY, QStringLiteral("I-1"),
                              QStringLiteral("Smart POS"));
    mi.id = QStringLiteral("m-inf");
    PagamentoTerminalRepository(db(), &fila).save(mi);
    PagamentoTerminalModel mm(QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO,
                              QStringLiteral("PAX_A910__SMARTPOS1"), QStringLiteral("Point Smart"));
    mm.id = QStringLiteral("m-mp");
    PagamentoTerminalRepository(db(), &fila).save(mm);
  }
  // The program as it starts again on the same file, with the clock it is given.
  void reiniciar() {
    acomp = std::make_unique<PagamentoAcompanhamentoService>(nullptr, &relogio);
    acomp->setIntervaloMs(60000);
    PagamentoHubService::Dependencias d;
    d.contexto.database = db();
    d.contexto.outbox = &fila;
    d.contexto.clock = &relogio;
    d.acompanhamento = acomp.get();
    d.confirmarTef = [this](const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& t) {
      confirmadas << t.id;
      return true;
    };
    d.desfazerTef = [this](const PagamentoIntegracaoModel&, const PagamentoTransacaoModel& t) {
      desfeitas << t.id;
      return true;
    };
    d.deviceId = [] { return QStringLiteral("device-1"); };
    hub = std::make_unique<PagamentoHubService>(d);
    acomp->usarHub(hub.get());
  }
  // The test program again in a child process, running the named child test.
  void iniciarFilho(QProcess& filho, const QString& filtro, bool tef, const QString& estornar = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kQuedaDbEnv), dir_.filePath(QStringLiteral("pdv.db")));
    env.insert(QString::fromLatin1(kQuedaLogsEnv), logs_);
    if (tef) env.insert(QStringLiteral("BALCORA_PAGAMENTO_QUEDA_TEF"), QStringLiteral("1"));
    if (!estornar.isEmpty()) env.insert(QStringLiteral("BALCORA_PAGAMENTO_QUEDA_ESTORNO_TEF"), estornar);
    if (!maquina_.isEmpty()) env.insert(QStringLiteral("BALCORA_PAGAMENTO_QUEDA_MAQUINA"), maquina_);
    if (!venda_.isEmpty()) env.insert(QStringLiteral("BALCORA_PAGAMENTO_QUEDA_VENDA"), venda_);
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filtro});
    ASSERT_TRUE(filho.waitForStarted(10000));
  }
  QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString daVenda(const QString& venda) {
    const auto l = hub->transacoes().getBySaleId(venda);
    return l.isEmpty() ? QString() : l.first().id;
  }

  QTemporaryDir dir_;
  QString req_, resp_, roteiro_, logs_, fraseAntes_;
  ManualClock relogio{QDateTime::currentDateTimeUtc()};
  OutboxDeTeste fila;
  ProvedorPagamentoStandIn provedor;
  std::unique_ptr<PagamentoAcompanhamentoService> acomp;
  std::unique_ptr<PagamentoHubService> hub;
  QStringList confirmadas, desfeitas;
  QString maquina_, venda_;  // the machine a child charges at, and for which sale
};

TEST_F(PagamentoQuedaTest, ApprovalsOfAKilledRunAreFoundAndOnlyThoseASaleTookAreConfirmed) {
  preparar();
  provedor.fixar("POST", "/v1/pos/orders",
                 {201, R"({"order_id":"ord-1","status":"PAID","nsu":"777"})", "application/json", 0});
  gravar(roteiro_ + QStringLiteral("/CRT.resp"),
         "000-000 = CRT\n001-000 = {ID}\n003-000 = 12,50\n009-000 = 0\n012-000 = 445566\n010-000 = REDE\n"
         "999-999 = 0\n");
  QProcess cliente;
  cliente.start(QStringLiteral(BALCORA_TEF_CLIENTE_FALSO), {req_, resp_, roteiro_});
  ASSERT_TRUE(cliente.waitForStarted(5000));

  QProcess filho;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kQuedaDbEnv), dir_.filePath(QStringLiteral("pdv.db")));
  env.insert(QString::fromLatin1(kQuedaLogsEnv), logs_);
  filho.setProcessEnvironment(env);
  filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PagamentoQuedaChild.*")});
  ASSERT_TRUE(filho.waitForStarted(10000));
  bool aprovou = false;
  QByteArray saida;
  for (int i = 0; i < 600 && !aprovou && filho.state() == QProcess::Running; ++i) {
    filho.waitForReadyRead(100);
    saida += filho.readAllStandardOutput();
    aprovou = saida.contains("APROVADAS");
  }
  ASSERT_TRUE(aprovou) << saida.constData() << filho.readAllStandardError().constData();
  ASSERT_TRUE(matarEEsperar(filho));  // SIGKILL before any sale is written
  gravar(roteiro_ + QStringLiteral("/PARAR"), "");
  cliente.waitForFinished(5000);

  // started again at once: the approvals are found from the table, for their own sales
  reiniciar();
  const QString t1 = daVenda(QStringLiteral("venda-1"));
  const QString t3 = daVenda(QStringLiteral("venda-3"));
  const QString s2 = daVenda(QStringLiteral("venda-2"));
  for (const auto& [venda, id] : {std::pair{QStringLiteral("venda-1"), t1}, std::pair{QStringLiteral("venda-3"), t3},
                                  std::pair{QStringLiteral("venda-2"), s2}}) {
    const auto achadas = acomp->aprovadasSemPagamentoParaVenda(venda);
    ASSERT_EQ(achadas.size(), 1) << venda.toStdString();
    EXPECT_EQ(achadas.first().id, id);
    EXPECT_EQ(achadas.first().amountCents, 1250);
  }
  EXPECT_EQ(hub->transacoes().getById(t1)->tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO");
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-1"));
  EXPECT_TRUE(confirmadas.isEmpty());
  EXPECT_TRUE(desfeitas.isEmpty()) << "a sale may still be going on";

  // venda-1 took its approval; venda-3 and venda-2 were charged again and paid by the new charge
  finalizarCom(QStringLiteral("venda-1"), t1);
  for (const auto& [venda, provider, maquina] :
       {std::tuple{QStringLiteral("venda-3"), PaymentProviderType::TEF, QStringLiteral("m-tef")},
        std::tuple{QStringLiteral("venda-2"), PaymentProviderType::STONE, QStringLiteral("m-stone")}}) {
    PagamentoTransacaoModel nova = *hub->transacoes().getById(daVenda(venda));
    nova.id = QStringLiteral("segunda-") + venda;
    nova.idempotencyKey = nova.id;
    nova.providerTransactionId = nova.id;
    nova.providerOrderId = nova.id;
    nova.terminalId = maquina;
    nova.provider = provider;
    {
      const auto preparo = preparoDoTeste();
      hub->transacoes().save(nova);
    }
    finalizarCom(venda, nova.id);
  }
  EXPECT_TRUE(acomp->aprovadasSemPagamentoParaVenda(QStringLiteral("venda-1")).isEmpty());

  // ten minutes later: only what a sale's line took is confirmed; the rest is undone or listed
  relogio.advanceMs(10 * 60 * 1000);
  QSignalSpy semVenda(acomp.get(), &PagamentoAcompanhamentoService::pagamentoSemVenda);
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-1"));
  EXPECT_EQ(confirmadas, (QStringList{t1, QStringLiteral("segunda-venda-3")}));
  EXPECT_EQ(desfeitas, QStringList{t3});
  EXPECT_EQ(hub->transacoes().getById(t3)->status, PaymentTransactionStatus::CANCELED);
  QStringList listadas;
  for (const auto& t : hub->transacoes().getAprovadasSemVenda()) listadas << t.id;
  EXPECT_EQ(listadas, QStringList{s2});
  ASSERT_EQ(semVenda.count(), 1);
  EXPECT_EQ(semVenda.at(0).at(0).value<PagamentoTransacaoModel>().id, s2);
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM payment_events WHERE transaction_id = ? AND "
                                               "event_type = 'ESTORNO_PENDENTE'"),
                                {s2})
                .value_or(0),
            1);
  // a later start lists it again without journalling it twice
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-1"));
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM payment_events WHERE transaction_id = ? AND "
                                               "event_type = 'ESTORNO_PENDENTE'"),
                                {s2})
                .value_or(0),
            1);
  EXPECT_EQ(confirmadas.size(), 2);
}

}  // namespace

namespace {

// Killed while the customer types the PIN: the attempt was stored with its request before the
// request went out, the client's later approval is read at the next start for that request
// (never deleted unread by the next exchange), offered to its sale, and undone if no sale took it.
TEST_F(PagamentoQuedaTest, ATefChargeKilledWhileTheClientHoldsItIsStoredAndItsLateAnswerFound) {
  preparar();
  gravar(roteiro_ + QStringLiteral("/CRT.resp"),
         "000-000 = CRT\n001-000 = {ID}\n003-000 = 12,50\n009-000 = 0\n012-000 = 990011\n010-000 = REDE\n"
         "999-999 = 0\n");
  gravar(roteiro_ + QStringLiteral("/CRT.segurar"), "");
  QProcess cliente;
  cliente.start(QStringLiteral(BALCORA_TEF_CLIENTE_FALSO), {req_, resp_, roteiro_});
  ASSERT_TRUE(cliente.waitForStarted(5000));

  QProcess filho;
  iniciarFilho(filho, QStringLiteral("PagamentoQuedaChild.ChargesTefAndIsKilledWhileTheClientHoldsTheRequest"), true);
  // the client took the request and holds it
  bool tomada = false;
  for (int i = 0; i < 600 && !tomada && filho.state() == QProcess::Running; ++i) {
    QThread::msleep(100);
    tomada = lerArquivo(roteiro_ + QStringLiteral("/recebidos.log")).contains("000-000 = CRT");
  }
  ASSERT_TRUE(tomada) << filho.readAllStandardOutput().constData() << filho.readAllStandardError().constData();
  ASSERT_TRUE(matarEEsperar(filho));  // SIGKILL while the customer types
  // the customer finishes: the client answers a program that is gone
  gravar(roteiro_ + QStringLiteral("/SOLTAR"), "");
  for (int i = 0; i < 250 && !QFile::exists(resp_ + QStringLiteral("/IntPos.001")); ++i) QThread::msleep(20);
  ASSERT_TRUE(QFile::exists(resp_ + QStringLiteral("/IntPos.001")));
  gravar(roteiro_ + QStringLiteral("/PARAR"), "");
  cliente.waitForFinished(5000);
  const QByteArray pedido = lerArquivo(roteiro_ + QStringLiteral("/recebidos.log"));
  const qsizetype p = pedido.indexOf("001-000 = ");
  const QString requisicao = QString::fromLatin1(pedido.mid(p + 10, 6));

  reiniciar();
  const auto linhas = hub->transacoes().getBySaleId(QStringLiteral("venda-1"));
  ASSERT_EQ(linhas.size(), 1) << "the attempt is a row from before its request went out";
  const PagamentoTransacaoModel guardada = linhas.first();
  EXPECT_EQ(guardada.providerTransactionId.value_or(""), requisicao);
  EXPECT_EQ(guardada.tefStatusConfirmacao.value_or(""), "PENDENTE_CONFIRMACAO");
  EXPECT_EQ(guardada.amountCents, 1250);

  // the start's read of the uncertain attempt finds the client's answer for its own request
  const PagamentoTransacaoModel lida = hub->atualizarStatusTransacao(guardada);
  EXPECT_EQ(lida.status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(hub->transacoes().getById(guardada.id)->nsu.value_or(""), "990011");
  EXPECT_FALSE(QFile::exists(resp_ + QStringLiteral("/IntPos.001")));
  const auto achadas = acomp->aprovadasSemPagamentoParaVenda(QStringLiteral("venda-1"));
  ASSERT_EQ(achadas.size(), 1);
  EXPECT_EQ(achadas.first().id, guardada.id);

  // nobody took it: undone with its own request, once the sale is given up
  relogio.advanceMs(10 * 60 * 1000);
  hub->reconciliarPendentesDesteComputador(QStringLiteral("device-1"));
  EXPECT_EQ(desfeitas, QStringList{guardada.id});
}

}  // namespace

namespace {

// A TEF refund of an approval no sale took, killed once the client held its CNC: the approval is
// left taken by the dead process. Whoever comes next (this terminal's start, another terminal
// ten minutes on) finds it in doubt instead of "em andamento" for good: listed among the payments
// to refund, never told refunded on a guess, never sent a second CNC while in doubt, and settled by
// the record of a refund made outside.
TEST_F(PagamentoQuedaTest, ATefRefundKilledWhileTheClientHoldsItIsInDoubtAndSettledNotLockedForGood) {
  const struct {
    const char* nome;
    bool outroTerminal;  // the next one is another terminal after the claim's time
    bool foraDoSistema;  // settled by the record of a refund made outside at once, else asked again first
  } casos[] = {{"reinício, estorno registrado fora", false, true},
               {"outro terminal, estorno registrado fora", true, true},
               {"reinício, estorno pedido de novo e depois registrado fora", false, false}};
  preparar();
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = QStringLiteral("tef-solta-%1").arg(++n);
    {
      const auto preparo = preparoDoTeste();
      PagamentoTransacaoModel t = PagamentoTransacaoModel::fromMap(
          {{"id", id},
           {"idempotency_key", "k-" + id},
           {"empresa_id", "emp-1"},
           {"provider", "TEF"},
           {"terminal_id", "m-tef"},
           {"provider_transaction_id", QStringLiteral("00032%1").arg(n)},
           {"amount_cents", 4000},
           {"payment_method_tipo", "DEBITO"},
           {"status", "APPROVED"},
           {"criado_em", DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600))}});
      t.nsu = QStringLiteral("445566");
      t.tefStatusConfirmacao = QStringLiteral("CONFIRMADA");
      PagamentoTransacaoRepository(db(), &fila).save(t);
    }
    for (const char* f : {"recebidos.log", "SOLTAR", "PARAR"}) QFile::remove(roteiro_ + QLatin1Char('/') + f);
    gravar(roteiro_ + QStringLiteral("/CNC.resp"),
           "000-000 = CNC\n001-000 = {ID}\n003-000 = 40,00\n009-000 = 0\n012-000 = 445566\n999-999 = 0\n");
    gravar(roteiro_ + QStringLiteral("/CNC.segurar"), "");
    QProcess cliente;
    cliente.start(QStringLiteral(BALCORA_TEF_CLIENTE_FALSO), {req_, resp_, roteiro_});
    ASSERT_TRUE(cliente.waitForStarted(5000));
    QProcess filho;
    iniciarFilho(filho,
                 QStringLiteral("PagamentoQuedaChild.RefundsTefFromTheListAndIsKilledWhileTheClientHoldsTheRequest"),
                 false, id);
    bool tomada = false;
    for (int i = 0; i < 600 && !tomada && filho.state() == QProcess::Running; ++i) {
      QThread::msleep(100);
      tomada = lerArquivo(roteiro_ + QStringLiteral("/recebidos.log")).contains("000-000 = CNC");
    }
    ASSERT_TRUE(tomada) << filho.readAllStandardOutput().constData() << filho.readAllStandardError().constData();
    ASSERT_TRUE(matarEEsperar(filho));  // SIGKILL with the CNC at the client
    // the client never answers the program that is gone
    gravar(roteiro_ + QStringLiteral("/PARAR"), "");
    cliente.waitForFinished(5000);
    ASSERT_EQ(PagamentoTransacaoRepository(db(), &fila).getById(id)->status, PaymentTransactionStatus::REFUNDING);

    if (caso.outroTerminal) relogio.advanceMs(10 * 60 * 1000);
    reiniciar();
    if (caso.outroTerminal) {
      // another terminal: same file, its own name
      PagamentoHubService::Dependencias d;
      d.contexto.database = db();
      d.contexto.outbox = &fila;
      d.contexto.clock = &relogio;
      d.acompanhamento = acomp.get();
      d.deviceId = [] { return QStringLiteral("device-2"); };
      hub = std::make_unique<PagamentoHubService>(d);
      acomp->usarHub(hub.get());
    }
    const PagamentoTransacaoModel lida = hub->atualizarStatusTransacao(*hub->transacoes().getById(id));
    EXPECT_EQ(lida.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
    bool listada = false;
    for (const auto& t : hub->listarPagamentosAEstornar()) listada = listada || t.id == id;
    EXPECT_TRUE(listada);
    EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM payment_events WHERE transaction_id = ? AND "
                                                 "event_type = 'ESTORNO_INTERROMPIDO'"),
                                  {id})
                  .value_or(0),
              1);

    if (!caso.foraDoSistema) {
      // asked again while in doubt: the client cannot say whether the first CNC was made, so no
      // second one goes out, and the operator is told how to settle it
      for (const char* f : {"recebidos.log", "PARAR", "CNC.segurar"}) QFile::remove(roteiro_ + QLatin1Char('/') + f);
      QProcess denovo;
      denovo.start(QStringLiteral(BALCORA_TEF_CLIENTE_FALSO), {req_, resp_, roteiro_});
      ASSERT_TRUE(denovo.waitForStarted(5000));
      try {
        hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda"));
        ADD_FAILURE() << "a TEF refund in doubt was asked again";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("registre o estorno feito fora do sistema")))
            << e.mensagem().toStdString();
      }
      QThread::msleep(300);
      gravar(roteiro_ + QStringLiteral("/PARAR"), "");
      denovo.waitForFinished(5000);
      EXPECT_FALSE(lerArquivo(roteiro_ + QStringLiteral("/recebidos.log")).contains("000-000 = CNC"));
      EXPECT_EQ(hub->transacoes().getById(id)->status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
    }
    EXPECT_EQ(hub->registrarEstornoExterno(id, QStringLiteral("estornado na maquininha")).status,
              PaymentTransactionStatus::REFUNDED);
    EXPECT_EQ(hub->transacoes().getById(id)->status, PaymentTransactionStatus::REFUNDED);
    for (const auto& t : hub->listarPagamentosAEstornar()) EXPECT_NE(t.id, id);
  }
}

}  // namespace

namespace {

// A card machine's cloud as the attempt finds it after the kill: the order the held request made, paid or
// still on the machine; read and cancelled by what the request carried, never another till's order.
struct NuvemDaMaquina {
  QString maquina;  // the machine row the charge is made at
  QString criacao;  // where a charge is posted
  // Answers, from now on, as the provider holding the order made by `pedido`.
  std::function<void(ProvedorPagamentoStandIn&, const ProvedorPagamentoStandIn::Pedido& pedido, const bool& paga,
                     int& cancelamentos)>
      manter;
  // Answers, from now on, as the provider that never received the charge of `chave`: its look-up finds
  // none of it (another till's orders listed where the look-up lists a window); a new charge is made and paid.
  std::function<void(ProvedorPagamentoStandIn&, const QString& chave)> semElaNuvem;
  QString sufixoUrl;  // what the provider's base URL setting carries after the host
};

ProvedorPagamentoStandIn::Resposta nuvemJson(int status, const QByteArray& corpo) {
  return {status, corpo, "application/json", 0};
}

// The providers whose cloud takes a machine's charge, scripted as each one answers; TEF's file exchange
// and its client are killed and read by the TEF tests above, and a provider with no electronic road
// charges nothing.
std::optional<NuvemDaMaquina> nuvemDe(PaymentProviderType p) {
  using Pedido = ProvedorPagamentoStandIn::Pedido;
  using Resposta = ProvedorPagamentoStandIn::Resposta;
  switch (p) {
    case PaymentProviderType::STONE:
    case PaymentProviderType::INFINITE_PAY: {
      // an order known by the key the request carried
      const bool stone = p == PaymentProviderType::STONE;
      const QString base = stone ? QStringLiteral("/v1/pos/orders") : QStringLiteral("/cloud-pos/orders");
      return NuvemDaMaquina{
          stone ? QStringLiteral("m-stone") : QStringLiteral("m-inf"), base,
          [stone, base](ProvedorPagamentoStandIn& s, const Pedido& pedido, const bool& paga, int& cancelamentos) {
            const QString chave = QString::fromUtf8(pedido.header("x-idempotency-key"));
            s.responderCom([=, &paga, &cancelamentos](const Pedido& q) -> std::optional<Resposta> {
              if (q.method == "GET" && q.path == base + QLatin1Char('/') + chave) {
                if (paga)
                  return nuvemJson(200, stone ? R"({"status":"PAID","amount":8000,"nsu":"321"})"
                                              : R"({"status":"APPROVED","amount":8000,"nsu":"654"})");
                return nuvemJson(200, cancelamentos > 0 ? R"({"status":"CANCELED","amount":8000})"
                                                        : R"({"status":"PROCESSING","amount":8000})");
              }
              if (q.method == "POST" && q.path == base + QLatin1Char('/') + chave + QStringLiteral("/cancel")) {
                if (paga) return nuvemJson(422, R"({"message":"order already paid"})");
                ++cancelamentos;
                return nuvemJson(200, R"({"status":"CANCELED"})");
              }
              // the sale's new charge, once the first was cancelled: paid at once
              if (q.method == "POST" && q.path == base) return nuvemJson(201, R"({"status":"PROCESSING"})");
              if (q.method == "GET" && q.path.startsWith(base + QLatin1Char('/'))) {
                const QString outra = q.path.mid(base.size() + 1);
                return nuvemJson(200, QStringLiteral(R"({"status":"APPROVED","order_id":"%1","id":"%1",)"
                                                     R"("amount":8000,"nsu":"777"})")
                                          .arg(outra)
                                          .toUtf8());
              }
              return std::nullopt;
            });
          },
          [base](ProvedorPagamentoStandIn& s, const QString& chave) {
            s.responderCom([base, chave](const Pedido& q) -> std::optional<Resposta> {
              // the look-up by the key: no order carries it
              if (q.path.startsWith(base + QLatin1Char('/') + chave))
                return nuvemJson(404, R"({"message":"order not found"})");
              if (q.method == "POST" && q.path == base) return nuvemJson(201, R"({"status":"PROCESSING"})");
              if (q.method == "GET" && q.path.startsWith(base + QLatin1Char('/')))
                return nuvemJson(200, QStringLiteral(R"({"status":"APPROVED","order_id":"%1","id":"%1",)"
                                                     R"("amount":8000,"nsu":"777"})")
                                          .arg(q.path.mid(base.size() + 1))
                                          .toUtf8());
              return std::nullopt;
            });
          },
          stone ? QStringLiteral("/v1/") : QString()};
    }
    case PaymentProviderType::MERCADO_PAGO:
      // an order with the provider's own id, found by the reference the request carried; the search
      // answers every order of the window, another till's among them
      return NuvemDaMaquina{
          QStringLiteral("m-mp"), QStringLiteral("/v1/orders"),
          [](ProvedorPagamentoStandIn& s, const Pedido& pedido, const bool& paga, int& cancelamentos) {
            const QString referencia =
                QJsonDocument::fromJson(pedido.body).object().value(QStringLiteral("external_reference")).toString();
            // the provider's ids, its own for each order it made
            const QString n = QString::fromUtf8(pedido.header("x-idempotency-key")).right(8);
            const QString id = QStringLiteral("ORD01") + n;
            const QString criada = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            const QString antes = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600).toString(Qt::ISODateWithMs);
            const auto ordem = [referencia, n, id, criada, &paga, &cancelamentos]() {
              const char* estado = paga ? "processed" : cancelamentos > 0 ? "canceled" : "at_terminal";
              return QStringLiteral(R"({"id":"%4","type":"point","external_reference":"%1","status":"%2",)"
                                    R"("created_date":"%6",)"
                                    R"("transactions":{"payments":[{"id":"PAY01%5","amount":"80.00",)"
                                    R"("status":"%3","reference_id":"REF%5"}]}})")
                  .arg(referencia, QLatin1String(estado), QLatin1String(paga ? "processed" : "created"), id, n, criada);
            };
            s.responderCom([=, &paga, &cancelamentos](const Pedido& q) -> std::optional<Resposta> {
              if (q.method == "GET" && q.path.startsWith(QStringLiteral("/v1/orders?"))) {
                // the search answers every order of its window: telling the attempt's own is the caller's
                const QUrlQuery consulta(q.path.mid(q.path.indexOf(QLatin1Char('?')) + 1));
                if (!consulta.hasQueryItem(QStringLiteral("begin_date")) ||
                    !consulta.hasQueryItem(QStringLiteral("end_date")))
                  return nuvemJson(400, R"({"errors":[{"code":"missing_required_params"}]})");
                return nuvemJson(
                    200, (QStringLiteral(R"({"data":[{"id":"ORD01ALHEIA","type":"point","external_reference":)"
                                         R"("VENDA_outra","status":"processed","transactions":{"payments":[{"id":)"
                                         R"("PAY01ALHEIA","amount":"80.00","status":"processed"}]}},{"id":)"
                                         R"("ORD01SEMREF","type":"point","status":"processed","transactions":{)"
                                         R"("payments":[{"id":"PAY01SEMREF","amount":"80.00"}]}},)") +
                          // the sale's earlier attempt, made and paid before this one began
                          QStringLiteral(R"({"id":"ORD00ANTES%1","type":"point","external_reference":"%2",)"
                                         R"("status":"processed","created_date":"%3","transactions":{"payments":[)"
                                         R"({"id":"PAY00ANTES%1","amount":"80.00","status":"processed"}]}},)")
                              .arg(n, referencia, antes) +
                          ordem() + QStringLiteral(R"(],"paging":{"total":4,"offset":0,"limit":50}})"))
                             .toUtf8());
              }
              if (q.method == "GET" && q.path == QStringLiteral("/v1/orders/") + id)
                return nuvemJson(200, ordem().toUtf8());
              if (q.method == "POST" && q.path == QStringLiteral("/v1/orders/") + id + QStringLiteral("/cancel")) {
                if (paga) return nuvemJson(409, R"({"errors":[{"code":"order_already_processed"}]})");
                ++cancelamentos;
                return nuvemJson(200, ordem().toUtf8());
              }
              if (q.method == "POST" && q.path == QStringLiteral("/v1/orders"))
                return nuvemJson(201, (QStringLiteral(R"({"id":"ORD02%1","status":"at_terminal","transactions":{)"
                                                      R"("payments":[{"id":"PAY02%1","amount":"80.00",)"
                                                      R"("status":"created"}]}})")
                                           .arg(n))
                                          .toUtf8());
              return std::nullopt;
            });
          },
          [](ProvedorPagamentoStandIn& s, const QString&) {
            s.responderCom([](const Pedido& q) -> std::optional<Resposta> {
              // the window's orders: another till's, and one naming no reference; none of this attempt
              if (q.method == "GET" && q.path.startsWith(QStringLiteral("/v1/orders?")))
                return nuvemJson(200, R"({"data":[{"id":"ORD01ALHEIA","type":"point","external_reference":)"
                                      R"("VENDA_outra","status":"processed","transactions":{"payments":[{"id":)"
                                      R"("PAY01ALHEIA","amount":"80.00","status":"processed"}]}},{"id":)"
                                      R"("ORD01SEMREF","type":"point","status":"processed","transactions":{)"
                                      R"("payments":[{"id":"PAY01SEMREF","amount":"80.00"}]}}],)"
                                      R"("paging":{"total":2,"offset":0,"limit":50}})");
              if (q.method == "POST" && q.path == QStringLiteral("/v1/orders"))
                return nuvemJson(201, R"({"id":"ORD03NOVA","status":"at_terminal","transactions":{)"
                                      R"("payments":[{"id":"PAY03NOVA","amount":"80.00","status":"created"}]}})");
              return std::nullopt;
            });
          },
          QString()};
    case PaymentProviderType::TEF:
    case PaymentProviderType::MANUAL:
      break;
  }
  return std::nullopt;
}

// A till killed while a card machine's charge is out, for every provider the program knows: the attempt
// was stored with its key before the request, so the next start reads it from the provider by what the
// request carried. Paid: the sale finds it, no second charge is sent. Still on the machine: no second
// charge while it may be live; "Cancelar cobrança" ends it at the provider, and only then the sale is
// charged anew.
TEST_F(PagamentoQuedaTest, AMachineChargeKilledWhileItsRequestIsOutIsStoredAndReadByItsKey) {
  preparar();
  prepararMaquinas();
  int vendas = 0;
  int provedores = 0;
  for (const PaymentProviderType p : PaymentProviderTypeTexto::todos()) {
    const auto nuvem = nuvemDe(p);
    if (!nuvem) {
      EXPECT_TRUE(p == PaymentProviderType::TEF || p == PaymentProviderType::MANUAL)
          << PaymentProviderTypeTexto::nome(p).toStdString() << ": a provider with no kill-and-read case";
      continue;
    }
    ++provedores;
    for (const bool pagou : {true, false}) {
      SCOPED_TRACE(PaymentProviderTypeTexto::nome(p).toStdString() + (pagou ? ", paga" : ", na maquininha"));
      const QString vendaId = QStringLiteral("venda-maq-%1").arg(++vendas);
      venda(vendaId, QStringLiteral("EM_ABERTO"));
      venda_ = vendaId;
      maquina_ = nuvem->maquina;
      // the machine takes the order and the customer types: no answer while the till lives
      provedor.responderCom({});
      provedor.fixar("POST", nuvem->criacao, {201, R"({"status":"PENDING"})", "application/json", 6000});
      const int postsAntes = static_cast<int>(provedor.pedidos("POST", nuvem->criacao).size());
      QProcess filho;
      iniciarFilho(filho, QStringLiteral("PagamentoQuedaChild.ChargesAtAMachineAndIsKilledWhileTheRequestIsOut"),
                   false);
      bool chegou = false;
      for (int i = 0; i < 600 && !chegou && filho.state() == QProcess::Running; ++i) {
        QThread::msleep(100);
        chegou = provedor.pedidos("POST", nuvem->criacao).size() > postsAntes;
      }
      ASSERT_TRUE(chegou) << filho.readAllStandardOutput().constData() << filho.readAllStandardError().constData();
      ASSERT_TRUE(matarEEsperar(filho));  // SIGKILL with the request out
      const auto enviado = provedor.pedidos("POST", nuvem->criacao).last();

      reiniciar();
      const auto linhas = hub->transacoes().getBySaleId(vendaId);
      ASSERT_EQ(linhas.size(), 1) << "the attempt is a row from before its request went out";
      const PagamentoTransacaoModel guardada = linhas.first();
      EXPECT_EQ(guardada.status, PaymentTransactionStatus::SENDING);
      EXPECT_EQ(guardada.amountCents, 8000);
      EXPECT_EQ(guardada.terminalId.value_or(""), nuvem->maquina);
      // the request carried what the row holds: its key, or the reference the row names
      const QString corpo = QString::fromUtf8(enviado.body);
      EXPECT_TRUE(corpo.contains(guardada.idempotencyKey) ||
                  (guardada.externalReference && corpo.contains(*guardada.externalReference)))
          << enviado.body.constData();
      EXPECT_EQ(QString::fromUtf8(enviado.header("x-idempotency-key")), guardada.idempotencyKey);

      bool paga = pagou;
      int cancelamentos = 0;
      nuvem->manter(provedor, enviado, paga, cancelamentos);
      const int postsDepois = static_cast<int>(provedor.pedidos("POST", nuvem->criacao).size());
      // the start's read, as the next start runs it over this computer's open attempts
      relogio.advanceMs(5 * 60 * 1000);
      const PagamentoTransacaoModel lida = hub->atualizarStatusTransacao(guardada);
      const auto gravada = hub->transacoes().getById(guardada.id);
      ASSERT_TRUE(gravada);
      EXPECT_EQ(gravada->status, lida.status);
      if (pagou) {
        EXPECT_EQ(lida.status, PaymentTransactionStatus::APPROVED);
        EXPECT_EQ(gravada->status, PaymentTransactionStatus::APPROVED);
        // the sale finds the approval instead of charging the card again
        const auto achadas = acomp->aprovadasSemPagamentoParaVenda(vendaId);
        ASSERT_EQ(achadas.size(), 1);
        EXPECT_EQ(achadas.first().id, guardada.id);
        // nobody took it: listed to give back, and the record of a refund made outside ends it
        venda(vendaId, QStringLiteral("CANCELADA"));
        bool listada = false;
        for (const auto& t : hub->listarPagamentosAEstornar()) listada = listada || t.id == guardada.id;
        EXPECT_TRUE(listada);
        EXPECT_EQ(hub->registrarEstornoExterno(guardada.id, QStringLiteral("estornado na maquininha")).status,
                  PaymentTransactionStatus::REFUNDED);
      } else {
        EXPECT_TRUE(lida.status == PaymentTransactionStatus::SENDING ||
                    lida.status == PaymentTransactionStatus::WAITING_TERMINAL)
            << PaymentTransactionStatusTexto::nome(lida.status).toStdString();
        const auto m = PagamentoTerminalRepository(db(), &fila).getById(nuvem->maquina);
        ASSERT_TRUE(m);
        // no second charge while the first may be live
        EXPECT_THROW(hub->iniciarCobranca(8000, {}, QStringLiteral("CREDITO"), vendaId, *m, QStringLiteral("emp-1")),
                     AppException);
        EXPECT_EQ(provedor.pedidos("POST", nuvem->criacao).size(), postsDepois);
        // the door: cancelled at the provider by what the request carried
        EXPECT_TRUE(hub->cancelarTransacao(*gravada, OrigemReversao::vendaEmCurso));
        EXPECT_EQ(cancelamentos, 1);
        EXPECT_EQ(hub->transacoes().getById(guardada.id)->status, PaymentTransactionStatus::CANCELED);
        // and only then the sale is charged anew, once
        const auto nova =
            hub->iniciarCobranca(8000, {}, QStringLiteral("CREDITO"), vendaId, *m, QStringLiteral("emp-1"));
        EXPECT_NE(nova.id, guardada.id);
        EXPECT_EQ(provedor.pedidos("POST", nuvem->criacao).size(), postsDepois + 1);
      }
      if (pagou) EXPECT_EQ(provedor.pedidos("POST", nuvem->criacao).size(), postsDepois);
      EXPECT_EQ(postsDepois, postsAntes + 1);
      acomp->dispose();
      QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
      provedor.responderCom({});
    }
  }
  EXPECT_GT(provedores, 0);
}

// A machine's charge its provider never received, for every provider the program knows: refused at the
// connection (the provider unreachable), or the till killed with the attempt stored and its request never
// taken by the provider. The attempt is read by its key once the provider answers: young, nothing is proved
// and nothing moves; past the time a request may take, it goes to a person, whose "Cancelar cobrança" ends
// it with nothing sent; only then the sale is charged anew, once.
TEST_F(PagamentoQuedaTest, AMachineChargeItsProviderNeverReceivedIsEndedByItsDoorAndChargedOnce) {
  preparar();
  prepararMaquinas();
  const auto apontar = [this](const NuvemDaMaquina& nuvem, const QString& base) {
    const auto preparo = preparoDoTeste();
    for (const QString& chave : {StonePaymentService::kChaveUrlProducao, InfinitePayPaymentService::kChaveUrlProducao,
                                 MercadoPagoPaymentService::kChaveUrl})
      ConfiguracaoRepository(db()).set(chave, base + nuvem.sufixoUrl);
  };
  // a port nobody listens on, and one whose listener never takes what it is sent
  QString fechado;
  {
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    fechado = QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort());
  }
  QTcpServer surdo;
  ASSERT_TRUE(surdo.listen(QHostAddress::LocalHost));
  const QString semLeitura = QStringLiteral("http://127.0.0.1:%1").arg(surdo.serverPort());

  int vendas = 0;
  int provedores = 0;
  for (const PaymentProviderType p : PaymentProviderTypeTexto::todos()) {
    const auto nuvem = nuvemDe(p);
    if (!nuvem) continue;  // which providers have none is held by the test above
    ++provedores;
    for (const bool morta : {false, true}) {
      SCOPED_TRACE(PaymentProviderTypeTexto::nome(p).toStdString() +
                   (morta ? ", caixa morto antes do pedido chegar" : ", conexão recusada"));
      relogio.set(QDateTime::currentDateTimeUtc());  // the child's clock is the machine's
      const QString vendaId = QStringLiteral("venda-nunca-%1").arg(++vendas);
      venda(vendaId, QStringLiteral("EM_ABERTO"));
      provedor.responderCom({});
      const int postsAntes = static_cast<int>(provedor.pedidos("POST", nuvem->criacao).size());
      const auto m = PagamentoTerminalRepository(db(), &fila).getById(nuvem->maquina);
      ASSERT_TRUE(m);
      if (morta) {
        apontar(*nuvem, semLeitura);
        venda_ = vendaId;
        maquina_ = nuvem->maquina;
        QProcess filho;
        iniciarFilho(filho, QStringLiteral("PagamentoQuedaChild.ChargesAtAMachineAndIsKilledWhileTheRequestIsOut"),
                     false);
        bool guardada = false;
        for (int i = 0; i < 600 && !guardada && filho.state() == QProcess::Running; ++i) {
          QThread::msleep(100);
          guardada = !db()->rawQuery(QStringLiteral("SELECT 1 FROM payment_transactions WHERE sale_id = ?"), {vendaId})
                          .isEmpty();
        }
        ASSERT_TRUE(guardada) << filho.readAllStandardOutput().constData() << filho.readAllStandardError().constData();
        QThread::msleep(300);  // its request on the wire to a listener that never reads it
        ASSERT_TRUE(matarEEsperar(filho));
        reiniciar();
      } else {
        apontar(*nuvem, fechado);
        reiniciar();
        const auto t = hub->iniciarCobranca(8000, {}, QStringLiteral("CREDITO"), vendaId, *m, QStringLiteral("emp-1"));
        EXPECT_TRUE(t.status == PaymentTransactionStatus::UNKNOWN)
            << PaymentTransactionStatusTexto::nome(t.status).toStdString();
      }
      // the provider answers again; it holds nothing of this attempt
      apontar(*nuvem, provedor.baseUrl());
      const auto linhas = hub->transacoes().getBySaleId(vendaId);
      ASSERT_EQ(linhas.size(), 1);
      const PagamentoTransacaoModel guardada = linhas.first();
      nuvem->semElaNuvem(provedor, guardada.idempotencyKey);
      const auto cobrar = [&] {
        return hub->iniciarCobranca(8000, {}, QStringLiteral("CREDITO"), vendaId, *m, QStringLiteral("emp-1"));
      };
      const auto situacao = [&] { return hub->transacoes().getById(guardada.id)->status; };

      // at once: it may still be on its way; nothing moves, no door ends it, no second charge
      EXPECT_EQ(hub->atualizarStatusTransacao(guardada).status, guardada.status);
      EXPECT_EQ(situacao(), guardada.status);
      EXPECT_FALSE(hub->cancelarTransacao(guardada, OrigemReversao::vendaEmCurso));
      EXPECT_THROW(cobrar(), AppException);

      // past the time a request takes: a person's, with the door named
      relogio.advanceMs(5 * 60 * 1000);
      const auto lida = hub->atualizarStatusTransacao(guardada);
      EXPECT_EQ(lida.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);
      EXPECT_TRUE(lida.errorMessage.value_or("").contains(QStringLiteral("Cancelar cobrança")))
          << lida.errorMessage.value_or("").toStdString();
      EXPECT_EQ(situacao(), PaymentTransactionStatus::RECONCILIATION_REQUIRED);
      EXPECT_THROW(cobrar(), AppException);

      // the door ends it with nothing sent to cancel
      const int pedidosAntesDaPorta = static_cast<int>(provedor.pedidos().size());
      EXPECT_TRUE(hub->cancelarTransacao(*hub->transacoes().getById(guardada.id), OrigemReversao::vendaEmCurso));
      EXPECT_EQ(situacao(), PaymentTransactionStatus::CANCELED);
      for (const auto& q : provedor.pedidos().mid(pedidosAntesDaPorta))
        EXPECT_EQ(q.method, "GET") << q.path.toStdString();

      // and the sale is charged anew, once: the only charge the provider ever received for it
      const auto nova = cobrar();
      EXPECT_NE(nova.id, guardada.id);
      EXPECT_EQ(provedor.pedidos("POST", nuvem->criacao).size(), postsAntes + 1);
      acomp->dispose();
      QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
      provedor.responderCom({});
    }
  }
  EXPECT_GT(provedores, 0);
}

}  // namespace
