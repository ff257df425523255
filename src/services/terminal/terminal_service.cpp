#include "services/terminal/terminal_service.h"

#include "core/utils/log.h"

TerminalService& TerminalService::instance() {
  static TerminalService service;
  return service;
}

void TerminalService::inicializar(std::function<void()> done) {
  Log::info(QStringLiteral("[TerminalService] Identificação do terminal indisponível nesta versão."));
  if (done) done();
}
