#include "screens/main_layout/module_access.h"

#include "providers/app_state_registry.h"
#include "providers/shell_holder_roles.h"
#include "providers/usuario_provider.h"

namespace {
// The users holder of the users feature answers the module check itself.
UsuarioProvider* usuarioProvider(AppStateRegistry* registry) {
  return registry ? registry->as<UsuarioProvider>(HolderId::usuario) : nullptr;
}
}  // namespace

UsuariosDoTerminal* ModuleAccess::usuarios_() const {
  return registry_ ? registry_->as<UsuariosDoTerminal>(HolderId::usuario) : nullptr;
}

std::optional<UsuarioDoTerminal> ModuleAccess::usuarioAtual() const {
  if (auto* u = usuarios_()) return u->usuarioLogado();
  // a holder with only the session role: what it tells, no more
  if (auto* s = registry_ ? registry_->as<SessaoDeUsuario>(HolderId::usuario) : nullptr) {
    if (const auto r = s->usuarioAtual()) {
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
  if (u->somentePdv) return resource == QLatin1String("pdv") || resource == QLatin1String("vendas");
  auto* holder = usuarios_();
  if (!holder) {
    if (auto* p = usuarioProvider(registry_)) {
      try {
        return p->podeAcessar(resource);
      } catch (...) {
        return false;
      }
    }
    return false;  // no check available: refuse rather than guess
  }
  try {
    return holder->podeAcessar(resource);
  } catch (...) {
    return false;
  }
}

QString ModuleAccess::nomeParaMensagem() const {
  const auto u = usuarioAtual();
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
  if (!u) {
    if (auto* p = usuarioProvider(registry_)) {
      for (const UsuarioModel& m : p->usuarios()) {
        if (m.id == usuarioId) return m.temPermissaoAcao(acao);
      }
    }
    return false;
  }
  return u->temPermissaoAcao(usuarioId, acao);
}

bool ModuleAccess::senhaConfere(const QString& usuarioId, const QString& senha) const {
  auto* u = usuarios_();
  try {
    return u && u->senhaConfere(usuarioId, senha);
  } catch (...) {
    return false;
  }
}

bool ModuleAccess::trocarUsuario(const QString& usuarioId, const QString& senha) const {
  auto* u = usuarios_();
  try {
    return u && u->trocarUsuarioLogado(usuarioId, senha);
  } catch (...) {
    return false;
  }
}

void ModuleAccess::logout() const {
  if (auto* s = registry_ ? registry_->as<SessaoDeUsuario>(HolderId::usuario) : nullptr) {
    try {
      s->logout();
    } catch (...) {
    }
  }
}
