/*
 * Gives the pieces for checking a package: a file digest, a Base64 decoder and an Ed25519 check
 * through OpenSSL. They share no state. An unreadable file throws, while undecodable text becomes
 * an empty array, which verificarEd25519 then refuses by its length.
 */
#include "core/security/verificacao_pacote.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <stdexcept>

namespace VerificacaoPacote {

QString sha256Arquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Não foi possível ler o pacote: %1").arg(f.errorString()).toStdString());
  // The hash reads the file in blocks, so a large package is not held in memory.
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f))
    throw std::runtime_error(QStringLiteral("Não foi possível ler o pacote: %1").arg(f.errorString()).toStdString());
  return QString::fromLatin1(h.result().toHex()).toUpper();
}

QByteArray decodificarBase64(const QString& texto) {
  const QByteArray t = texto.trimmed().toLatin1();
  if (t.isEmpty()) return {};
  const bool urlSafe = t.contains('-') || t.contains('_');
  // Without the abort flag Qt skips characters outside the alphabet and returns bytes for damaged
  // text.
  auto opcoes =
      (urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding) | QByteArray::AbortOnBase64DecodingErrors;
  auto r = QByteArray::fromBase64Encoding(t, opcoes);
  if (!r) return {};
  return *r;
}

bool verificarEd25519(const QByteArray& chavePublica, const QByteArray& mensagem, const QByteArray& assinatura) {
  if (chavePublica.size() != 32 || assinatura.size() != 64) return false;
  EVP_PKEY* chave = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(chavePublica.constData()),
                                                static_cast<size_t>(chavePublica.size()));
  if (!chave) return false;
  bool ok = false;
  if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
    // Ed25519 hashes internally, so the digest argument stays null and the message goes through in
    // one call; an OpenSSL error can be negative, hence the comparison with 1.
    if (EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, chave) == 1)
      ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(assinatura.constData()),
                            static_cast<size_t>(assinatura.size()),
                            reinterpret_cast<const unsigned char*>(mensagem.constData()),
                            static_cast<size_t>(mensagem.size())) == 1;
    EVP_MD_CTX_free(ctx);
  }
  EVP_PKEY_free(chave);
  return ok;
}

}  // namespace VerificacaoPacote
