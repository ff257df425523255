/*
 * Starts the application through AppEntry::run with different argument lists and checks which
 * screen ends up in a real EngineWindow. The argument parser is first tested alone, then the same
 * switches go through a full start. The tests share one database path held by a global
 * environment, and the Window helper puts that path back before it creates its window. A test that
 * points the helper elsewhere must restore the path before its first fatal assertion.
 */
#include "core/database/database_helper.h"
#include "core/navigation/app_navigator.h"
#include "core/startup/startup_switches.h"
#include "engine_window.h"
#include "main.h"
#include "screens/installer/balcora_installer_app.h"
#include "screens/login/login_screen.h"
#include "screens/shell/banco_indisponivel_screen.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// The whole test program keeps its database in a throw-away folder.
class ShellDatabaseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    DatabaseHelper::instance().setDatabaseFilePathForTests(dir_.filePath(QStringLiteral("pdv.db")));
  }
  // Closed here because the folder is removed when the environment is destroyed, which comes after
  // TearDown; some platforms cannot delete a file that is still open.
  void TearDown() override { DatabaseHelper::instance().close(); }
  QString path() const { return dir_.filePath(QStringLiteral("pdv.db")); }

 private:
  QTemporaryDir dir_;
};
// Registered during static initialisation, so before RUN_ALL_TESTS as GoogleTest requires.
// GoogleTest owns the object: g_env only borrows it and must not be deleted.
ShellDatabaseEnvironment* g_env =
    static_cast<ShellDatabaseEnvironment*>(::testing::AddGlobalTestEnvironment(new ShellDatabaseEnvironment));

struct Window {
  Window() {
    // tests of other files point the helper at folders of their own, gone by now
    if (DatabaseHelper::instance().getDatabaseFilePath() != g_env->path()) {
      DatabaseHelper::instance().setDatabaseFilePathForTests(g_env->path());
    }
    window.create(QStringLiteral("Balcora - teste"), QPoint(10, 10), QSize(1280, 720));
    registerHostPlugins(window);
  }
  ~Window() {
    // A normal start turns close prevention on, so it is lifted first to let close() go through.
    window.setPreventClose(false);
    window.close();
  }
  // Null when the central widget is not the navigator or when another screen is on top, so the
  // tests also use it to prove that the login is absent.
  LoginScreen* login() {
    auto* nav = qobject_cast<AppNavigatorView*>(window.centralWidget());
    return nav ? qobject_cast<LoginScreen*>(nav->top()) : nullptr;
  }
  EngineWindow window;
};

}  // namespace

TEST(ShellStartup, SwitchesAreWholeCaseSensitiveArguments) {
  struct Case {
    QStringList args;
    bool installer;
    bool pdv;
  };
  const Case cases[] = {
      {{}, false, false},
      {{QStringLiteral("--pdv")}, false, true},
      {{QStringLiteral("x"), QStringLiteral("--caixa")}, false, true},
      {{QStringLiteral("--PDV")}, false, false},
      {{QStringLiteral("--pdv=1")}, false, false},
      {{QStringLiteral("-pdv"), QStringLiteral("--Caixa")}, false, false},
      {{QStringLiteral("--installer"), QStringLiteral("--pdv")}, true, true},
      {{QStringLiteral("--INSTALLER")}, false, false},
  };
  for (const auto& c : cases) {
    const auto s = StartupSwitches::parse(c.args);
    EXPECT_EQ(s.installer, c.installer) << c.args.join(' ').toStdString();
    EXPECT_EQ(s.modoPdvCaixa, c.pdv) << c.args.join(' ').toStdString();
  }
  // The version is the argument after the switch; with nothing after it, the optional stays empty.
  EXPECT_EQ(StartupSwitches::parse({QStringLiteral("--updated"), QStringLiteral("2.6.70")}).updatedVersion,
            std::optional<QString>(QStringLiteral("2.6.70")));
  EXPECT_FALSE(StartupSwitches::parse({QStringLiteral("--updated")}).updatedVersion.has_value());
}

TEST(ShellStartup, PdvOpensTheLoginInTillModeInAMaximisedProtectedWindow) {
  Window w;
  ASSERT_EQ(AppEntry::run(&w.window, {QStringLiteral("--pdv")}), 0);
  // Polled because the window may be shown and protected only after run() has returned.
  ASSERT_TRUE(waitUntil([&] { return w.window.isVisible() && w.window.preventClose(); }));
  EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Balcora"));
  EXPECT_EQ(w.window.minimumSize(), QSize(1024, 700));
  EXPECT_TRUE(w.window.isMaximized());
  ASSERT_NE(w.login(), nullptr);
  EXPECT_TRUE(w.login()->modoPdvCaixa());
  EXPECT_FALSE(w.login()->trocarEmpresa());
}

TEST(ShellStartup, WithoutArgumentsTheLoginIsNotInTillMode) {
  Window w;
  ASSERT_EQ(AppEntry::run(&w.window, {QStringLiteral("--PDV"), QStringLiteral("--pdv=1")}), 0);
  ASSERT_NE(w.login(), nullptr);
  EXPECT_FALSE(w.login()->modoPdvCaixa());
}

TEST(ShellStartup, InstallerWinsAndShowsOnlyTheInstaller) {
  Window w;
  ASSERT_EQ(AppEntry::run(&w.window, {QStringLiteral("--installer"), QStringLiteral("--pdv")}), 0);
  ASSERT_TRUE(waitUntil([&] { return w.window.isVisible(); }));
  EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Instalador - Balcora"));
  EXPECT_NE(qobject_cast<BalcoraInstallerApp*>(w.window.centralWidget()), nullptr);
  EXPECT_EQ(w.login(), nullptr);
  EXPECT_FALSE(w.window.preventClose());
  // The helper created the window at 1280x720, so this size can only come from the installer's own
  // start.
  EXPECT_EQ(w.window.size(), QSize(1060, 710));
  EXPECT_LT(w.window.minimumWidth(), 1024);  // no minimum of the application window
}

TEST(ShellStartup, AnUnopenableDatabaseShowsTheBlockingScreenInsteadOfTheLogin) {
  QTemporaryDir dir;
  Window w;
  auto& helper = DatabaseHelper::instance();
  // Drops the connection an earlier test may have left open, so that the start has to open the new
  // path.
  helper.close();
  // a folder where the file should be cannot be opened as a database
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pdv.db")));
  helper.setDatabaseFilePathForTests(dir.filePath(QStringLiteral("pdv.db")));
  testing::internal::CaptureStderr();
  const int code = AppEntry::run(&w.window, {});
  const std::string err = testing::internal::GetCapturedStderr();
  auto* nav = qobject_cast<AppNavigatorView*>(w.window.centralWidget());
  auto* screen = nav ? qobject_cast<BancoIndisponivelScreen*>(nav->top()) : nullptr;
  // Restored before the assertions: a failing ASSERT leaves the test at once, and later tests
  // would inherit the broken path.
  helper.close();
  helper.setDatabaseFilePathForTests(g_env->path());
  ASSERT_EQ(code, 0);
  EXPECT_NE(err.find("[main] Erro ao inicializar banco local na partida: "), std::string::npos) << err;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->falha().problem(), LocalDatabaseProblem::damaged);
  EXPECT_EQ(w.login(), nullptr);
}
