/*
 * Starts the application in a fixed order: create the window, register the plug-ins, load the
 * module and call its entry point, then run the event loop. The plug-ins come first because the
 * module may call them from within its entry point.
 */
#include "launcher.h"

#include "engine_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstdio>

#ifndef BALCORA_TAGLINE
// A build may define its own text; it has to be UTF-8, as windowTitle decodes it that way.
#define BALCORA_TAGLINE "Gestão comercial e PDV"
#endif

namespace Launcher {

// applicationDirPath needs the application object, so this must be called after QApplication
// exists.
QString dataFolder() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")); }

QString moduleLibraryPath() {
#if defined(Q_OS_WIN)
  return QDir(dataFolder()).filePath(QStringLiteral("app.dll"));
#elif defined(Q_OS_MACOS)
  return QDir(dataFolder()).filePath(QStringLiteral("libapp.dylib"));
#else
  return QDir(dataFolder()).filePath(QStringLiteral("libapp.so"));
#endif
}

QString windowTitle() { return QStringLiteral("Balcora - ") + QString::fromUtf8(BALCORA_TAGLINE); }

bool startModule(EngineWindow& window, const QString& libraryPath, const std::vector<std::string>& arguments) {
  // the module stays loaded for the life of the process
  auto* library = new QLibrary(libraryPath);
  library->setLoadHints(QLibrary::ExportExternalSymbolsHint);
  auto entry = reinterpret_cast<BalcoraAppMainFn>(library->resolve(kBalcoraAppMainSymbol));
  if (!entry) {
    std::fprintf(stderr, "[Launcher] Módulo da aplicação indisponível: %s\n", qPrintable(library->errorString()));
    delete library;
    return false;
  }
  // held for the life of the process, never unloaded
  static auto* const modulosCarregados = new std::vector<QLibrary*>;
  modulosCarregados->push_back(library);
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const auto& a : arguments) argv.push_back(a.c_str());
  // The pointers borrow the strings in arguments and the array has no closing null, so the module
  // must go by the count. Any result but 0 is a failure: the module's 2 for an instance already
  // open makes run return 1.
  return entry(&window, static_cast<int>(argv.size()), argv.data()) == 0;
}

int run(const std::vector<std::string>& arguments) {
  auto window = std::make_unique<EngineWindow>();
  if (!window->create(windowTitle(), QPoint(10, 10), QSize(1280, 720))) return 1;
  registerHostPlugins(*window);
  if (!startModule(*window, moduleLibraryPath(), arguments)) return 1;
  window->showOnFirstFrame();
  QApplication::setQuitOnLastWindowClosed(true);
  const int code = QApplication::exec();
  // Widgets must be destroyed while the caller's QApplication still exists.
  window.reset();
  return code;
}

}  // namespace Launcher
