#include "core/audit/audit_log_repository.h"

#include "core/audit/audit_log_model.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"

namespace {

QString describe(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->mensagem();
  return QString::fromUtf8(e.what());
}

void warnLost(const QString& error) {
  Log::warn(QStringLiteral("[AuditService] Erro ao gravar auditoria (não-bloqueante): ") + error);
}

}  // namespace

AuditLogRepository::AuditLogRepository(DatabaseHelper& helper) : helper_(helper) {}

AuditLogRepository::AuditLogRepository() : helper_(DatabaseHelper::instance()) {}

void AuditLogRepository::insert(const AuditLogModel& record) {
  try {
    helper_.database()->insert(QStringLiteral("audit_logs"), record.toMap(), ConflictAlgorithm::Replace);
  } catch (const std::exception& e) {
    warnLost(describe(e));
  } catch (...) {
    warnLost(QStringLiteral("erro desconhecido"));
  }
}

void AuditLogRepository::logEvent(const QString& evento, const QString& texto, const AuditLogEventOptions& options) {
  try {
    AuditLogFields f;
    f.evento = evento;
    f.motivo = texto;
    f.detalhes = options.detalhes.value_or(AuditDetails());
    f.empresaId = options.empresaId;
    f.entidadeId = options.entidadeId;
    f.entidadeTipo = options.entidadeTipo;
    f.usuarioId = options.usuarioId;
    f.usuarioNome = options.usuarioNome;
    insert(AuditLogModel(std::move(f)));
  } catch (const std::exception& e) {
    warnLost(describe(e));
  }
}
