#include "services/sound/pdv_sound_service.h"

#include "core/utils/log.h"

PdvSoundService& PdvSoundService::instance() {
  static PdvSoundService service;
  return service;
}

void PdvSoundService::inicializar(std::function<void(const QString&)>) {
  Log::info(QStringLiteral("[PdvSoundService] Sons do PDV indisponíveis nesta versão."));
}

void PdvSoundService::tocarEvento(const QString&) {}
