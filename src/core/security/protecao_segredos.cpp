#include "core/security/protecao_segredos.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include "core/app_exception.h"

namespace ProtecaoSegredos {
namespace {

const QString kPrefix = QStringLiteral("enc:v1:");
const char* const kPrefKey = "seguranca/frase_protecao";
constexpr int kSalt = 16;
constexpr int kNonce = 12;
constexpr int kTag = 16;
constexpr int kIterations = 120000;

QMutex g_mutex;
QString g_passphrase;
QHash<QByteArray, QByteArray> g_keys;  // salt -> key, for the current passphrase

QByteArray randomBytes(int n) {
  QByteArray out(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1) {
    throw AppException(QStringLiteral("Falha ao gerar dados aleatórios para proteger o segredo."));
  }
  return out;
}

QString passphraseLocked() {
  if (!g_passphrase.isEmpty()) return g_passphrase;
  QSettings prefs;
  QString value = prefs.value(QString::fromLatin1(kPrefKey)).toString();
  if (value.isEmpty()) {
    value =
        QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    prefs.setValue(QString::fromLatin1(kPrefKey), value);
    prefs.sync();
  }
  g_passphrase = value;
  return value;
}

QByteArray keyFor(const QByteArray& salt) {
  QMutexLocker lock(&g_mutex);
  const QString pass = passphraseLocked();
  if (auto it = g_keys.constFind(salt); it != g_keys.constEnd()) return *it;
  const QByteArray passUtf8 = pass.toUtf8();
  QByteArray key(32, '\0');
  if (PKCS5_PBKDF2_HMAC(passUtf8.constData(), static_cast<int>(passUtf8.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                        kIterations, EVP_sha256(), static_cast<int>(key.size()),
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    throw AppException(QStringLiteral("Falha ao derivar a chave de proteção."));
  }
  if (g_keys.size() > 64) g_keys.clear();
  g_keys.insert(salt, key);
  return key;
}

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

QString passphrase() {
  QMutexLocker lock(&g_mutex);
  return passphraseLocked();
}

void setPassphrase(const QString& value) {
  QMutexLocker lock(&g_mutex);
  QSettings prefs;
  prefs.setValue(QString::fromLatin1(kPrefKey), value);
  prefs.sync();
  g_passphrase = value;
  g_keys.clear();
}

bool isEncrypted(const QString& stored) { return stored.startsWith(kPrefix); }

QString encrypt(const QString& plain, const QByteArray& context) {
  const QByteArray salt = randomBytes(kSalt);
  const QByteArray nonce = randomBytes(kNonce);
  const QByteArray key = keyFor(salt);
  const QByteArray data = plain.toUtf8();
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  QByteArray out(data.size() + 16, '\0');
  QByteArray tag(kTag, '\0');
  int len = 0;
  int total = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, n) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(context.constData()),
                        static_cast<int>(context.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) == 1;
  if (!ok) throw AppException(QStringLiteral("Falha ao proteger o segredo."));
  out.truncate(total);
  return kPrefix + QString::fromLatin1((salt + nonce + out + tag).toBase64());
}

std::optional<QString> decrypt(const QString& stored, const QByteArray& context) {
  if (!isEncrypted(stored)) return std::nullopt;
  const QByteArray blob = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
  if (blob.size() < kSalt + kNonce + kTag) return std::nullopt;
  const QByteArray salt = blob.left(kSalt);
  const QByteArray nonce = blob.mid(kSalt, kNonce);
  const QByteArray tag = blob.right(kTag);
  const QByteArray data = blob.mid(kSalt + kNonce, blob.size() - kSalt - kNonce - kTag);
  QByteArray key;
  try {
    key = keyFor(salt);
  } catch (const AppException&) {
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  QByteArray out(data.size() + 16, '\0');
  int len = 0;
  int total = 0;
  QByteArray tagCopy = tag;
  bool ok =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(context.constData()),
                        static_cast<int>(context.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                        reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size())) == 1;
  total = len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tagCopy.data()) == 1;
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
  if (!ok) return std::nullopt;
  total += len;
  out.truncate(total);
  return QString::fromUtf8(out);
}

}  // namespace ProtecaoSegredos
