#include "engine_window.h"
#include "screens/shell/pdv_app.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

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
