/*
 * Holds one replaceable handler for the process and runs it on request, turning the outcome into
 * true or false.
 */
#include "services/dfe/dfe_manifesto_restart.h"

#include <exception>

#include "core/utils/log.h"

namespace DfeManifestoRestart {
namespace {
std::function<void()> g_handler;
}

void setHandler(std::function<void()> handler) { g_handler = std::move(handler); }

bool reiniciar() {
  // Tested first because calling an empty std::function throws, which would be logged as a failed
  // restart.
  if (!g_handler) {
    Log::warn(QStringLiteral("[DFE-BG-SYNC] Serviço de manifesto ainda não disponível; nada reiniciado."));
    return false;
  }
  try {
    g_handler();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[DFE-BG-SYNC] Falha ao reiniciar: ") + QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

}  // namespace DfeManifestoRestart
