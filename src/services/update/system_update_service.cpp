#include "services/update/system_update_service.h"

#include "core/constants/app_version.h"
#include "core/startup/startup_switches.h"
#include "core/utils/log.h"

#include <QVersionNumber>

SystemUpdateService& SystemUpdateService::instance() {
  static auto* service = new SystemUpdateService();
  return *service;
}

void SystemUpdateService::verificarPosAtualizacao(const QStringList& arguments) {
  const auto updated = StartupSwitches::parse(arguments).updatedVersion;
  if (!updated) return;
  const QVersionNumber target = QVersionNumber::fromString(*updated);
  const QVersionNumber running = QVersionNumber::fromString(AppVersion::version());
  if (running < target) {
    Log::warn(QStringLiteral("[ATUALIZAÇÃO] Versão em execução (%1) é anterior à instalada (%2).")
                  .arg(AppVersion::version(), *updated));
    return;
  }
  Log::info(QStringLiteral("[ATUALIZAÇÃO] Sistema reiniciado na versão %1.").arg(*updated));
}

void SystemUpdateService::inicializar() {
  Log::info(QStringLiteral("[ATUALIZAÇÃO] Serviço de atualização indisponível nesta versão."));
}

void SystemUpdateService::verificarAtualizacoes(bool, std::function<void(bool)> done) {
  if (done) done(false);
}

void SystemUpdateService::instalarAoFechar(std::function<void(bool)> done) {
  if (done) done(false);
}
