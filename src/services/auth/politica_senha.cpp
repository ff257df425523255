#include "services/auth/politica_senha.h"

#include "core/app_exception.h"
#include "core/security/password_security_service.h"

namespace PoliticaSenha {

const QStringList& senhasComuns() {
  static const QStringList lista{QStringLiteral("1234"), QStringLiteral("admin"), QStringLiteral("123456"),
                                 QStringLiteral("senha123"), QStringLiteral("master")};
  return lista;
}

QString erro(const QString& senha) {
  if (senha.size() < kMinimo) return QStringLiteral("A nova senha deve ter no mínimo 6 caracteres.");
  bool letra = false, digito = false;
  for (const QChar c : senha) {
    const char16_t u = c.unicode();
    letra = letra || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    digito = digito || (u >= '0' && u <= '9');
  }
  if (!letra || !digito) return QStringLiteral("A senha deve conter letras e números.");
  // the supervisor's door refuses these as master passwords: nobody's own password either
  if (senhasComuns().contains(senha.trimmed().toLower()))
    return QStringLiteral("Esta senha é comum demais. Escolha outra senha.");
  return {};
}

QString hashNovaSenha(const QString& senhaDigitada) {
  // the login compares what is typed trimmed: the rule holds for that text
  const QString senha = senhaDigitada.trimmed();
  const QString motivo = erro(senha);
  if (!motivo.isEmpty()) throw AppException(motivo);
  return PasswordSecurityService::instance().hashPassword(senha);
}

}  // namespace PoliticaSenha
