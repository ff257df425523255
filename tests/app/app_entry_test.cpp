#include "main.h"
#include "platform/host_bridge.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>

extern "C" int balcora_app_main(HostBridge* host, int argc, const char* const* argv);

TEST(AppEntry, ReceivesTheArgumentsAsUtf8InOrder) {
  QStringList seen;
  AppEntry::setArgumentsHook([&](const QStringList& a) { seen = a; });
  HostSemPlugins host;
  const char* argv[] = {"--pdv", "Gest\xC3\xA3o", ""};
  ASSERT_EQ(balcora_app_main(&host, 3, argv), 0);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("--pdv"), QStringLiteral("Gestão"), QString()}));
  ASSERT_EQ(balcora_app_main(&host, 0, nullptr), 0);
  EXPECT_TRUE(seen.isEmpty());
  AppEntry::setArgumentsHook({});
}

TEST(AppEntry, FillsTheLauncherWindowAndRefusesToStartWithoutOne) {
  HostSemPlugins host;
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  EXPECT_NE(host.window.centralWidget(), nullptr);
  EXPECT_EQ(AppEntry::run(nullptr, {}), 1);
}
