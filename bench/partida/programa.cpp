// The program as installed, started by the start-up bench: the launcher's window with the
// application module loaded from the build's data folder, as balcora starts it, until the window
// is exposed and painted once; then "pronto", and after a second of idle event loop the resident
// memory ("memoria_anonima <KiB>", then "memoria <KiB>"); then the window is closed as a user closes
// it and the process ends as the program's does, so that the next start finds what a user's finds
// (the database closed, the folder released). With --vazia it shows a bare Qt window the same way
// instead; with --queda the process ends at once after the figures, as one that crashed or was
// killed, leaving its log and its lock behind for the next start.
#include "engine_window.h"
#include "launcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <unistd.h>
#include <cstdio>
#include <memory>

namespace {

// A figure of /proc/self/status in KiB: VmRSS is all resident pages, RssAnon those of the heap,
// the stacks and the written pages of the libraries, RssFile the mapped pages of the files.
long statusKiB(const QByteArray& campo) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(campo + ':')) return line.mid(campo.size() + 1).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

void esperarPrimeiroQuadro(QMainWindow& janela) {
  while (!janela.isVisible() || !janela.windowHandle() || !janela.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  janela.repaint();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Balcora"));
  QApplication::setOrganizationName(QStringLiteral("com.balcora"));
  const QByteArrayList opcoes(argv + 1, argv + argc);
  const bool vazia = opcoes.contains("--vazia");
  std::unique_ptr<QMainWindow> janela;
  if (vazia) {
    janela = std::make_unique<QMainWindow>();
    janela->setCentralWidget(new QWidget);
    janela->showMaximized();
  } else {
    auto motor = std::make_unique<EngineWindow>();
    if (!motor->create(Launcher::windowTitle(), QPoint(10, 10), QSize(1280, 720))) return 1;
    registerHostPlugins(*motor);
    if (!Launcher::startModule(*motor, QString::fromUtf8(BALCORA_MODULO_APP), {})) return 1;
    motor->showOnFirstFrame();
    janela = std::move(motor);
  }
  esperarPrimeiroQuadro(*janela);
  std::printf("pronto\n");
  std::fflush(stdout);
  // idle at the first window: what the start-up's deferred work leaves resident
  QElapsedTimer ocioso;
  ocioso.start();
  while (ocioso.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  std::printf("memoria_anonima %ld\n", statusKiB("RssAnon"));
  std::printf("memoria %ld\n", statusKiB("VmRSS"));
  std::fflush(stdout);
  if (opcoes.contains("--queda")) _exit(0);
  // as the launcher ends: the close goes through the module's own answer to it
  QApplication::setQuitOnLastWindowClosed(true);
  QTimer::singleShot(0, janela.get(), [&janela] { janela->close(); });
  const int codigo = QApplication::exec();
  janela.reset();
  return codigo;
}
