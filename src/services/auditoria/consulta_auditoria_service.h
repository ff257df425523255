#pragma once

#include <QList>
#include <QString>

#include "core/audit/audit_export.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"

// What the audit screen reads and exports, judged on the user logged in now (as stored):
// a record's before and after images (the payloads and the comparison made of them) come only
// with AUDIT_TECHNICAL_VIEW, and an export needs AUDIT_EXPORT, refused with AppException
// "ACESSO_NEGADO" before anything is read or written. Nobody logged in: everything.
class ConsultaAuditoriaService {
 public:
  static inline const QString kVerDetalhesTecnicos = QStringLiteral("AUDIT_TECHNICAL_VIEW");
  static inline const QString kExportar = QStringLiteral("AUDIT_EXPORT");

  // One page, newest first.
  static QList<AuditLogModel> pagina(AuditLogRepository& repository, int limite, const AuditLogFiltro& filtro,
                                     int offset = 0);
  static AuditExportResultado exportarPdf(AuditLogRepository& repository, const AuditExportPedido& pedido);
  static AuditExportResultado exportarCsv(AuditLogRepository& repository, const AuditExportPedido& pedido);
};
