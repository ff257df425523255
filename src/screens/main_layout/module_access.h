#pragma once

#include "providers/main_layout_holder_roles.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppStateRegistry;

// The one place where the frame asks who is logged in and what that user may open.
// It reads the users holder through its roles; while no holder offers the module check,
// every module that needs a right reads as refused.
class ModuleAccess {
 public:
  explicit ModuleAccess(AppStateRegistry* registry) : registry_(registry) {}

  std::optional<UsuarioDoTerminal> usuarioAtual() const;
  bool somentePdv() const;
  // The module check: nobody logged in refuses; a POS-only user is allowed "pdv" and
  // "vendas" only.
  bool podeAcessar(const QString& resource) const;
  // The name used in refusals: the user's name, or "Atual".
  QString nomeParaMensagem() const;
  // Whether the frame may be left for the back office at the end of the POS.
  bool podeSincronizarOuAdministrar() const;

  QList<UsuarioDoTerminal> usuarios() const;
  bool temPermissaoAcao(const QString& usuarioId, const QString& acao) const;
  // These answer later through `done` (never with a holder missing: then false at once).
  // The active user of that login as stored now (see UsuariosDoTerminal::usuarioGuardado).
  std::optional<UsuarioDoTerminal> usuarioGuardado(const QString& login) const;
  void trocarUsuario(const QString& usuarioId, const QString& senha, std::function<void(bool)> done) const;
  void liberarPorSupervisor(const QString& login, const QString& senha, const std::optional<QString>& acao,
                            std::function<void(std::optional<UsuarioDoTerminal>, QString)> done,
                            const AlvoDaLiberacao& alvo = {}) const;
  void logout() const;

 private:
  UsuariosDoTerminal* usuarios_() const;
  AppStateRegistry* registry_;
};
