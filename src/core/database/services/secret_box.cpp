#include "core/database/services/secret_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {
constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
const QString kPrefix = QStringLiteral("v1:");

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
}  // namespace

SecretBox::SecretBox(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

QByteArray SecretBox::key(bool create) const {
  QFile f(keyFilePath_);
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray k = f.readAll();
    if (k.size() == kKeyLen) return k;
    f.close();
  }
  if (!create) return {};
  QByteArray k(kKeyLen, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), kKeyLen) != 1) return {};
  QDir().mkpath(QFileInfo(keyFilePath_).absolutePath());
  QFile out(keyFilePath_);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return {};
  out.write(k);
  out.close();
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return k;
}

QString SecretBox::seal(const QString& plain) const {
  if (plain.isEmpty()) return {};
  const QByteArray k = key(true);
  if (k.size() != kKeyLen) return {};
  QByteArray nonce(kNonceLen, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceLen);
  const QByteArray in = plain.toUtf8();
  QByteArray out(in.size() + kTagLen, '\0');
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  int total = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(k.constData()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) !=
          1) {
    return {};
  }
  total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1) return {};
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, o + total) != 1) return {};
  out.resize(total + kTagLen);
  return kPrefix + QString::fromLatin1((nonce + out).toBase64());
}

std::optional<QString> SecretBox::open(const QString& sealed) const {
  if (sealed.isEmpty()) return QString();
  if (!sealed.startsWith(kPrefix)) return std::nullopt;
  const QByteArray raw = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
  if (raw.size() < kNonceLen + kTagLen) return std::nullopt;
  const QByteArray k = key(false);
  if (k.size() != kKeyLen) return std::nullopt;
  const QByteArray nonce = raw.left(kNonceLen);
  const QByteArray body = raw.mid(kNonceLen, raw.size() - kNonceLen - kTagLen);
  QByteArray tag = raw.right(kTagLen);
  QByteArray out(body.size() + 1, '\0');
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(k.constData()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(body.constData()),
                        int(body.size())) != 1) {
    return std::nullopt;
  }
  int total = len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1) {
    return std::nullopt;
  }
  total += len;
  return QString::fromUtf8(out.constData(), total);
}
