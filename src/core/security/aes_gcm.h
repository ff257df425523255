#pragma once

#include <QByteArray>

#include <optional>

// AES-256-GCM with a random 96-bit nonce; the one cipher under every secret kept at rest.
namespace AesGcm {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// nonce | ciphertext | tag, with `aad` authenticated but not stored. Empty on failure
// (wrong key size, no randomness).
QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad = {});
// The plain bytes, or nullopt when the key, the `aad` or the bytes do not match.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad = {});

// Cryptographically random bytes; empty when the system source fails.
QByteArray randomBytes(int n);

}  // namespace AesGcm
