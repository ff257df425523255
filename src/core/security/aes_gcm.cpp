/*
 * Seals and opens byte strings with OpenSSL's EVP interface, carrying everything but the key and
 * the associated data inside the sealed value. Both directions follow the same order: choose the
 * cipher, set the nonce length, give key and nonce, feed the associated data, then the text, then
 * handle the tag. Any failing step clears `ok`, which skips the remaining ones and gives an empty
 * result or nullopt.
 */
#include "core/security/aes_gcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace AesGcm {
namespace {

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

const unsigned char* u(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

}  // namespace

// Zero also gives an empty array, so empty signals failure only for a positive n.
QByteArray randomBytes(int n) {
  QByteArray out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1) return {};
  return out;
}

QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad) {
  if (key.size() != kKeyBytes) return {};
  // Each call needs a fresh nonce: GCM loses its protection when one repeats under the same key.
  const QByteArray nonce = randomBytes(kNonceBytes);
  if (nonce.isEmpty()) return {};
  Ctx ctx(EVP_CIPHER_CTX_new());
  QByteArray out(plain.size() + kTagBytes, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int len = 0;
  // The first init only selects the cipher, because the nonce length has to be set before the
  // nonce is passed in.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) == 1;
  // A null output pointer makes the update authenticate the bytes without producing ciphertext.
  if (ok && !aad.isEmpty()) ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) == 1;
  ok = ok && EVP_EncryptUpdate(ctx.get(), o, &len, u(plain), int(plain.size())) == 1;
  int total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), o + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, o + total) == 1;
  if (!ok) return {};
  out.resize(total + kTagBytes);
  // Five plain bytes give 12 + 5 + 16 = 33 bytes.
  return nonce + out;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad) {
  // The shortest valid input is 28 bytes: nonce and tag around an empty text.
  if (key.size() != kKeyBytes || sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const QByteArray nonce = sealed.left(kNonceBytes);
  const QByteArray body = sealed.mid(kNonceBytes, sealed.size() - kNonceBytes - kTagBytes);
  QByteArray tag = sealed.right(kTagBytes);
  Ctx ctx(EVP_CIPHER_CTX_new());
  // The spare byte keeps the buffer non-empty for an empty body; truncate drops it at the end.
  QByteArray out(body.size() + 1, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) == 1;
  if (ok && !aad.isEmpty()) ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) == 1;
  ok = ok && EVP_DecryptUpdate(ctx.get(), o, &len, u(body), int(body.size())) == 1;
  int total = len;
  // The tag must be set before the final call, which is what checks it. Until that succeeds the
  // decrypted bytes are unverified, so `out` is not returned earlier.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx.get(), o + total, &len) == 1;
  if (!ok) return std::nullopt;
  total += len;
  out.truncate(total);
  return out;
}

}  // namespace AesGcm
