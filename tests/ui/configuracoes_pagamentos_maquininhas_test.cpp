// The payment settings screen's card machines against the providers' stand-ins: the Mercado
// Pago sync, the binding to a computer, the TEF and provider dialogs and the Point mode change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/pagamentos/modal_configurar_mercadopago_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_stone_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_tef_dialog.h"
#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"
#include "screens/configuracoes/pagamentos/widgets/modal_gerenciar_point_dialog.h"
#include "screenshot.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/terminal/terminal_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// The sync test reads its rows ordered by terminal_id_externo and expects this id at index 0 and
// kDevice2 at index 1: "N" sorts before "P". Other ids must keep that order.
constexpr const char* kDevice1 = "NEWLAND_N950__N950NCB801293324";
constexpr const char* kDevice2 = "PAX_A910__SMARTPOS8805517306";

class ConfigPagamentosMaquininhasTest : public ::testing::Test {
 protected:
  // Declared ahead of the other members, so it is built before them and destroyed after them.
  GuardaDoTeste guarda_;
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs without its temporary
    // folders.
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(logs_.isValid());
    // Has to come first: the guard, the logger and the repositories below all take their database
    // from the DatabaseHelper singleton.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The passphrase belongs to the whole process. The earlier one is kept so TearDown can put it
    // back; otherwise the next test in the same run would start with this one.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-da-loja-maquininhas-02"));
    // The logger is a singleton too, so it is pointed at this test's database and folder.
    // rastros() searches exactly these two places.
    PagamentoLoggerService::instance().configurar(db(), nullptr, logs_.path());
    // Started before the block below, which stores baseUrl() in the settings.
    provedor_.start();
    {
      // The object lives until the closing brace, so the two settings are written inside the
      // preparation, and the windows shown later fall outside it.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository cfg(db());
      cfg.set(MercadoPagoPaymentService::kChaveUrl, provedor_.baseUrl());
      cfg.set(StonePaymentService::kChaveUrlProducao, provedor_.baseUrl());
    }
    // The copied database must already hold a main company, because the result is dereferenced
    // directly.
    empresa_ = EmpresaRepository(db()).getEmpresaPrincipal()->id;
    host_.resize(1280, 900);
    host_.show();
  }
  void TearDown() override {
    delete tela_;
    // a dialog takes the dialogs opened over it along: each one is deleted only while it still exists
    QList<QPointer<QWidget>> dialogos;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) dialogos << w;
    // A dialog destroyed together with its parent leaves a null QPointer, and deleting null does
    // nothing. host_ is a plain QWidget, so the cast above leaves it out of the list.
    for (const QPointer<QWidget>& w : dialogos) delete w.data();
    QCoreApplication::processEvents();
    provedor_.stop();
    // Takes the test's database and log folder away from the singleton before the database closes
    // and the temporary folders are removed.
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    ProtecaoSegredos::setPassphrase(fraseAntes_);
    // Checked before close(), since the guard was armed on this same database.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Replaces any screen opened earlier in the test. The screen loads its data while opening, and
  // tests read estado() straight after this call, so the rows they depend on must be saved
  // beforehand.
  ConfiguracoesPagamentosScreen* abrir() {
    ConfiguracoesPagamentosScreen::Dependencias d;
    d.database = db();
    d.outbox = &outbox_;
    delete tela_;
    tela_ = new ConfiguracoesPagamentosScreen(d);
    tela_->resize(1400, 1000);
    tela_->show();
    QCoreApplication::processEvents();
    return tela_;
  }
  // Finds the first visible top-level window of type T, or null. Checking visibility passes over a
  // dialog that was closed but not yet deleted, which matters when the same dialog is opened
  // twice.
  template <typename T>
  T* dialogo() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // The shown one: a redraw leaves the old widgets hidden until they are deleted.
  template <typename T>
  static T* achar(QWidget* dentro, const QString& nome) {
    // The search goes through all descendants, and isVisible() is also false when a parent is
    // hidden. The container must not be null, as it is dereferenced directly.
    for (T* w : dentro->findChildren<T*>(nome))
      if (w->isVisible()) return w;
    return nullptr;
  }
  static void clicar(QWidget* b) {
    // A missing button ends this helper with a fatal failure, but the calling test carries on with
    // its next line. A test that can't continue needs its own ASSERT.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Saves the account and returns the model with its token in clear. The token holds a marker,
  // SEGREDO-4242, that the log check searches for. With ativo true and no machines saved, the
  // screen starts a sync by itself on opening; pass false to keep it quiet.
  PagamentoIntegracaoModel mercadoPago(bool ativo) {
    PagamentoIntegracaoModel m(empresa_, PaymentProviderType::MERCADO_PAGO);
    m.ativo = ativo;
    m.mpAccessToken = QStringLiteral("APP_USR-SEGREDO-4242");
    {
      const auto preparo = preparoDoTeste();
      PagamentoIntegracaoRepository(db(), &outbox_).save(m);
    }
    return m;
  }
  // Two computers of the screen's store: A holds the machine.
  struct Caixas {
    QString a, b;
  };
  // A is stored already holding terminalId and B without a machine. Only the id is used, so the
  // machine's row may be saved later, as in the binding test, or not at all, as in the TEF test.
  Caixas computadores(const QString& terminalId) {
    const auto lojas = FilialRepository(db()).listarAtivas(empresa_);
    EXPECT_FALSE(lojas.isEmpty());
    FilialRepository f(db());
    ComputadorModel a(empresa_, lojas.first().id, QStringLiteral("Caixa A"));
    a.maquininhaId = terminalId;
    ComputadorModel b(empresa_, lojas.first().id, QStringLiteral("Caixa B"));
    {
      const auto preparo = preparoDoTeste();
      f.adicionarComputador(a);
    }
    {
      const auto preparo = preparoDoTeste();
      f.adicionarComputador(b);
    }
    return {a.id, b.id};
  }
  // Every trace the requests left: the log table and the day's files.
  QString rastros() {
    // Every column of every log row is joined with the text of the files, so a leaked token shows
    // up whichever field it landed in. Pair a "does not contain" check with one that the result is
    // not empty, or it passes when nothing was logged.
    QString tudo;
    for (const auto& r : db()->rawQuery(QStringLiteral("SELECT * FROM integration_logs")))
      for (const auto& v : r) tudo += v.toString() + QLatin1Char('\n');
    for (const QString& nome : QDir(logs_.path()).entryList(QDir::Files)) {
      QFile f(QDir(logs_.path()).filePath(nome));
      if (f.open(QIODevice::ReadOnly)) tudo += QString::fromUtf8(f.readAll());
    }
    return tudo;
  }
  // Reads the computer's side of a binding from the database. An empty string means it holds no
  // machine; the computer itself must exist.
  QString maquininhaDe(const QString& computador) {
    return FilialRepository(db()).obterComputadorPorId(computador)->maquininhaId.value_or(QString());
  }

  // The logs have a folder of their own because rastros() reads every file in it; the database
  // file in dir_ stays out of that search.
  QTemporaryDir dir_, logs_;
  QString fraseAntes_;
  QString empresa_;
  OutboxDeTeste outbox_;
  ProvedorPagamentoStandIn provedor_;
  QPointer<ConfiguracoesPagamentosScreen> tela_;
  QWidget host_;  // the window the dialogs open over
};

}  // namespace

// One machine is known and the reply lists it beside a new one. Matching on the external id must
// end with two rows, the first keeping its id and its computer.
TEST_F(ConfigPagamentosMaquininhasTest,
       AMercadoPagoSyncUpsertsByExternalIdKeepingIdAndBindingAndSwitchesTheIntegrationOn) {
  // Saved inactive for two reasons: the screen does not sync on opening, so the click below is the
  // sync being tested, and the last check can see the account change to active.
  mercadoPago(false);
  PagamentoTerminalModel conhecida(empresa_, PaymentProviderType::MERCADO_PAGO, QLatin1String(kDevice1));
  // This test creates no computer with this id. The value only has to come through the sync
  // unchanged.
  conhecida.caixaPadraoId = QStringLiteral("pc-balcao");
  {
    const auto preparo = preparoDoTeste();
    PagamentoTerminalRepository(db(), &outbox_).save(conhecida);
  }
  provedor_.fixar(
      "GET", "/terminals/v1/list",
      {200, QByteArray(R"({"data":{"terminals":[{"id":")") + kDevice1 + R"(","operating_mode":"PDV"},{"id":")" +
                kDevice2 + R"(","operating_mode":"STANDALONE"}]}})"});
  auto* t = abrir();
  // Emptied after the screen has opened, so the count further down covers just what the sync
  // queues.
  outbox_.entradas.clear();
  auto* card = achar<QWidget>(t, QStringLiteral("configPagamentosProvedor_MERCADO_PAGO"));
  ASSERT_NE(card, nullptr);
  clicar(achar<AppButton>(card, QStringLiteral("provedorSincronizar")));
  // The click returns before the answer has been handled, so the flag must already be up here. The
  // wait on the next line runs the event loop until it drops.
  EXPECT_TRUE(t->estado().sincronizandoMp);
  QTRY_VERIFY_WITH_TIMEOUT(!t->estado().sincronizandoMp, 10000);

  const auto linhas =
      db()->rawQuery(QStringLiteral("SELECT id, terminal_id_externo, caixa_padrao_id FROM payment_terminals "
                                    "WHERE empresa_id = ? AND provider = 'MERCADO_PAGO' ORDER BY terminal_id_externo"),
                     {empresa_});
  // Fatal on purpose: the lines below index rows 0 and 1.
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_EQ(linhas[0].value("terminal_id_externo").toString(), QLatin1String(kDevice1));
  EXPECT_EQ(linhas[0].value("id").toString(), conhecida.id);
  EXPECT_EQ(linhas[0].value("caixa_padrao_id").toString(), QStringLiteral("pc-balcao"));
  EXPECT_EQ(linhas[1].value("terminal_id_externo").toString(), QLatin1String(kDevice2));
  EXPECT_EQ(t->estado().terminais.size(), 2);
  int fila = 0;
  // Counts the machines' entries alone, one for the updated row and one for the new row; entries
  // queued for other entities do not change the figure.
  for (const auto& e : outbox_.entradas) fila += e.entity == QLatin1String("payment_terminals") ? 1 : 0;
  EXPECT_EQ(fila, 2);
  // writing machines switched the integration on
  EXPECT_TRUE(PagamentoIntegracaoRepository(db()).getByProvider(empresa_, PaymentProviderType::MERCADO_PAGO)->ativo);
  // the token went as a header and never into the request log
  ASSERT_FALSE(provedor_.pedidos("GET", "/terminals/v1/list").isEmpty());
  // Shows that the requests were logged at all; on an empty trace the next check would pass
  // without proving anything.
  EXPECT_FALSE(rastros().isEmpty());
  EXPECT_FALSE(rastros().contains(QLatin1String("SEGREDO-4242")));
  t->resize(1500, 1600);
  saveScreenshot(t, QStringLiteral("configuracoes_pagamentos_maquininhas"));
  saveScreenshot(achar<QWidget>(t, QStringLiteral("configPagamentosTerminais")),
                 QStringLiteral("configuracoes_pagamentos_terminais"));
}

// The automatic sync needs an active account and an empty machine list. The test brings that state
// about twice on the same screen and expects one request in total.
TEST_F(ConfigPagamentosMaquininhasTest, AnActiveAccountWithoutMachinesIsSyncedOnceSilentlyWhenTheScreenOpens) {
  mercadoPago(true);
  provedor_.fixar("GET", "/terminals/v1/list",
                  {200, QByteArray(R"({"data":{"terminals":[{"id":")") + kDevice1 + R"("}]}})"});
  auto* t = abrir();
  // Waits for the machine first and the flag second. The flag alone could read false before the
  // sync had begun.
  QTRY_COMPARE_WITH_TIMEOUT(t->estado().terminais.size(), 1, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!t->estado().sincronizandoMp, 10000);
  const int pedidos = provedor_.pedidos("GET", "/terminals/v1/list").size();
  EXPECT_EQ(pedidos, 1);
  // the machine is removed: later reloads of the same screen do not sync again
  {
    const auto preparo = preparoDoTeste();
    PagamentoTerminalRepository(db(), &outbox_).remove(t->estado().terminais.first().id);
  }
  // The account is active and the list is empty again, the same state that started the first sync.
  // Only the screen remembering that it already synced can hold back a second one.
  t->carregarDados();
  QCoreApplication::processEvents();
  EXPECT_FALSE(t->estado().sincronizandoMp);
  EXPECT_EQ(provedor_.pedidos("GET", "/terminals/v1/list").size(), pedidos);
}

// A card shows a connection or a sync only once a test or a sync ran: a saved token is no
// proof, and a failed run says so.
TEST_F(ConfigPagamentosMaquininhasTest, ACardShowsAStateOnlyOnceATestOrASyncEarnedIt) {
  mercadoPago(false);  // inactive: nothing runs by itself
  auto* t = abrir();
  // Looks the card up on every call, because a redraw replaces its widgets and a kept pointer
  // would read the old ones. A missing card gives an empty list.
  const auto textosDoCartao = [&] {
    QStringList textos;
    auto* card = achar<QWidget>(t, QStringLiteral("configPagamentosProvedor_MERCADO_PAGO"));
    if (!card) return textos;
    for (const QLabel* l : card->findChildren<QLabel*>())
      if (l->isVisible()) textos << l->text();
    return textos;
  };
  QStringList antes = textosDoCartao();
  // Without this, a card that was not found would satisfy the two negative checks below.
  ASSERT_FALSE(antes.isEmpty());
  EXPECT_TRUE(antes.contains(QStringLiteral("Não testado"))) << antes.join(QLatin1String(" | ")).toStdString();
  EXPECT_TRUE(antes.contains(QStringLiteral("Nunca sincronizado")));
  EXPECT_FALSE(antes.contains(QStringLiteral("● Conectado")));
  EXPECT_FALSE(antes.contains(QStringLiteral("● Concluída")));
  saveScreenshot(t, QStringLiteral("configuracoes_pagamentos_nao_testado"));

  struct Passo {
    const char* botao;
    int status;
    const char* esperado;
  };
  // Each action fails first and succeeds second, so every step has to change the text left by the
  // one before. After the 401 the card reads "● Desconectado", and the 200 must turn it into "●
  // Conectado".
  const Passo passos[] = {
      {"provedorTestar", 401, "● Desconectado"},
      {"provedorTestar", 200, "● Conectado"},
      {"provedorSincronizar", 500, "● Falhou"},
      {"provedorSincronizar", 200, "● Concluída"},
  };
  for (const Passo& p : passos) {
    SCOPED_TRACE(std::string(p.botao) + " " + std::to_string(p.status));
    const bool teste = QLatin1String(p.botao) == QLatin1String("provedorTestar");
    const QByteArray corpo = teste ? QByteArray(R"({"id":123,"nickname":"LOJA"})")
                                   : QByteArray(R"({"data":{"terminals":[{"id":")") + kDevice1 + R"("}]}})";
    // The body is well formed even for 401 and 500, so the status code alone decides the expected
    // outcome.
    provedor_.fixar("GET", teste ? "/users/me" : "/terminals/v1/list", {p.status, corpo});
    auto* card = achar<QWidget>(t, QStringLiteral("configPagamentosProvedor_MERCADO_PAGO"));
    ASSERT_NE(card, nullptr);
    clicar(achar<AppButton>(card, QString::fromLatin1(p.botao)));
    // Waiting on both flags lets one line serve the test steps and the sync steps.
    QTRY_VERIFY_WITH_TIMEOUT(!t->estado().testandoMp && !t->estado().sincronizandoMp, 10000);
    // Closes any dialog the run left open, so none is carried into the next step.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QTRY_VERIFY_WITH_TIMEOUT(textosDoCartao().contains(QString::fromUtf8(p.esperado)), 5000);
  }
}

// No integration is saved for either provider, so the sync button has no credential to use and
// must lead to the settings dialog instead.
TEST_F(ConfigPagamentosMaquininhasTest, SyncWithoutACredentialOpensTheProviderDialogAndSendsNothing) {
  auto* t = abrir();
  // The first dialog stays open while the second card is clicked; both are looked for after the
  // loop.
  for (const char* p : {"STONE", "MERCADO_PAGO"}) {
    auto* card = achar<QWidget>(t, QStringLiteral("configPagamentosProvedor_") + QLatin1String(p));
    ASSERT_NE(card, nullptr);
    clicar(achar<AppButton>(card, QStringLiteral("provedorSincronizar")));
  }
  EXPECT_NE(dialogo<ModalConfigurarStoneDialog>(), nullptr);
  EXPECT_NE(dialogo<ModalConfigurarMercadoPagoDialog>(), nullptr);
  // Called without a method and path, pedidos() covers requests of any kind, from either provider.
  EXPECT_TRUE(provedor_.pedidos().isEmpty());
  EXPECT_TRUE(db()->rawQuery(QStringLiteral("SELECT id FROM payment_terminals")).isEmpty());
}

// A binding is stored twice: in the computer's maquininhaId and in the machine's caixaPadraoId.
// Moving it from A to B touches three rows, which must change together or not at all.
TEST_F(ConfigPagamentosMaquininhasTest, BindingMovesTheMachineInOneTransaction) {
  PagamentoTerminalModel m(empresa_, PaymentProviderType::STONE, QStringLiteral("S-77"), QStringLiteral("Balcão"));
  // The model has its id before it is saved. That lets A be stored pointing at the machine first,
  // and the machine then be pointed back at A.
  const Caixas c = computadores(m.id);
  m.caixaPadraoId = c.a;
  {
    const auto preparo = preparoDoTeste();
    PagamentoTerminalRepository(db(), &outbox_).save(m);
  }
  auto* t = abrir();
  ASSERT_GE(t->estado().computadores.size(), 2);

  // a failure while B is written leaves A bound and the machine unchanged
  {
    const auto estrutura = estruturaDoTeste();
    // The trigger aborts updates of B's row and no other. In SQLite, RAISE(ABORT) undoes just the
    // failing statement, so if A was released earlier in the transaction, only a rollback of the
    // whole transaction gives it the machine back.
    db()->execute(QStringLiteral("CREATE TRIGGER falha_b BEFORE UPDATE ON loja_computadores WHEN NEW.id = '%1' "
                                 "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END")
                      .arg(c.b));
  }
  t->vincularTerminalAoPdv(m, c.b);
  EXPECT_EQ(maquininhaDe(c.a), m.id);
  EXPECT_EQ(maquininhaDe(c.b), QString());
  // Fetched again from the table, since m is the test's own copy and can't show what was stored.
  EXPECT_EQ(PagamentoTerminalRepository(db()).getById(m.id)->caixaPadraoId.value_or(QString()), c.a);

  {
    const auto estrutura = estruturaDoTeste();
    db()->execute(QStringLiteral("DROP TRIGGER falha_b"));
  }
  // Drops whatever the failed attempt may have queued, so the entries below belong to the
  // successful one.
  outbox_.entradas.clear();
  t->vincularTerminalAoPdv(m, c.b);
  QCoreApplication::processEvents();
  EXPECT_EQ(maquininhaDe(c.a), QString());
  EXPECT_EQ(maquininhaDe(c.b), m.id);
  EXPECT_EQ(PagamentoTerminalRepository(db()).getById(m.id)->caixaPadraoId.value_or(QString()), c.b);
  // the binding is queued with it, so it reaches the counter's terminal
  QStringList enviadas;
  for (const OutboxDeTeste::Entrada& e : outbox_.entradas)
    if (e.entity == QLatin1String("payment_terminals") && e.entityId == m.id)
      enviadas << e.operation + QLatin1Char(':') + e.row.value(QStringLiteral("caixa_padrao_id")).toString();
  // Exactly one entry, already carrying B. Releasing and binding in two separately queued writes
  // would give two entries and fail here.
  EXPECT_EQ(enviadas, QStringList{QStringLiteral("UPDATE:") + c.b});
  auto* vinculo = achar<QLabel>(t, QStringLiteral("terminalVinculo"));
  ASSERT_NE(vinculo, nullptr);
  EXPECT_EQ(vinculo->text(), QStringLiteral("Vinculada a Caixa B"));

  // freeing it through the row's action
  clicar(achar<AppButton>(t, QStringLiteral("terminalDesvincular")));
  // Releasing has to clear both sides, the computer's field here and the machine's on the next
  // line.
  EXPECT_EQ(maquininhaDe(c.b), QString());
  EXPECT_FALSE(PagamentoTerminalRepository(db()).getById(m.id)->caixaPadraoId.has_value());
}

// The list says where each machine is bound, read from the computers of every store: this
// computer's, another store's computer (named by the computer or by the machine's own row),
// and a free one.
TEST_F(ConfigPagamentosMaquininhasTest, EachMachinesRowNamesTheComputerAndTheStoreItIsBoundTo) {
  FilialRepository f(db());
  const FilialModel matriz = f.listarAtivas(empresa_).first();
  FilialModel outra = FilialModel::fromMap({});
  outra.id = QStringLiteral("loja-deposito-norte");
  outra.empresaId = empresa_;
  outra.nome = QStringLiteral("Depósito Norte");
  outra.codigo = QStringLiteral("07");
  // as the register left it before this screen opened
  guarda_.semVigiar([&] { f.insert(outra); });
  PagamentoTerminalRepository repo(db(), &outbox_);
  // The four machines cover the four cases: bound through the screen, bound in the computer's row
  // only, bound in the machine's own row only, and free.
  PagamentoTerminalModel aqui(empresa_, PaymentProviderType::STONE, QStringLiteral("S-1"), QStringLiteral("Frente"));
  PagamentoTerminalModel ali(empresa_, PaymentProviderType::STONE, QStringLiteral("S-2"), QStringLiteral("Doca"));
  PagamentoTerminalModel ladoDeLa(empresa_, PaymentProviderType::MERCADO_PAGO, QStringLiteral("M-3"),
                                  QStringLiteral("Balcão Norte"));
  PagamentoTerminalModel livre(empresa_, PaymentProviderType::STONE, QStringLiteral("S-4"), QStringLiteral("Reserva"));
  ComputadorModel este(empresa_, matriz.id, QStringLiteral("Caixa Frente"));
  ComputadorModel doca(empresa_, outra.id, QStringLiteral("Caixa Doca"));
  // Bound from the computer's side only. ali is saved without a caixaPadraoId, so its row can name
  // this computer only by searching the computers.
  doca.maquininhaId = ali.id;
  ComputadorModel norte(empresa_, outra.id, QStringLiteral("Caixa Norte"));
  // bound by the machine's own row only, as another terminal's binding arrives
  ladoDeLa.caixaPadraoId = norte.id;
  {
    const auto preparo = preparoDoTeste();
    for (const PagamentoTerminalModel& m : {aqui, ali, ladoDeLa, livre}) repo.save(m);
  }
  {
    const auto preparo = preparoDoTeste();
    for (const ComputadorModel& c : {este, doca, norte}) f.adicionarComputador(c);
  }
  // Set before the screen opens, which starts on this computer's store and marks its machine with
  // "(este computador)".
  TerminalService::instance().setComputadorAtual(este);
  // The current computer sits in a singleton that outlives the test. The destructor clears it even
  // when an ASSERT returns early.
  struct Desfaz {
    ~Desfaz() { TerminalService::instance().setComputadorAtual(std::nullopt); }
  } desfaz;

  auto* t = abrir();
  ASSERT_EQ(t->estado().loja.value_or(FilialModel()).id, matriz.id) << "the list opens on this computer's store";
  // this computer's machine bound through the row's own choice
  t->vincularTerminalAoPdv(aqui, este.id);
  QCoreApplication::processEvents();
  ASSERT_EQ(maquininhaDe(este.id), aqui.id);

  // What one row must show. An empty escolha means that no computer is selected, and so that the
  // row has no release button.
  struct Linha {
    const PagamentoTerminalModel* maquina;
    QString vinculo, loja, escolha;
  };
  const QString nomeMatriz = matriz.nomeExibicao();
  // In the choice box the store's name is added only for a computer of another store: "Caixa
  // Frente" stands alone, while "Caixa Doca" is followed by "(Depósito Norte)".
  const QList<Linha> esperadas{
      {&aqui, QStringLiteral("Vinculada a Caixa Frente (este computador)"), nomeMatriz, QStringLiteral("Caixa Frente")},
      {&ali, QStringLiteral("Vinculada a Caixa Doca"), QStringLiteral("Depósito Norte"),
       QStringLiteral("Caixa Doca (Depósito Norte)")},
      {&ladoDeLa, QStringLiteral("Vinculada a Caixa Norte"), QStringLiteral("Depósito Norte"),
       QStringLiteral("Caixa Norte (Depósito Norte)")},
      {&livre, QStringLiteral("Livre / Disponível"), QStringLiteral("—"), QString()},
  };
  for (const Linha& e : esperadas) {
    // Names such as terminalVinculo repeat in each row, so the row is found by the machine's id
    // first and its widgets are searched inside it.
    auto* linha = achar<QWidget>(t, QStringLiteral("terminalLinha_") + e.maquina->id);
    ASSERT_NE(linha, nullptr) << e.maquina->apelido.toStdString();
    auto* vinculo = achar<QLabel>(linha, QStringLiteral("terminalVinculo"));
    auto* loja = achar<QLabel>(linha, QStringLiteral("terminalLoja"));
    auto* pdv = achar<QWidget>(linha, QStringLiteral("terminalPdv"));
    ASSERT_TRUE(vinculo && loja && pdv) << e.maquina->apelido.toStdString();
    EXPECT_EQ(vinculo->text(), e.vinculo);
    EXPECT_EQ(loja->text(), e.loja) << e.vinculo.toStdString();
    EXPECT_EQ(pdv->findChild<QComboBox*>()->currentText(), e.escolha) << e.vinculo.toStdString();
    // Checked in both directions: a bound machine must offer the release button and a free one
    // must not.
    EXPECT_EQ(achar<AppButton>(linha, QStringLiteral("terminalDesvincular")) != nullptr, !e.escolha.isEmpty())
        << e.vinculo.toStdString();
  }

  // bound here, the machine leaves the other store's computer: one computer holds it
  t->vincularTerminalAoPdv(ali, este.id);
  QCoreApplication::processEvents();
  EXPECT_EQ(maquininhaDe(doca.id), QString());
  // este held aqui until now. Its row has room for one machine, so ali takes that place.
  EXPECT_EQ(maquininhaDe(este.id), ali.id);
}

TEST_F(ConfigPagamentosMaquininhasTest, TheTefDialogSavedTwiceLeavesOneTerminalRowBoundToAComputer) {
  // Never saved: it only supplies an id so that Caixa A already holds a machine. The test binds
  // the TEF to Caixa B, which has none.
  PagamentoTerminalModel stone(empresa_, PaymentProviderType::STONE, QStringLiteral("S-1"));
  const Caixas c = computadores(stone.id);
  auto* t = abrir();
  // The first round chooses a computer and saves. The second opens the dialog again, expects that
  // choice back and saves unchanged, which must update the row instead of adding one.
  for (int vez = 0; vez < 2; ++vez) {
    clicar(achar<AppButton>(achar<QWidget>(t, QStringLiteral("configPagamentosProvedor_TEF")),
                            QStringLiteral("provedorConfigurar")));
    auto* d = dialogo<ModalConfigurarTefDialog>();
    ASSERT_NE(d, nullptr);
    if (vez == 0) {
      EXPECT_EQ(d->solucao(), QStringLiteral("SITEF"));
      d->escolherComputador(c.b);
      QCoreApplication::processEvents();
    } else {
      // the stored binding comes back
      EXPECT_EQ(d->computador().value_or(QString()), c.b);
      saveScreenshot(d, QStringLiteral("configuracoes_pagamentos_tef"));
    }
    clicar(achar<AppButton>(d, QStringLiteral("tefSalvar")));
    QCoreApplication::processEvents();
  }
  const auto linhas =
      db()->rawQuery(QStringLiteral("SELECT terminal_id_externo, caixa_padrao_id, ativo FROM payment_terminals "
                                    "WHERE provider = 'TEF' AND deletado_em IS NULL"));
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0].value("terminal_id_externo").toString(), QStringLiteral("SE000001"));
  EXPECT_EQ(linhas[0].value("caixa_padrao_id").toString(), c.b);
  ASSERT_TRUE(FilialRepository(db()).obterComputadorPorId(c.b).has_value());
  const auto tef = PagamentoIntegracaoRepository(db()).getByProvider(empresa_, PaymentProviderType::TEF);
  ASSERT_TRUE(tef.has_value());
  // The test typed neither this path nor the payment forms below. They are the dialog's own
  // starting values, so a change to those defaults has to be made here as well.
  EXPECT_EQ(tef->tefCaminhoRequisicao, QStringLiteral("C:\\PAYGO\\REQ"));
  EXPECT_EQ(tef->formasHabilitadas, QStringList({"DEBITO", "CREDITO_VISTA", "CREDITO_PARCELADO", "PIX"}));
  // The open screen must hold the saved integration without being opened again.
  EXPECT_EQ(t->estado().tef->id, tef->id);
}

TEST_F(ConfigPagamentosMaquininhasTest, ABlankCredentialWarnsAndSendsNothingAndASavedTokenIsSealed) {
  // both dialogs: a blank key sends no request
  auto* mp = ModalConfigurarMercadoPagoDialog::show(&host_, {std::nullopt, {}, db(), &outbox_});
  // Spaces only, so a check for an empty string without trimming would let this through.
  mp->campoToken()->campo()->setText(QStringLiteral("   "));
  mp->testarConexao();
  auto* st = ModalConfigurarStoneDialog::show(&host_, {std::nullopt, {}, db(), &outbox_});
  st->testarConexao();
  // Read straight after the calls, with no event loop in between: a refused test must not enter
  // the running state at all.
  EXPECT_FALSE(mp->testando());
  EXPECT_FALSE(st->testando());
  EXPECT_TRUE(provedor_.pedidos().isEmpty());
  st->close();

  // a test names the account; the save seals the token
  provedor_.fixar("GET", "/users/me", {200, R"({"id":1,"business_name":"","first_name":"Mercearia"})"});
  mp->campoToken()->campo()->setText(QStringLiteral("APP_USR-TOKEN-SECRETO-99"));
  mp->testarConexao();
  QTRY_VERIFY_WITH_TIMEOUT(!mp->testando(), 10000);
  EXPECT_TRUE(mp->sucesso());
  // business_name is empty in the reply, so the account's name has to come from first_name.
  EXPECT_EQ(mp->campoConta()->text(), QStringLiteral("Mercearia"));
  EXPECT_EQ(mp->mensagem().value_or(QString()), QStringLiteral("Conexão realizada com sucesso! Conta: Mercearia"));
  saveScreenshot(mp, QStringLiteral("configuracoes_pagamentos_mercadopago"));
  // Filled by the dialog's callback, so it stays empty if the save does not complete. It is
  // declared before the dialog because the lambda keeps a reference to it.
  std::optional<PagamentoIntegracaoModel> salvo;
  auto* mp2 = ModalConfigurarMercadoPagoDialog::show(
      &host_, {std::nullopt, [&](const PagamentoIntegracaoModel& m) { salvo = m; }, db(), &outbox_});
  mp2->campoToken()->campo()->setText(QStringLiteral("APP_USR-TOKEN-SECRETO-99"));
  mp->close();
  mp2->salvar();
  ASSERT_TRUE(salvo.has_value());
  // Plain SQL goes past the repository and shows what the column really holds. The repository's
  // read below must still return the token in clear.
  const auto bruto =
      db()->rawQuery(QStringLiteral("SELECT mp_access_token, formas_habilitadas_json FROM payment_integrations "
                                    "WHERE provider = 'MERCADO_PAGO'"));
  ASSERT_EQ(bruto.size(), 1);
  EXPECT_FALSE(bruto[0].value("mp_access_token").toString().contains(QLatin1String("SECRETO")));
  EXPECT_EQ(bruto[0].value("formas_habilitadas_json").toString(),
            QStringLiteral("DEBITO,CREDITO_VISTA,CREDITO_PARCELADO,PIX,NFC,APROXIMACAO"));
  const auto lido = PagamentoIntegracaoRepository(db()).getByProvider(empresa_, PaymentProviderType::MERCADO_PAGO);
  EXPECT_EQ(lido->mpAccessToken, QStringLiteral("APP_USR-TOKEN-SECRETO-99"));
  EXPECT_FALSE(rastros().isEmpty());
  EXPECT_FALSE(rastros().contains(QLatin1String("SECRETO")));

  // opened again, the saved token is locked until "Alterar"
  auto* mp3 = ModalConfigurarMercadoPagoDialog::show(&host_, {lido, {}, db(), &outbox_});
  // This dialog receives the saved integration, token included, and so opens locked; the earlier
  // ones were opened without an integration and took typed text.
  EXPECT_TRUE(mp3->campoToken()->travado());
  EXPECT_TRUE(mp3->campoToken()->campo()->input()->isReadOnly());
  clicar(mp3->campoToken()->alterar());
  EXPECT_FALSE(mp3->campoToken()->campo()->input()->isReadOnly());

  auto* st2 = ModalConfigurarStoneDialog::show(&host_, {std::nullopt, {}, db(), &outbox_});
  saveScreenshot(st2, QStringLiteral("configuracoes_pagamentos_stone"));
  // Nothing was typed, yet the save goes through: a blank key stops a connection test, not a save.
  // The forms and the referer name checked below are therefore the dialog's defaults.
  st2->salvar();
  const auto pedra = PagamentoIntegracaoRepository(db()).getByProvider(empresa_, PaymentProviderType::STONE);
  ASSERT_TRUE(pedra.has_value());
  EXPECT_EQ(pedra->formasHabilitadas, QStringList({"DEBITO", "CREDITO_VISTA", "CREDITO_PARCELADO"}));
  EXPECT_EQ(pedra->serviceRefererName, QStringLiteral("BALCORA"));
}

// Two runs of the same change, from STANDALONE to PDV. With an open charge it must stop before any
// request to change the mode; without one it must go through and wait for the machine's restart.
TEST_F(ConfigPagamentosMaquininhasTest, ThePointDialogDrivesTheModeChangeAndAPendingChargeBlocksIt) {
  const PagamentoIntegracaoModel mp = mercadoPago(true);
  PagamentoTerminalModel maquina(empresa_, PaymentProviderType::MERCADO_PAGO, QLatin1String(kDevice1),
                                 QStringLiteral("Point Balcão"));
  maquina.operatingMode = QStringLiteral("STANDALONE");
  maquina.modelo = QStringLiteral("Point Smart");
  {
    const auto preparo = preparoDoTeste();
    PagamentoTerminalRepository(db(), &outbox_).save(maquina);
  }
  // Sets the mode the provider reports for the machine. It is called again from the request
  // handler below, so the reported mode can change in the middle of a run.
  auto remota = [&](const char* modo) {
    provedor_.fixar("GET", "/terminals/v1/list?limit=50&offset=0",
                    {200, QByteArray(R"({"data":{"terminals":[{"id":")") + kDevice1 + R"(","operating_mode":")" + modo +
                              R"("}]}})"});
  };
  // Each call copies mp and maquina into new options, so the second dialog also starts from
  // STANDALONE.
  auto abrirPoint = [&] {
    ModalGerenciarPointDialog::Opcoes o;
    o.integracao = mp;
    o.terminal = maquina;
    o.contexto.database = db();
    o.contexto.outbox = &outbox_;
    o.contexto.limiteRequisicaoMs = 500;
    // Answers yes to every question at once, so the change runs without a confirmation waiting for
    // a click.
    o.perguntar = [](const QString&, const QString&, const QString&, std::function<void(bool)> r) { r(true); };
    return ModalGerenciarPointDialog::show(&host_, std::move(o));
  };

  // a charge still open at the machine blocks the change with the service's message and log row
  remota("STANDALONE");
  PagamentoTransacaoModel aberta;
  aberta.id = QStringLiteral("tx-aberta");
  aberta.idempotencyKey = QStringLiteral("idem-aberta-01");
  aberta.empresaId = empresa_;
  aberta.provider = PaymentProviderType::MERCADO_PAGO;
  aberta.terminalId = maquina.id;
  aberta.providerOrderId = QStringLiteral("ORD-ABERTA");
  // Still waiting at the terminal, and tied through terminalId to this very machine: that is the
  // pending charge the change has to find.
  aberta.status = PaymentTransactionStatus::WAITING_TERMINAL;
  aberta.amountCents = 990;
  {
    const auto preparo = preparoDoTeste();
    PagamentoTransacaoRepository(db(), &outbox_).save(aberta);
  }
  auto* d = abrirPoint();
  clicar(achar<AppButton>(d, QStringLiteral("pointAlterarModo")));
  // alterando() is also false before a change begins, so the wait asks for the error as well.
  QTRY_VERIFY_WITH_TIMEOUT(!d->alterando() && d->erro().has_value(), 10000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(d->erro()->startsWith(QStringLiteral("Operação bloqueada: existem cobranças pendentes")));
  auto* erro = achar<QLabel>(d, QStringLiteral("pointErro"));
  ASSERT_NE(erro, nullptr);
  EXPECT_EQ(erro->text(), *d->erro());
  // The refusal must come before the provider is asked to change anything, yet it still leaves one
  // log row, marked FALHOU.
  EXPECT_TRUE(provedor_.pedidos("PATCH", "/terminals/v1/setup").isEmpty());
  const auto logs = db()->rawQuery(
      QStringLiteral("SELECT situacao_operacao FROM payment_terminal_mode_logs WHERE terminal_id = ?"), {maquina.id});
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(logs[0].value("situacao_operacao").toString(), QStringLiteral("FALHOU"));
  EXPECT_EQ(d->modoAtual(), ModoOperacaoTerminal::STANDALONE);
  EXPECT_NE(achar<AppButton>(d, QStringLiteral("pointAlterarModo")), nullptr);
  d->close();

  // without it the change goes through its steps and waits for the restart
  guarda_.semVigiar([&] { db()->execute(QStringLiteral("DELETE FROM payment_transactions")); });
  provedor_.fixar("PATCH", "/terminals/v1/setup", {200, "{}"});
  // Until the PATCH arrives the list keeps answering STANDALONE; from then on it answers PDV, so a
  // later query sees the new mode.
  provedor_.aoReceber([&](const ProvedorPagamentoStandIn::Pedido& p) {
    if (p.method == "PATCH") remota("PDV");
  });
  d = abrirPoint();
  saveScreenshot(d, QStringLiteral("configuracoes_pagamentos_point"));
  clicar(achar<AppButton>(d, QStringLiteral("pointAlterarModo")));
  QTRY_VERIFY_WITH_TIMEOUT(!d->alterando(), 10000);
  QCoreApplication::processEvents();
  provedor_.aoReceber({});
  EXPECT_FALSE(d->erro().has_value()) << d->erro().value_or(QString()).toStdString();
  EXPECT_TRUE(d->reinicioPendente());
  QList<EstadoOperacaoAlteracaoModo> passos;
  for (const auto& [e, texto] : d->etapas()) passos << e;
  EXPECT_TRUE(passos.contains(EstadoOperacaoAlteracaoModo::VERIFICANDO_COBRANCAS));
  EXPECT_TRUE(passos.contains(EstadoOperacaoAlteracaoModo::ALTERACAO_SOLICITADA));
  // The two steps above only have to be present, but this one must come last: the change ends by
  // waiting for the restart.
  EXPECT_EQ(passos.last(), EstadoOperacaoAlteracaoModo::AGUARDANDO_REINICIALIZACAO);
  EXPECT_EQ(d->modoAtual(), ModoOperacaoTerminal::PDV);
  EXPECT_NE(achar<QWidget>(d, QStringLiteral("pointReinicio")), nullptr);
  EXPECT_EQ(achar<AppButton>(d, QStringLiteral("pointAlterarModo")), nullptr);
  EXPECT_EQ(PagamentoTerminalRepository(db()).getById(maquina.id)->operatingMode.value_or(QString()),
            QStringLiteral("PDV"));
  saveScreenshot(d, QStringLiteral("configuracoes_pagamentos_point_reinicio"));

  // after the restart the machine reports the new mode
  clicar(achar<AppButton>(d, QStringLiteral("pointConfirmar")));
  // The list still gives the PDV answer set by the handler, so this query finds the requested mode
  // and the pending restart is over.
  QTRY_VERIFY_WITH_TIMEOUT(!d->consultando(), 10000);
  EXPECT_FALSE(d->reinicioPendente());
}

TEST_F(ConfigPagamentosMaquininhasTest, RowsReadAsTheStaffExpect) {
  struct Caso {
    bool sucesso;
    const char* provider;
    const char* operacao;
    std::optional<QString> erro, resumo;
    const char* esperado;
  };
  // The cases fix the order of choice: the 401 error wins over the summary "x", a successful test
  // has its own wording for Mercado Pago, another success gets the general text, and a failure
  // without an error falls back to its summary.
  const QList<Caso> casos{
      {false, "STONE", "SINCRONIZAR_TERMINAIS", QStringLiteral("HTTP 401 Unauthorized"), QStringLiteral("x"),
       "Credencial não autorizada"},
      {true, "MERCADO_PAGO", "TESTAR_CONEXAO", std::nullopt, QStringLiteral("ok"), "Conta validada com sucesso"},
      {true, "stone", "TESTAR_CONEXAO", std::nullopt, std::nullopt, "Conexão validada com sucesso"},
      {true, "MERCADO_PAGO", "SINCRONIZAR_TERMINAIS", std::nullopt, std::nullopt, "Concluído com sucesso"},
      {false, "MERCADO_PAGO", "COBRANCA_POS", std::nullopt, QStringLiteral("recusada"), "recusada"},
  };
  for (const Caso& c : casos) {
    PagamentoIntegracaoLogModel l;
    l.success = c.sucesso;
    l.provider = QLatin1String(c.provider);
    l.operacao = QLatin1String(c.operacao);
    l.errorMessage = c.erro;
    l.responseSummary = c.resumo;
    EXPECT_EQ(ConfiguracoesPagamentosScreen::mensagemLog(l), QString::fromUtf8(c.esperado)) << c.esperado;
  }
  EXPECT_EQ(ConfiguracoesPagamentosScreen::mascararMerchant(QStringLiteral("123456789012")),
            QStringLiteral("*********9012"));
  // Spaces are trimmed first, and the four characters left stay readable, as the mask covers only
  // what precedes the last four. Blank input gives a text instead of an empty field.
  EXPECT_EQ(ConfiguracoesPagamentosScreen::mascararMerchant(QStringLiteral("  1234 ")), QStringLiteral("1234"));
  EXPECT_EQ(ConfiguracoesPagamentosScreen::mascararMerchant(QStringLiteral("   ")), QStringLiteral("Não informado"));

  // search and status filters
  PagamentoTerminalRepository repo(db(), &outbox_);
  PagamentoTerminalModel a(empresa_, PaymentProviderType::STONE, QStringLiteral("S-1"), QStringLiteral("Balcão"));
  a.serialNumber = QStringLiteral("abc123");
  // The stored value is INATIVO, while the filter below is called OFFLINE; this machine has to be
  // found under it.
  a.statusConexao = QStringLiteral("INATIVO");
  PagamentoTerminalModel b(empresa_, PaymentProviderType::MERCADO_PAGO, QStringLiteral("M-1"),
                           QStringLiteral("Fundos"));
  {
    const auto preparo = preparoDoTeste();
    repo.save(a);
  }
  {
    const auto preparo = preparoDoTeste();
    repo.save(b);
  }
  auto* t = abrir();
  // Must match the serial number "abc123", so the search ignores the outer spaces and the case;
  // neither machine's name nor external id contains "abc". The state is edited in place and
  // filtrarTerminais() works from it directly.
  t->estadoEditavel().busca = QStringLiteral("  ABC ");
  ASSERT_EQ(t->filtrarTerminais().size(), 1);
  EXPECT_EQ(t->filtrarTerminais().first().id, a.id);
  // The filters add up, so the search is cleared before the status is tried alone.
  t->estadoEditavel().busca.clear();
  t->estadoEditavel().filtroStatus = QStringLiteral("OFFLINE");
  ASSERT_EQ(t->filtrarTerminais().size(), 1);
  EXPECT_EQ(t->filtrarTerminais().first().id, a.id);
  t->estadoEditavel().filtroStatus = QStringLiteral("TODOS");
  t->estadoEditavel().filtroProvedor = QStringLiteral("MERCADO_PAGO");
  ASSERT_EQ(t->filtrarTerminais().size(), 1);
  EXPECT_EQ(t->filtrarTerminais().first().id, b.id);
}
