#pragma once

#include <QStringList>

#include <functional>

class HostBridge;

namespace AppEntry {

// Starts the application module inside the launcher's window. Returns 0 when started.
int run(HostBridge* host, const QStringList& arguments);

// Sees the arguments exactly as the module received them (used by the start-up checks).
void setArgumentsHook(std::function<void(const QStringList&)> hook);

}  // namespace AppEntry
