/*
 * Finds the A1 certificate for a signature or a tax authority call and hands it back as PKCS#12
 * bytes with the password that opens them. doTerminal and daEmpresa pick a record, and doRegistro
 * turns it into a result, from the stored file or, for a store certificate, through doRepositorio.
 * The store route reads the folder's files one by one, keeps the one whose serial or thumbprint
 * matches and whose key belongs to it, and packs both again under a random password. Failures
 * leave as exceptions, so a caller that gets a value has both parts. OpenSSL's error queue is
 * emptied after failed attempts, as later calls on the same thread would read the leftovers.
 */
#include "services/fiscal/certificado_carregamento.h"

#include "core/utils/log.h"
#include "repositories/certificado_digital_repository.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>

namespace {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using ChavePtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

const QString kMsgSenhaIndecifravel = QStringLiteral(
    "A senha armazenada do certificado digital não pode ser decifrada. Informe novamente a senha do certificado "
    "nas configurações fiscais.");

// Serial numbers compare as hexadecimal numbers: case, blanks, separators and leading
// zeros do not matter.
QString serialNormalizado(QString s) {
  // " 00:a1:2b " becomes "00:A1:2B", then "00A12B", then "A12B". The loop stops at one character,
  // so "000" ends as "0" and not as an empty text.
  s = s.trimmed().toUpper();
  s.remove(QLatin1Char(' '));
  s.remove(QLatin1Char(':'));
  while (s.size() > 1 && s.startsWith(QLatin1Char('0'))) s.remove(0, 1);
  return s;
}

// BN_bn2hex writes whole bytes, so serial 10 comes out as "0A" and is normalized to "A". A failure
// gives an empty text, which matches nothing because doRepositorio refuses an empty search first.
QString serialDe(const X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  if (!bn) return {};
  char* hex = BN_bn2hex(bn);
  QString texto = hex ? QString::fromLatin1(hex) : QString();
  OPENSSL_free(hex);
  BN_free(bn);
  return serialNormalizado(texto);
}

// 40 upper-case hexadecimal digits, or empty when the digest fails. The caller normalizes it too,
// so leading zeros are dropped on both sides of the comparison.
QString thumbprintDe(const X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!X509_digest(cert, EVP_sha1(), md, &n)) return {};
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), static_cast<int>(n)).toHex().toUpper());
}

// Offers OpenSSL a passphrase of length zero. Without a callback it would prompt on the console
// and block the program; with this one, a locked PEM key simply stays unread.
int semFraseCarregamento(char*, int, int, void*) { return 0; }

// The certificate and key of a store file: PKCS#12 with an empty password, or PEM.
std::pair<X509Ptr, ChavePtr> lerDoRepositorio(const QByteArray& bytes) {
  X509Ptr cert(nullptr, &X509_free);
  ChavePtr chave(nullptr, &EVP_PKEY_free);
  const auto* dados = reinterpret_cast<const unsigned char*>(bytes.constData());
  if (PKCS12* p12 = d2i_PKCS12(nullptr, &dados, static_cast<long>(bytes.size()))) {
    EVP_PKEY* k = nullptr;
    X509* c = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    // PKCS#12 derives different keys from a zero-length password and from an absent one, so the
    // second form is tried when the first fails.
    if (!PKCS12_parse(p12, "", &k, &c, &cadeia)) PKCS12_parse(p12, nullptr, &k, &c, &cadeia);
    // Only the certificate and its key are used; the issuers are released here, certificates and
    // stack together.
    sk_X509_pop_free(cadeia, X509_free);
    PKCS12_free(p12);
    cert.reset(c);
    chave.reset(k);
  } else {
    BIO* bio = BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size()));
    if (bio) {
      cert.reset(PEM_read_bio_X509(bio, nullptr, &semFraseCarregamento, nullptr));
      BIO_free(bio);
    }
    // The first read has consumed its buffer, so the key is searched from the start again. This
    // lets it stand before or after the certificate.
    bio = BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size()));
    if (bio) {
      chave.reset(PEM_read_bio_PrivateKey(bio, nullptr, &semFraseCarregamento, nullptr));
      BIO_free(bio);
    }
  }
  ERR_clear_error();
  return {std::move(cert), std::move(chave)};
}

// 18 random bytes give 24 base64 characters with no padding (18 / 3 * 4). The raw bytes are wiped
// once the text exists.
QString senhaDeUmaVez() {
  unsigned char aleatorio[18];
  if (RAND_bytes(aleatorio, sizeof aleatorio) != 1) {
    throw CertificadoIndisponivelException(QStringLiteral("Falha ao preparar o certificado digital do repositório."));
  }
  const QString senha =
      QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(aleatorio), sizeof aleatorio).toBase64());
  OPENSSL_cleanse(aleatorio, sizeof aleatorio);
  return senha;
}

// Borrows the certificate and the key; the caller still frees them. No issuers go into the
// package, and the zeros leave the algorithms and iteration counts to OpenSSL's defaults.
QByteArray empacotar(X509* cert, EVP_PKEY* chave, const QString& senha) {
  const QByteArray s = senha.toUtf8();
  PKCS12* p12 = PKCS12_create(s.constData(), "certificado", chave, cert, nullptr, 0, 0, 0, 0, 0);
  if (!p12) {
    ERR_clear_error();
    throw CertificadoIndisponivelException(QStringLiteral("Falha ao preparar o certificado digital do repositório."));
  }
  unsigned char* der = nullptr;
  const int n = i2d_PKCS12(p12, &der);
  PKCS12_free(p12);
  if (n <= 0) {
    ERR_clear_error();
    throw CertificadoIndisponivelException(QStringLiteral("Falha ao preparar o certificado digital do repositório."));
  }
  QByteArray out(reinterpret_cast<const char*>(der), n);
  // i2d_PKCS12 allocated this buffer and QByteArray made its own copy, so it is wiped and freed
  // here.
  OPENSSL_clear_free(der, static_cast<size_t>(n));
  return out;
}

}  // namespace

// The detail goes to the log alone; the user sees the fixed message that asks for the password
// again.
SenhaCertificadoIndecifravelException::SenhaCertificadoIndecifravelException(const QString& detalhe)
    : FiscalException(kMsgSenhaIndecifravel, QStringLiteral("SENHA_CERTIFICADO_INDECIFRAVEL")) {
  if (!detalhe.isEmpty()) Log::warn(QStringLiteral("[CertificadoCarregamento] Senha armazenada ilegível: ") + detalhe);
}

namespace CertificadoCarregamento {

QString senhaArmazenada(const QByteArray& blob, const QByteArray& nonce) {
  // Both parts must be empty to mean "no password". When just one is empty, the pair still goes to
  // decryption instead of passing for an empty password.
  if (blob.isEmpty() && nonce.isEmpty()) return {};
  try {
    return CriptografiaFiscalService::instance().decifrarSenha(blob, nonce);
  } catch (const SecurityException& e) {
    throw SenhaCertificadoIndecifravelException(e.mensagem());
  } catch (const FormatoSenhaException& e) {
    throw SenhaCertificadoIndecifravelException(e.mensagem());
  }
}

CertificadoCarregado doRegistro(const EmpresaCertificadoDigitalModel& registro) {
  if (registro.isCertificadoInstalado()) return doRepositorio(registro.numeroSerie.value_or(QString()));
  // Checked before the password, so a record without a file is reported as such even if its
  // password could not be decrypted either.
  if (registro.certificadoBlob.isEmpty()) {
    throw CertificadoIndisponivelException(
        QStringLiteral("Nenhum certificado digital A1 armazenado. Cadastre o certificado nas configurações fiscais."));
  }
  CertificadoCarregado c;
  c.senha = senhaArmazenada(registro.senhaCriptografada, registro.senhaNonce);
  c.pkcs12 = registro.certificadoBlob;
  c.origem = QStringLiteral("Arquivo PFX (%1 bytes)").arg(c.pkcs12.size());
  return c;
}

CertificadoCarregado daEmpresa(const QString& empresaId, DatabaseExecutor* executor) {
  const auto registro = FiscalConfigService::instance().getCertificadoDigital(empresaId, executor);
  if (!registro) {
    throw CertificadoIndisponivelException(
        QStringLiteral("Nenhum certificado digital cadastrado para a empresa. Cadastre o certificado nas "
                       "configurações fiscais."));
  }
  return doRegistro(*registro);
}

CertificadoCarregado doTerminal(const std::optional<ComputadorModel>& terminal, const QString& empresaId) {
  // A terminal with no certificate of its own takes the company's. Past this point the service may
  // still return the company's record, for instance when the terminal's file no longer exists.
  if (!terminal || !terminal->hasCertificadoLocalConfigurado()) return daEmpresa(empresaId);
  const CertificadoDigitalRepository repositorio;
  const auto registro =
      CertificadoDigitalService::instance().obterCertificadoAtivoParaTerminal(terminal, empresaId, repositorio);
  if (!registro) {
    throw CertificadoIndisponivelException(QStringLiteral("Nenhum certificado digital disponível para este terminal."));
  }
  return doRegistro(*registro);
}

CertificadoCarregado doRepositorio(const QString& numeroSerieOuThumbprint) {
  const QString procurado = serialNormalizado(numeroSerieOuThumbprint);
  const QString naoEncontrado = QStringLiteral("Certificado com serial ") + numeroSerieOuThumbprint.trimmed() +
                                QStringLiteral(" não encontrado no repositório do Windows.");
  // An empty text would equal the empty serial of a certificate whose number could not be read, so
  // it is refused before the scan.
  if (procurado.isEmpty()) throw CertificadoIndisponivelException(naoEncontrado);
  const QDir dir(CertificadoDigitalService::pastaRepositorioCertificados());
  bool semChave = false;
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
    if (info.size() > 1024 * 1024) continue;  // no certificate file is this large
    QFile f(info.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    QByteArray bytes = f.readAll();
    auto [cert, chave] = lerDoRepositorio(bytes);
    // The file may hold an unlocked key; the parsed objects no longer need these bytes.
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    if (!cert) continue;
    if (serialDe(cert.get()) != procurado && serialNormalizado(thumbprintDe(cert.get())) != procurado) continue;
    // a key that is not the certificate's cannot authenticate it
    if (!chave || X509_check_private_key(cert.get(), chave.get()) != 1) {
      ERR_clear_error();
      // Remembered, not thrown: the same certificate may be in a later file with its key, such as
      // a .pfx after a .crt. The missing key is reported once the whole folder has been read.
      semChave = true;
      continue;
    }
    CertificadoCarregado c;
    c.senha = senhaDeUmaVez();
    c.pkcs12 = empacotar(cert.get(), chave.get(), c.senha);
    c.origem = QStringLiteral("Repositório (") + procurado + QLatin1Char(')');
    return c;
  }
  if (semChave) {
    throw CertificadoIndisponivelException(QStringLiteral("O certificado com serial ") +
                                           numeroSerieOuThumbprint.trimmed() +
                                           QStringLiteral(" não possui chave privada no repositório."));
  }
  throw CertificadoIndisponivelException(naoEncontrado);
}

}  // namespace CertificadoCarregamento
