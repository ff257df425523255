#pragma once

#include <QStringList>

#include <functional>

class HostBridge;
class QWidget;

namespace AppEntry {

// Starts the application module inside the launcher's window. Returns 0 when started.
int run(HostBridge* host, const QStringList& arguments);

// Sees the arguments exactly as the module received them (used by the start-up checks).
void setArgumentsHook(std::function<void(const QStringList&)> hook);

// Runs `fazer` once on this thread, after the first frame of `janela` (or of a widget inside it)
// has been painted; or after `limiteMs`, should it never be painted (a start minimised).
void depoisDoPrimeiroQuadro(QWidget* janela, std::function<void()> fazer, int limiteMs = 1000);

}  // namespace AppEntry
