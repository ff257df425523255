#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Authenticated encryption (AES-256-GCM) of secrets kept in shared tables, under a key
// derived (PBKDF2-SHA256) from the installation's protection passphrase. The passphrase
// is a per-machine preference, never stored in the database; terminals reading the same
// rows must hold the same passphrase. Stored form: "enc:v1:" + base64(salt|nonce|data|tag).
namespace ProtecaoSegredos {

// The passphrase of this machine; a strong one is generated and kept at first need.
QString passphrase();
void setPassphrase(const QString& passphrase);

bool isEncrypted(const QString& stored);

// `context` binds the value to its place (e.g. the settings key), so it cannot be moved.
QString encrypt(const QString& plain, const QByteArray& context);

// The clear text, or nullopt when it cannot be decrypted (other passphrase, damaged).
std::optional<QString> decrypt(const QString& stored, const QByteArray& context);

// How long the stored form of a secret of `bytesClaros` UTF-8 bytes is (what its column must take).
qsizetype tamanhoGuardado(qsizetype bytesClaros);

// As above under a given passphrase instead of this machine's (re-encryption on a change).
QString encryptWith(const QString& passphrase, const QString& plain, const QByteArray& context);
std::optional<QString> decryptWith(const QString& passphrase, const QString& stored, const QByteArray& context);

}  // namespace ProtecaoSegredos
