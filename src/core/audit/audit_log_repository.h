#pragma once

#include "core/audit/audit_details.h"

#include <QString>

#include <optional>

class AuditLogModel;
class DatabaseHelper;

// Optional values of a direct audit event (login screen, supervisor grants).
struct AuditLogEventOptions {
  std::optional<AuditDetails> detalhes;
  std::optional<QString> empresaId;
  std::optional<QString> entidadeId;
  std::optional<QString> entidadeTipo;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
};

// Direct writer of table audit_logs over the process-wide database. Its writes never
// throw: a failure is logged once and the caller goes on.
class AuditLogRepository {
 public:
  explicit AuditLogRepository(DatabaseHelper& helper);
  AuditLogRepository();

  // Writes the record's row, replacing a row with the same id.
  void insert(const AuditLogModel& record);
  // A record of these values alone (the text goes into motivo; the audit context is not
  // consulted), written with insert.
  void logEvent(const QString& evento, const QString& texto, const AuditLogEventOptions& options = {});

 private:
  DatabaseHelper& helper_;
};
