// The counter's dialogs typed at once: the key that opens a dialog and what follows it reach the
// program in one go, as from a fast hand, a programmable keyboard or a loaded machine, before the
// dialog is the focused window. Every key from the opening one on lands in the dialog's field, in
// order, and the amount stored is the amount typed.
#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "dia_da_loja_apoio.h"
#include "doubles/impressora_fake.h"
#include "main.h"
#include "providers/pdv_provider.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/pdv_screen.h"
#include "shell_test_support.h"
#include "support/guarda_outbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

Qt::Key teclaDe(QChar c) {
  if (c.isDigit()) return Qt::Key(Qt::Key_0 + c.digitValue());
  if (c.isLetter()) return Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'));
  switch (c.unicode()) {
    case ',':
      return Qt::Key_Comma;
    case ' ':
      return Qt::Key_Space;
    case '\t':
      return Qt::Key_Tab;
    case '\n':
      return Qt::Key_Return;
    default:
      return Qt::Key_unknown;
  }
}

// The opening key and the text behind it, all posted to the window the keyboard addresses now,
// before the event loop turns once: no key waits for the dialog to show.
void deUmaVez(Qt::Key abertura, const QString& texto) {
  QWidget* foco = dlAlvoDoTeclado();
  ASSERT_NE(foco, nullptr) << dlOndeEstaOFoco().toStdString();
  // the window the system holds focused, which hands each key to its focused control
  QWindow* alvo = foco->window()->windowHandle();
  ASSERT_NE(alvo, nullptr);
  const auto postar = [alvo](Qt::Key k, const QString& t) {
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, t));
    QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, t));
  };
  postar(abertura, QString());
  for (const QChar c : texto) {
    const Qt::Key k = teclaDe(c);
    ASSERT_NE(k, Qt::Key_unknown) << "no key for " << QString(c).toStdString();
    postar(k, c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c));
  }
}

// a function key inside the screen's interval, or a dialog within the navigation guard's window,
// is taken for a bounce: the cashier's next command comes later
void entreComandos() { QTest::qWait(int(AppNavigationGuardObserver::kWindowMs) + 100); }

}  // namespace

TEST(DiaDaLojaDigitacao, TheCountersDialogsTypedAtOnceStoreWhatWasTyped) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto impressoras = ImpressoraFake::instalar();
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));

  HostSemPlugins host;
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  host.window.show();
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));

  QPushButton* demo = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (demo = host.window.findChild<QPushButton*>("semEmpresaDemo")) && demo->isVisible(); }, 15000));
  ASSERT_TRUE(waitUntil([&] { return demo->hasFocus(); }));
  QTest::keyClick(demo, Qt::Key_Return);
  ASSERT_TRUE(waitUntil(
      [&] {
        auto* senha = host.window.findChild<QLineEdit*>("loginSenha");
        return senha && senha->isVisible() && senha->text() == QLatin1String("618");
      },
      60000));
  GuardaDoTeste guarda;
  guarda.armar(DatabaseHelper::instance().database());
  auto* direto = host.window.findChild<QPushButton*>("loginEntrarDiretoPdv");
  ASSERT_NE(direto, nullptr);
  direto->click();
  MainLayout* layout = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        layout = host.window.findChild<MainLayout*>();
        return layout && layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible();
      },
      30000));
  PDVScreen* tela = layout->telaPdv();
  PDVProvider* pdv = tela->pdv();
  const auto balcaoPronto = [&] {
    return waitUntil([&] {
      QWidget* topo = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &host.window;
      if (QApplication::activeWindow() != topo) {
        topo->activateWindow();
        (void)QTest::qWaitForWindowActive(topo);
      }
      return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !tela->sugestoesAbertas() &&
             tela->campoCodigo()->hasFocus();
    });
  };
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlFecharAvisos();
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();

  // ---- F10 with the cash closed asks for the float: R$ 150,00 and Enter, at once
  entreComandos();
  deUmaVez(Qt::Key_F10, QStringLiteral("150,00\n"));
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'") == 1; }))
      << dlOndeEstaOFoco().toStdString() << "\n"
      << dlTextosVisiveis().toStdString();
  EXPECT_EQ(dlValor("SELECT valor_abertura_centavos FROM caixas WHERE status = 'ABERTO'"), 15000);
  EXPECT_TRUE(tela->campoCodigo()->text().isEmpty()) << tela->campoCodigo()->text().toStdString();
  dlFecharAvisos();

  // ---- a sale of R$ 9,50 given R$ 1,50 off (F6) at once, then paid in cash
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  dlLerCodigo(QStringLiteral("7891000000014"));
  ASSERT_TRUE(waitUntil([&] { return pdv->cart().size() == 1 && pdv->totalCentavos() == 950; }));
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  entreComandos();
  deUmaVez(Qt::Key_F6, QStringLiteral("1,50\n"));
  ASSERT_TRUE(waitUntil([&] { return pdv->totalCentavos() == 800; })) << pdv->totalCentavos() << "\n"
                                                                      << dlTextosVisiveis().toStdString();
  ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  entreComandos();
  dlTeclar(Qt::Key_F10);
  ASSERT_TRUE(waitUntil([] {
    QWidget* m = QApplication::activeModalWidget();
    return m && dlProntoParaTeclas(m);
  }));
  dlTeclar(Qt::Key_A, Qt::ControlModifier);
  dlDigitar(QStringLiteral("800"));
  dlTeclar(Qt::Key_Return);
  dlTeclar(Qt::Key_F5);
  ASSERT_TRUE(waitUntil([] { return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'") == 1; }, 15000))
      << dlTextosVisiveis().toStdString();
  pdv->aguardarGravacoes();
  EXPECT_EQ(dlValor("SELECT desconto_centavos FROM vendas WHERE status = 'FINALIZADA'"), 150);
  EXPECT_EQ(dlValor("SELECT total_centavos FROM vendas WHERE status = 'FINALIZADA'"), 800);
  ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr || (dlFecharAvisos(), false); }));

  // ---- a supply (F9) and a withdrawal (F8), amount and reason typed at once
  struct Movimento {
    Qt::Key tecla;
    const char* tipo;
    const char* digitado;
    qint64 centavos;
    const char* descricao;
  };
  const Movimento movimentos[] = {
      {Qt::Key_F9, "SUPRIMENTO", "25,00\tReforco de troco\n", 2500, "Reforco de troco"},
      {Qt::Key_F8, "SANGRIA", "40,00\tCofre\n", 4000, "Cofre"},
  };
  for (const Movimento& m : movimentos) {
    SCOPED_TRACE(m.tipo);
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
    entreComandos();
    deUmaVez(m.tecla, QString::fromLatin1(m.digitado));
    ASSERT_TRUE(waitUntil([&] {
      return dlValor("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = ?", {QString::fromLatin1(m.tipo)}) == 1;
    })) << dlOndeEstaOFoco().toStdString()
        << "\n"
        << dlTextosVisiveis().toStdString();
    EXPECT_EQ(dlValor("SELECT valor_centavos FROM movimentacoes_caixa WHERE tipo = ?", {QString::fromLatin1(m.tipo)}),
              m.centavos);
    EXPECT_EQ(dlTexto("SELECT descricao FROM movimentacoes_caixa WHERE tipo = ?", {QString::fromLatin1(m.tipo)}),
              QString::fromLatin1(m.descricao));
    EXPECT_TRUE(tela->campoCodigo()->text().isEmpty()) << tela->campoCodigo()->text().toStdString();
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr || (dlFecharAvisos(), false); }));
  }
  // R$ 150,00 + R$ 8,00 in cash + R$ 25,00 - R$ 40,00
  EXPECT_EQ(dlValor("SELECT valor_esperado_centavos FROM caixas WHERE status = 'ABERTO'"), 14300);
}
