#include "services/sync_service/sync_diagnostic_service.h"

#include "core/database/database_helper.h"

SyncDiagnosticService& SyncDiagnosticService::instance() {
  static SyncDiagnosticService service;
  return service;
}

SyncHealthReport SyncDiagnosticService::executarDiagnosticoCompleto() { return executarDiagnosticoCompleto({}); }

SyncHealthReport SyncDiagnosticService::executarDiagnosticoCompleto(const std::shared_ptr<Database>&) {
  SyncHealthReport r;
  r.timestamp = QDateTime::currentDateTime();
  return r;
}

const QSet<QString>& SyncDiagnosticService::tabelasForaDaCobertura() {
  static const QSet<QString> tabelas;
  return tabelas;
}
