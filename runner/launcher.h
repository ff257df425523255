#pragma once

#include <QString>

#include <string>
#include <vector>

class EngineWindow;

namespace Launcher {

// "data" beside the program: where the application module and its assets live.
QString dataFolder();
QString moduleLibraryPath();
QString windowTitle();

// Loads the module and calls its entry point with the arguments. False when the library
// or its entry point is missing, or the entry reports failure.
bool startModule(EngineWindow& window, const QString& libraryPath, const std::vector<std::string>& arguments);

// The whole launcher after the process is prepared: window, module, event loop.
// Exit code 0 after a normal end of the loop, 1 when the window or module cannot start.
int run(const std::vector<std::string>& arguments);

}  // namespace Launcher
