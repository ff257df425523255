/*
 * Opens an A1 certificate from PKCS#12 bytes, or takes a key and certificate already loaded, and
 * exposes the key, the certificate and its chain for signing. Both ways in check their input and
 * end in a shared, read-only Dados that owns the OpenSSL handles, so copies of the object are
 * cheap and the handles are freed with the last one. Failures are thrown with a Motivo that lets
 * the caller tell a wrong password from a bad file.
 */
#include "services/fiscal/certificado_assinatura.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "services/fiscal/xmlsec_inicio.h"

namespace {

const QString kMsgArquivoVazio = QStringLiteral("O arquivo de certificado está vazio.");
const QString kMsgArquivoFormato =
    QStringLiteral("Formato de arquivo inválido. O arquivo deve ser um certificado A1 PKCS#12 (.pfx ou .p12).");
const QString kMsgSenhaErrada = QStringLiteral("A senha informada para o certificado digital está incorreta.");
const QString kMsgLeitura = QStringLiteral("Falha ao ler o certificado digital: ");

using Motivo = CertificadoAssinaturaException::Motivo;

// True when the queued OpenSSL errors say the password did not open the file.
bool falhaDeSenhaOpenSsl() {
  unsigned long code = 0;
  bool senha = false;
  while ((code = ERR_get_error()) != 0) {
    // A wrong password can surface in more than one way: as a failed integrity check, or as a
    // decryption that ends in invalid padding, reported by either the PKCS12 or the EVP library.
    if (ERR_GET_LIB(code) == ERR_LIB_PKCS12 && (ERR_GET_REASON(code) == PKCS12_R_MAC_VERIFY_FAILURE ||
                                                ERR_GET_REASON(code) == PKCS12_R_PKCS12_CIPHERFINAL_ERROR)) {
      senha = true;
    }
    if (ERR_GET_LIB(code) == ERR_LIB_EVP && ERR_GET_REASON(code) == EVP_R_BAD_DECRYPT) senha = true;
  }
  return senha;
}

QString motivoOpenSsl() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return QStringLiteral("erro desconhecido");
  const char* reason = ERR_reason_error_string(code);
  return reason ? QString::fromUtf8(reason) : QStringLiteral("erro %1").arg(code);
}

}  // namespace

CertificadoAssinaturaException::CertificadoAssinaturaException(Motivo motivo, const QString& mensagem)
    : AppException(mensagem, QStringLiteral("CERTIFICADO")), motivo_(motivo) {}

// Owns one reference to each handle. Copying is disabled because two instances would free the same
// handles, and since the OpenSSL free functions accept null, a half-filled instance can be dropped
// when opening throws.
struct CertificadoAssinatura::Dados {
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  std::vector<X509*> cadeia;

  Dados() = default;
  Dados(const Dados&) = delete;
  Dados& operator=(const Dados&) = delete;
  ~Dados() {
    EVP_PKEY_free(chave);
    X509_free(cert);
    for (X509* c : cadeia) X509_free(c);
  }
};

CertificadoAssinatura::CertificadoAssinatura(std::shared_ptr<const Dados> dados) : d_(std::move(dados)) {}

CertificadoAssinatura CertificadoAssinatura::abrirPkcs12(const QByteArray& pfx, const QString& senha) {
  if (pfx.isEmpty()) throw CertificadoAssinaturaException(Motivo::arquivoVazio, kMsgArquivoVazio);
  // A PKCS#12 file is an ASN.1 SEQUENCE, whose tag is 0x30, so a text or PEM file is turned away
  // before the parser runs.
  if (static_cast<unsigned char>(pfx.at(0)) != 0x30) {
    throw CertificadoAssinaturaException(Motivo::formatoInvalido, kMsgArquivoFormato);
  }
  assinaturaxml::carregarProvedorLegadoOpenSsl();
  // The error queue belongs to the thread and may hold leftovers of earlier calls, which would be
  // taken for errors of this file.
  ERR_clear_error();
  // d2i_PKCS12 advances the pointer it is given, so it gets a local one.
  const auto* bytes = reinterpret_cast<const unsigned char*>(pfx.constData());
  PKCS12* p12 = d2i_PKCS12(nullptr, &bytes, static_cast<long>(pfx.size()));
  if (!p12) {
    ERR_clear_error();
    throw CertificadoAssinaturaException(Motivo::formatoInvalido, kMsgArquivoFormato);
  }
  QByteArray senhaUtf8 = senha.toUtf8();
  // Runs on every way out, throws included: it wipes the UTF-8 copy of the password and frees the
  // container. It refers to `senhaUtf8`, so it must be declared after it.
  struct Limpar {
    QByteArray& senha;
    PKCS12* p12;
    ~Limpar() {
      OPENSSL_cleanse(senha.data(), static_cast<size_t>(senha.size()));
      PKCS12_free(p12);
    }
  } limpar{senhaUtf8, p12};

  // Checking the MAC first separates a wrong password from a damaged content before anything is
  // decrypted. A file without a MAC goes straight to the parse.
  if (PKCS12_mac_present(p12)) {
    bool macConfere = PKCS12_verify_mac(p12, senhaUtf8.constData(), static_cast<int>(senhaUtf8.size())) == 1;
    // files without a password are written with an empty or with an absent one
    if (!macConfere && senhaUtf8.isEmpty()) macConfere = PKCS12_verify_mac(p12, nullptr, 0) == 1;
    if (!macConfere) {
      ERR_clear_error();
      throw CertificadoAssinaturaException(Motivo::senhaIncorreta, kMsgSenhaErrada);
    }
  }
  auto dados = std::make_shared<Dados>();
  STACK_OF(X509)* cadeia = nullptr;
  if (!PKCS12_parse(p12, senhaUtf8.constData(), &dados->chave, &dados->cert, &cadeia)) {
    if (falhaDeSenhaOpenSsl()) throw CertificadoAssinaturaException(Motivo::senhaIncorreta, kMsgSenhaErrada);
    throw CertificadoAssinaturaException(Motivo::falhaLeitura, kMsgLeitura + motivoOpenSsl());
  }
  // The stack is null when the file has no extra certificates. Only the pointers are copied,
  // without a new reference, so the stack must be freed alone and not together with its elements.
  for (int i = 0; cadeia && i < sk_X509_num(cadeia); ++i) dados->cadeia.push_back(sk_X509_value(cadeia, i));
  sk_X509_free(cadeia);  // the certificates now belong to `dados`
  // The parse can succeed on a file that holds only a key or only certificates, so both are
  // checked before the object is built.
  if (!dados->chave) {
    throw CertificadoAssinaturaException(Motivo::semChavePrivada,
                                         kMsgLeitura + QStringLiteral("o arquivo não contém a chave privada."));
  }
  if (!dados->cert) {
    throw CertificadoAssinaturaException(Motivo::semCertificado,
                                         kMsgLeitura + QStringLiteral("o arquivo não contém um certificado."));
  }
  return CertificadoAssinatura(std::move(dados));
}

CertificadoAssinatura CertificadoAssinatura::deChaveECertificado(EVP_PKEY* chave, X509* certificado,
                                                                 const std::vector<X509*>& cadeia) {
  if (!chave) {
    throw CertificadoAssinaturaException(Motivo::semChavePrivada,
                                         kMsgLeitura + QStringLiteral("o certificado não tem chave privada."));
  }
  if (!certificado) {
    throw CertificadoAssinaturaException(Motivo::semCertificado,
                                         kMsgLeitura + QStringLiteral("nenhum certificado informado."));
  }
  // A signature made with a key that does not match would fail verification against the
  // certificate sent with it.
  if (X509_check_private_key(certificado, chave) != 1) {
    ERR_clear_error();
    throw CertificadoAssinaturaException(
        Motivo::semChavePrivada, kMsgLeitura + QStringLiteral("a chave privada não corresponde ao certificado."));
  }
  auto dados = std::make_shared<Dados>();
  // The caller keeps its own references; these extra ones are what the Dados destructor releases.
  // Without them the handles would be freed twice.
  EVP_PKEY_up_ref(chave);
  dados->chave = chave;
  X509_up_ref(certificado);
  dados->cert = certificado;
  for (X509* c : cadeia) {
    if (!c) continue;
    X509_up_ref(c);
    dados->cadeia.push_back(c);
  }
  return CertificadoAssinatura(std::move(dados));
}

// The pointer is borrowed, as are those of the two accessors below: it stays valid while some copy
// of this object lives, and the caller must not free it.
EVP_PKEY* CertificadoAssinatura::chavePrivada() const { return d_->chave; }

X509* CertificadoAssinatura::certificado() const { return d_->cert; }

const std::vector<X509*>& CertificadoAssinatura::cadeia() const { return d_->cadeia; }

QByteArray CertificadoAssinatura::certificadoDer() const {
  unsigned char* der = nullptr;
  // With a null output pointer OpenSSL allocates the buffer itself, so it is copied and then
  // released with OPENSSL_free.
  const int n = i2d_X509(d_->cert, &der);
  if (n <= 0) return {};
  QByteArray bytes(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  return bytes;
}

// Gives the serial number in hexadecimal, not decimal: 255 becomes "FF". The ASN.1 integer is
// borrowed from the certificate, while the BIGNUM and the text are new and are freed here.
QString CertificadoAssinatura::numeroSerie() const {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(d_->cert), nullptr);
  if (!bn) return {};
  char* hex = BN_bn2hex(bn);
  QString texto = hex ? QString::fromLatin1(hex).toUpper() : QString();
  OPENSSL_free(hex);
  BN_free(bn);
  return texto;
}
