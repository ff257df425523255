#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>
#include <utility>

#include "core/app_exception.h"
#include "core/utils/trava.h"

// The stored password's integrity tag did not match (altered blob, wrong nonce, other passphrase).
class SecurityException : public AppException {
 public:
  explicit SecurityException(const QString& mensagem) : AppException(mensagem, QStringLiteral("SECURITY")) {}
  QString toString() const { return QStringLiteral("SecurityException: ") + mensagem(); }
};

// The stored password blob is malformed (too short, not UTF-8 once decrypted).
class FormatoSenhaException : public AppException {
 public:
  explicit FormatoSenhaException(const QString& mensagem) : AppException(mensagem, QStringLiteral("FORMATO")) {}
};

// Certificate passwords at rest. The stored form is shared with other terminals and the
// central server, so it is fixed: blob = C | HMAC(A, N | C), C = P xor S xor N where
// S = HMAC(K, N), A = HMAC(K, label), K = SHA-256(passphrase), N 16 random bytes.
// The passphrase is the installation's protection passphrase (a per-machine setting).
class CriptografiaFiscalService {
 public:
  static CriptografiaFiscalService& instance();

  // (blob with its 32-byte tag, nonce)
  std::pair<QByteArray, QByteArray> cifrarSenha(const QString& senha);
  QByteArray gerarNonce() const;
  // Throws FormatoSenhaException or SecurityException.
  QString decifrarSenha(const QByteArray& blob, const QByteArray& nonce);
  // Nothing when either part is missing or empty, or when the blob cannot be opened.
  std::optional<QString> descriptografarSenha(const std::optional<QByteArray>& blob,
                                              const std::optional<QByteArray>& nonce);
  static QString calcularSha256(const QByteArray& bytes);

  // The forms terminals keep in their record: standard Base64 of the blob and of the nonce.
  std::pair<QString, QString> cifrarSenhaBase64(const QString& senha);
  std::optional<QString> descriptografarSenhaBase64(const std::optional<QString>& blob,
                                                    const std::optional<QString>& nonce);

  // Under a given passphrase instead of this installation's (a passphrase change
  // re-encrypts the stored passwords with these).
  std::pair<QByteArray, QByteArray> cifrarSenhaCom(const QString& passphrase, const QString& senha);
  QString decifrarSenhaCom(const QString& passphrase, const QByteArray& blob, const QByteArray& nonce);

 private:
  CriptografiaFiscalService() = default;
  std::pair<QByteArray, QByteArray> cifrarComChave(const QByteArray& chave, const QString& senha);
  QString decifrarComChave(const QByteArray& chave, const QByteArray& blob, const QByteArray& nonce);
  QByteArray chaveMestra();

  Trava mutex_{"criptografia_fiscal_service:mutex_"};
  QString passphraseDaChave_;
  QByteArray chaveMestra_;
};
