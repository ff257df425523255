#include "services/sound/pdv_sound_service.h"

#include <mutex>

#include "core/utils/log.h"

PdvSoundService& PdvSoundService::instance() {
  static PdvSoundService service;
  return service;
}

void PdvSoundService::inicializar(std::function<void(const QString&)>) {
  Log::info(QStringLiteral("[PdvSoundService] Sons do PDV indisponíveis nesta versão."));
}

void PdvSoundService::tocarEvento(const QString&) {
  // called at every scanned item: said once, not per sound
  static std::once_flag avisado;
  std::call_once(avisado,
                 [] { Log::info(QStringLiteral("[PdvSoundService] Sons do PDV indisponíveis nesta versão.")); });
}
