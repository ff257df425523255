#include "core/navigation/app_navigator.h"
#include "engine_window.h"
#include "screens/shell/pdv_app.h"
#include "shell_test_support.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_form_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

namespace {

struct CloseFixture {
  explicit CloseFixture(bool installerStarts) {
    window.create(QStringLiteral("t"), QPoint(0, 0), QSize(1100, 760));
    registerHostPlugins(window);
    PDVApp::Options o;
    o.instalarAoFechar = [this, installerStarts](std::function<void(bool)> done) {
      ++installerHookCalls;
      done(installerStarts);
    };
    app = new PDVApp(&window, o);
    app->start();
    window.setPreventClose(true);
    window.show();
  }
  EngineWindow window;
  PDVApp* app = nullptr;
  int installerHookCalls = 0;
};

}  // namespace

TEST(ShellClose, WithoutAReadyUpdateTheWindowClosesOnceWithInterceptionOff) {
  CloseFixture f(false);
  f.window.close();
  f.window.close();                   // a second request while the first is being answered
  EXPECT_TRUE(f.window.isVisible());  // intercepted: the answer comes later
  ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
  EXPECT_FALSE(f.window.preventClose());
  EXPECT_EQ(f.installerHookCalls, 1);
}

TEST(ShellClose, WithAReadyUpdateTheWindowHidesAndTheInstallerRunsOnce) {
  CloseFixture f(true);
  f.window.close();
  f.window.close();
  ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
  EXPECT_EQ(f.installerHookCalls, 1);
  // still intercepted: the process stays for the installer
  EXPECT_TRUE(f.window.preventClose());
  f.window.setPreventClose(false);
}

TEST(ShellClose, AFailingInstallCheckClosesNormally) {
  EngineWindow window;
  window.create(QStringLiteral("t"), QPoint(0, 0), QSize(1100, 760));
  registerHostPlugins(window);
  PDVApp::Options o;
  o.instalarAoFechar = [](std::function<void(bool)>) { throw std::runtime_error("pacote corrompido"); };
  auto* app = new PDVApp(&window, o);
  app->start();
  window.setPreventClose(true);
  window.show();
  window.close();
  ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
  EXPECT_FALSE(window.preventClose());
}

// A form with a value typed and not saved: the close asks as the menu does; "Continuar
// Editando" keeps the window (a second close asks again), "Descartar e Sair" closes it.
TEST(ShellClose, AFormWithUnsavedChangesAsksBeforeTheWindowCloses) {
  CloseFixture f(false);
  auto* campo = new QLineEdit;
  AppFormPage::Options o;
  o.children = {new AppFormSection(QStringLiteral("Dados principais"), campo)};
  auto* pagina = new AppFormPage(o);
  f.app->navigator()->push(pagina, QStringLiteral("/formulario"));
  ASSERT_TRUE(waitUntil([&] { return pagina->isVisible(); }));
  campo->setFocus();
  QTest::keyClicks(campo, QStringLiteral("Bebidas"));
  ASSERT_TRUE(pagina->hasUnsavedChanges());
  const auto responder = [](const char* botao) {
    AppButton* b = nullptr;
    if (!waitUntil(
            [&] {
              for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("formDescartarAlteracoes") && w->isVisible())
                  b = w->findChild<AppButton*>(QString::fromLatin1(botao));
              return b != nullptr;
            },
            5000))
      return false;
    QTest::qWait(AppButton::kGuardMs + 30);
    b->click();
    return true;
  };

  f.window.close();
  ASSERT_TRUE(responder("formContinuarEditando"));
  QTest::qWait(100);
  EXPECT_TRUE(f.window.isVisible());
  EXPECT_EQ(f.installerHookCalls, 0);
  EXPECT_EQ(campo->text(), QStringLiteral("Bebidas"));

  f.window.close();
  ASSERT_TRUE(responder("formDescartarESair"));
  ASSERT_TRUE(waitUntil([&] { return !f.window.isVisible(); }));
  EXPECT_EQ(f.installerHookCalls, 1);
}
