#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

// Stored passwords: the Argon2id text form written here, the SHA-256 hex digest of older
// rows and plain text of even older ones. Every check of a typed password goes through
// verifyPassword. The derivation costs 64 MiB and two passes: the blocking calls belong on
// a worker; the *Async ones run there and are what the UI thread uses.
class PasswordSecurityService {
 public:
  static PasswordSecurityService& instance();

  static constexpr quint32 kMemoryKiB = 65536;
  static constexpr quint32 kIterations = 2;
  static constexpr quint32 kParallelism = 1;
  static constexpr int kSaltBytes = 16;
  static constexpr int kHashBytes = 32;
  // "$argon2id$v=19$m=65536,t=2,p=1$": the first 31 characters of every value
  static QString prefixo();

  // Throws AppException when the random source or the derivation fails.
  QString hashPassword(const QString& password) const;
  // A stored value that no typed password matches: the account cannot log in until an
  // administrator sets a password (users copied without any password).
  static QString senhaInutilizavel();
  // Never throws: malformed values give false.
  bool verifyPassword(const QString& typed, const QString& stored) const;
  // True for the weak forms (hex, plain, empty) and for Argon2id values written with
  // parameters other than the current ones.
  bool needsRehash(const QString& stored) const;

  QFuture<QString> hashPasswordAsync(const QString& password) const;
  QFuture<bool> verifyPasswordAsync(const QString& typed, const QString& stored) const;

  static bool _constantTimeCompare(const QByteArray& a, const QByteArray& b);

  // The raw Argon2id derivation with the fixed parameters (salt as given).
  static QByteArray deriveRaw(const QByteArray& password, const QByteArray& salt);
  static bool isSha256Hex(const QString& value);

 private:
  PasswordSecurityService() = default;
};
