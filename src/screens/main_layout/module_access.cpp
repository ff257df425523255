/*
 * Answers who is logged in and what that user may do by looking up the user holder in the registry
 * anew on each call, so no answer is cached here. The full users role is tried first. If the
 * holder offers just the session role, the user is still known, but action rights, user switching,
 * supervisor release and modules beyond the POS ones are refused.
 */
#include "screens/main_layout/module_access.h"

#include "providers/app_state_registry.h"
#include "providers/shell_holder_roles.h"

UsuariosDoTerminal* ModuleAccess::usuarios_() const {
  return registry_ ? registry_->as<UsuariosDoTerminal>(HolderId::usuario) : nullptr;
}

std::optional<UsuarioDoTerminal> ModuleAccess::usuarioAtual() const {
  if (auto* u = usuarios_()) return u->usuarioDoTerminal();
  // a holder with only the session role: what it tells, no more
  if (auto* s = registry_ ? registry_->as<SessaoDeUsuario>(HolderId::usuario) : nullptr) {
    if (const auto r = s->usuarioAtual()) {
      // Just these four fields are filled; the others, podeSincronizarOuAdministrar among them,
      // keep their defaults.
      UsuarioDoTerminal u;
      u.id = r->id;
      u.nome = r->nome;
      u.empresaId = r->empresaId;
      u.somentePdv = r->somentePdv;
      return u;
    }
  }
  return std::nullopt;
}

bool ModuleAccess::somentePdv() const {
  const auto u = usuarioAtual();
  return u && u->somentePdv;
}

bool ModuleAccess::podeAcessar(const QString& resource) const {
  const auto u = usuarioAtual();
  if (!u) return false;
  // Decided before the holder is asked, so a POS-only user known just from the session role still
  // gets these two, and the holder cannot widen the list.
  if (u->somentePdv) return resource == QLatin1String("pdv") || resource == QLatin1String("vendas");
  auto* holder = usuarios_();
  if (!holder) return false;  // no check available: refuse rather than guess
  // A check that throws counts as a refusal.
  try {
    return holder->podeAcessar(resource);
  } catch (...) {
    return false;
  }
}

QString ModuleAccess::nomeParaMensagem() const {
  const auto u = usuarioAtual();
  // A name of spaces counts as missing; any other is returned untrimmed.
  if (!u || u->nome.trimmed().isEmpty()) return QStringLiteral("Atual");
  return u->nome;
}

bool ModuleAccess::podeSincronizarOuAdministrar() const {
  const auto u = usuarioAtual();
  return u && u->podeSincronizarOuAdministrar;
}

QList<UsuarioDoTerminal> ModuleAccess::usuarios() const {
  auto* u = usuarios_();
  return u ? u->usuariosCarregados() : QList<UsuarioDoTerminal>{};
}

bool ModuleAccess::temPermissaoAcao(const QString& usuarioId, const QString& acao) const {
  auto* u = usuarios_();
  try {
    return u && u->temPermissaoAcao(usuarioId, acao);
  } catch (...) {
    return false;
  }
}

void ModuleAccess::liberarPorSupervisor(const QString& login, const QString& senha, const std::optional<QString>& acao,
                                        std::function<void(std::optional<UsuarioDoTerminal>, QString)> done,
                                        const AlvoDaLiberacao& alvo) const {
  auto* u = usuarios_();
  if (!u) return done(std::nullopt, QStringLiteral("Não há usuários carregados neste terminal."));
  // Either a document id or a valor is enough to choose the targeted call.
  if (!alvo.documentoId.isEmpty() || alvo.valor)
    u->liberarPorSupervisorPara(login, senha, acao, alvo, std::move(done));
  else
    u->liberarPorSupervisor(login, senha, acao, std::move(done));
}

std::optional<UsuarioDoTerminal> ModuleAccess::usuarioGuardado(const QString& login) const {
  auto* u = usuarios_();
  return u ? u->usuarioGuardado(login) : std::nullopt;
}

void ModuleAccess::trocarUsuario(const QString& usuarioId, const QString& senha, std::function<void(bool)> done) const {
  auto* u = usuarios_();
  if (!u) return done(false);
  u->trocarParaUsuario(usuarioId, senha, std::move(done));
}

void ModuleAccess::logout() const {
  if (auto* s = registry_ ? registry_->as<SessaoDeUsuario>(HolderId::usuario) : nullptr) {
    // An exception from the holder's logout stops here and does not reach the caller.
    try {
      s->logout();
    } catch (...) {
    }
  }
}
