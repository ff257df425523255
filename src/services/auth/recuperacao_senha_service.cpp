/*
 * Recovers a forgotten password through the central server in three calls, each needing what the
 * one before produced: a code sent by e-mail, a reset token obtained with that code, and the new
 * password sent with that token. Each call builds its own Resultado, and failures without special
 * handling pass through falhou, which picks the message. Once the server accepts the new password,
 * it is also written to the matching local user, so that this computer's login follows. That local
 * write never turns an accepted reset into a failure.
 */
#include "services/auth/recuperacao_senha_service.h"

#include "services/auth/politica_senha.h"

#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "repositories/configuracao_repository.h"
#include "services/auth/central_server_json_client.h"
#include "services/auth/porta_de_senha.h"

#include <QDateTime>

#include <QRegularExpression>

namespace {

using CentralServerJsonClient::Falha;

// Callers fill this by position (timeout, connection, refusal). All three are texts, so a swapped
// order would compile and show the wrong message.
struct Textos {
  QString tempo;
  QString conexao;
  QString recusa;
};

// Timeout is tested first because it is also a Falha other than nenhuma and would otherwise get
// the connection text. Only when the exchange itself worked is the server's own message used, with
// recusa for an empty one.
RecuperacaoSenhaService::Resultado falhou(const CentralServerJsonClient::Resposta& r, const Textos& t) {
  RecuperacaoSenhaService::Resultado out;
  if (r.falha == Falha::tempoEsgotado) {
    out.mensagem = t.tempo;
  } else if (r.falha != Falha::nenhuma) {
    out.mensagem = t.conexao;
  } else {
    out.mensagem = r.mensagem().isEmpty() ? t.recusa : r.mensagem();
  }
  if (!r.ok()) Log::warn(QStringLiteral("[LOGIN] Recuperação de senha: ") + r.erro);
  return out;
}

}  // namespace

RecuperacaoSenhaService::RecuperacaoSenhaService(QString baseUrl)
    : baseUrl_(CentralServerJsonClient::baseUrl(baseUrl)) {}

RecuperacaoSenhaService::Resultado RecuperacaoSenhaService::solicitarCodigo(const QString& email) const {
  CentralServerJsonClient::Opcoes op{timeoutMs_, true, true, caFile_};
  const auto r = CentralServerJsonClient::post(baseUrl_ + kPrefixo + QStringLiteral("/forgot-password"),
                                               {{QStringLiteral("email"), email.trimmed()}}, op);
  Resultado out;
  if (r.sucesso()) {
    out.sucesso = true;
    const QVariant m = r.corpo.value(QStringLiteral("email_masked"));
    // Shows the address as masked by the server; if that is missing, empty or not a text, the user
    // sees the address they typed.
    out.emailMascarado = m.typeId() == QMetaType::QString && !m.toString().isEmpty() ? m.toString() : email.trimmed();
    // The wait before another code may be requested, in seconds; the same 60 serves below when the
    // server gives no usable figure.
    out.segundosAguardar = 60;
    return out;
  }
  // HTTP 429 means too many requests. It is handled apart from falhou because the form also needs
  // the seconds left, which falhou does not fill in.
  if (r.ok() && r.status == 429) {
    out.mensagem = r.mensagem().isEmpty() ? QStringLiteral("Aguarde antes de solicitar novamente.") : r.mensagem();
    const QVariant s = r.corpo.value(QStringLiteral("seconds_remaining"));
    // Only a whole number is believed: 42 gives a wait of 42 seconds, while 42.5, the text "42" or
    // a missing value gives 60.
    const bool inteiro = s.typeId() == QMetaType::LongLong || s.typeId() == QMetaType::Int;
    out.segundosAguardar = inteiro ? static_cast<int>(s.toLongLong()) : 60;
    return out;
  }
  return falhou(r, {QStringLiteral("O servidor demorou para responder. Verifique sua conexão e tente novamente."),
                    QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão com a internet."),
                    QStringLiteral("Falha ao solicitar código.")});
}

RecuperacaoSenhaService::Resultado RecuperacaoSenhaService::verificarCodigo(const QString& email,
                                                                            const QString& codigo6) const {
  CentralServerJsonClient::Opcoes op{timeoutMs_, true, true, caFile_};
  const auto r =
      CentralServerJsonClient::post(baseUrl_ + kPrefixo + QStringLiteral("/verify-code"),
                                    {{QStringLiteral("email"), email}, {QStringLiteral("code"), codigo6}}, op);
  const QVariant token = r.corpo.value(QStringLiteral("reset_token"));
  // A success without a token is of no use, since redefinirSenha needs one, so it ends as a
  // refusal like a wrong code.
  if (r.sucesso() && token.isValid() && !token.isNull()) {
    Resultado out;
    out.sucesso = true;
    out.resetToken = token.toString();
    return out;
  }
  return falhou(r, {QStringLiteral("Tempo de conexão esgotado. Verifique sua conexão."),
                    QStringLiteral("Não foi possível conectar ao servidor para validar o código."),
                    QStringLiteral("Código de verificação inválido ou expirado.")});
}

RecuperacaoSenhaService::Resultado RecuperacaoSenhaService::redefinirSenha(const QString& email,
                                                                           const QString& resetToken,
                                                                           const QString& novaSenha,
                                                                           const QString& confirmacao) const {
  // the rule is the service's, not only the form's: nothing is sent for a weak password
  if (const QString motivo = validarNovaSenha(novaSenha, confirmacao); !motivo.isEmpty()) {
    Resultado out;
    out.mensagem = motivo;
    return out;
  }
  CentralServerJsonClient::Opcoes op{timeoutMs_, true, true, caFile_};
  const auto r = CentralServerJsonClient::post(baseUrl_ + kPrefixo + QStringLiteral("/reset-password"),
                                               {{QStringLiteral("email"), email},
                                                {QStringLiteral("reset_token"), resetToken},
                                                {QStringLiteral("new_password"), novaSenha},
                                                {QStringLiteral("confirm_password"), confirmacao}},
                                               op);
  // The server has already changed the password here, so the outcome is success whatever happens
  // to the local copy.
  if (r.sucesso()) {
    gravarNestaMaquina(email, novaSenha);
    Resultado out;
    out.sucesso = true;
    return out;
  }
  return falhou(r, {QStringLiteral("Tempo de resposta esgotado. Tente novamente."),
                    QStringLiteral("Falha de comunicação com o servidor ao alterar senha."),
                    QStringLiteral("Falha ao salvar a nova senha.")});
}

// Brings the local row in line with the server. It gives no result: a standard exception is caught
// and logged at the end, and the local row then keeps its old password.
void RecuperacaoSenhaService::gravarNestaMaquina(const QString& email, const QString& novaSenha) const {
  try {
    // An executor set in db_ is preferred; otherwise the application's shared database is used.
    auto db = db_ ? db_ : DatabaseHelper::instance().database();
    const QString empresa = PortaDeSenha::empresaDaInstalacao();
    // A local row may carry the company id or the tenant id. When no tenant is set, the company id
    // fills both places of the IN list, so the query keeps its fixed three parameters.
    const QString tenant = ConfiguracaoRepository(db).get(QStringLiteral("saas_tenant_id")).trimmed();
    // the one live user of that e-mail in the installation's company (its row or its tenant):
    // another company's or a deleted row keeps what it holds
    const DbRows linhas = db->rawQuery(
        QStringLiteral("SELECT id, login, nome FROM usuarios WHERE LOWER(TRIM(email)) = ? AND deletado_em IS NULL AND "
                       "(empresa_id IN (?, ?) OR empresa_id IS NULL OR empresa_id = '')"),
        {email.trimmed().toLower(), empresa, tenant.isEmpty() ? empresa : tenant});
    // No match is ordinary and passes silently: the person has no account on this computer. With
    // two or more, choosing one could give the password to the wrong account, so none is touched.
    if (linhas.size() != 1) {
      if (linhas.size() > 1)
        Log::warn(
            QStringLiteral("[LOGIN] Recuperação de senha: mais de um usuário com o e-mail nesta empresa; "
                           "nenhum alterado neste computador."));
      return;
    }
    const DbRow& u = linhas.first();
    const QString id = u.value(QStringLiteral("id")).toString();
    const QString login = u.value(QStringLiteral("login")).toString();
    // Hashed from the trimmed text, as PortaDeSenha trims what is typed before comparing: "abc123
    // " is stored as the hash of "abc123". Doing it before the transaction opens keeps the slow
    // derivation from holding the database.
    const QString hash = PoliticaSenha::hashNovaSenha(novaSenha);
    // Declared outside the transaction so that it is still alive while the update and the audit
    // row are written.
    const EscopoDeOperacao recuperacao = EscopoDeOperacao::sistema(QStringLiteral("recuperação de senha"));
    // The new hash and its audit row share one transaction: if the audit write throws, the
    // password change must not remain without its record.
    db->transaction([&](DatabaseTransaction& tx) {
      // senha is blanked with the same update, so that no older credential stays beside the new
      // hash.
      tx.update(QStringLiteral("usuarios"),
                {{QStringLiteral("senha"), QString()},
                 {QStringLiteral("password_hash"), hash},
                 {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())}},
                QStringLiteral("id = ? AND deletado_em IS NULL"), {id});
      AuditLogEventOptions o;
      o.empresaId = empresa;
      o.entidadeTipo = QStringLiteral("usuario");
      o.entidadeId = id;
      // Recovery happens before any login, so the account's owner is recorded as the actor as well
      // as the subject.
      o.usuarioId = id;
      o.usuarioNome = u.value(QStringLiteral("nome")).toString();
      o.detalhes = AuditDetails{{QStringLiteral("usuario_login"), login},
                                {QStringLiteral("origem"), QStringLiteral("recuperação de senha")}};
      // Without this the audit row would not be tied to tx and could outlive a rollback of the
      // update.
      o.executor = &tx;
      AuditLogRepository().logEvent(QStringLiteral("USUARIO_CREDENCIAL_DA_CENTRAL"),
                                    QStringLiteral("Senha de ") + login +
                                        QStringLiteral(" gravada pela recuperação de senha do servidor central"),
                                    o);
    });
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[LOGIN] Recuperação de senha: a nova senha não foi gravada neste computador: ") +
              QString::fromUtf8(e.what()));
  }
}

bool RecuperacaoSenhaService::emailValido(const QString& e) {
  static const QRegularExpression re(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  return re.match(e).hasMatch();
}

// Compares with '0' to '9' instead of using QChar::isDigit, which also accepts digits of other
// scripts. "12a-34" gives "1234", and a text without digits gives an empty one.
QString RecuperacaoSenhaService::apenasDigitos(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  return out;
}

// An empty answer means the password may be sent. The first broken rule decides the message:
// "abc12" is refused for its length even when the confirmation differs too.
QString RecuperacaoSenhaService::validarNovaSenha(const QString& nova, const QString& confirmacao) {
  if (nova.isEmpty()) return QStringLiteral("Digite a sua nova senha.");
  if (const QString motivo = PoliticaSenha::erro(nova); !motivo.isEmpty()) return motivo;
  // Compared exactly, with case and blanks, because both texts are sent to the server as they are.
  if (confirmacao != nova) return QStringLiteral("A confirmação de senha não confere.");
  return {};
}
