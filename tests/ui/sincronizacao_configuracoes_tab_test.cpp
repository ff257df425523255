// The synchronisation screen's settings tab (DF-e switch, interval, live status, terminal
// identification) and the integrity diagnostic's run and dialog, on the program's own database.
#include "screens/configuracoes/sincronizacao/sincronizacao_configuracoes_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "providers/configuracao_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_diagnostico_dialog.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"
#include "services/fiscal/dfe_manifesto_background_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_diagnostic_service.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "ui/applied_theme.h"
#include "ui/screenshot.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

namespace {

// Takes in hidden labels as well, at any depth below w, so a search for a secret also covers text
// that is not on show.
QStringList textosAbaSinc(QWidget* w) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
  return out;
}

// The value shown beside a label of the identification rows.
QString valorLinhaSinc(QWidget* w, const QString& rotulo) {
  // The row is found by its label text and the value is read from that same row, so the order and
  // number of rows do not matter.
  for (QWidget* linha : w->findChildren<QWidget*>(QStringLiteral("linhaDetalhe"))) {
    auto* r = linha->findChild<QLabel*>(QStringLiteral("rotuloDetalhe"));
    if (r && r->text() == rotulo) return linha->findChild<QLabel*>(QStringLiteral("valorDetalhe"))->text();
  }
  // Makes a missing row fail with a readable text, where an empty string could be mistaken for an
  // empty value.
  return QStringLiteral("<sem linha>");
}

// The toast card or alert now on screen that holds the text (an alert is closed).
bool haAvisoSinc(const QString& texto) {
  // Toasts are searched below each top-level window, whichever one hosts them; an alert is a
  // top-level window itself and counts while visible.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QLabel* l : top->findChildren<QLabel*>(QStringLiteral("toastMessage")))
      if (l->text().contains(texto)) return true;
    if (top->objectName() == QStringLiteral("appAlert") && top->isVisible())
      for (QLabel* l : top->findChildren<QLabel*>(QStringLiteral("alertMessage")))
        if (l->text().contains(texto)) {
          // Closed as soon as it is found, so that it does not stay over the next steps. A second
          // call for the same alert therefore finds nothing.
          static_cast<QDialog*>(top)->accept();
          return true;
        }
  }
  return false;
}

// For checks that nothing was announced: it matches any text and closes nothing. A toast counts by
// its presence, an alert while it is visible.
bool algumAvisoSinc() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->findChildren<QLabel*>(QStringLiteral("toastMessage")).isEmpty()) return true;
    if (top->objectName() == QStringLiteral("appAlert") && top->isVisible()) return true;
  }
  return false;
}

// A closed dialog can stay in the list until it is deleted, so visibility is checked as well as
// the name. Null means that none is open.
AppDialog* dialogoDiagnosticoAberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("diagnosticoIntegridadeDialog") && w->isVisible())
      return qobject_cast<AppDialog*>(w);
  return nullptr;
}

// Gives each test a database copy and preferences in a temporary folder of its own. SetUp prepares
// the data and the DF-e service; a test then calls abrir(), which builds the settings holder, the
// sync service and the tab from what is stored at that moment. The tab gets raw pointers to these,
// so TearDown deletes it before them.
class SincronizacaoConfiguracoesTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here also skips the test body, so no test runs without its folder.
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-sincronizacao");
    // The copy lies in dir_, which is a member and so is removed after TearDown has closed the
    // database.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    repo_ = std::make_shared<ConfiguracaoRepository>(db_);
    {
      // The braces end the life of preparo right after the writes, before the services are built.
      // The tests repeat this pattern around their own direct writes.
      const auto preparo = preparoDoTeste();
      // A loopback address, so no request leaves the machine and the server counts as unreachable
      // in the diagnostic.
      repo_->set("saas_api_url", "http://127.0.0.1:1");
      repo_->set("saas_tenant_id", "TENANT-11222333000181");
      repo_->set("saas_store_id", "LOJA-7");
      // Both token values hold the word secreto, which the identification test looks for in the
      // labels. No token is stored for the branch, so its row must say that it is not configured.
      repo_->set("saas_terminal_token", "tok-terminal-secreto");
      repo_->set("saas_empresa_token", "tok-empresa-secreto");
      repo_->set("last_server_cursor", "4567");
    }
    // Made once per test and not in abrir(), so the same service stays when a test opens the tab
    // again.
    dfe_ = std::make_unique<DfeManifestoBackgroundService>(db_);
    host_.resize(1100, 900);
    host_.show();
  }
  void TearDown() override {
    // Open dialogs go first: the helpers search the application-wide list of windows, where one
    // left over would be found by the next test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // Runs the event loop so that deletions queued by reject() take place while the services still
    // exist.
    QTest::qWait(5);
    // Goes before the services it points to. A test that opened no tab leaves the QPointer null,
    // and deleting null does nothing.
    delete tab_;
    sync_.reset();
    dfe_.reset();
    config_.reset();
    // Comes last, once the services built on the database are gone. repo_ and db_ live on until
    // the fixture is destroyed, so they must not be used past this point.
    DatabaseHelper::instance().close();
  }

  // Assigning config_ and sync_ destroys the objects of an earlier call, so a tab already open
  // must be deleted before this is called again. Values to be shown have to be in the repository
  // beforehand.
  SincronizacaoConfiguracoesTab* abrir(std::function<void()> diagnostico = {}) {
    config_ = std::make_unique<ConfiguracaoProvider>(repo_);
    // Loads the stored values into the holder before the tab reads them.
    config_->carregarConfiguracoes();
    sync_ = std::make_unique<SyncService>(db_);
    sync_->carregarContextoLocal();
    SincronizacaoConfiguracoesTab::Dependencias deps;
    deps.configuracoes = config_.get();
    deps.sync = sync_.get();
    deps.dfe = dfe_.get();
    deps.rodarDiagnostico = std::move(diagnostico);
    // host_ owns the tab as its parent; tab_ merely follows it and turns null when it is deleted.
    tab_ = new SincronizacaoConfiguracoesTab(deps, &host_);
    tab_->resize(host_.size());
    tab_->show();
    QTest::qWait(10);
    return tab_;
  }
  AppSwitch* chave() { return tab_->findChild<AppSwitch*>("switchDfe"); }
  QComboBox* lista() { return tab_->findChild<AppDropdown*>("intervaloDfe")->combo(); }
  QString texto(const char* nome) { return tab_->findChild<QLabel*>(nome)->text(); }

  // Declared first, so it is in place before host_ is built and outlives it.
  AppliedTheme theme_;
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::shared_ptr<ConfiguracaoRepository> repo_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<DfeManifestoBackgroundService> dfe_;
  QWidget host_;
  QPointer<SincronizacaoConfiguracoesTab> tab_;
};

TEST_F(SincronizacaoConfiguracoesTabTest, SwitchAndListShowTheStoredSettingsAndTheListKeepsAnOddValue) {
  struct Caso {
    const char* ativo;  // nullptr: absent
    const char* intervalo;
    bool ligado;
    int mostrado;
  };
  // The switch is on for true, in small or capital letters, and for 1; sim and an absent key leave
  // it off. An interval that the list offers is shown as stored, such as 120 or 720. For 90, 30
  // and abc the list falls back to 60.
  const Caso casos[] = {
      {"TRUE", "120", true, 120},     {"1", "90", true, 60},      {"true", "30", true, 60},
      {"true", "abc", true, 60},      {"sim", "720", false, 720}, {nullptr, nullptr, false, 60},
      {"false", "1440", false, 1440},
  };
  for (const Caso& c : casos) {
    {
      // Each case starts without the two keys; otherwise a null in the table would find the value
      // left by the case before.
      const auto preparo = preparoDoTeste();
      db_->execute(
          "DELETE FROM configuracoes WHERE chave IN ('dfe_manifesto_sync_ativo', 'dfe_manifesto_sync_intervalo')");
    }
    {
      const auto preparo = preparoDoTeste();
      if (c.ativo) repo_->set("dfe_manifesto_sync_ativo", c.ativo);
    }
    {
      const auto preparo = preparoDoTeste();
      if (c.intervalo) repo_->set("dfe_manifesto_sync_intervalo", c.intervalo);
    }
    // The open tab points to the holder that abrir() is about to replace, so it has to go first.
    delete tab_;
    abrir();
    EXPECT_EQ(chave()->value(), c.ligado) << c.ativo;
    // Compares the item's data, the minutes as a number, and not its label.
    EXPECT_EQ(lista()->currentData().toInt(), c.mostrado) << c.intervalo;
    EXPECT_EQ(lista()->isEnabled(), c.ligado);
    EXPECT_EQ(texto("tituloStatusDfe"), c.ligado ? "Monitoramento em Segundo Plano Ativo" : "Sincronização Desativada");
    EXPECT_TRUE(texto("linhaTemposDfe").endsWith(c.ligado ? "Calculando..." : "Desativado")) << c.ativo;
    // what is shown never rewrites what is stored
    EXPECT_EQ(repo_->get("dfe_manifesto_sync_intervalo"), QString::fromLatin1(c.intervalo ? c.intervalo : ""));
  }
  // The tab left here is that of the last case, switched off with 1440, which is why the next run
  // reads Desativado below.
  EXPECT_EQ(lista()->count(), 6);
  EXPECT_EQ(lista()->itemText(0), "60 minutos (1 hora — Padrão Recomendado SEFAZ)");
  EXPECT_EQ(lista()->itemText(5), "1.440 minutos (24 horas — 1 vez ao dia)");
  EXPECT_EQ(texto("linhaTemposDfe"), "Última tentativa: Ainda não executada • Próxima execução: Desativado");
  EXPECT_EQ(texto("linhaSituacaoDfe"), "Situação: Aguardando inicialização");
}

TEST_F(SincronizacaoConfiguracoesTabTest, TurningTheSwitchAndChoosingAnIntervalSaveThroughTheSettingsHolder) {
  abrir();
  // SetUp stores no DF-e key, so the switch starts on its default, off.
  ASSERT_FALSE(chave()->value());
  QTest::mouseClick(chave(), Qt::LeftButton);
  // One click must reach the stored value, the holder in memory and the widgets alike.
  EXPECT_EQ(repo_->get("dfe_manifesto_sync_ativo"), "true");
  EXPECT_TRUE(config_->dfeManifestoSyncAtivo());
  EXPECT_TRUE(chave()->value());
  EXPECT_TRUE(lista()->isEnabled());
  EXPECT_EQ(texto("tituloStatusDfe"), "Monitoramento em Segundo Plano Ativo");

  // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the user,
  // so the test emits it. Index 3 is the entry of 360 minutes.
  lista()->setCurrentIndex(3);
  emit lista()->activated(3);
  EXPECT_EQ(repo_->get("dfe_manifesto_sync_intervalo"), "360");
  EXPECT_EQ(config_->dfeManifestoSyncIntervalo(), 360);
  EXPECT_EQ(lista()->currentData().toInt(), 360);

  QTest::mouseClick(chave(), Qt::LeftButton);
  EXPECT_EQ(repo_->get("dfe_manifesto_sync_ativo"), "false");
  EXPECT_FALSE(lista()->isEnabled());
  EXPECT_EQ(texto("tituloStatusDfe"), "Sincronização Desativada");
}

// One button goes through four situations in turn: switched off, without a certificate, without a
// distribution, and with one that answers. Each builds on the state left by the one before, so
// their order matters.
TEST_F(SincronizacaoConfiguracoesTabTest, ConsultarAgoraShowsTheServicesReasonOrItsResult) {
  abrir();
  auto* consultar = tab_->findChild<AppButton*>("botaoConsultarAgora");
  ASSERT_TRUE(consultar && consultar->isActive());
  // switched off: no toast, the reason in the status line
  QTest::mouseClick(consultar, Qt::LeftButton);
  // The macro runs the event loop and checks again until the text fits or its time is up, so the
  // answer may come after the click has returned.
  QTRY_COMPARE(texto("linhaSituacaoDfe"), QString("Situação: Sincronização automática em segundo plano desativada."));
  // A toast could come a little after the status line; without this wait its absence would prove
  // little.
  QTest::qWait(50);
  EXPECT_FALSE(algumAvisoSinc());

  // switched on, no A1 certificate: the reason, still no toast
  {
    const auto preparo = preparoDoTeste();
    repo_->set("cnpj_cpf", "11222333000181");
  }
  {
    const auto preparo = preparoDoTeste();
    repo_->set("razao_social", "Mercado Teste Ltda");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("UPDATE empresa SET cnpj = '11222333000181'");
  }
  // The certificate saved further down must carry this same id to belong to the company.
  const QString empresaId = EmpresaRepository(db_).sincronizarDeConfiguracoes().id;
  {
    const auto preparo = preparoDoTeste();
    // Clears the table in the copy, so that the missing certificate is the reason reported.
    db_->execute("DELETE FROM empresa_certificado_digital");
  }
  // Saved through the holder that the tab uses and not straight into the repository, so the value
  // in memory changes too.
  config_->salvarConfiguracao("dfe_manifesto_sync_ativo", "true");
  // Lets the button's guard time since the last click run out, with 50 ms as a margin, so that the
  // next click counts.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(consultar, Qt::LeftButton);
  QTRY_COMPARE(texto("linhaSituacaoDfe"), QString("Situação: Certificado digital A1 não configurado."));
  QTest::qWait(50);
  EXPECT_FALSE(algumAvisoSinc()) << "an ineligible company gets no toast";

  // eligible, without the distribution: a warning that says so, never a success
  EmpresaCertificadoDigitalModel cert;
  cert.empresaId = empresaId;
  // Not a real certificate. Stored bytes and an end date still ahead, here by 90 days, are enough
  // to pass the eligibility check in this test.
  cert.certificadoBlob = "bytes-do-pfx";
  cert.dataValidade = QDateTime::currentDateTime().addDays(90);
  {
    const auto preparo = preparoDoTeste();
    FiscalConfigService::instance().salvarCertificadoDigital(cert, db_.get());
  }
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(consultar, Qt::LeftButton);
  QTRY_VERIFY(haAvisoSinc(DfeManifestoBackgroundService::kIndisponivel));
  EXPECT_EQ(texto("linhaSituacaoDfe"), "Situação: " + DfeManifestoBackgroundService::kIndisponivel);
  EXPECT_TRUE(
      texto("linhaTemposDfe").startsWith("Última tentativa: " + QDateTime::currentDateTime().toString("dd/MM/yyyy")));
  // After an attempt the next run has a time of its own, so the waiting text must be gone.
  EXPECT_FALSE(texto("linhaTemposDfe").endsWith("Calculando..."));

  // a distribution that answers: while it runs the box says so and the button waits
  std::atomic<bool> soltar{false};
  // Runs on another thread: it waits for soltar while the test goes on and sets it later, hence
  // the atomic. It holds soltar by reference, so it must have returned before the test body ends.
  dfe_->definirDistribuicao([&](const DfeElegibilidade&) {
    while (!soltar) QThread::msleep(5);
    // The toast shows the message of this result, while the status line makes its own sentence
    // from the count of 2.
    return DfeSyncResultado{true, "2 documentos recebidos.", QString("138"), 2};
  });
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(consultar, Qt::LeftButton);
  QTRY_COMPARE(texto("tituloStatusDfe"), QString("Sincronizando agora com a SEFAZ..."));
  EXPECT_FALSE(consultar->isActive());
  // Taken while the distribution is held back, so the picture shows the running state.
  saveScreenshot(tab_, "sincronizacao_configuracoes_tab_consultando");
  soltar = true;
  QTRY_VERIFY(haAvisoSinc("2 documentos recebidos."));
  EXPECT_EQ(texto("linhaSituacaoDfe"), "Situação: Sucesso: 2 novo(s) documento(s) recebido(s) da SEFAZ.");
  EXPECT_TRUE(consultar->isActive());
}

TEST_F(SincronizacaoConfiguracoesTabTest, IdentificationShowsWhetherTokensAreSetNeverTheTokens) {
  abrir();
  EXPECT_EQ(valorLinhaSinc(tab_, "Terminal Token"), "Configurado");
  EXPECT_EQ(valorLinhaSinc(tab_, "Empresa Token"), "Configurado");
  EXPECT_EQ(valorLinhaSinc(tab_, "Filial Token"), "Não configurado");
  EXPECT_EQ(valorLinhaSinc(tab_, "Store ID"), "LOJA-7");
  EXPECT_EQ(valorLinhaSinc(tab_, "Tenant ID"), "TENANT-11222333000181");
  EXPECT_EQ(valorLinhaSinc(tab_, "Servidor"), "Balcora na nuvem");
  // The cursor is shown as stored, without the dot that _formatarNumero would put into 4567.
  EXPECT_EQ(valorLinhaSinc(tab_, "Último Cursor de Sincronização"), "4567");
  EXPECT_EQ(valorLinhaSinc(tab_, "Terminal Atual"), "Terminal Local (" + sync_->deviceId() + ")");
  EXPECT_EQ(valorLinhaSinc(tab_, "Device ID do Terminal"), sync_->deviceId());
  // Looks at every label in the tab, not just the rows above, for parts of the tokens and of the
  // server address.
  for (const QString& t : textosAbaSinc(tab_)) {
    EXPECT_FALSE(t.contains("secreto")) << t.toStdString();
    EXPECT_FALSE(t.contains("127.0.0.1")) << t.toStdString();
  }
  saveScreenshot(tab_, "sincronizacao_configuracoes_tab");
}

TEST_F(SincronizacaoConfiguracoesTabTest, TheTabsDiagnosticButtonRunsTheScreensDiagnosticEachTime) {
  int vezes = 0;
  abrir([&] { ++vezes; });
  auto* botao = tab_->findChild<AppButton*>("botaoDiagnosticoIntegridade");
  ASSERT_TRUE(botao);
  QTest::mouseClick(botao, Qt::LeftButton);
  // Without this wait the second click could fall within the button's guard time and the count
  // would stay at 1.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_EQ(vezes, 2);
}

TEST_F(SincronizacaoConfiguracoesTabTest, TheDiagnosticRunReportsItsProgressThenOpensTheDialogOrAnErrorToast) {
  QList<bool> estados;
  SincronizacaoDiagnostico::_rodarDiagnosticoCompleto(&host_, [&](bool emAndamento) { estados << emAndamento; });
  // The start is reported before the call returns; the end comes later, while the event loop runs.
  EXPECT_EQ(estados, QList<bool>{true});
  // The run tries the server, so it gets up to 15 seconds. By the time the dialog is seen, the end
  // has been reported as well.
  QTRY_VERIFY_WITH_TIMEOUT(dialogoDiagnosticoAberto() != nullptr, 15000);
  EXPECT_EQ(estados, (QList<bool>{true, false}));
  AppDialog* d = dialogoDiagnosticoAberto();
  ASSERT_TRUE(d);
  // the server of this test is unreachable: attention needed, its first tile red
  EXPECT_TRUE(textosAbaSinc(d).contains("Diagnóstico: Atenção Necessária"));
  const auto tiles = d->findChildren<QWidget*>("passoDiagnostico");
  ASSERT_EQ(tiles.size(), 5);
  EXPECT_FALSE(tiles[0]->property("sucesso").toBool());
  // Closed before the second run, or the last check of the test would find this dialog.
  d->reject();

  {
    const auto estrutura = estruturaDoTeste();
    // Takes a table away so that the run itself fails and does not just report a bad step. The
    // change stays in this test's copy.
    db_->execute("DROP TABLE sync_outbox");
  }
  estados.clear();
  SincronizacaoDiagnostico::_rodarDiagnosticoCompleto(&host_, [&](bool emAndamento) { estados << emAndamento; });
  // A failed run must report its end too, or the caller would go on showing it as running.
  QTRY_VERIFY_WITH_TIMEOUT(estados.size() == 2, 15000);
  QTRY_VERIFY(haAvisoSinc("Erro ao executar diagnóstico: "));
  EXPECT_EQ(dialogoDiagnosticoAberto(), nullptr);
}

TEST_F(SincronizacaoConfiguracoesTabTest, TheDialogShowsEachStepMaskedWithItsVerdictAndCloses) {
  // A report made by hand, so no diagnostic runs and the texts are known in advance. isHealthy is
  // true although the second step failed: the heading has to follow the flag, and each tile its
  // own step. The third step has an address in its message and no details.
  SyncHealthReport r;
  r.timestamp = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7));
  r.isHealthy = true;
  r.steps = {
      {"Conexão com Servidor", "Servidor SaaS online e respondendo em 12ms.", true, "Código: 200 OK"},
      {"Identidade do Terminal", "Terminal sem token de vínculo ou tenant definido.", false,
       "Empresa: não vinculada | Terminal: não pareado"},
      {"Cobertura de Entidades", "Falha em https://interno.exemplo/api", true, {}},
  };
  AppDialog* d = SincronizacaoDiagnostico::_exibirDialogDiagnostico(&host_, r);
  ASSERT_TRUE(d);
  QTest::qWait(20);
  const QStringList t = textosAbaSinc(d);
  EXPECT_TRUE(t.contains("Diagnóstico: sem problemas"));
  EXPECT_TRUE(t.contains("Auditoria realizada em 09/03/2026 14:05:07"));
  const auto tiles = d->findChildren<QWidget*>("passoDiagnostico");
  ASSERT_EQ(tiles.size(), 3);
  EXPECT_TRUE(tiles[0]->property("sucesso").toBool());
  EXPECT_FALSE(tiles[1]->property("sucesso").toBool());
  EXPECT_EQ(tiles[1]->findChild<QLabel*>("detalhesPasso")->text(), "Empresa: não vinculada | Terminal: não pareado");
  // the face the label really gets, not the one it asks for
  EXPECT_TRUE(QFontInfo(tiles[1]->findChild<QLabel*>("detalhesPasso")->font()).fixedPitch())
      << QFontInfo(tiles[1]->findChild<QLabel*>("detalhesPasso")->font()).family().toStdString();
  EXPECT_EQ(tiles[2]->findChild<QLabel*>("detalhesPasso"), nullptr) << "no details, no line";
  EXPECT_FALSE(tiles[2]->findChild<QLabel*>("mensagemPasso")->text().contains("interno.exemplo"));
  saveScreenshot(d, "sincronizacao_diagnostico_dialog");

  QPointer<AppDialog> vivo(d);
  QTest::mouseClick(d->findChild<AppButton*>("fecharDiagnostico"), Qt::LeftButton);
  QTRY_VERIFY(!vivo || !vivo->isVisible());

  // a click outside the card closes it too
  r.isHealthy = false;
  QPointer<AppDialog> d2 = SincronizacaoDiagnostico::_exibirDialogDiagnostico(&host_, r);
  QTest::qWait(20);
  EXPECT_TRUE(textosAbaSinc(d2).contains("Diagnóstico: Atenção Necessária"));
  // The dialog reaches beyond its card, so a point 3 pixels from its corner hits the dialog itself
  // and not the card.
  QTest::mouseClick(d2, Qt::LeftButton, {}, QPoint(3, 3));
  QTRY_VERIFY(!d2 || !d2->isVisible());
}

TEST(SincronizacaoKitTest, NumbersDatesAndDetailRows) {
  // Dots part the thousands: 999 gets none, 4567 one and 9876543 two.
  const std::pair<qint64, const char*> numeros[] = {{0, "0"}, {999, "999"}, {4567, "4.567"}, {9876543, "9.876.543"}};
  for (const auto& [n, t] : numeros) EXPECT_EQ(SincronizacaoKit::_formatarNumero(n), t);

  // The present moment is passed in, so the results do not depend on the day the test runs.
  const QDateTime agora(QDate(2026, 12, 18), QTime(10, 0, 0));
  EXPECT_EQ(SincronizacaoKit::_formatarDataHora(std::nullopt, agora), "Aguardando");
  // Today means the same calendar day, not the last 24 hours: 00:00:01 counts, while 23:59:59, two
  // seconds earlier, gets its date. The same day and month of the year before is not today either,
  // and its year is not shown.
  EXPECT_EQ(SincronizacaoKit::_formatarDataHora(QDateTime(QDate(2026, 12, 18), QTime(0, 0, 1)), agora),
            "Hoje, 00:00:01");
  EXPECT_EQ(SincronizacaoKit::_formatarDataHora(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59)), agora),
            "17/12 23:59:59");
  EXPECT_EQ(SincronizacaoKit::_formatarDataHora(QDateTime(QDate(2025, 12, 18), QTime(9, 0, 0)), agora),
            "18/12 09:00:00");

  // The last argument marks the row as an error, which shows in the property and in the red of the
  // style. The address given as the value must not reach the label.
  std::unique_ptr<QWidget> linha(SincronizacaoKit::_buildDetailItem("Servidor:", "https://api.exemplo/x", true));
  auto* valor = linha->findChild<QLabel*>("valorDetalhe");
  EXPECT_FALSE(valor->text().contains("api.exemplo"));
  EXPECT_TRUE(valor->property("isError").toBool());
  EXPECT_TRUE(valor->styleSheet().contains("#DC2626"));
}

}  // namespace
