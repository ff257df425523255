/*
 * Checks an administrator's login and password at the moment of an act, and writes the audit row
 * of what was released. conferir takes the credentials through the password door, reads the
 * accepted user again from the database and hands back that user with the act's words, or throws.
 * The caller then passes this grant to registrar with its open transaction, so the row is kept or
 * rolled back with the act itself.
 */
#include "services/auth/liberacao_do_administrador.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_log_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/porta_de_senha.h"

namespace LiberacaoDoAdministrador {

QString mensagemPedido(const QString& ato) {
  return QStringLiteral(
             "Para %1 é preciso a liberação de um administrador: informe o login e a senha de um "
             "administrador.")
      .arg(ato);
}

Concedida conferir(const std::optional<Credenciais>& c, const QString& ato, const QString& empresaId) {
  // Credentials of spaces only count as none and are refused before the password door is reached.
  // The trim serves this test alone: the door gets the text as typed.
  if (!c || c->login.trimmed().isEmpty() || c->senha.trimmed().isEmpty())
    throw AppException(mensagemPedido(ato), kCodigoRecusa);
  PortaDeSenha::Pedido porta;
  porta.login = c->login;
  porta.senha = c->senha;
  porta.empresaId = empresaId;
  porta.porta = QStringLiteral("Liberação do administrador");
  const PortaDeSenha::Resultado conferido = PortaDeSenha::conferir(porta);
  if (!conferido.usuario) throw AppException(conferido.mensagem, kCodigoRecusa);
  // as stored now: still an administrator, still active
  std::optional<UsuarioModel> admin = UsuarioRepository().getById(conferido.usuario->id);
  // A user no longer found gets the same refusal as an inactive one.
  if (!admin || !admin->ativo)
    throw AppException(QStringLiteral("Este usuário está inativo no sistema."), kCodigoRecusa);
  if (!admin->isAdmin)
    throw AppException(
        QStringLiteral("O usuário %1 não é administrador: somente um administrador libera %2.").arg(admin->nome, ato),
        kCodigoRecusa);
  return Concedida{std::move(*admin), ato};
}

void registrar(DatabaseExecutor& tx, const Concedida& c, const QString& evento, AuditDetails detalhes,
               const QString& entidadeTipo, const QString& entidadeId) {
  AuditLogEventOptions o;
  o.executor = &tx;
  const AuditContext atual = AuditContext::current();
  // who asked: the user logged in, or the administrator when nobody is
  if (const std::optional<QString> logado = atual.usuarioId(); logado && !logado->isEmpty()) {
    o.usuarioId = *logado;
    o.usuarioNome = atual.usuarioNome();
  } else {
    o.usuarioId = c.administrador.id;
    o.usuarioNome = c.administrador.nome;
  }
  // The row falls back to the default company when the administrator's record names none.
  o.empresaId =
      c.administrador.empresaId.isEmpty() ? QString(UsuarioRepository::kEmpresaPadrao) : c.administrador.empresaId;
  if (!entidadeTipo.isEmpty()) o.entidadeTipo = entidadeTipo;
  if (!entidadeId.isEmpty()) o.entidadeId = entidadeId;
  detalhes.insert(QStringLiteral("ato"), c.ato);
  detalhes.insert(QStringLiteral("autorizador_id"), c.administrador.id);
  detalhes.insert(QStringLiteral("autorizador_nome"), c.administrador.nome);
  detalhes.insert(QStringLiteral("autorizador_login"), c.administrador.login);
  // The act opens the sentence, so its first letter is raised: "alterar a senha" becomes "Alterar
  // a senha, liberado pelo administrador ...". An empty act stays empty. Both values go in one arg
  // call, so a "%2" inside the act's words is not replaced.
  AuditLogRepository().logEvent(evento,
                                QStringLiteral("%1, liberado pelo administrador %2")
                                    .arg(c.ato.left(1).toUpper() + c.ato.mid(1), c.administrador.nome),
                                o);
}

}  // namespace LiberacaoDoAdministrador
