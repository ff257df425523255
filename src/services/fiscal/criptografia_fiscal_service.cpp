/*
 * Encrypts passwords for storage and opens them again, with a key derived from the installation's
 * passphrase. Encryption draws a new nonce, XORs the password with a stream made from key and
 * nonce, and appends a tag over nonce and ciphertext; decryption checks that tag before it undoes
 * the XOR. The Base64 methods wrap the same steps for text fields. The derived key and the
 * passphrase it came from are shared between calls under a mutex.
 */
#include "services/fiscal/criptografia_fiscal_service.h"

#include "core/security/aes_gcm.h"
#include "core/security/protecao_segredos.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Fixed across installations: every stored blob is bound to it.
constexpr char kRotuloAutenticacao[] = "FISC_AUTH";
constexpr int kTamanhoTag = 32;
constexpr int kTamanhoNonce = 16;

// The buffer fits the largest OpenSSL digest, but SHA-256 sets `tamanho` to 32, the length that
// the tag and the `% 32` indexing below rely on.
QByteArray hmacSha256Fiscal(const QByteArray& chave, const QByteArray& dados) {
  unsigned char saida[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  HMAC(EVP_sha256(), chave.constData(), static_cast<int>(chave.size()),
       reinterpret_cast<const unsigned char*>(dados.constData()), static_cast<size_t>(dados.size()), saida, &tamanho);
  return QByteArray(reinterpret_cast<const char*>(saida), static_cast<qsizetype>(tamanho));
}

}  // namespace

CriptografiaFiscalService& CriptografiaFiscalService::instance() {
  static CriptografiaFiscalService service;
  return service;
}

// Returns its own copy, so a caller can go on using the key after the lock is released, even if
// another thread replaces the stored one meanwhile.
QByteArray CriptografiaFiscalService::chaveMestra() {
  const QString passphrase = ProtecaoSegredos::passphrase();
  std::lock_guard lock(mutex_);
  // Kept for the process; derived again only if the installation's passphrase was replaced.
  if (chaveMestra_.isEmpty() || passphrase != passphraseDaChave_) {
    chaveMestra_ = QCryptographicHash::hash(passphrase.toUtf8(), QCryptographicHash::Sha256);
    passphraseDaChave_ = passphrase;
  }
  return chaveMestra_;
}

QByteArray CriptografiaFiscalService::gerarNonce() const {
  QByteArray nonce = AesGcm::randomBytes(kTamanhoNonce);
  if (nonce.size() != kTamanhoNonce) throw AppException(QStringLiteral("Falha ao gerar números aleatórios seguros."));
  return nonce;
}

std::pair<QByteArray, QByteArray> CriptografiaFiscalService::cifrarSenha(const QString& senha) {
  const QByteArray p = senha.toUtf8();
  const QByteArray n = gerarNonce();
  const QByteArray k = chaveMestra();
  const QByteArray s = hmacSha256Fiscal(k, n);
  const QByteArray a = hmacSha256Fiscal(k, QByteArray(kRotuloAutenticacao));
  QByteArray c(p.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < p.size(); ++i) {
    // Both streams repeat over a longer password: byte 40 uses s[8] and n[8].
    c[i] = static_cast<char>(s[i % 32] ^ p[i] ^ n[i % kTamanhoNonce]);
  }
  const QByteArray t = hmacSha256Fiscal(a, n + c);
  // The ciphertext is as long as the UTF-8 password, so "abc" gives a blob of 3 + 32 = 35 bytes.
  return {c + t, n};
}

QString CriptografiaFiscalService::decifrarSenha(const QByteArray& blob, const QByteArray& nonce) {
  // A blob of exactly 32 bytes passes: it is the tag of an empty password.
  if (blob.size() < kTamanhoTag) throw FormatoSenhaException(QStringLiteral("Ciphertext inválido ou corrompido."));
  if (nonce.isEmpty()) throw FormatoSenhaException(QStringLiteral("Nonce ausente."));
  const QByteArray c = blob.left(blob.size() - kTamanhoTag);
  const QByteArray t = blob.right(kTamanhoTag);
  const QByteArray k = chaveMestra();
  const QByteArray a = hmacSha256Fiscal(k, QByteArray(kRotuloAutenticacao));
  const QByteArray e = hmacSha256Fiscal(a, nonce + c);
  // Compared in constant time, and before decrypting, so altered bytes never reach the UTF-8
  // decoder.
  if (CRYPTO_memcmp(t.constData(), e.constData(), kTamanhoTag) != 0) {
    throw SecurityException(QStringLiteral("Falha de integridade: a senha criptografada foi adulterada."));
  }
  const QByteArray s = hmacSha256Fiscal(k, nonce);
  QByteArray p(c.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < c.size(); ++i) {
    p[i] = static_cast<char>(s[i % 32] ^ c[i] ^ nonce[i % nonce.size()]);
  }
  // Stateless makes a sequence cut off at the end count as an error instead of being held for a
  // next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString texto = utf8.decode(p);
  if (utf8.hasError()) throw FormatoSenhaException(QStringLiteral("Senha decifrada não é UTF-8 válido."));
  return texto;
}

std::optional<QString> CriptografiaFiscalService::descriptografarSenha(const std::optional<QByteArray>& blob,
                                                                       const std::optional<QByteArray>& nonce) {
  if (!blob || !nonce || blob->isEmpty() || nonce->isEmpty()) return std::nullopt;
  try {
    return decifrarSenha(*blob, *nonce);
  } catch (...) {
    // Malformed, altered and undecodable blobs all end here alike; call decifrarSenha directly to
    // tell them apart.
    return std::nullopt;
  }
}

QString CriptografiaFiscalService::calcularSha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::pair<QString, QString> CriptografiaFiscalService::cifrarSenhaBase64(const QString& senha) {
  const auto [blob, nonce] = cifrarSenha(senha);
  return {QString::fromLatin1(blob.toBase64()), QString::fromLatin1(nonce.toBase64())};
}

std::optional<QString> CriptografiaFiscalService::descriptografarSenhaBase64(const std::optional<QString>& blob,
                                                                             const std::optional<QString>& nonce) {
  if (!blob || !nonce) return std::nullopt;
  // Surrounding whitespace is dropped, but any other invalid character makes the decoding fail
  // instead of being skipped. Text that decodes to no bytes is turned away by
  // descriptografarSenha.
  const auto b = QByteArray::fromBase64Encoding(blob->trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const auto n = QByteArray::fromBase64Encoding(nonce->trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!b || !n) return std::nullopt;
  return descriptografarSenha(*b, *n);
}
