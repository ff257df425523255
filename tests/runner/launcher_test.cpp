/*
 * Checks how command-line arguments become UTF-8 strings and how the host window starts: creation,
 * plugin registration, calls over channels, closing and loading the module. The argument tests
 * need no window; each window test creates its own EngineWindow and registers the plugins before
 * it invokes a channel. The last test loads the real library from the build directory, so that
 * must be built first.
 */
#include "arguments.h"
#include "engine_window.h"
#include "launcher.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using LauncherArguments::fromArgv;
using LauncherArguments::fromUtf16;
using LauncherArguments::fromWideArguments;

TEST(LauncherArguments, DropsProgramAndKeepsOrder) {
  const char* none[] = {"balcora"};
  EXPECT_TRUE(fromArgv(1, none).empty());
  const char* pdv[] = {"balcora", "--pdv"};
  EXPECT_EQ(fromArgv(2, pdv), (std::vector<std::string>{"--pdv"}));
  const char* updated[] = {"balcora", "--updated", "2.6.69"};
  EXPECT_EQ(fromArgv(3, updated), (std::vector<std::string>{"--updated", "2.6.69"}));
}

// An invalid argument must not shift the ones after it: five entries go in, the program name goes,
// and four come out with the bad ones empty. 0xC3 opens a two-byte sequence that 0x28 cannot
// continue, and ED A0 80 would encode U+D800.
TEST(LauncherArguments, InvalidTextBecomesEmptyAndKeepsPlace) {
  const char* args[] = {"balcora", "C:\\Lojas\\Gestão", "\xC3\x28", "--caixa", "\xED\xA0\x80"};
  const auto out = fromArgv(5, args);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "C:\\Lojas\\Gestão");
  EXPECT_EQ(out[1], "");  // broken sequence
  EXPECT_EQ(out[2], "--caixa");
  EXPECT_EQ(out[3], "");  // encoded surrogate is not text
}

TEST(LauncherArguments, WidePathConvertsStrictly) {
  std::u16string lone = u"a";
  lone.push_back(char16_t(0xD800));
  lone += u"z";
  // U+1F600 is two UTF-16 units forming a valid pair, so it must become one four-byte sequence,
  // unlike the lone half before it.
  const std::vector<std::u16string> wide = {u"balcora.exe", u"--pdv", u"Gestão", lone, u"\U0001F600", u"fim"};
  const auto out = fromWideArguments(wide);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "--pdv");
  EXPECT_EQ(out[1], "Gest\xC3\xA3o");
  EXPECT_EQ(out[2], "");  // lone surrogate
  EXPECT_EQ(out[3], "\xF0\x9F\x98\x80");
  EXPECT_EQ(out[4], "fim");
  EXPECT_TRUE(fromWideArguments({}).empty());
}

TEST(LauncherArguments, LongArgumentIsCutAtTheUnitLimit) {
  const std::u16string longArg(LauncherArguments::kMaxArgumentUnits + 10, u'x');
  // Each x is one unit and one UTF-8 byte, so the byte length can be compared with the unit limit.
  EXPECT_EQ(fromUtf16(longArg).size(), LauncherArguments::kMaxArgumentUnits);
  EXPECT_EQ(fromUtf16(u""), "");
}

TEST(Launcher, WindowRegistersThePluginsAndAnswersOnTheirChannels) {
  EngineWindow window;
  ASSERT_TRUE(window.create(Launcher::windowTitle(), QPoint(10, 10), QSize(1280, 720)));
  registerHostPlugins(window);
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Balcora - ")));
  EXPECT_EQ(window.geometry().size(), QSize(1280, 720));

  bool ok = false;
  window.invoke(QString::fromLatin1(HostChannels::kWindowManager), QStringLiteral("setMinimumSize"),
                {{QStringLiteral("width"), 1024}, {QStringLiteral("height"), 700}}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(window.minimumSize(), QSize(1024, 700));

  const QVariant screens =
      window.invoke(QString::fromLatin1(HostChannels::kScreen), QStringLiteral("screens"), {}, &ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(screens.toList().isEmpty());

  // `ok` is still true from the screens call, so an unknown channel has to write false, not just
  // leave it alone.
  window.invoke(QStringLiteral("desconhecido"), QStringLiteral("x"), {}, &ok);
  EXPECT_FALSE(ok);
  window.invoke(QString::fromLatin1(HostChannels::kWindowManager), QStringLiteral("naoExiste"), {}, &ok);
  EXPECT_FALSE(ok);
}

// The handler refuses each time it is asked. With prevention on, close() fails and the count is 1;
// with it off, close() succeeds and the count stays 1, which shows the handler was skipped.
TEST(Launcher, CloseIsInterceptedOnlyWhenAsked) {
  EngineWindow window;
  window.create(QStringLiteral("t"), QPoint(10, 10), QSize(300, 200));
  registerHostPlugins(window);
  window.show();
  int asked = 0;
  window.setCloseHandler([&] {
    ++asked;
    return false;
  });
  window.invoke(QString::fromLatin1(HostChannels::kWindowManager), QStringLiteral("setPreventClose"),
                {{QStringLiteral("prevent"), true}});
  EXPECT_FALSE(window.close());
  EXPECT_EQ(asked, 1);
  // Prevention was switched on through the channel and is switched off directly; both must act on
  // the same setting.
  window.setPreventClose(false);
  EXPECT_TRUE(window.close());
  EXPECT_EQ(asked, 1);
}

TEST(Launcher, MissingModuleFailsTheStart) {
  EngineWindow window;
  window.create(QStringLiteral("t"), QPoint(10, 10), QSize(300, 200));
  EXPECT_FALSE(Launcher::startModule(window, QStringLiteral("/nao/existe/libapp.so"), {"--pdv"}));
}

TEST(Launcher, RealModuleStartsAndFillsTheWindow) {
  EngineWindow window;
  window.create(QStringLiteral("t"), QPoint(10, 10), QSize(300, 200));
  registerHostPlugins(window);
  const QString lib = QDir(QStringLiteral(BALCORA_BINARY_DIR "/data")).filePath(QStringLiteral("libapp.so"));
  // Stops here with the path in the message if the library is absent, so that a missing build is
  // not mistaken for a failed start.
  ASSERT_TRUE(QFile::exists(lib)) << lib.toStdString();
  ASSERT_TRUE(Launcher::startModule(window, lib, {"--pdv"}));
  // The test sets no central widget itself, so finding one shows that the window was filled.
  EXPECT_NE(window.centralWidget(), nullptr);
}
