/*
 * Creates a throw-away certificate hierarchy in memory: a CA that signs a server and a client
 * certificate, and a second, unrelated CA with its own server certificate for the same address.
 * instance() builds the set once per process and keeps it as PEM and PKCS#12 bytes, so the OpenSSL
 * objects are freed before it returns. clientPkcs12Para() reads the CA back from that PEM to issue
 * further client bundles, and caFile() puts the CA on disk for code that wants a path.
 */
#include "doubles/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <mutex>
#include <stdexcept>

namespace {

// The caller owns the returned key and frees it with EVP_PKEY_free.
EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("EVP_EC_gen");
  return key;
}

// The context names issuer and subject for extensions that refer to them, and no configuration
// database is used. X509_add_ext stores a copy, so the extension is freed here; -1 appends it at
// the end.
void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

enum class Kind { ca, server, client };

// With a null issuer the certificate is self-signed: its own name becomes the issuer name, and the
// caller must pass the certificate's own key as issuerKey. The caller owns the result.
X509* newCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial, Kind kind) {
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Validity starts an hour in the past, so a small clock difference doesn't make the certificate
  // "not yet valid"; it ends 24 hours from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* self = issuer ? issuer : cert;
  if (kind == Kind::ca) {
    addExt(cert, self, NID_basic_constraints, "critical,CA:TRUE");
    addExt(cert, self, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else if (kind == Kind::client) {
    addExt(cert, self, NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert, self, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    addExt(cert, self, NID_ext_key_usage, "clientAuth,emailProtection");
  } else {
    addExt(cert, self, NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert, self, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExt(cert, self, NID_ext_key_usage, "serverAuth");
  }
  // Signed last, because the signature covers every field and extension set above; a later change
  // would invalidate it.
  X509_sign(cert, issuerKey, EVP_sha256());
  return cert;
}

// BIO_get_mem_data points into the BIO's own memory, so the bytes are copied into the array before
// the BIO is freed.
QByteArray pemOf(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, n);
  BIO_free(bio);
  return out;
}

QByteArray pemOf(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher and no passphrase: the key is written unencrypted, so it can be loaded without a
  // prompt.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, n);
  BIO_free(bio);
  return out;
}

}  // namespace

const TestCertificates& TestCertificates::instance() {
  // Initialising a function-local static runs once even when several threads arrive together, so
  // all callers see the same keys and certificates.
  static const TestCertificates certs = [] {
    TestCertificates c;
    EVP_PKEY* caKey = newKey();
    X509* ca = newCert(caKey, "Balcora Test CA", nullptr, caKey, 1, Kind::ca);
    EVP_PKEY* key = newKey();
    X509* leaf = newCert(key, "127.0.0.1", ca, caKey, 2, Kind::server);
    c.caPem = pemOf(ca);
    c.caKeyPem = pemOf(caKey);
    c.serverCertPem = pemOf(leaf);
    c.serverKeyPem = pemOf(key);

    // RSA like an A1 certificate, so that it also signs fiscal XML
    EVP_PKEY* clientKey = EVP_RSA_gen(2048);
    if (!clientKey) throw std::runtime_error("EVP_RSA_gen");
    const QByteArray cn = c.clientCommonName.toUtf8();
    // The serial must stay equal to clientSerialHex on the next line, which holds the same number
    // as text.
    X509* client = newCert(clientKey, cn.constData(), ca, caKey, 0x51B0C1, Kind::client);
    c.clientSerialHex = QStringLiteral("51B0C1");
    c.clientCertPem = pemOf(client);
    c.clientKeyPem = pemOf(clientKey);
    const QByteArray senha = c.clientPkcs12Senha.toUtf8();
    STACK_OF(X509)* chain = sk_X509_new_null();
    // The stack only borrows the CA: sk_X509_free releases the stack but not its elements, and ca
    // is still needed until the end.
    sk_X509_push(chain, ca);
    PKCS12* p12 = PKCS12_create(senha.constData(), "cliente", clientKey, client, chain, 0, 0, 0, 0, 0);
    sk_X509_free(chain);
    if (!p12) throw std::runtime_error("PKCS12_create");
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PKCS12 allocates the buffer itself, so it is released with
    // OPENSSL_free after copying.
    const int n = i2d_PKCS12(p12, &der);
    c.clientPkcs12 = QByteArray(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(client);
    EVP_PKEY_free(clientKey);

    // The second server certificate has the same name and address but another issuer, so a client
    // that trusts only caPem has to reject it because of its chain alone.
    EVP_PKEY* otherCaKey = newKey();
    X509* otherCa = newCert(otherCaKey, "Balcora Other Test CA", nullptr, otherCaKey, 3, Kind::ca);
    EVP_PKEY* otherKey = newKey();
    X509* otherLeaf = newCert(otherKey, "127.0.0.1", otherCa, otherCaKey, 4, Kind::server);
    c.otherCaPem = pemOf(otherCa);
    c.otherServerCertPem = pemOf(otherLeaf);
    c.otherServerKeyPem = pemOf(otherKey);
    X509_free(otherLeaf);
    X509_free(otherCa);
    EVP_PKEY_free(otherKey);
    EVP_PKEY_free(otherCaKey);

    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return c;
  }();
  return certs;
}

QByteArray TestCertificates::clientPkcs12Para(const QString& commonName) {
  static std::mutex trava;
  static QHash<QString, QByteArray> feitos;
  // Held to the end, so two threads asking for the same name get one bundle, and the serial
  // computed from the cache size isn't used twice.
  std::lock_guard lock(trava);
  if (commonName == instance().clientCommonName) return instance().clientPkcs12;
  if (const auto it = feitos.constFind(commonName); it != feitos.constEnd()) return *it;
  const TestCertificates& c = instance();
  // instance() has freed its CA objects, so the certificate and key are parsed again from the
  // stored PEM.
  BIO* bioCert = BIO_new_mem_buf(c.caPem.constData(), static_cast<int>(c.caPem.size()));
  BIO* bioChave = BIO_new_mem_buf(c.caKeyPem.constData(), static_cast<int>(c.caKeyPem.size()));
  X509* ca = PEM_read_bio_X509(bioCert, nullptr, nullptr, nullptr);
  EVP_PKEY* caKey = PEM_read_bio_PrivateKey(bioChave, nullptr, nullptr, nullptr);
  BIO_free(bioCert);
  BIO_free(bioChave);
  if (!ca || !caKey) throw std::runtime_error("CA PEM");
  EVP_PKEY* clientKey = EVP_RSA_gen(2048);
  if (!clientKey) throw std::runtime_error("EVP_RSA_gen");
  const QByteArray cn = commonName.toUtf8();
  // Serials continue after the standard client's 0x51B0C1: the first extra name gets 0x51B0C2 with
  // an empty cache, the second 0x51B0C3.
  X509* client = newCert(clientKey, cn.constData(), ca, caKey, 0x51B0C2 + feitos.size(), Kind::client);
  const QByteArray senha = c.clientPkcs12Senha.toUtf8();
  STACK_OF(X509)* chain = sk_X509_new_null();
  sk_X509_push(chain, ca);
  PKCS12* p12 = PKCS12_create(senha.constData(), "cliente", clientKey, client, chain, 0, 0, 0, 0, 0);
  sk_X509_free(chain);
  if (!p12) throw std::runtime_error("PKCS12_create");
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(p12, &der);
  const QByteArray out(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  PKCS12_free(p12);
  X509_free(client);
  X509_free(ca);
  EVP_PKEY_free(clientKey);
  EVP_PKEY_free(caKey);
  feitos.insert(commonName, out);
  return out;
}

QString TestCertificates::caFile() {
  // Static because the directory and its contents are deleted with this object; the path has to
  // stay valid until the process ends.
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("ca.pem"));
    // The file object goes out of scope when the lambda returns, which flushes and closes it
    // before a caller gets the path.
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(instance().caPem);
    return p;
  }();
  return path;
}
