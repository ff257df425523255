#pragma once

#include <QString>

#include <optional>

// Protects short secrets (database passwords) at rest with AES-256-GCM under a key kept
// in a per-machine file readable only by its owner.
class SecretBox {
 public:
  explicit SecretBox(QString keyFilePath);

  // "v1:" + base64(nonce | ciphertext | tag). Creates the key file on first use.
  QString seal(const QString& plain) const;
  // The plain text, or nullopt when the text was not sealed with this machine's key.
  std::optional<QString> open(const QString& sealed) const;

 private:
  QByteArray key(bool create) const;
  QString keyFilePath_;
};
