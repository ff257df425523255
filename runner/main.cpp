// balcora: opens the main window, loads the application module and runs the event loop.
#include "arguments.h"
#include "launcher.h"
#include "platform/fuso_horario.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>

namespace {
// Uses the console of the parent process when there is one. Otherwise a new console is opened only
// under a debugger, and the output streams are then pointed at it.
void attachConsole() {
  if (AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!IsDebuggerPresent() || !AllocConsole()) return;
  FILE* f = nullptr;
  if (freopen_s(&f, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
  if (freopen_s(&f, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}

std::vector<std::string> wideArguments() {
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return {};
  std::vector<std::u16string> args;
  // wchar_t is 16 bits wide on Windows, so the text can be read as UTF-16 units; emplace_back
  // copies it before the list is released.
  for (int i = 0; i < count; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(list[i]));
  // CommandLineToArgvW returns one block, so a single LocalFree releases the list and its strings.
  LocalFree(list);
  return LauncherArguments::fromWideArguments(args);
}
}  // namespace
#endif

int main(int argc, char** argv) {
  FusoHorario::lerDoSistemaUmaVez();
#ifdef Q_OS_WIN
  attachConsole();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::vector<std::string> arguments = wideArguments();
#else
  // Taken before QApplication is built, because Qt removes the options it recognises from argc and
  // argv.
  const std::vector<std::string> arguments = LauncherArguments::fromArgv(argc, argv);
#endif
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Balcora"));
  QApplication::setOrganizationName(QStringLiteral("com.balcora"));
  const int code = Launcher::run(arguments);
#ifdef Q_OS_WIN
  CoUninitialize();
#endif
  return code;
}
