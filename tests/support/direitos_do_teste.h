#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/password_security_service.h"
#include "models/cargo_model.h"
#include "models/usuario_model.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"

// The guard's refusal thrown by `f`, or none (it went through, or failed for another reason).
inline std::optional<QString> recusaDoGuarda(const std::function<void()>& f) {
  try {
    f();
  } catch (const AppException& e) {
    if (e.codigo() == GuardaDeAcesso::kCodigoRecusa) return e.mensagem();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// A stored user of the main company whose one profile holds `codigos` and nothing else: no job
// title or profile name a rule could read as a manager's. Its id.
inline QString usuarioComDireitos(const std::shared_ptr<Database>& db, const QString& login,
                                  const QStringList& codigos) {
  const QString roleId = QStringLiteral("r-") + login;
  // the test's own preparation, whoever it logged in before
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  db->insert(QStringLiteral("roles"), {{QStringLiteral("id"), roleId},
                                       {QStringLiteral("nome"), QStringLiteral("Perfil ") + login},
                                       {QStringLiteral("ativo"), 1},
                                       {QStringLiteral("parametros_json"), QStringLiteral("{}")},
                                       {QStringLiteral("criado_em"), QStringLiteral("2024-01-01T00:00:00.000Z")}});
  for (const QString& c : codigos)
    db->insert(
        QStringLiteral("role_permissions"),
        {{QStringLiteral("role_id"), roleId}, {QStringLiteral("permission_code"), c}, {QStringLiteral("allowed"), 1}});
  UsuarioModel u({}, login, login, {}, QStringLiteral("Operador"), false);
  u.empresaId = QStringLiteral("empresa-principal");
  // nobody logs in with these: one hash serves them all (the key derivation is slow)
  static const QString hash = PasswordSecurityService::instance().hashPassword(QStringLiteral("senha-do-teste1"));
  u.passwordHash = hash;
  u.roles = {CargoModel::fromMap({{QStringLiteral("id"), roleId}})};
  UsuarioRepository(db).insert(u);
  return u.id;
}

// The stored user `id` logged in on this terminal, as the login leaves it for the writers to judge.
inline void entrarComo(const std::shared_ptr<Database>& db, const QString& id) {
  AutorizacaoService::instance().invalidateCache();
  const UsuarioModel u = *UsuarioRepository(db).getById(id);
  AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
}

// A new stored user holding only `codigos`, logged in on this terminal in place of whoever was.
inline UsuarioModel entrarComDireitos(const std::shared_ptr<Database>& db, const QString& login,
                                      const QStringList& codigos) {
  AuditContext::clear();
  const QString id = usuarioComDireitos(db, login, codigos);
  entrarComo(db, id);
  return *UsuarioRepository(db).getById(id);
}

// `u` deactivated by another terminal while logged in here.
inline void desativarNoutroTerminal(const std::shared_ptr<Database>& db, const UsuarioModel& u) {
  const EscopoDeOperacao outro = EscopoDeOperacao::sistema(QStringLiteral("outro terminal"));
  db->rawUpdate(QStringLiteral("UPDATE usuarios SET ativo = 0 WHERE id = ?"), {u.id});
  AutorizacaoService::instance().invalidateCache();
}

// Nobody logged in again when the test ends, however it ends.
struct SaidaDoUsuario {
  SaidaDoUsuario() = default;
  SaidaDoUsuario(const SaidaDoUsuario&) = delete;
  SaidaDoUsuario& operator=(const SaidaDoUsuario&) = delete;
  ~SaidaDoUsuario() { AuditContext::clear(); }
};

// A state the test forces as another terminal (or the program's own work) would store it, whoever is
// logged in here.
inline void comoOutroTerminal(const std::function<void()>& escrita) {
  const EscopoDeOperacao outro = EscopoDeOperacao::sistema(QStringLiteral("outro terminal do teste"));
  escrita();
}
