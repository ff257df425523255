/*
 * Checks the program's entry point: arguments reach the hook in order, the launcher's window is
 * filled, and deferred start-up work waits for the first painted frame or a time limit.
 */
#include "main.h"
#include "platform/host_bridge.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QWidget>

extern "C" int balcora_app_main(HostBridge* host, int argc, const char* const* argv);

TEST(AppEntry, ReceivesTheArgumentsAsUtf8InOrder) {
  QStringList seen;
  AppEntry::setArgumentsHook([&](const QStringList& a) { seen = a; });
  HostSemPlugins host;
  // The escaped bytes are the UTF-8 form of ã; the empty last argument must arrive as an entry and
  // not be dropped.
  const char* argv[] = {"--pdv", "Gest\xC3\xA3o", ""};
  ASSERT_EQ(balcora_app_main(&host, 3, argv), 0);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("--pdv"), QStringLiteral("Gestão"), QString()}));
  ASSERT_EQ(balcora_app_main(&host, 0, nullptr), 0);
  EXPECT_TRUE(seen.isEmpty());
  // The hook captures the local seen by reference, so it is removed before that variable goes out
  // of scope.
  AppEntry::setArgumentsHook({});
}

TEST(AppEntry, FillsTheLauncherWindowAndRefusesToStartWithoutOne) {
  HostSemPlugins host;
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  EXPECT_NE(host.window.centralWidget(), nullptr);
  EXPECT_EQ(AppEntry::run(nullptr, {}), 1);
}

namespace {
// Counts its paints and what the start-up's deferred work had done by each of them.
class Pintado final : public QWidget {
 public:
  explicit Pintado(QWidget* pai, const int& corridas) : QWidget(pai), corridas_(corridas) {}
  int pinturas = 0;
  // Stays at -1 until the first paint, which alone records the count.
  int corridasDuranteAPintura = -1;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++pinturas;
    if (corridasDuranteAPintura < 0) corridasDuranteAPintura = corridas_;
  }

 private:
  const int& corridas_;
};
}  // namespace

TEST(AppEntry, DeferredStartUpWorkRunsOnceAfterTheFirstFrameOrAfterItsLimit) {
  int corridas = 0, pinturasQuandoCorreu = -1;
  QWidget janela;
  janela.resize(300, 200);
  auto* filho = new Pintado(&janela, corridas);
  filho->resize(300, 200);
  // The 60 s limit far exceeds the 5 s wait below, so only a painted frame can make this part
  // pass.
  AppEntry::depoisDoPrimeiroQuadro(
      &janela,
      [&] {
        ++corridas;
        pinturasQuandoCorreu = filho->pinturas;
      },
      60000);
  QCoreApplication::processEvents();
  EXPECT_EQ(corridas, 0) << "ran before the window was painted";
  janela.show();
  ASSERT_TRUE(waitUntil([&] { return corridas > 0; }, 5000));
  EXPECT_EQ(filho->corridasDuranteAPintura, 0) << "ran inside the paint";
  EXPECT_GE(pinturasQuandoCorreu, 1);
  // A second frame must not run the work again.
  filho->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(corridas, 1);

  // a window that is never painted: the limit runs it, once
  int semQuadro = 0;
  QWidget escondida;
  AppEntry::depoisDoPrimeiroQuadro(
      &escondida, [&] { ++semQuadro; }, 50);
  ASSERT_TRUE(waitUntil([&] { return semQuadro > 0; }, 5000));
  // Waits past the 50 ms limit again, so a repeating timer would be noticed.
  QTest::qWait(100);
  EXPECT_EQ(semQuadro, 1);
}
