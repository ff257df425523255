#pragma once

#include <QString>
#include <QStringList>

// The rule for a password a person sets (user administration, recovery, company
// registration): at least 6 characters, with letters and numbers, and none of the
// common passwords. The passwords the
// installation generates itself are not set through here.
namespace PoliticaSenha {

inline constexpr int kMinimo = 6;

// Short, common passwords people try as universal master passwords: never accepted as one's own.
const QStringList& senhasComuns();

// Empty when the password, as given, follows the rule; otherwise the reason.
QString erro(const QString& senha);
// The stored form of a new password (trimmed, as the login compares it); throws AppException
// with the reason when it breaks the rule.
QString hashNovaSenha(const QString& senha);

}  // namespace PoliticaSenha
