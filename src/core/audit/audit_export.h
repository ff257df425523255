#pragma once

#include "core/audit/audit_log_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class AuditLogModel;

// What the audit screen hands to an export: its filters as the list uses them, who asks,
// and where the file goes.
struct AuditExportPedido {
  AuditLogFiltro filtro;             // filtro.empresaId is the company of the export
  std::optional<QString> usuarioId;  // the logged-in user; absent: nobody logged in
  std::optional<QString> usuarioNome;
  QString nomeEmpresa;  // printed in the PDF header
  QString pasta;        // the user's documents folder
  QDateTime agora = QDateTime::currentDateTime();
};

struct AuditExportResultado {
  QString caminho;
  int exportados = 0;
  int deixadosDeFora = 0;  // matching rows beyond the row limit
  QString mensagem;        // the success text for the user
};

// The PDF report and the semicolon-separated file of the audit trail. Both read the rows
// that match the screen's filters (newest first, up to a row limit), write the file into
// the documents folder, record the export in the audit trail and say how many matching
// rows the limit left out. A failure throws AppException and records nothing.
class AuditExport {
 public:
  static constexpr int kLimitePdf = 500;
  static constexpr int kLimiteCsv = 10000;

  static AuditExportResultado exportarPdf(AuditLogRepository& repository, const AuditExportPedido& pedido);
  static AuditExportResultado exportarCsv(AuditLogRepository& repository, const AuditExportPedido& pedido);

  // Byte-order mark, heading line, one quoted line per record.
  static QByteArray textoCsv(const QList<AuditLogModel>& registros);
  struct CabecalhoPdf {
    QString nomeEmpresa;
    QString solicitante;
    QDateTime emitidoEm;
    int deixadosDeFora = 0;
  };
  static QByteArray documentoPdf(const QList<AuditLogModel>& registros, const CabecalhoPdf& cabecalho);

  // Trade name, else company name (only when the trade name is missing), else "Balcora".
  static QString nomeEmpresa(const QVariantMap& configuracoes);
};
