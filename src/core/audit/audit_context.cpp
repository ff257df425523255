/*
 * Keeps the process-wide audit identity in two slots, the current context and the company of this
 * computer, both guarded by one mutex. A separate atomic flag mirrors whether a user is logged in,
 * so that frequent checks avoid the lock. Readers receive copies, which stay valid when another
 * thread replaces the context.
 */
#include "core/audit/audit_context.h"

#include "core/utils/uuid_util.h"

#include <atomic>
#include <mutex>

namespace {

// read on every write by the write guard: no lock, no copy
std::atomic<bool> g_usuarioLogado{false};

// Workers read the context while the UI thread may replace it.
std::mutex& contextMutex() {
  static std::mutex m;
  return m;
}

// Callers must hold contextMutex while they use the returned reference; the same goes for
// installationSlot.
std::optional<AuditContext>& currentSlot() {
  static std::optional<AuditContext> slot;
  return slot;
}

std::optional<QString>& installationSlot() {
  static std::optional<QString> slot;
  return slot;
}

// Blank text counts as absent, but a value that passes is returned untrimmed.
std::optional<QString> contextoNaoVazio(const std::optional<QString>& v) {
  if (!v || v->trimmed().isEmpty()) return std::nullopt;
  return v;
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
  // The mutex is not recursive, so code that holds it must use currentSlot and not call current().
  if (!currentSlot()) currentSlot() = systemContext();
  return *currentSlot();
}

void AuditContext::setUsuario(const std::optional<QString>& empresaId, const std::optional<QString>& filialId,
                              const QString& usuarioId, const QString& usuarioNome) {
  std::lock_guard lock(contextMutex());
  if (!currentSlot()) currentSlot() = systemContext();
  const AuditContext& previous = *currentSlot();
  // A blank company falls back to the previous one, whereas the store falls back only when it is
  // absent.
  const std::optional<QString> empresa = contextoNaoVazio(empresaId) ? empresaId : previous.empresaId();
  // The new context is complete before it is assigned, so reading from previous is still valid
  // here.
  currentSlot() =
      AuditContext(AuditSource::user, usuarioNome, empresa, filialId ? filialId : previous.filialId(), usuarioId);
  // Updated under the lock together with the slot, but read without it. A blank user id leaves the
  // flag false.
  g_usuarioLogado = !usuarioId.trimmed().isEmpty();
}

void AuditContext::clear() {
  std::lock_guard lock(contextMutex());
  currentSlot() = systemContext();
  g_usuarioLogado = false;
}

bool AuditContext::haUsuarioLogado() { return g_usuarioLogado.load(std::memory_order_relaxed); }

void AuditContext::setEmpresaDaInstalacao(const std::optional<QString>& empresaId) {
  std::lock_guard lock(contextMutex());
  installationSlot() = contextoNaoVazio(empresaId);
}

std::optional<QString> AuditContext::empresaDaInstalacao() {
  std::lock_guard lock(contextMutex());
  return installationSlot();
}

void AuditContext::seguirEmpresaRenomeada(const QString& antigo, const QString& novo) {
  if (antigo.isEmpty() || novo.isEmpty()) return;
  std::lock_guard lock(contextMutex());
  // Only the field is edited: building a new context would draw a new operation id.
  if (currentSlot() && currentSlot()->empresaId_ == antigo) currentSlot()->empresaId_ = novo;
  // An empty slot compares unequal to a text, so it stays empty.
  if (installationSlot() == antigo) installationSlot() = novo;
}

std::optional<QString> AuditContext::empresaDoRegistro(const std::optional<QString>& propria) {
  if (contextoNaoVazio(propria)) return propria;
  std::lock_guard lock(contextMutex());
  if (currentSlot() && contextoNaoVazio(currentSlot()->empresaId())) return currentSlot()->empresaId();
  return installationSlot();
}
