/*
 * Checks a typed login and password against the local users and answers with either the accepted
 * user or the message to show. In conferir the order carries the rules: the texts are checked for
 * size, the user is looked up, an attempt is reserved, the password is verified, the count is
 * released, and only then are the active flag and the store checked. From the reservation on, each
 * refusal leaves an audit row. The attempt limit and the lock time are shared by the whole process
 * and read again on each call.
 */
#include "services/auth/porta_de_senha.h"

#include <QSysInfo>

#include <atomic>

#include "core/audit/audit_context.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/security/password_security_service.h"
#include "repositories/usuario_repository.h"
#include "services/auth/login_tentativas.h"
#include "services/empresa/empresa_principal.h"
#include "services/terminal/terminal_service.h"

namespace {

// Atomic, since conferir reads them on a worker while another thread may be calling setLimites.
std::atomic<int> gLimite{5};
std::atomic<int> gBloqueio{300};

// Checked when no stored value can be, so an unknown login costs what a known one does.
const QString kHashFicticioPorta = QStringLiteral(
    "$argon2id$v=19$m=65536,t=2,p=1$ZjQ2MjE2Yzc4NmFiZTk0Nw==$RlQYgXhdzgNRaH10L6EYaBLfxnyai1xz4LfYAcUPKy4=");

// Who typed is the user logged in (nobody at the login); the account tried is what the row is
// about: a wrong password at an administrator's release is never the administrator's act.
void auditarPorta(const QString& evento, const QString& texto, const QString& empresaId,
                  const std::optional<UsuarioModel>& u) {
  AuditLogEventOptions o;
  o.empresaId = empresaId;
  o.entidadeTipo = QStringLiteral("usuario");
  const AuditContext atual = AuditContext::current();
  // With nobody logged in the actor fields stay unset, and only the entity fields below tell which
  // account was tried.
  if (const std::optional<QString> logado = atual.usuarioId(); logado && !logado->isEmpty()) {
    o.usuarioId = *logado;
    o.usuarioNome = atual.usuarioNome();
  }
  if (u) {
    o.entidadeId = u->id;
    o.detalhes = AuditDetails{{QStringLiteral("usuario_tentado_id"), u->id},
                              {QStringLiteral("usuario_tentado_nome"), u->nome},
                              {QStringLiteral("usuario_tentado_login"), u->login}};
  }
  AuditLogRepository().logEvent(evento, texto, o);
}

// A user without a company passes for whichever company is asked for, which is why the look-up
// loop ranks such a user below an exact match.
bool daEmpresa(const UsuarioModel& u, const QString& empresaId) {
  return u.empresaId.isEmpty() || u.empresaId == empresaId;
}

}  // namespace

void PortaDeSenha::setLimites(int tentativas, int bloqueioSegundos) {
  gLimite = tentativas;
  gBloqueio = bloqueioSegundos;
}
int PortaDeSenha::limiteTentativas() { return gLimite; }
int PortaDeSenha::bloqueioSegundos() { return gBloqueio; }

QString PortaDeSenha::empresaDaInstalacao(const QString& preferida) {
  // The principal company wins over the argument: preferida counts only while no principal id is
  // stored, and the default company only when both are blank.
  if (const auto principal = EmpresaPrincipal::id(); principal && !principal->trimmed().isEmpty()) return *principal;
  return preferida.trimmed().isEmpty() ? UsuarioRepository::kEmpresaPadrao : preferida.trimmed();
}

PortaDeSenha::Resultado PortaDeSenha::conferir(const Pedido& p) {
  Resultado r;
  const QString login = p.login.trimmed();
  const QString senha = p.senha.trimmed();
  // Refused before any database work or key derivation, so no attempt is counted and no audit row
  // written. A text of exactly 256 characters still passes.
  if (login.isEmpty() || senha.isEmpty() || login.size() > 256 || senha.size() > 256) {
    r.mensagem = kMsgIncorretos;
    return r;
  }
  auto db = DatabaseHelper::instance().database();
  // the count is this installation's, as the login screen's; the look-up is the company's
  const QString empresaChave = empresaDaInstalacao();
  const QString empresaId = p.empresaId.trimmed().isEmpty() ? empresaChave : p.empresaId.trimmed();
  const QString prefixo = p.porta.isEmpty() ? QString() : p.porta + QStringLiteral(": ");

  // the login of this company only: another company's user of the same login is nobody here
  std::optional<UsuarioModel> usuario;
  for (const UsuarioModel& c : UsuarioRepository(db).getCandidatesByLogin(login)) {
    if (!daEmpresa(c, empresaId)) continue;
    usuario = c;
    if (!c.empresaId.isEmpty()) break;  // one of this company before one without a company
  }
  const LoginTentativas tentativas(db, gLimite, gBloqueio);
  // For an unknown login the audit row carries a short hash, not the typed text.
  const QString loginAuditado =
      usuario ? usuario->login : QStringLiteral("(hash do login digitado: %1)").arg(tentativas.hashCurto(login));
  // counted against this door at this terminal: a cashier's wrong passwords lock no other door
  const QString terminal = TerminalService::instance().deviceId().value_or(QSysInfo::machineHostName());
  // Keyed by the installation's company and not by empresaId, so a request naming another company
  // does not start a fresh count.
  const QString chave = tentativas.chave(empresaChave, login, p.porta, terminal);
  // The attempt is claimed before the slow verification. The failure path below does no counting
  // of its own, and liberar is reached only with an accepted password.
  if (!tentativas.reservar(chave)) {
    auditarPorta(QStringLiteral("USER_LOGIN_BLOCKED_ATTEMPTS"),
                 prefixo + QStringLiteral("bloqueado por excesso de tentativas: ") + loginAuditado, empresaId, usuario);
    // The lock may run out between the two calls; the floor of 1 keeps the message from announcing
    // zero seconds.
    r.mensagem = LoginTentativas::mensagemBloqueio(std::max<qint64>(1, tentativas.segundosDeBloqueio(chave)));
    return r;
  }

  auto& pss = PasswordSecurityService::instance();
  bool aceita = false;
  QString armazenada;
  if (usuario) {
    // The senha column is consulted only while password_hash is empty, so writers of a hash also
    // blank senha.
    armazenada = usuario->passwordHash.isEmpty() ? usuario->senha : usuario->passwordHash;
    // propria is set in this same assignment and stays false when the emergency password is what
    // opens the door.
    if (!armazenada.trimmed().isEmpty()) aceita = r.propria = pss.verifyPassword(senha, armazenada);
    if (!aceita && usuario->isAdmin && !p.emergencia.trimmed().isEmpty())
      aceita = pss.verifyPassword(senha, p.emergencia);
  }
  // An Argon2id value has already cost one derivation above. An absent value or one in another
  // form has not, so the fictitious hash is verified and its result dropped.
  if (!aceita && !armazenada.trimmed().startsWith(QLatin1String("$argon2id$")))
    pss.verifyPassword(senha, kHashFicticioPorta);

  if (!aceita) {
    auditarPorta(QStringLiteral("USER_LOGIN_FAILED"),
                 prefixo + (usuario ? QStringLiteral("senha incorreta digitada")
                                    : QStringLiteral("usuário inexistente nesta empresa ") + loginAuditado),
                 empresaId, usuario);
    // When this very failure brings the lock, the user reads the waiting time at once instead of
    // the plain refusal.
    const qint64 resta = tentativas.segundosDeBloqueio(chave);
    r.mensagem = resta > 0 ? LoginTentativas::mensagemBloqueio(resta) : kMsgIncorretos;
    return r;
  }
  // The password was right, so the count is released even if the account is then refused. The
  // specific refusals below are therefore told only to someone who knows the password.
  tentativas.liberar(chave);
  if (!usuario->ativo) {
    auditarPorta(QStringLiteral("USER_LOGIN_BLOCKED_INACTIVE"), prefixo + QStringLiteral("usuário inativo"), empresaId,
                 usuario);
    r.mensagem = QStringLiteral("Este usuário está inativo no sistema.");
    return r;
  }
  if (usuario->temRestricaoFilial() && !p.filialId.trimmed().isEmpty() &&
      !usuario->podeAcessarFilial(p.filialId.trimmed())) {
    auditarPorta(QStringLiteral("USER_LOGIN_BLOCKED_BRANCH_SCOPE"),
                 prefixo + QStringLiteral("usuário sem permissão para operar na filial ") + p.filialId.trimmed(),
                 empresaId, usuario);
    r.mensagem = QStringLiteral("Usuário sem permissão para operar nesta filial.");
    return r;
  }
  r.usuario = usuario;
  return r;
}
