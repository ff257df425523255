#pragma once

#include <functional>

// Restart of the DF-e background service after its polling settings change. The DF-e
// feature installs the handler; until then the call only logs that nothing was restarted.
namespace DfeManifestoRestart {

void setHandler(std::function<void()> handler);
// Runs the handler without letting its failure reach the caller; true only when it ran
// to the end (false when none is installed or it failed).
bool reiniciar();

}  // namespace DfeManifestoRestart
