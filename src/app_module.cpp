// The exported entry point of the application module (libapp).
#include "core/startup/instancia_unica.h"
#include "core/startup/startup_switches.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"
#include "main.h"
#include "platform/host_bridge.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>

namespace {

// Another program on the same data folder answers for it: this start ends without a window.
bool outraInstanciaAberta(HostBridge* host, const QStringList& args) {
  if (!host || StartupSwitches::parse(args).installer) return false;
  // a test run keeps its data in one temporary folder that every test program shares at once
  if (!qEnvironmentVariableIsEmpty("BALCORA_TEST_RUN")) return false;
  QString pasta;
  try {
    pasta = AppStorageService::instance().getBaseDirPath();
  } catch (const std::exception&) {
    return false;  // the start-up reports an unusable folder itself
  }
  static InstanciaUnica* const instancia = new InstanciaUnica(pasta, [host] {
    auto* janela = qobject_cast<QWidget*>(host->mainWindow());
    if (!janela) return;
    janela->setWindowState((janela->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    janela->show();
    janela->raise();
    janela->activateWindow();
  });
  switch (instancia->reservar()) {
    case InstanciaUnica::Resultado::primeira:
      return false;
    case InstanciaUnica::Resultado::outraTrazidaFrente:
      return true;
    case InstanciaUnica::Resultado::outraSemResposta:
      QMessageBox::information(
          nullptr, QStringLiteral("Balcora"),
          QStringLiteral("O Balcora já está aberto neste computador com esta pasta de dados.\n\n%1").arg(pasta));
      return true;
  }
  return false;
}

}  // namespace

#ifdef BALCORA_RELR_GLIBC
// The module's relative relocations are packed (DT_RELR): glibc opens such a module only when it
// names the glibc version that reads them. A reference to that version's symbol makes the link
// name it; nothing reads the pointer.
__asm__(".symver balcora_glibc_relr, GLIBC_ABI_DT_RELR@GLIBC_ABI_DT_RELR");
extern "C" char balcora_glibc_relr;
[[gnu::used, gnu::retain]] static void* const versaoGlibcRelr = &balcora_glibc_relr;
#endif

extern "C" Q_DECL_EXPORT int balcora_app_main(HostBridge* host, int argc, const char* const* argv) {
  QStringList args;
  args.reserve(argc);
  for (int i = 0; i < argc; ++i) {
    args.append(argv && argv[i] ? QString::fromUtf8(argv[i]) : QString());
  }
  if (outraInstanciaAberta(host, args)) return 2;
  return AppEntry::run(host, args);
}
