#include "services/fiscal/dfe_manifesto_background_service.h"

#include "core/utils/log.h"

DfeManifestoBackgroundService& DfeManifestoBackgroundService::instance() {
  static DfeManifestoBackgroundService service;
  return service;
}

void DfeManifestoBackgroundService::inicializar() {
  if (started_) return;
  started_ = true;
  Log::info(QStringLiteral("[DFE-BG-SYNC] Serviço do Manifesto SEFAZ indisponível nesta versão."));
}
