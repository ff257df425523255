#include "services/session/session_manager_service.h"

#include "core/utils/log.h"

SessionManagerService& SessionManagerService::instance() {
  static SessionManagerService service;
  return service;
}

void SessionManagerService::encerrarSessao(const QString& motivo) {
  Log::info(QStringLiteral("[SESSION] Nenhuma sessão de login aberta para encerrar (%1).").arg(motivo));
}
