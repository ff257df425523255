#include "core/audit/audit_context.h"

#include "core/utils/uuid_util.h"

#include <mutex>

namespace {

// Workers read the context while the UI thread may replace it.
std::mutex& contextMutex() {
  static std::mutex m;
  return m;
}

std::optional<AuditContext>& currentSlot() {
  static std::optional<AuditContext> slot;
  return slot;
}

}  // namespace

AuditContext::AuditContext(AuditSource source, QString usuarioNome, std::optional<QString> empresaId,
                           std::optional<QString> filialId, std::optional<QString> usuarioId,
                           std::optional<QString> operationId)
    : empresaId_(std::move(empresaId)),
      filialId_(std::move(filialId)),
      usuarioId_(std::move(usuarioId)),
      usuarioNome_(std::move(usuarioNome)),
      source_(source),
      operationId_(operationId ? *operationId : UuidUtil::v7()) {}

AuditContext AuditContext::systemContext() { return AuditContext(AuditSource::system, QStringLiteral("Sistema")); }

AuditContext AuditContext::current() {
  std::lock_guard lock(contextMutex());
  if (!currentSlot()) currentSlot() = systemContext();
  return *currentSlot();
}

void AuditContext::setUsuario(const std::optional<QString>& empresaId, const std::optional<QString>& filialId,
                              const QString& usuarioId, const QString& usuarioNome) {
  std::lock_guard lock(contextMutex());
  if (!currentSlot()) currentSlot() = systemContext();
  const AuditContext& previous = *currentSlot();
  currentSlot() = AuditContext(AuditSource::user, usuarioNome, empresaId ? empresaId : previous.empresaId(),
                               filialId ? filialId : previous.filialId(), usuarioId);
}

void AuditContext::clear() {
  std::lock_guard lock(contextMutex());
  currentSlot() = systemContext();
}
