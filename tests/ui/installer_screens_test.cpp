/*
 * Drives the installer screen and the restart countdown through their buttons and keys, without
 * starting a program or ending the test process. The installer tests run InstallerService on a
 * temporary folder and follow its progress on the screen, while lambdas record the program
 * launched and the exit code. The screen uses the service through a raw pointer, so the fixture
 * releases the screen first. The restart tests swap the process functions of AppRestartService for
 * recorders; that replacement is shared by the whole process and has to be undone after each test.
 */
#include "screens/installer/balcora_installer_screen.h"
#include "screens/shell/app_restart_service.h"

#include "core/database/database_helper.h"
#include "core/startup/instancia_unica.h"
#include "core/storage/app_storage_service.h"
#include "services/installer/installer_service.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing label gives an empty string, so the comparison fails instead of the test crashing.
// Unlike mostraTextoInst, this also reads labels that are hidden.
QString textoRotuloInst(const QWidget* raiz, const QString& nome) {
  const auto* l = raiz->findChild<QLabel*>(nome);
  return l ? l->text() : QString();
}

// isVisibleTo the window asks whether the label would show along with it, which leaves out labels
// on hidden pages.
bool mostraTextoInst(const QWidget* raiz, const QString& t) {
  for (const QLabel* l : raiz->findChildren<QLabel*>())
    if (l->isVisibleTo(raiz->window()) && l->text().contains(t)) return true;
  return false;
}

// Saves nothing unless the environment variable names a folder, so a normal run leaves no images
// behind.
void salvarTelaInstalador(QWidget* w, const char* nome) {
  if (const QString dir = qEnvironmentVariable("BALCORA_SCREENSHOT_DIR"); !dir.isEmpty())
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(nome)));
}

class InstallerScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    AppStorageService::Locations l;
    l.centralDataDir = home_.filePath("Balcora/data");
    // The other locations share one folder outside the central one, which keeps them apart from
    // the installation.
    l.currentDir = l.appSupportDir = l.documentsDir = l.tempDir = home_.filePath("outros");
    storage_ = std::make_unique<AppStorageService>(l);
    // The same file that lies under centralDataDir, so the helper and the storage service agree on
    // where the database is.
    DatabaseHelper::instance().setDatabaseFilePathForTests(home_.filePath("Balcora/data/pdv.db"));
  }
  void TearDown() override {
    tela_.reset();
    servico_.reset();
    DatabaseHelper::instance().close();
  }

  // Builds a new service and screen, and may be called again in the same test. The old screen goes
  // first, as it points to the old service. home_ is kept, so a second call finds what the first
  // one installed; iniciado_ and encerrado_ keep their values too.
  void montar(std::function<void(Database&)> migrar = {}) {
    tela_.reset();
    InstallerService::Dependencias d;
    d.storage = storage_.get();
    d.pastaCentral = home_.filePath("Balcora");
    d.pausas = false;
    d.migrar = std::move(migrar);
    d.criarAtalhos = [](const QString&) { return QStringList{}; };
    // Records the path and reports success, so finishing goes on as if the program had started.
    d.iniciarPrograma = [this](const QString& p, QString*) {
      iniciado_ = p;
      return true;
    };
    d.encerrar = [this](int c) { encerrado_ = c; };
    servico_ = std::make_unique<InstallerService>(std::move(d));
    BalcoraInstallerScreen::Dependencias t;
    t.servico = servico_.get();
    t.encerrar = [this](int c) { encerrado_ = c; };
    tela_ = std::make_unique<BalcoraInstallerScreen>(std::move(t));
    tela_->resize(1040, 680);
    tela_->show();
  }

  QAbstractButton* botao(const char* n) { return tela_->findChild<QAbstractButton*>(QString::fromLatin1(n)); }

  QTemporaryDir home_;
  std::unique_ptr<AppStorageService> storage_;
  std::unique_ptr<InstallerService> servico_;
  std::unique_ptr<BalcoraInstallerScreen> tela_;
  std::optional<QString> iniciado_;
  // Optional, so that "never ended" differs from ending with code 0.
  std::optional<int> encerrado_;
};

TEST_F(InstallerScreenTest, WelcomeThenProgressThenCompletionAndFinish) {
  montar();
  EXPECT_EQ(tela_->etapaTela(), 1);
  EXPECT_TRUE(mostraTextoInst(tela_.get(), "Vamos preparar o Balcora neste computador."));
  EXPECT_EQ(textoRotuloInst(tela_.get(), "seloVersao"), QStringLiteral("v2.6.68 Oficial"));
  salvarTelaInstalador(tela_.get(), "instalador_boas_vindas.png");
  QTest::mouseClick(botao("instalar"), Qt::LeftButton);
  // the first report moves the sidebar and the page
  EXPECT_EQ(tela_->etapaTela(), 2);
  // Lets the page change settle before its labels are read.
  QApplication::processEvents();
  EXPECT_EQ(textoRotuloInst(tela_.get(), "entradaSubtitulo2"), QStringLiteral("Instalando o sistema..."));
  EXPECT_TRUE(mostraTextoInst(tela_.get(), "Instalando o Balcora"));
  // The installation does its work on the temporary folder, hence the long limit; polling ends as
  // soon as the last page is reached.
  QTRY_VERIFY_WITH_TIMEOUT(tela_->etapaTela() == 3, 60000);
  QApplication::processEvents();
  EXPECT_EQ(textoRotuloInst(tela_.get(), "seloVersao"), QStringLiteral("v2.6.68 Instalada"));
  EXPECT_EQ(textoRotuloInst(tela_.get(), "entradaSubtitulo3"), QStringLiteral("Tudo pronto"));
  salvarTelaInstalador(tela_.get(), "instalador_concluido.png");

  // a clear box ends without starting the program
  tela_->findChild<QCheckBox*>("abrirAoConcluir")->setChecked(false);
  QTest::mouseClick(botao("concluir"), Qt::LeftButton);
  EXPECT_EQ(encerrado_, 0);
  EXPECT_FALSE(iniciado_);
  // Without this, the code left by the first press would satisfy the check after the second. The
  // page can be pressed twice because encerrar only records.
  encerrado_.reset();
  tela_->findChild<QCheckBox*>("abrirAoConcluir")->setChecked(true);
  QTest::mouseClick(botao("concluir"), Qt::LeftButton);
  EXPECT_TRUE(iniciado_);
  EXPECT_EQ(encerrado_, 0);
}

// By keys: the welcome page opens with the focus on "Instalar", drawn so the eye finds it, and
// Enter installs; Enter with the focus off the buttons does the same; Tab then Enter on
// "Cancelar" ends the installer instead.
TEST_F(InstallerScreenTest, TheWelcomePageIsUsedByKeys) {
  // Returns whether the window became active, so that the caller can assert it: focus checks mean
  // nothing in an inactive window.
  const auto abrir = [&] {
    montar();
    tela_->activateWindow();
    return QTest::qWaitForWindowActive(tela_.get());
  };
  ASSERT_TRUE(abrir());
  QAbstractButton* instalar = botao("instalar");
  ASSERT_NE(instalar, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), instalar);
  // The button is drawn once with the focus and once without; equal images would mean that the
  // user cannot see where the keys go.
  const QImage comFoco = instalar->grab().toImage();
  botao("cancelar")->setFocus(Qt::TabFocusReason);
  EXPECT_NE(instalar->grab().toImage(), comFoco) << "\"Instalar\" looks the same with and without the focus";
  instalar->setFocus(Qt::TabFocusReason);
  QTest::keyClick(instalar, Qt::Key_Return);
  EXPECT_EQ(tela_->etapaTela(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(tela_->etapaTela() == 3, 60000);
  // the last page too: its way forward has the keys
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), botao("concluir"));

  servico_.reset();
  ASSERT_TRUE(abrir());
  // The screen itself takes the focus, so no button can handle the key. Key_Enter is the keypad's
  // key, while Key_Return above is the main one.
  tela_->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(tela_.get(), Qt::Key_Enter);
  EXPECT_EQ(tela_->etapaTela(), 2);
  // over the folder installed just before: its end, whichever it is, before the next screen
  QTRY_VERIFY_WITH_TIMEOUT(
      servico_->progress().step == InstallerStep::concluido || servico_->progress().step == InstallerStep::erro, 60000);

  encerrado_.reset();
  ASSERT_TRUE(abrir());
  botao("cancelar")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(botao("cancelar"), Qt::Key_Return);
  // Return goes to the focused button: the installer ends, and the page's default of installing is
  // not taken.
  EXPECT_EQ(encerrado_, 0);
  EXPECT_EQ(tela_->etapaTela(), 1);
}

TEST_F(InstallerScreenTest, FailureAtTheDatabaseShowsTheErrorBoxAndDetails) {
  // an existing database whose upgrade fails
  montar();
  bool pronto = false;
  // A complete installation leaves a real database in home_, so the next one has something to
  // upgrade.
  servico_->executarInstalacaoCompleta([&](bool) { pronto = true; });
  QTRY_VERIFY_WITH_TIMEOUT(pronto, 60000);
  // Closes the database opened by the first installation before a new service works on the same
  // folder.
  DatabaseHelper::instance().close();
  // The text of the exception is looked for later in the error box, which shows that the cause
  // reaches the user.
  montar([](Database&) { throw std::runtime_error("coluna recusada"); });
  QTest::mouseClick(botao("instalar"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(servico_->progress().isError, 60000);
  QApplication::processEvents();
  EXPECT_EQ(textoRotuloInst(tela_.get(), "estadoEtapa1"), QStringLiteral("Concluído"));
  EXPECT_EQ(textoRotuloInst(tela_.get(), "estadoEtapa2"), QStringLiteral("Concluído"));
  // The step that failed keeps its "Processando..." text; the two before it stay finished.
  EXPECT_EQ(textoRotuloInst(tela_.get(), "estadoEtapa3"), QStringLiteral("Processando..."));
  EXPECT_TRUE(textoRotuloInst(tela_.get(), "textoErro").contains(QStringLiteral("coluna recusada")));
  // The technical text is not merely hidden: its label does not exist until the details are asked
  // for.
  EXPECT_FALSE(tela_->findChild<QLabel*>("erroTecnico"));
  QTest::mouseClick(botao("verDetalhes"), Qt::LeftButton);
  ASSERT_TRUE(tela_->findChild<QLabel*>("erroTecnico"));
  EXPECT_EQ(botao("verDetalhes")->text(), QStringLiteral("Ocultar"));
  salvarTelaInstalador(tela_.get(), "instalador_falha.png");
  // A new attempt starts with the details closed. The same failing upgrade is still in place, so
  // it ends in an error again.
  QTest::mouseClick(botao("tentarNovamente"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(tela_->findChild<QLabel*>("erroTecnico"));
  QTRY_VERIFY_WITH_TIMEOUT(servico_->progress().isError, 60000);
}

TEST_F(InstallerScreenTest, CloseAndCancelEndTheInstaller) {
  montar();
  QTest::mouseClick(botao("cancelar"), Qt::LeftButton);
  EXPECT_EQ(encerrado_, 0);
  // Cleared so that the second button has to report its own end.
  encerrado_.reset();
  QTest::mouseClick(botao("fecharJanela"), Qt::LeftButton);
  EXPECT_EQ(encerrado_, 0);
}

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta_.isValid());
    // The first function stands in for starting a program and the second for ending this one; both
    // only note what they were given.
    AppRestartService::definirProcessosParaTestes(
        {[this](const QString& programa, const QStringList& args, QString* erro) {
           iniciados_.append(QStringList{programa} + args);
           // what the new program would find: the folder free
           InstanciaUnica nova(pasta_.path(), {});
           livreAoIniciar_ = nova.reservar() == InstanciaUnica::Resultado::primeira;
           // Frees the folder again, so this check does not keep it from whoever wants it after a
           // failed start.
           nova.liberar();
           if (falhar_ && erro) *erro = QStringLiteral("arquivo não encontrado");
           return !falhar_;
         },
         [this](int c) { encerrado_ = c; }});
  }
  void TearDown() override {
    AppRestartService::redefinirProcessos();
    // The countdown refuses to be rejected, so a dialog left open is deleted outright; otherwise
    // the next test could find it by name.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("RestartCountdownDialog")) delete w;
  }
  QDialog* dialogo() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("RestartCountdownDialog") && w->isVisible())
        return qobject_cast<QDialog*>(w);
    return nullptr;
  }

  QTemporaryDir pasta_;
  QList<QStringList> iniciados_;
  bool falhar_ = false;
  bool livreAoIniciar_ = false;
  std::optional<int> encerrado_;
};

TEST_F(RestartTest, CountdownRestartsOnceAfterThreeSeconds) {
  QWidget base;
  base.show();
  AppRestartService::showRestartDialog(&base, QStringLiteral("O banco foi trocado."), QStringLiteral("Banco alterado"));
  QDialog* d = dialogo();
  ASSERT_TRUE(d);
  auto* contagem = d->findChild<QLabel*>("contagem");
  EXPECT_EQ(contagem->text(), QStringLiteral("Reiniciando automaticamente em 3 segundos..."));
  salvarTelaInstalador(d, "reinicio_contagem.png");
  // Each limit is one second of countdown plus half a second of margin.
  QTRY_COMPARE_WITH_TIMEOUT(contagem->text(), QStringLiteral("Reiniciando automaticamente em 2 segundos..."), 1500);
  QTRY_COMPARE_WITH_TIMEOUT(contagem->text(), QStringLiteral("Reiniciando automaticamente em 1 segundo..."), 1500);
  EXPECT_TRUE(iniciados_.isEmpty());
  // Rejecting is what Escape does in a QDialog.
  d->reject();  // no way out of the countdown
  EXPECT_TRUE(d->isVisible());
  QTRY_COMPARE_WITH_TIMEOUT(iniciados_.size(), 1, 1500);
  EXPECT_EQ(encerrado_, 0);
  // Longer than one more tick, so a timer still running would show up as a second start.
  QTest::qWait(1200);
  EXPECT_EQ(iniciados_.size(), 1);
}

TEST_F(RestartTest, ButtonRestartsAtOnceAndOnlyOnceWithTheFolderFree) {
  // Plays the running program that holds the folder, so livreAoIniciar_ is true only if the
  // service let go of it before starting the new process.
  InstanciaUnica nossa(pasta_.path(), {});
  ASSERT_EQ(nossa.reservar(), InstanciaUnica::Resultado::primeira);
  QWidget base;
  base.show();
  AppRestartService::showRestartDialog(&base, QStringLiteral("m"), QStringLiteral("t"));
  auto* b = dialogo()->findChild<QAbstractButton*>("reiniciarAgora");
  QTest::mouseClick(b, Qt::LeftButton);
  // The second press falls on a button already disabled and must not start another process.
  QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_EQ(iniciados_.size(), 1);
  EXPECT_TRUE(livreAoIniciar_);
  EXPECT_EQ(b->text(), QStringLiteral("Reiniciando..."));
  EXPECT_FALSE(b->isEnabled());
  // The recorder puts the program before its arguments, so position 0 is the executable.
  EXPECT_EQ(iniciados_[0].value(0), QCoreApplication::applicationFilePath());
}

TEST_F(RestartTest, NewProcessThatFailsLeavesThisOneOpenHoldingTheFolder) {
  InstanciaUnica nossa(pasta_.path(), {});
  ASSERT_EQ(nossa.reservar(), InstanciaUnica::Resultado::primeira);
  falhar_ = true;
  QWidget base;
  base.show();
  AppRestartService::showRestartDialog(&base, QStringLiteral("m"), QStringLiteral("t"));
  QTest::mouseClick(dialogo()->findChild<QAbstractButton*>("reiniciarAgora"), Qt::LeftButton);
  // A failed start must not end this process, or the user would be left with no program open.
  EXPECT_FALSE(encerrado_);
  EXPECT_TRUE(dialogo()->findChild<QLabel*>("contagem")->text().contains(QStringLiteral("arquivo não encontrado")));
  salvarTelaInstalador(dialogo(), "reinicio_falha.png");
  InstanciaUnica outra(pasta_.path(), {});
  // The folder was released for the new process and has to be reserved again after the failure, so
  // another instance is refused.
  EXPECT_NE(outra.reservar(), InstanciaUnica::Resultado::primeira);  // the folder is ours again
}

TEST(RestartArgumentsTest, ApplicationSwitchesAreLeftOut) {
  // The program name, "--pdv" and "--updated" with its value "2.7.0" are dropped; "-platform xcb",
  // an option of Qt itself, is passed on with its value.
  EXPECT_EQ(AppRestartService::argumentosReinicio({"balcora", "--pdv", "-platform", "xcb", "--updated", "2.7.0"}),
            (QStringList{"-platform", "xcb"}));
  EXPECT_EQ(AppRestartService::argumentosReinicio({"balcora"}), QStringList{});
}

}  // namespace
