#include "services/fiscal/fiscal_tabelas_update_service.h"

#include "core/utils/log.h"

FiscalTabelasUpdateService& FiscalTabelasUpdateService::instance() {
  static FiscalTabelasUpdateService service;
  return service;
}

void FiscalTabelasUpdateService::inicializar() {
  Log::info(QStringLiteral("[FISCAL-TABELAS] Atualização das tabelas fiscais indisponível nesta versão."));
}
