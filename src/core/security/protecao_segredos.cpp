/*
 * Protects short texts with a key derived from a passphrase and stores them as a prefix plus
 * Base64 of salt, nonce, ciphertext and tag. encrypt and decrypt use the installation's
 * passphrase, loaded or created on first use, and cache the derived keys by salt. encryptWith and
 * decryptWith take a passphrase from the caller and touch none of that shared state. Sealing
 * reports failure by exception, opening by nullopt.
 */
#include "core/security/protecao_segredos.h"

#include <openssl/evp.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include "core/app_exception.h"
#include "core/security/aes_gcm.h"
#include "core/storage/owner_only.h"

namespace ProtecaoSegredos {
namespace {

const QString kPrefix = QStringLiteral("enc:v1:");
const char* const kPrefKey = "seguranca/frase_protecao";
constexpr int kSalt = 16;
constexpr int kIterations = 120000;

// Guards both the passphrase and the key cache, which must change together.
QMutex g_mutex;
QString g_passphrase;
QHash<QByteArray, QByteArray> g_keys;  // salt -> key, for the current passphrase

QByteArray randomBytes(int n) {
  QByteArray out = AesGcm::randomBytes(n);
  if (out.isEmpty()) throw AppException(QStringLiteral("Falha ao gerar dados aleatórios para proteger o segredo."));
  return out;
}

// The caller must already hold g_mutex; it is not recursive, so locking it again here would
// deadlock.
QString passphraseLocked() {
  if (!g_passphrase.isEmpty()) return g_passphrase;
  QSettings prefs;
  QString value = prefs.value(QString::fromLatin1(kPrefKey)).toString();
  // The first use on an installation creates a passphrase from 32 random bytes and saves it, so
  // later runs can read what this one seals.
  if (value.isEmpty()) {
    value =
        QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    prefs.setValue(QString::fromLatin1(kPrefKey), value);
    // sync writes the file out first, so that the access restriction applies to the file holding
    // the new value.
    prefs.sync();
    OwnerOnly::restrictFile(prefs.fileName());
  }
  g_passphrase = value;
  return value;
}

// Deliberately slow through its iteration count, hence the cache in keyFor. The 32 bytes match the
// key size AesGcm requires.
QByteArray derive(const QString& pass, const QByteArray& salt) {
  const QByteArray passUtf8 = pass.toUtf8();
  QByteArray key(32, '\0');
  if (PKCS5_PBKDF2_HMAC(passUtf8.constData(), static_cast<int>(passUtf8.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                        kIterations, EVP_sha256(), static_cast<int>(key.size()),
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    throw AppException(QStringLiteral("Falha ao derivar a chave de proteção."));
  }
  return key;
}

QByteArray keyFor(const QByteArray& salt) {
  // Held during the derivation too, so setPassphrase cannot slip in between and leave a key of the
  // old passphrase in the cache.
  QMutexLocker lock(&g_mutex);
  const QString pass = passphraseLocked();
  if (auto it = g_keys.constFind(salt); it != g_keys.constEnd()) return *it;
  const QByteArray key = derive(pass, salt);
  // Bounds the cache: at 65 entries it is emptied before the next insert. Dropped keys are simply
  // derived again.
  if (g_keys.size() > 64) g_keys.clear();
  g_keys.insert(salt, key);
  return key;
}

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
  OwnerOnly::restrictFile(prefs.fileName());
  g_passphrase = value;
  // The cached keys belong to the previous passphrase; keeping them would let old salts still open
  // with it.
  g_keys.clear();
}

bool isEncrypted(const QString& stored) { return stored.startsWith(kPrefix); }

// Gives the exact stored length from the UTF-8 byte count. For 10 bytes the blob is 16 + 12 + 10 +
// 16 = 54, Base64 makes it 72, and the 7-character prefix brings it to 79.
qsizetype tamanhoGuardado(qsizetype bytesClaros) {
  const qsizetype blob = kSalt + AesGcm::kNonceBytes + bytesClaros + AesGcm::kTagBytes;
  return kPrefix.size() + 4 * ((blob + 2) / 3);
}

namespace {

QString sealWith(const QByteArray& salt, const QByteArray& key, const QString& plain, const QByteArray& context) {
  const QByteArray sealed = AesGcm::seal(key, plain.toUtf8(), context);
  if (sealed.isEmpty()) throw AppException(QStringLiteral("Falha ao proteger o segredo."));
  return kPrefix + QString::fromLatin1((salt + sealed).toBase64());
}

// The shared opening path; `keyOf` maps the salt found in the text to a key, which is the only
// point where the two decrypt functions differ.
template <typename KeyOf>
std::optional<QString> openWith(const QString& stored, const QByteArray& context, KeyOf keyOf) {
  if (!isEncrypted(stored)) return std::nullopt;
  const QByteArray blob = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
  // At least 44 bytes are needed: salt, nonce and tag around an empty text.
  if (blob.size() < kSalt + AesGcm::kNonceBytes + AesGcm::kTagBytes) return std::nullopt;
  const QByteArray salt = blob.left(kSalt);
  QByteArray key;
  try {
    key = keyOf(salt);
  } catch (const AppException&) {
    return std::nullopt;
  }
  const auto plain = AesGcm::open(key, blob.mid(kSalt), context);
  if (!plain) return std::nullopt;
  return QString::fromUtf8(*plain);
}

}  // namespace

QString encrypt(const QString& plain, const QByteArray& context) {
  // A new salt for each text means a new key, so every encryption pays for a derivation, while
  // repeated reads of one text can use the cache.
  const QByteArray salt = randomBytes(kSalt);
  return sealWith(salt, keyFor(salt), plain, context);
}

std::optional<QString> decrypt(const QString& stored, const QByteArray& context) {
  return openWith(stored, context, [](const QByteArray& salt) { return keyFor(salt); });
}

QString encryptWith(const QString& passphrase, const QString& plain, const QByteArray& context) {
  const QByteArray salt = randomBytes(kSalt);
  return sealWith(salt, derive(passphrase, salt), plain, context);
}

std::optional<QString> decryptWith(const QString& passphrase, const QString& stored, const QByteArray& context) {
  // Derives on each call without the cache, whose entries are valid only for the installation's
  // own passphrase.
  return openWith(stored, context, [&passphrase](const QByteArray& salt) { return derive(passphrase, salt); });
}

}  // namespace ProtecaoSegredos
