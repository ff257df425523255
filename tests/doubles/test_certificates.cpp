#include "doubles/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("EVP_EC_gen");
  return key;
}

void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* newCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial, bool ca) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* self = issuer ? issuer : cert;
  if (ca) {
    addExt(cert, self, NID_basic_constraints, "critical,CA:TRUE");
    addExt(cert, self, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExt(cert, self, NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert, self, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExt(cert, self, NID_ext_key_usage, "serverAuth");
  }
  X509_sign(cert, issuerKey, EVP_sha256());
  return cert;
}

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
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray out(data, n);
  BIO_free(bio);
  return out;
}

}  // namespace

const TestCertificates& TestCertificates::instance() {
  static const TestCertificates certs = [] {
    TestCertificates c;
    EVP_PKEY* caKey = newKey();
    X509* ca = newCert(caKey, "Balcora Test CA", nullptr, caKey, 1, true);
    EVP_PKEY* key = newKey();
    X509* leaf = newCert(key, "127.0.0.1", ca, caKey, 2, false);
    c.caPem = pemOf(ca);
    c.serverCertPem = pemOf(leaf);
    c.serverKeyPem = pemOf(key);
    X509_free(leaf);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return c;
  }();
  return certs;
}

QString TestCertificates::caFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("ca.pem"));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(instance().caPem);
    return p;
  }();
  return path;
}
