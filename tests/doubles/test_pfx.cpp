/*
 * Builds RSA certificates in memory with OpenSSL and returns them as PKCS#12 or PEM. gerar() fills
 * in the fields, picks the issuer, signs last and packs the result. gerarPem() runs gerar() on an
 * altered copy and unpacks it, so both forms share one construction path. The PEM pair from
 * gerarAc() can go into acCertPem and acChavePem, and gerar() then signs with that authority.
 * Nothing is kept between calls: each one generates a new key, so two calls on the same object
 * give different certificates.
 */
#include "doubles/test_pfx.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

QByteArray TestPfx::gerar() const {
  // The 40-bit RC2 used below lives in OpenSSL's legacy provider. The last argument keeps the
  // default provider loading by itself; without it, loading one provider by hand would turn that
  // off.
  if (legado) OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  if (!chave) throw std::runtime_error("RSA key");
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x1A2B3C4D);
  if (validadeDias >= 0) {
    // The extra hour keeps a count of whole days left, taken soon after, from falling one short:
    // 365 gives 31,539,600 seconds from now, still 365 full days a minute later.
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(validadeDias) * 86400 + 3600);
  } else {
    // The start goes back 400 days so that it stays before an end in the past: -10 gives a
    // certificate that ran from 400 days ago to 10 days ago. This order holds for values above
    // -400.
    X509_gmtime_adj(X509_getm_notBefore(cert), -400L * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(validadeDias) * 86400);
  }
  X509_set_pubkey(cert, chave);
  // This name belongs to the certificate: entries added to it change the certificate directly, and
  // it must not be freed here.
  X509_NAME* nome = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Brasil"), -1, -1, 0);
  const QByteArray cn = commonName.toUtf8();
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1,
                             0);
  if (!cnpjOtherName.isEmpty()) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const QByteArray valor = "otherName:2.16.76.1.3.3;OCTETSTRING:" + cnpjOtherName.toLatin1();
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, valor.constData());
    if (!ext) throw std::runtime_error("otherName");
    // X509_add_ext stores a copy, so the local extension is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // One PEM without the other counts as no authority. Both branches sign as their last step,
  // because the signature covers the issuer, the dates and the extension set before it.
  if (!acCertPem.isEmpty() && !acChavePem.isEmpty()) {
    BIO* bioCert = BIO_new_mem_buf(acCertPem.constData(), static_cast<int>(acCertPem.size()));
    BIO* bioChave = BIO_new_mem_buf(acChavePem.constData(), static_cast<int>(acChavePem.size()));
    X509* ac = PEM_read_bio_X509(bioCert, nullptr, nullptr, nullptr);
    EVP_PKEY* chaveAc = PEM_read_bio_PrivateKey(bioChave, nullptr, nullptr, nullptr);
    BIO_free(bioCert);
    BIO_free(bioChave);
    if (!ac || !chaveAc) throw std::runtime_error("AC PEM");
    X509_set_issuer_name(cert, X509_get_subject_name(ac));
    X509_sign(cert, chaveAc, EVP_sha256());
    X509_free(ac);
    EVP_PKEY_free(chaveAc);
  } else {
    // The issuer name differs from the subject although the certificate's own key signs it, so
    // code that reads the issuer sees an authority's name.
    X509_NAME* emissor = X509_NAME_new();
    X509_NAME_add_entry_by_txt(emissor, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(emissor, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("AC TESTE RFB v5"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, emissor);
    X509_NAME_free(emissor);
    X509_sign(cert, chave, EVP_sha256());
  }

  const QByteArray pass = senha.toUtf8();
  // Zero leaves the choice of encryption to PKCS12_create.
  const int nidChave = legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
  const int nidCert = legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
  PKCS12* p12 =
      PKCS12_create(pass.constData(), "teste", semChave ? nullptr : chave, cert, nullptr, nidChave, nidCert, 0, 0, 0);
  if (!p12) throw std::runtime_error("PKCS12_create");
  // PKCS12_create has already written a MAC with its default digest; this replaces it with a SHA-1
  // one.
  if (legado) PKCS12_set_mac(p12, pass.constData(), -1, nullptr, 0, 2048, EVP_sha1());
  // A null pointer makes i2d_PKCS12 allocate the buffer, which is copied into `out` before being
  // freed.
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(p12, &der);
  QByteArray out(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  PKCS12_free(p12);
  X509_free(cert);
  EVP_PKEY_free(chave);
  return out;
}

QByteArray TestPfx::gerarPem() const {
  // The copy carries a key and modern encryption, so parsing needs no legacy provider. The
  // original's semChave still decides below whether the key is written.
  TestPfx comChave = *this;
  comChave.semChave = false;
  comChave.legado = false;
  const QByteArray der = comChave.gerar();
  // d2i_PKCS12 moves the pointer it is given, hence a separate variable.
  const auto* dados = reinterpret_cast<const unsigned char*>(der.constData());
  PKCS12* p12 = d2i_PKCS12(nullptr, &dados, static_cast<long>(der.size()));
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  const QByteArray pass = senha.toUtf8();
  if (!p12 || !PKCS12_parse(p12, pass.constData(), &chave, &cert, nullptr)) throw std::runtime_error("PKCS12_parse");
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  if (!semChave) PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr);
  char* p = nullptr;
  const long n = BIO_get_mem_data(bio, &p);
  QByteArray out(p, static_cast<int>(n));
  BIO_free(bio);
  X509_free(cert);
  EVP_PKEY_free(chave);
  PKCS12_free(p12);
  return out;
}

std::pair<QByteArray, QByteArray> TestPfx::gerarAc(const QString& nome) {
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  if (!chave) throw std::runtime_error("RSA key");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x0AC0);
  // Starts a day earlier than the unexpired certificates of gerar(), so their start falls within
  // the authority's own validity.
  X509_gmtime_adj(X509_getm_notBefore(cert), -2L * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3650L * 86400);
  X509_set_pubkey(cert, chave);
  X509_NAME* sujeito = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(sujeito, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
  const QByteArray cn = nome.toUtf8();
  X509_NAME_add_entry_by_txt(sujeito, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                             -1, 0);
  X509_set_issuer_name(cert, sujeito);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // Chain verification accepts an issuer only if it is marked as a CA and, where key usage is
  // present, may sign certificates.
  for (const auto& [nid, valor] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                   std::pair{NID_key_usage, "critical,keyCertSign,cRLSign"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, chave, EVP_sha256());
  auto pem = [](auto escrever) {
    BIO* bio = BIO_new(BIO_s_mem());
    escrever(bio);
    char* p = nullptr;
    // The pointer leads into the BIO's own memory, so the bytes are copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &p);
    QByteArray out(p, static_cast<int>(n));
    BIO_free(bio);
    return out;
  };
  const QByteArray certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert); });
  const QByteArray chavePem =
      pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr); });
  X509_free(cert);
  EVP_PKEY_free(chave);
  return {certPem, chavePem};
}
