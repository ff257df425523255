/*
 * Turns text into a prefixed, base64-encoded AES-GCM string and back, reading the key from disk on
 * each call that needs it instead of caching it. Sealing may create the key file, while opening
 * only reads it, so the key has to exist before anything can be opened. Empty text maps to empty
 * text in both directions without touching the key.
 */
#include "core/database/services/secret_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/security/aes_gcm.h"

namespace {
constexpr int kKeyLen = AesGcm::kKeyBytes;
const QString kSealedPrefix = QStringLiteral("v1:");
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
  const QByteArray k = AesGcm::randomBytes(kKeyLen);
  if (k.isEmpty()) return {};
  QDir().mkpath(QFileInfo(keyFilePath_).absolutePath());
  QFile out(keyFilePath_);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return {};
  out.write(k);
  out.close();
  // The permissions passed to open take effect only when it creates the file, so a file that
  // already existed is narrowed here.
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return k;
}

// An empty result stands for empty input as well as for failed sealing, so a caller that must tell
// them apart has to check plain.
QString SecretBox::seal(const QString& plain) const {
  if (plain.isEmpty()) return {};
  const QByteArray sealed = AesGcm::seal(key(true), plain.toUtf8());
  if (sealed.isEmpty()) return {};
  return kSealedPrefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SecretBox::open(const QString& sealed) const {
  if (sealed.isEmpty()) return QString();
  // Text without the prefix is refused, not handed back as if it were plain.
  if (!sealed.startsWith(kSealedPrefix)) return std::nullopt;
  // Passing false keeps a read from generating a fresh key, which could not decrypt text sealed
  // under another one.
  const auto plain = AesGcm::open(key(false), QByteArray::fromBase64(sealed.mid(kSealedPrefix.size()).toLatin1()));
  if (!plain) return std::nullopt;
  return QString::fromUtf8(*plain);
}
