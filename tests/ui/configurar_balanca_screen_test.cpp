// The terminal's scale set-up page on a real SQLite file with the built-in catalogue; the
// weighing test runs against the simulator and a port that does not exist.
#include "screens/configuracoes/balancas/configurar_balanca_screen.h"

#include "core/database/database_helper.h"
#include "repositories/filial_repository.h"
#include "screenshot.h"
#include "services/hardware/balanca/balanca_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/form/app_choice_fields.h"

#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Takes the scale set-up page of one registered terminal through choosing a model and port,
// testing the weighing and saving, then compares the page's state with the stored rows. The
// fixture registers the terminal before the page opens; abrir() waits for the load and testar()
// for the signal that ends a weighing test, so the checks after them see finished work. The last
// two tests use real wheel and key events to check focus, scrolling and the chosen port. A choice
// rebuilds the page, so drop-downs are looked up again after it or watched through a QPointer.
QString textoNaTelaBalanca(QWidget* raiz, const QString& nome) {
  auto* l = raiz->findChild<QLabel*>(nome);
  return l ? l->text() : QString();
}

// One notch down at `p` of the window, as the window system hands it over: to whatever is
// under the pointer there.
void girarNaJanela(QWidget* janela, QPoint p) {
  // An angle of -120 is one standard wheel notch towards the user. The pixel delta is left empty,
  // as with a plain mouse wheel.
  QWheelEvent e(p, janela->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QSpontaneKeyEvent::setSpontaneous(&e);
  // notify, not sendEvent: sendEvent would take the spontaneous mark off
  qApp->notify(janela->windowHandle(), &e);
}

class ConfigurarBalancaTelaTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    // The service is a single instance shared by the whole process, so it is reset to keep one
    // test's scale state out of the next.
    BalancaService::instance().reiniciarParaTestes();
    {
      const auto preparo = preparoDoTeste();
      // The terminal's own row must exist before a save, which also updates the scale columns of
      // loja_computadores.
      FilialRepository().adicionarComputador(terminal_);
    }
  }
  void TearDown() override {
    // The page is destroyed before the guard is checked and the database closed, so it cannot use
    // a closed connection.
    tela_.reset();
    QCoreApplication::processEvents();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  void abrir() {
    // The callback counts saves in the fixture, so a test can tell that salvar() reported back and
    // how many times.
    tela_ = std::make_unique<ConfigurarBalancaScreen>(terminal_, [this] { ++salvos_; });
    tela_->resize(1280, 900);
    tela_->show();
    QTRY_VERIFY(!tela_->carregando());
  }
  void testar(const QString& porta) {
    // The spy is created before the test starts, so a signal sent early is still counted. Each
    // call has its own spy, and the expected count is 1 even on a page tested before.
    QSignalSpy fim(tela_.get(), &ConfigurarBalancaScreen::testeTerminado);
    tela_->definirPorta(porta);
    tela_->testarPesagem();
    // The weighing must still be running when testarPesagem() returns: the page does not block
    // while it waits for the port.
    EXPECT_TRUE(tela_->testando());
    QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 1, 8000);
    QCoreApplication::processEvents();
  }
  DbRow linhaBalanca() {
    // With no stored record the row comes back empty, so a caller that needs one checks isEmpty()
    // first.
    return db()->rawQuery("SELECT * FROM terminal_balanca_configuracao WHERE terminal_id = ?", {terminal_.id}).value(0);
  }

  QTemporaryDir dir_;
  // The same object is registered, given to the page and used in the queries, so its id ties all
  // three together.
  ComputadorModel terminal_{QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                            QStringLiteral("Caixa Balança")};
  std::unique_ptr<ConfigurarBalancaScreen> tela_;
  int salvos_ = 0;
};

}  // namespace

TEST_F(ConfigurarBalancaTelaTest, WithNoTestRunTheSaveStoresNoTestResult) {
  abrir();
  // With nothing stored the page already has a model, its maker and a communication profile
  // chosen, so it can be saved without a full selection.
  EXPECT_EQ(tela_->modeloId().value_or(""), "mod-toledo-prix3");
  EXPECT_EQ(tela_->fabricanteId().value_or(""), "fab-toledo");
  EXPECT_EQ(tela_->perfilId().value_or(""), "perf-toledo-prix3-prt1");
  EXPECT_EQ(tela_->estadoTeste(), ConfigurarBalancaScreen::EstadoTeste::naoTestada);
  EXPECT_EQ(textoNaTelaBalanca(tela_.get(), "pesoAtual"), "-- kg") << "no weight is shown before a reading";
  EXPECT_TRUE(tela_->leituras().isEmpty());
  saveScreenshot(tela_.get(), "configurar_balanca_inicio");
  tela_->selecionarModeloPorId(QStringLiteral("mod-filizola-cs15"));
  // Choosing the model alone brings its protocol along; the test never sets FILIZOLA itself.
  EXPECT_EQ(tela_->protocoloId(), "FILIZOLA");
  tela_->definirPorta(QStringLiteral("/dev/ttyUSB7"));
  tela_->salvar();
  EXPECT_EQ(salvos_, 1);
  const DbRow row = linhaBalanca();
  ASSERT_FALSE(row.isEmpty());
  // A first save builds the row id from the terminal's id; a row stored earlier keeps its own.
  EXPECT_EQ(row.value("id").toString(), "tbc-" + terminal_.id);
  EXPECT_EQ(row.value("modelo_id").toString(), "mod-filizola-cs15");
  EXPECT_EQ(row.value("porta_com").toString(), "/dev/ttyUSB7");
  // Without a test both result columns stay null, so an untested scale cannot be mistaken for one
  // that failed or answered.
  EXPECT_TRUE(row.value("resultado_ultimo_teste").isNull())
      << row.value("resultado_ultimo_teste").toString().toStdString();
  EXPECT_TRUE(row.value("ultimo_teste_em").isNull());
  // The settings are compared as one exact text, so the order of the keys counts as well as their
  // values.
  EXPECT_EQ(
      row.value("configuracao_aplicada").toString(),
      R"({"baudRate":9600,"dataBits":8,"paridade":"NONE","stopBits":1,"protocoloId":"FILIZOLA","timeoutMs":1500,"tipoConexao":"SERIAL_COM"})");
  // The same save copies the port and protocol to the terminal's own row and marks the scale as
  // enabled, so the two tables must agree.
  const DbRow t = db()->rawQuery("SELECT * FROM loja_computadores WHERE id = ?", {terminal_.id}).value(0);
  EXPECT_EQ(t.value("balanca_porta").toString(), "/dev/ttyUSB7");
  EXPECT_EQ(t.value("balanca_protocolo").toString(), "FILIZOLA");
  EXPECT_EQ(t.value("balanca_habilitada").toInt(), 1);
}

// Both tests run on one page, the failure first, so the success also shows that nothing of the
// failed state is left behind.
TEST_F(ConfigurarBalancaTelaTest, AFailedTestShowsTheFailureAndNoWeightAndASuccessAddsAReading) {
  abrir();
  testar(QStringLiteral("/dev/nao-existe-balanca"));
  EXPECT_EQ(tela_->estadoTeste(), ConfigurarBalancaScreen::EstadoTeste::falhou);
  // A failure must leave no weight in the state or on the label: a stale or zero value would look
  // like a real reading.
  EXPECT_FALSE(tela_->pesoTexto().has_value());
  EXPECT_EQ(textoNaTelaBalanca(tela_.get(), "pesoAtual"), "-- kg");
  EXPECT_TRUE(textoNaTelaBalanca(tela_.get(), "textoStatus").contains("/dev/nao-existe-balanca"))
      << textoNaTelaBalanca(tela_.get(), "textoStatus").toStdString();
  EXPECT_TRUE(tela_->leituras().isEmpty());
  saveScreenshot(tela_.get(), "configurar_balanca_falha");

  testar(QStringLiteral("SIMULADOR"));
  EXPECT_EQ(tela_->estadoTeste(), ConfigurarBalancaScreen::EstadoTeste::conectada);
  EXPECT_EQ(tela_->pesoTexto().value_or(""), "1,264 kg");
  EXPECT_EQ(textoNaTelaBalanca(tela_.get(), "pesoAtual"), "1,264 kg");
  ASSERT_EQ(tela_->leituras().size(), 1);
  // The reading in the list has no unit, while the large display and the stored result carry "kg".
  EXPECT_EQ(tela_->leituras().first().peso, "1,264");
  saveScreenshot(tela_.get(), "configurar_balanca_sucesso");
  tela_->salvar();
  // The stored result joins the state and the weight text: "CONECTADA: " followed by "1,264 kg".
  EXPECT_EQ(linhaBalanca().value("resultado_ultimo_teste").toString(), "CONECTADA: 1,264 kg");
  EXPECT_FALSE(linhaBalanca().value("ultimo_teste_em").isNull());
}

TEST_F(ConfigurarBalancaTelaTest, AStoredSetUpIsRestoredAndItsEarlierTestKept) {
  TerminalBalancaConfigModel c;
  // This id does not follow the "tbc-" plus terminal id pattern, so a save that made up a new id
  // would be noticed.
  c.id = QStringLiteral("tbc-antigo");
  c.empresaId = terminal_.empresaId;
  c.terminalId = terminal_.id;
  c.modeloId = QStringLiteral("mod-elgin-dp");
  c.perfilComunicacaoId = QStringLiteral("perf-elgin-dp-toledo");
  c.portaCom = QStringLiteral("/dev/ttyS3");
  // The rate differs from the 9600 saved in the first test, so reading 4800 back points to this
  // text as its source.
  c.configuracaoAplicada = QStringLiteral(R"({"baudRate":4800,"paridade":"EVEN","protocoloId":"TOLEDO_PRT1"})");
  c.resultadoUltimoTeste = QStringLiteral("CONECTADA: 0,500 kg");
  c.atualizadoEm = QDateTime::currentDateTime();
  {
    const auto preparo = preparoDoTeste();
    db()->insert("terminal_balanca_configuracao", c.toMap());
  }
  abrir();
  EXPECT_EQ(tela_->modeloId().value_or(""), "mod-elgin-dp");
  // The stored row names no maker; the page works it out from the model.
  EXPECT_EQ(tela_->fabricanteId().value_or(""), "fab-elgin");
  EXPECT_EQ(tela_->perfilId().value_or(""), "perf-elgin-dp-toledo");
  EXPECT_EQ(tela_->porta(), "/dev/ttyS3");
  EXPECT_EQ(tela_->baudRate(), 4800);
  tela_->salvar();
  // Saving without a new test must keep both the row's id and the earlier result, since the page
  // has no reading of its own to put in its place.
  EXPECT_EQ(linhaBalanca().value("id").toString(), "tbc-antigo");
  EXPECT_EQ(linhaBalanca().value("resultado_ultimo_teste").toString(), "CONECTADA: 0,500 kg")
      << "the test stored before is kept, none is invented";
}

// The page scrolled with the wheel after a port was picked with the mouse: the port's
// drop-down keeps the focus and passes under the pointer, and the port stays as chosen.
TEST_F(ConfigurarBalancaTelaTest, TheWheelScrollsThePagePastThePortDropDownAndLeavesThePort) {
  abrir();
  tela_->resize(1366, 768);
  tela_->activateWindow();
  // A widget reports focus only in the active window, so the focus checks below need the
  // activation to be complete.
  ASSERT_TRUE(QTest::qWaitForWindowActive(tela_.get()));
  const QString escolhida = QStringLiteral("/dev/ttyUSB9");
  tela_->definirPorta(escolhida);
  QCoreApplication::processEvents();
  QScrollArea* rol = nullptr;
  for (QScrollArea* a : tela_->findChildren<QScrollArea*>())
    if (a->isVisible()) rol = a;
  ASSERT_NE(rol, nullptr);
  QScrollBar* barra = rol->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 0) << "the page must scroll at this size";
  // The drop-down is recognised by the port it holds, which must be the chosen one; a drop-down
  // showing another value is not matched.
  const auto comboDaPorta = [&]() -> QComboBox* {
    for (QComboBox* c : tela_->findChildren<QComboBox*>())
      if (c->isVisible() && c->currentData().toString() == escolhida) return c;
    return nullptr;
  };
  // Both cases matter: a focused drop-down could take the wheel for itself, and an unfocused one
  // could change just by lying under the pointer.
  for (const bool focado : {true, false}) {
    barra->setValue(0);
    QCoreApplication::processEvents();
    // If the page were rebuilt during scrolling this pointer would turn null, and the check inside
    // the loop would stop before using it.
    QPointer<QComboBox> porta = comboDaPorta();
    ASSERT_NE(porta, nullptr);
    ASSERT_GE(porta->count(), 2) << "a wheel over it could change it";
    const int indice = porta->currentIndex();
    if (focado)
      porta->setFocus(Qt::MouseFocusReason);
    else
      rol->setFocus();
    ASSERT_EQ(porta->hasFocus(), focado);
    // a notch over the page's margin tells how far one notch moves it
    girarNaJanela(tela_.get(), rol->viewport()->mapTo(tela_.get(), QPoint(6, rol->viewport()->height() / 2)));
    // The bar started at 0, so its value now is the length of one notch in pixels.
    const int passo = barra->value();
    ASSERT_GT(passo, 0);
    // the pointer one notch above the drop-down: the next notch brings it under the pointer
    const QPoint centro = porta->mapTo(tela_.get(), porta->rect().center());
    // With a notch of 60 and the centre at 400, the pointer rests at 340; after one notch the
    // centre has moved up to 340 and lies under it.
    const QPoint ponteiro(centro.x(), centro.y() - passo);
    ASSERT_GT(ponteiro.y(), rol->mapTo(tela_.get(), QPoint(0, 0)).y()) << "the pointer is over the page";
    bool passouSobre = false;
    // The loop ends at the bottom of the page, where a further notch could not move the bar and
    // the check for scrolling would fail.
    for (int i = 0; i < 4 && porta && barra->value() < barra->maximum(); ++i) {
      QWidget* sob = tela_->childAt(ponteiro);
      // childAt() may return a part inside the drop-down, so its children count too. The position
      // is taken before the notch, so the drop-down is first seen under the pointer on the second
      // pass.
      passouSobre |= sob == porta || porta->isAncestorOf(sob);
      const int antes = barra->value();
      girarNaJanela(tela_.get(), ponteiro);
      ASSERT_TRUE(porta);
      EXPECT_EQ(porta->currentIndex(), indice) << (focado ? "focused" : "unfocused") << ", notch " << i;
      EXPECT_GT(barra->value(), antes) << (focado ? "focused" : "unfocused") << ", notch " << i << ": the page scrolls";
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(passouSobre) << "the drop-down never came under the pointer";
    EXPECT_EQ(tela_->porta(), escolhida);
  }
}

// Every choice builds the page again: the keyboard stays on the drop-down that made it (so Tab
// goes on from there, not from the page's "Voltar"), and the page is not back at its top.
TEST_F(ConfigurarBalancaTelaTest, AChoiceByKeyboardKeepsTheFocusOnItsDropDown) {
  abrir();
  tela_->resize(1366, 768);
  tela_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(tela_.get()));
  // Only a visible drop-down counts, because one from the previous build may still exist under the
  // same name.
  const auto comboDoModelo = [&]() -> QComboBox* {
    for (AppDropdown* d : tela_->findChildren<AppDropdown*>(QStringLiteral("dropModelo")))
      if (d->isVisible()) return d->combo();
    return nullptr;
  };
  QTRY_VERIFY(comboDoModelo());
  QPointer<QComboBox> antes = comboDoModelo();
  ASSERT_GE(antes->count(), 2);
  antes->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(antes->hasFocus());
  const QString modelo = tela_->modeloId().value_or(QString());
  // Down is used unless the last entry is selected, then Up, so the key has an entry to move to in
  // either case.
  QTest::keyClick(antes, antes->currentIndex() + 1 < antes->count() ? Qt::Key_Down : Qt::Key_Up);
  QTRY_VERIFY(tela_->modeloId().value_or(QString()) != modelo);
  // The old drop-down must be gone or hidden first; otherwise the focus check that follows could
  // be met by the widget about to be replaced.
  QTRY_VERIFY(!antes || !antes->isVisible());
  QTRY_VERIFY(comboDoModelo() && QApplication::focusWidget() == comboDoModelo());

  // lower down, below the fold of a shorter window: the port, chosen the same way, keeps the
  // focus and the page scrolls to it
  tela_->resize(1366, 560);
  tela_->definirPorta(QStringLiteral("/dev/ttyUSB9"));  // not listed: the drop-down offers it and the others
  QCoreApplication::processEvents();
  QComboBox* porta = nullptr;
  for (QComboBox* c : tela_->findChildren<QComboBox*>())
    if (c->isVisible() && c->currentData().toString() == tela_->porta()) porta = c;
  ASSERT_NE(porta, nullptr);
  ASSERT_GE(porta->count(), 2);
  porta->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(porta->hasFocus());
  const QString portaAntes = tela_->porta();
  QTest::keyClick(porta, porta->currentIndex() + 1 < porta->count() ? Qt::Key_Down : Qt::Key_Up);
  QTRY_VERIFY(tela_->porta() != portaAntes);
  // The focused drop-down is identified by the newly chosen port, as the pointer taken before the
  // key press may belong to the page that was replaced.
  QTRY_VERIFY(qobject_cast<QComboBox*>(QApplication::focusWidget()) &&
              static_cast<QComboBox*>(QApplication::focusWidget())->currentData().toString() == tela_->porta());
  // The scroll area is looked up after the choice, so the position read is that of the rebuilt
  // page and not of the one before it.
  QScrollArea* rol = nullptr;
  for (QScrollArea* a : tela_->findChildren<QScrollArea*>())
    if (a->isVisible()) rol = a;
  ASSERT_NE(rol, nullptr);
  QTRY_VERIFY(rol->verticalScrollBar()->value() > 0);
}
