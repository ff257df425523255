#include "services/fiscal/fiscal_tabelas_update_service.h"

#include <QtConcurrent/QtConcurrentRun>

#include "core/utils/log.h"
#include "services/fiscal/rtc_classificacao_service.h"

FiscalTabelasUpdateService& FiscalTabelasUpdateService::instance() {
  static FiscalTabelasUpdateService service;
  return service;
}

void FiscalTabelasUpdateService::inicializar() {
  // the classification base loads off the start-up path; its callers wait for it if needed
  (void)QtConcurrent::run([] {
    try {
      RtcClassificacaoService::instance().garantirCarregado();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[TABELAS-FISCAIS] Base IBS/CBS não carregada: ") + QString::fromUtf8(e.what()));
    }
  });
  Log::info(QStringLiteral("[TABELAS-FISCAIS] Atualização das tabelas fiscais indisponível nesta versão."));
}
