/*
 * Hashes passwords with Argon2id and checks typed ones against the stored forms, recognising each
 * form by its shape. verifyPassword tries the Argon2id text, then a hex digest, then plain text,
 * and needsRehash tells the caller which values to replace after a successful login. Typed
 * passwords are trimmed both when hashed and when checked, and the two places must stay in step.
 */
#include "core/security/password_security_service.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <QCryptographicHash>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include "core/app_exception.h"

namespace {

// Writing and reading share this alphabet, and needsRehash counts on the padding for its fixed
// length.
constexpr auto kB64 = QByteArray::Base64UrlEncoding;  // "=" padding kept

}  // namespace

PasswordSecurityService& PasswordSecurityService::instance() {
  static PasswordSecurityService service;
  return service;
}

QString PasswordSecurityService::prefixo() {
  return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=%3$").arg(kMemoryKiB).arg(kIterations).arg(kParallelism);
}

QByteArray PasswordSecurityService::deriveRaw(const QByteArray& password, const QByteArray& salt) {
  QByteArray out(kHashBytes, '\0');
  const int rc = argon2id_hash_raw(kIterations, kMemoryKiB, kParallelism, password.constData(),
                                   static_cast<size_t>(password.size()), salt.constData(),
                                   static_cast<size_t>(salt.size()), out.data(), static_cast<size_t>(out.size()));
  if (rc != ARGON2_OK) {
    throw AppException(
        QStringLiteral("Falha ao derivar o hash da senha: %1").arg(QString::fromUtf8(argon2_error_message(rc))));
  }
  return out;
}

// Judged by shape alone: 64 hex digits of either case. A plain password of that shape is therefore
// treated as a digest.
bool PasswordSecurityService::isSha256Hex(const QString& value) {
  if (value.size() != 64) return false;
  for (const QChar c : value) {
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

// The salt is new on each call, so hashing the same password twice gives different texts; compare
// through verifyPassword, not by equality.
QString PasswordSecurityService::hashPassword(const QString& password) const {
  QByteArray salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) {
    throw AppException(QStringLiteral("Falha ao gerar o sal da senha."));
  }
  const QByteArray hash = deriveRaw(password.trimmed().toUtf8(), salt);
  return prefixo() + QString::fromLatin1(salt.toBase64(kB64)) + u'$' + QString::fromLatin1(hash.toBase64(kB64));
}

QString PasswordSecurityService::senhaInutilizavel() { return QStringLiteral("$inutilizavel$"); }

bool PasswordSecurityService::verifyPassword(const QString& typed, const QString& stored) const {
  const QString senha = typed.trimmed();
  const QString valor = stored.trimmed();
  // The unusable marker has to be refused here, since the plain comparison at the end would
  // otherwise accept the marker typed as a password.
  if (senha.isEmpty() || valor.isEmpty() || valor == senhaInutilizavel()) return false;

  if (valor.startsWith(QLatin1String("$argon2id$"))) {
    // The leading "$" makes part 0 empty: 1 is the algorithm, 2 the version, 3 the parameters, 4
    // the salt and 5 the hash.
    const QStringList partes = valor.split(u'$');
    if (partes.size() >= 6) {
      try {
        const auto salt =
            QByteArray::fromBase64Encoding(partes.at(4).toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
        const auto hash =
            QByteArray::fromBase64Encoding(partes.at(5).toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
        if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty()) return false;
        return _constantTimeCompare(deriveRaw(senha.toUtf8(), salt.decoded), hash.decoded);
      } catch (...) {
        // deriveRaw throws when Argon2 rejects its input, for example a salt that is too short;
        // here that counts as a mismatch.
        return false;
      }
    }
  }
  if (isSha256Hex(valor)) {
    // toHex writes lower case, so the stored digest is lowered before the comparison.
    const QByteArray digest = QCryptographicHash::hash(senha.toUtf8(), QCryptographicHash::Sha256).toHex();
    return _constantTimeCompare(digest, valor.toLower().toUtf8());
  }
  return _constantTimeCompare(senha.toUtf8(), valor.toUtf8());
}

bool PasswordSecurityService::needsRehash(const QString& stored) const {
  const QString valor = stored.trimmed();
  // only the full current form is kept; hex, plain and other parameters are upgraded
  if (!valor.startsWith(prefixo())) return true;
  const QStringList partes = valor.split(u'$');
  // The full length is 31 for the prefix, 24 for the 16-byte salt in Base64, 1 for "$" and 44 for
  // the 32-byte hash: 100.
  return partes.size() != 6 || valor.size() != 100;
}

QFuture<QString> PasswordSecurityService::hashPasswordAsync(const QString& password) const {
  // The strings are captured by value because the task may run after the caller's arguments are
  // gone.
  return QtConcurrent::run([this, password] { return hashPassword(password); });
}

QFuture<bool> PasswordSecurityService::verifyPasswordAsync(const QString& typed, const QString& stored) const {
  return QtConcurrent::run([this, typed, stored] { return verifyPassword(typed, stored); });
}

// Differences are gathered over the whole length, so the time does not reveal where the first one
// lies. Only unequal lengths return early.
bool PasswordSecurityService::_constantTimeCompare(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char acc = 0;
  for (qsizetype i = 0; i < a.size(); ++i) acc |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
  return acc == 0;
}
