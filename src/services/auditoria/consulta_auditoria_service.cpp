/*
 * Stands between the audit screen and the repository and export code, applying the access checks
 * on the way. Reading a page degrades without the right, returning stripped records, while both
 * exports go through one shared check that throws and so stops them.
 */
#include "services/auditoria/consulta_auditoria_service.h"

#include "services/auth/guarda_de_acesso.h"

namespace {

void exigirExportacao() {
  GuardaDeAcesso::exigir(
      {.codigo = ConsultaAuditoriaService::kExportar, .descricao = QStringLiteral("exportar a trilha de auditoria")});
}

}  // namespace

QList<AuditLogModel> ConsultaAuditoriaService::pagina(AuditLogRepository& repository, int limite,
                                                      const AuditLogFiltro& filtro, int offset) {
  QList<AuditLogModel> registros = repository.getAll(limite, filtro, offset);
  // The right changes what each record carries, not which records come back, so limit, offset and
  // page size stay the same for both kinds of user.
  if (GuardaDeAcesso::podeVer(kVerDetalhesTecnicos)) return registros;
  for (AuditLogModel& r : registros) r = r.semImagens();
  return registros;
}

AuditExportResultado ConsultaAuditoriaService::exportarPdf(AuditLogRepository& repository,
                                                           const AuditExportPedido& pedido) {
  exigirExportacao();
  return AuditExport::exportarPdf(repository, pedido);
}

AuditExportResultado ConsultaAuditoriaService::exportarCsv(AuditLogRepository& repository,
                                                           const AuditExportPedido& pedido) {
  exigirExportacao();
  return AuditExport::exportarCsv(repository, pedido);
}
