#include "services/auth/recuperacao_senha_service.h"

#include "services/auth/politica_senha.h"

#include "core/utils/log.h"
#include "services/auth/central_server_json_client.h"

#include <QRegularExpression>

namespace {

using CentralServerJsonClient::Falha;

struct Textos {
  QString tempo;
  QString conexao;
  QString recusa;
};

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
    out.emailMascarado = m.typeId() == QMetaType::QString && !m.toString().isEmpty() ? m.toString() : email.trimmed();
    out.segundosAguardar = 60;
    return out;
  }
  if (r.ok() && r.status == 429) {
    out.mensagem = r.mensagem().isEmpty() ? QStringLiteral("Aguarde antes de solicitar novamente.") : r.mensagem();
    const QVariant s = r.corpo.value(QStringLiteral("seconds_remaining"));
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
  if (r.sucesso()) {
    Resultado out;
    out.sucesso = true;
    return out;
  }
  return falhou(r, {QStringLiteral("Tempo de resposta esgotado. Tente novamente."),
                    QStringLiteral("Falha de comunicação com o servidor ao alterar senha."),
                    QStringLiteral("Falha ao salvar a nova senha.")});
}

bool RecuperacaoSenhaService::emailValido(const QString& e) {
  static const QRegularExpression re(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  return re.match(e).hasMatch();
}

QString RecuperacaoSenhaService::apenasDigitos(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  return out;
}

QString RecuperacaoSenhaService::validarNovaSenha(const QString& nova, const QString& confirmacao) {
  if (nova.isEmpty()) return QStringLiteral("Digite a sua nova senha.");
  if (const QString motivo = PoliticaSenha::erro(nova); !motivo.isEmpty()) return motivo;
  if (confirmacao != nova) return QStringLiteral("A confirmação de senha não confere.");
  return {};
}
