/*
 * Decides whether a user may perform an action by trying rules in a fixed order, where the first
 * that applies settles the answer: account state, personal exceptions, administrator, effective
 * permissions, then the older list of actions. What no rule grants is denied with a message for
 * the user. The repository pointer and the cache are touched under one mutex.
 */
#include "services/auth/autorizacao_service.h"

#include "core/database/migrations/security_catalog.h"
#include "models/usuario_model.h"
#include "repositories/usuario_repository.h"

AutorizacaoService& AutorizacaoService::instance() {
  static AutorizacaoService service;
  return service;
}

AutorizacaoService::AutorizacaoService() : repository_(std::make_shared<UsuarioRepository>()) {}
AutorizacaoService::~AutorizacaoService() = default;

void AutorizacaoService::setDatabase(std::shared_ptr<Database> database) {
  std::shared_ptr<UsuarioRepository> novo =
      database ? std::make_shared<UsuarioRepository>(std::move(database)) : std::make_shared<UsuarioRepository>();
  // The new repository is built before locking, and the old one, swapped into novo, is let go
  // after the lock is released, since novo was declared first.
  std::lock_guard lock(mutex_);
  std::swap(repository_, novo);
}

void AutorizacaoService::invalidateCache(const QString& userId) {
  std::lock_guard lock(mutex_);
  if (userId.isEmpty())
    cache_.clear();
  else
    cache_.remove(userId);
}

AuthorizationDecision AutorizacaoService::can(const std::optional<SecurityContext>&, const QString& code,
                                              const UsuarioModel& u) const {
  // A code absent from the legacy map stands for itself, so callers may pass either form.
  const QString efetivo = UsuarioModel::legacyAcaoToCode().value(code, code);
  if (!u.ativo)
    return AuthorizationDecision::deny(QStringLiteral("Sua conta de usuário está inativa. Contate o administrador."));
  if (u.isBloqueado()) {
    return AuthorizationDecision::deny(
        QStringLiteral("Conta temporariamente bloqueada. Aguarde alguns minutos antes de tentar novamente."));
  }
  // scopes admit every request here; stores are restricted where they are chosen
  for (const UsuarioPermissaoExcecaoModel& e : u.overrides) {
    // The first matching exception in list order decides. Coming before the administrator test, a
    // DENY binds administrators too, while any other effect grants the action without a look at
    // the profile.
    if (e.permissionCode != efetivo && e.permissionCode != code) continue;
    if (e.effect == OverrideEffect::DENY) {
      return AuthorizationDecision::deny(
          QStringLiteral("Você possui uma restrição específica que impede executar esta ação (") +
          (e.motivo.isEmpty() ? efetivo : e.motivo) + QStringLiteral(")."));
    }
    return AuthorizationDecision::allow();
  }
  if (u.isAdmin) return AuthorizationDecision::allow();

  // Only a user carrying no effective permissions costs a read by id; if none is found, the older
  // action list still decides.
  std::optional<PermissoesEfetivasModel> efetivas = u.effectivePermissions;
  if (!efetivas) {
    std::optional<UsuarioModel> relido;
    {
      std::shared_ptr<UsuarioRepository> repositorio;
      {
        // The lock covers just the pointer copy, so the query runs unlocked and the copy keeps the
        // repository alive if setDatabase swaps it meanwhile.
        std::lock_guard lock(mutex_);
        repositorio = repository_;
      }
      relido = repositorio->getById(u.id);
    }
    if (relido) efetivas = relido->effectivePermissions;
  }
  if (efetivas && (efetivas->can(efetivo) || efetivas->can(code)))
    return AuthorizationDecision::allow(std::nullopt, efetivas->parameters);
  if (u.acoesPermitidas.contains(efetivo) || u.acoesPermitidas.contains(code)) return AuthorizationDecision::allow();
  // an older record names the action ("vender_fiado") rather than its code
  for (const QString& a : u.acoesPermitidas)
    if (UsuarioModel::legacyAcaoToCode().value(a) == efetivo) return AuthorizationDecision::allow();
  // the right by the name the profiles screen shows, with its code for the one who sets profiles
  const QString nome = SecurityCatalog::nomeDe(efetivo);
  const QString qual =
      nome.isEmpty() ? QStringLiteral("\"%1\"").arg(efetivo) : QStringLiteral("\"%1\" (%2)").arg(nome, efetivo);
  return AuthorizationDecision::deny(QStringLiteral("Você não possui a permissão ") + qual +
                                     QStringLiteral(" para realizar esta operação."));
}
