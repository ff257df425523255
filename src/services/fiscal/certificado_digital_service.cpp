/*
 * Reads A1 certificates and tells who holds them, until when they are valid and whether they fit
 * the issuing company. A PFX goes through validarEParsearCertificadoPfx, which checks format,
 * password and key in that order and returns failures as results with a message. The store folder
 * is listed by a more lenient reader that takes PKCS#12 without a password or PEM, and both routes
 * share the helpers that extract names, CNPJ, serial and dates. obterCertificadoAtivoParaTerminal
 * builds on the two to choose between the terminal's certificate and the company's record. The
 * folder setting is the one state shared between calls, and a mutex guards it.
 */
#include "services/fiscal/certificado_digital_service.h"

#include "core/storage/owner_only.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "repositories/certificado_digital_repository.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/xmlsec_inicio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>

namespace {

const QString kMsgVazio = QStringLiteral("O arquivo de certificado está vazio.");
const QString kMsgFormato =
    QStringLiteral("Formato de arquivo inválido. O arquivo deve ser um certificado A1 PKCS#12 (.pfx ou .p12).");
const QString kMsgSenhaBranco = QStringLiteral("A senha do certificado digital não pode estar em branco.");
const QString kMsgSenhaIncorreta = QStringLiteral("A senha informada para o certificado digital está incorreta.");
const QString kMsgFalhaLeitura = QStringLiteral("Falha ao ler o certificado digital: ");

// Takes the newest entry of this thread's OpenSSL queue and then empties it, so that an old error
// is not reported for a later operation. A code with no known text is shown as its number.
QString ultimoErroOpenSsl() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return QStringLiteral("erro desconhecido");
  const char* reason = ERR_reason_error_string(code);
  return reason ? QString::fromUtf8(reason) : QStringLiteral("erro %1").arg(code);
}

// One failure can leave several entries, so the whole queue is read. A wrong password may show as
// a failed MAC or, further down, as a decryption that ends in bad padding. Reading removes the
// entries.
bool erroDeSenha() {
  unsigned long code = 0;
  bool senha = false;
  while ((code = ERR_get_error()) != 0) {
    if (ERR_GET_LIB(code) == ERR_LIB_PKCS12 && (ERR_GET_REASON(code) == PKCS12_R_MAC_VERIFY_FAILURE ||
                                                ERR_GET_REASON(code) == PKCS12_R_PKCS12_CIPHERFINAL_ERROR)) {
      senha = true;
    }
    if (ERR_GET_LIB(code) == ERR_LIB_EVP && ERR_GET_REASON(code) == EVP_R_BAD_DECRYPT) senha = true;
  }
  return senha;
}

// .NET's order: most specific component first, "CN=..., OU=..., O=..., C=BR".
// The CNPJ an ICP-Brasil certificate carries in its alternative name: the otherName
// 2.16.76.1.3.3, whose value is the 14 characters (as octets or as a text string).
std::optional<QString> cnpjDoOtherName(const X509* cert) {
  // X509_get_ext_d2i returns a newly allocated list, owned here, or null when the certificate has
  // no alternative name.
  std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)> nomes(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)), &GENERAL_NAMES_free);
  if (!nomes) return std::nullopt;
  // The 1 makes OpenSSL accept the dotted number only and not look it up as a name.
  std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> oid(OBJ_txt2obj("2.16.76.1.3.3", 1), &ASN1_OBJECT_free);
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
    const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes.get(), i);
    if (g->type != GEN_OTHERNAME || OBJ_cmp(g->d.otherName->type_id, oid.get()) != 0) continue;
    const ASN1_TYPE* v = g->d.otherName->value;
    if (!v) continue;
    const ASN1_STRING* s = nullptr;
    // These types share the same string layout, so one pointer serves them all. A value of another
    // type is passed over and the search goes on.
    switch (v->type) {
      case V_ASN1_OCTET_STRING:
      case V_ASN1_UTF8STRING:
      case V_ASN1_PRINTABLESTRING:
      case V_ASN1_IA5STRING:
        s = v->value.asn1_string;
        break;
      default:
        break;
    }
    if (!s) continue;
    // The length is given explicitly because an ASN.1 string need not end in a zero byte.
    const QString texto =
        QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
    const QString c = DocumentNormalizer::normalizeCnpj(DocumentNormalizer::documentCharacters(texto));
    // A field with the right identifier but unusable content does not end the search; a later
    // entry may still hold a good CNPJ.
    if (DocumentNormalizer::isCanonicalCnpj(c)) return c;
  }
  return std::nullopt;
}

// Walks the entries backwards: a name encoded as C=BR, O=ICP-Brasil, CN=EMPRESA comes out as
// "CN=EMPRESA, O=ICP-Brasil, C=BR". extrairCnpjETitular depends on this "CN=" and comma layout. A
// name without entries gives an empty text.
QString nomeDistinto(const X509_NAME* nome) {
  QStringList partes;
  const int total = X509_NAME_entry_count(nome);
  for (int i = total - 1; i >= 0; --i) {
    const X509_NAME_ENTRY* entrada = X509_NAME_get_entry(nome, i);
    const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entrada));
    QString chave;
    if (nid != NID_undef) {
      chave = QString::fromLatin1(OBJ_nid2sn(nid));
      // OpenSSL's short name for the state is "ST"; the .NET form is "S".
      if (nid == NID_stateOrProvinceName) chave = QStringLiteral("S");
    } else {
      char oid[80];
      OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(entrada), 1);
      // A component OpenSSL has no name for is kept under its dotted number, as in
      // "OID.1.2.3=value", and not dropped.
      chave = QStringLiteral("OID.") + QString::fromLatin1(oid);
    }
    unsigned char* utf8 = nullptr;
    // Converts any ASN.1 text type to UTF-8 in a buffer that OpenSSL allocates. On failure the
    // count is negative, and the component stays with an empty value.
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entrada));
    QString valor = n >= 0 ? QString::fromUtf8(reinterpret_cast<const char*>(utf8), n) : QString();
    OPENSSL_free(utf8);
    partes.append(chave + QLatin1Char('=') + valor);
  }
  return partes.join(QStringLiteral(", "));
}

std::optional<QDateTime> dataAsn1(const ASN1_TIME* t) {
  // Needed because ASN1_TIME_to_tm takes a null pointer as a request for the current time, which
  // would pass a missing date off as today.
  if (!t) return std::nullopt;
  struct tm tm {};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return std::nullopt;
  // struct tm counts years from 1900 and months from zero: March 2025 arrives as 125 and 2.
  // Certificate times are in UTC; the result is converted to local time for display, and still
  // marks the same instant.
  const QDateTime utc(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                      Qt::UTC);
  return utc.toLocalTime();
}

// Whole bytes in upper case, leading zero kept: serial 10 gives "0A". Empty when the number cannot
// be converted.
QString numeroSerieHex(const X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  if (!bn) return {};
  char* hex = BN_bn2hex(bn);
  QString texto = hex ? QString::fromLatin1(hex) : QString();
  OPENSSL_free(hex);
  BN_free(bn);
  return texto;
}

struct LiberarPkcs12 {
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct LiberarX509 {
  void operator()(X509* p) const { X509_free(p); }
};
struct LiberarChave {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
// Frees the certificates along with the stack; sk_X509_free would release the container alone.
struct LiberarCadeia {
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

}  // namespace

// invalido shares the final return with any value outside the enumeration. Having no default label
// lets the compiler warn when a new status is left out.
QString statusCertificadoTexto(StatusCertificado status) {
  switch (status) {
    case StatusCertificado::valido:
      return QStringLiteral("VALIDO");
    case StatusCertificado::proximoVencimento:
      return QStringLiteral("PROXIMO_VENCIMENTO");
    case StatusCertificado::expirado:
      return QStringLiteral("EXPIRADO");
    case StatusCertificado::invalido:
      break;
  }
  return QStringLiteral("INVALIDO");
}

// Reads back what statusCertificadoTexto writes, and also the name without the underscore: "
// proximoVencimento " is trimmed and raised to "PROXIMOVENCIMENTO". A missing or unknown text
// counts as invalido, so it cannot pass for a valid certificate.
StatusCertificado statusCertificadoFromString(const std::optional<QString>& texto) {
  if (!texto) return StatusCertificado::invalido;
  const QString t = texto->trimmed().toUpper();
  if (t == QLatin1String("VALIDO")) return StatusCertificado::valido;
  if (t == QLatin1String("PROXIMO_VENCIMENTO") || t == QLatin1String("PROXIMOVENCIMENTO")) {
    return StatusCertificado::proximoVencimento;
  }
  if (t == QLatin1String("EXPIRADO")) return StatusCertificado::expirado;
  return StatusCertificado::invalido;
}

// Fills in the message and the hash and leaves every other field at its default. The hash still
// identifies the refused file.
CertificadoParseResult CertificadoParseResult::falha(const QString& mensagem, const QString& hash) {
  CertificadoParseResult r;
  r.mensagemErro = mensagem;
  r.hashSha256 = hash;
  return r;
}

// Without an end date the answer is false: unknown is not the same as expired.
bool CertificadoInstaladoWindows::isExpirado() const { return validoAte && QDateTime::currentDateTime() > *validoAte; }

int CertificadoInstaladoWindows::diasRestantes() const {
  // -1 marks an unknown end date. Otherwise whole days, cut toward zero: 36 hours left is 129600 /
  // 86400 = 1, and less than a day before or after the end is 0. Use isExpirado to decide expiry.
  if (!validoAte) return -1;
  return static_cast<int>(QDateTime::currentDateTime().secsTo(*validoAte) / 86400);
}

CertificadoDigitalService& CertificadoDigitalService::instance() {
  static CertificadoDigitalService service;
  return service;
}

// The subject name comes first and the ICP-Brasil field is used when the name gives no CNPJ, the
// same order as in the PFX parser and the folder listing. The certificate is only read; the caller
// keeps it.
std::optional<QString> CertificadoDigitalService::cnpjDoCertificado(const X509* certificado) {
  if (!certificado) return std::nullopt;
  const auto [cnpj, titular] = extrairCnpjETitular(nomeDistinto(X509_get_subject_name(certificado)));
  return cnpj ? cnpj : cnpjDoOtherName(certificado);
}

// Returns the reason for refusal, or nothing when the certificate may be used. Both sides are
// normalized first, so punctuation does not count. A certificate of 12345678000195 serves any
// establishment whose CNPJ begins with 12345678. Both numbers must have 14 characters, so a CPF is
// refused on either side.
std::optional<QString> CertificadoDigitalService::recusaPorCnpj(const std::optional<QString>& cnpjCertificado,
                                                                const QString& cnpjEmpresa) {
  const QString empresa = DocumentNormalizer::normalizeCpfCnpj(cnpjEmpresa);
  const QString certificado = DocumentNormalizer::normalizeCpfCnpj(cnpjCertificado.value_or(QString()));
  // Tested apart from the mismatch below, whose message would otherwise show a blank CNPJ.
  if (certificado.isEmpty())
    return QStringLiteral(
        "O certificado digital não informa o CNPJ do titular (nem no nome nem no campo ICP-Brasil). "
        "Use o certificado A1 (e-CNPJ) da empresa.");
  // the base (the first eight characters, letters kept) names the company; the rest, the establishment
  if (empresa.size() == 14 && certificado.size() == 14 && empresa.left(8) == certificado.left(8)) return std::nullopt;
  return QStringLiteral(
             "O certificado digital é do CNPJ %1, e a empresa emitente é o CNPJ %2. Use o certificado A1 "
             "(e-CNPJ) da própria empresa.")
      .arg(MaskUtils::formatarCpfCnpj(certificado), MaskUtils::formatarCpfCnpj(empresa));
}

// Counts whole days, and more than 30 are needed for valido: 30 days and 23 hours still count as
// 30 and give proximoVencimento, 31 days give valido. At the exact instant of the end the
// certificate is not yet expired.
StatusCertificado CertificadoDigitalService::statusPorValidade(const QDateTime& fim, const QDateTime& agora) {
  if (agora > fim) return StatusCertificado::expirado;
  return agora.secsTo(fim) / 86400 > 30 ? StatusCertificado::valido : StatusCertificado::proximoVencimento;
}

// "CN=EMPRESA LTDA:12345678000195, OU=AC, C=BR" gives the holder "EMPRESA LTDA" and the CNPJ
// 12345678000195. Without a CN the whole subject serves as the holder. The CNPJ is empty when no
// candidate passes canonico.
std::pair<std::optional<QString>, QString> CertificadoDigitalService::extrairCnpjETitular(const QString& subject) {
  static const QRegularExpression cn(QStringLiteral("CN=([^,]+)"));
  // a CNPJ anywhere in the subject, bare or with its dots, slash and hyphen; the first
  // twelve characters may be letters
  static const QRegularExpression cnpjSolto(
      QStringLiteral("\\b([0-9A-Z]{2}\\.?[0-9A-Z]{3}\\.?[0-9A-Z]{3}/?[0-9A-Z]{4}-?[0-9]{2})\\b"));
  // The loose pattern also fits codes that are not a CNPJ, since it accepts letters in twelve
  // positions. Each candidate has to pass this check before it is taken.
  auto canonico = [](const QString& texto) -> std::optional<QString> {
    const QString c = DocumentNormalizer::normalizeCnpj(DocumentNormalizer::documentCharacters(texto));
    if (DocumentNormalizer::isCanonicalCnpj(c)) return c;
    return std::nullopt;
  };
  std::optional<QString> cnpj;
  QString titular = subject;
  const auto m = cn.match(subject);
  if (m.hasMatch()) {
    titular = m.captured(1).trimmed();
    const qsizetype doisPontos = titular.indexOf(QLatin1Char(':'));
    if (doisPontos >= 0) {
      // Takes the text between the first colon and the next, if there is one, so anything after a
      // second colon does not spoil the number.
      cnpj = canonico(titular.mid(doisPontos + 1).section(QLatin1Char(':'), 0, 0).trimmed());
      titular = titular.left(doisPontos).trimmed();
    }
  }
  // Runs only while the CN has given no CNPJ, and stops at the first match that canonico accepts.
  for (auto it = cnpjSolto.globalMatch(subject); !cnpj && it.hasNext();) cnpj = canonico(it.next().captured(1));
  return {cnpj, titular};
}

CertificadoParseResult CertificadoDigitalService::validarEParsearCertificadoPfx(const QByteArray& bytes,
                                                                                const QString& senha) const {
  // Computed before any check so that failures carry the hash too.
  const QString hash = CriptografiaFiscalService::calcularSha256(bytes);
  if (bytes.isEmpty()) return CertificadoParseResult::falha(kMsgVazio, hash);
  // A DER-encoded PKCS#12 begins with the SEQUENCE tag, 0x30. This turns away PEM text and
  // unrelated files before the password is looked at.
  if (static_cast<unsigned char>(bytes.at(0)) != 0x30) return CertificadoParseResult::falha(kMsgFormato, hash);
  // An empty password is refused here, unlike in the store folder, whose files are expected to
  // have none.
  if (senha.isEmpty()) return CertificadoParseResult::falha(kMsgSenhaBranco, hash);

  // Has to come before the parse: many PFX files use old ciphers such as RC2, which OpenSSL may
  // keep in a separate legacy provider. The queue is then cleared so that erroDeSenha sees errors
  // of this file alone.
  assinaturaxml::carregarProvedorLegadoOpenSsl();
  ERR_clear_error();
  const auto* dados = reinterpret_cast<const unsigned char*>(bytes.constData());
  std::unique_ptr<PKCS12, LiberarPkcs12> p12(d2i_PKCS12(nullptr, &dados, static_cast<long>(bytes.size())));
  if (!p12) {
    ERR_clear_error();
    return CertificadoParseResult::falha(kMsgFormato, hash);
  }

  QByteArray senhaUtf8 = senha.toUtf8();
  // Wipes the password on every way out, early returns and exceptions included. It holds a
  // reference, so it must be declared after senhaUtf8: locals are destroyed in reverse order, and
  // the buffer is still alive when it is cleaned.
  struct Apagar {
    QByteArray& b;
    ~Apagar() { OPENSSL_cleanse(b.data(), static_cast<size_t>(b.size())); }
  } apagar{senhaUtf8};

  // The MAC is verified first because it tells a wrong password from damaged content. A file
  // without a MAC goes straight to the parse, where erroDeSenha makes the distinction.
  if (PKCS12_mac_present(p12.get()) &&
      !PKCS12_verify_mac(p12.get(), senhaUtf8.constData(), static_cast<int>(senhaUtf8.size()))) {
    ERR_clear_error();
    return CertificadoParseResult::falha(kMsgSenhaIncorreta, hash);
  }

  EVP_PKEY* chaveBruta = nullptr;
  X509* certBruto = nullptr;
  STACK_OF(X509)* cadeiaBruta = nullptr;
  const int ok = PKCS12_parse(p12.get(), senhaUtf8.constData(), &chaveBruta, &certBruto, &cadeiaBruta);
  // The raw pointers get owners before ok is tested, so each return below frees whatever was
  // produced.
  std::unique_ptr<EVP_PKEY, LiberarChave> chave(chaveBruta);
  std::unique_ptr<X509, LiberarX509> cert(certBruto);
  std::unique_ptr<STACK_OF(X509), LiberarCadeia> cadeia(cadeiaBruta);
  if (!ok) {
    if (erroDeSenha()) return CertificadoParseResult::falha(kMsgSenhaIncorreta, hash);
    return CertificadoParseResult::falha(kMsgFalhaLeitura + ultimoErroOpenSsl(), hash);
  }
  // A file without its private key cannot sign anything.
  if (!chave) {
    return CertificadoParseResult::falha(kMsgFalhaLeitura + QStringLiteral("o arquivo não contém a chave privada."),
                                         hash);
  }

  if (!cert) {
    return CertificadoParseResult::falha(kMsgFalhaLeitura + QStringLiteral("o arquivo não contém um certificado."),
                                         hash);
  }
  // The pointer from X509_get_subject_name belongs to the certificate and must not be freed.
  const QString subject = nomeDistinto(X509_get_subject_name(cert.get()));
  const auto [cnpj, titular] = extrairCnpjETitular(subject);
  CertificadoParseResult r;
  r.sucesso = true;
  r.titular = titular;
  // the name may not carry it ("CN=EMPRESA LTDA" alone): the ICP-Brasil field does
  r.cnpj = cnpj ? cnpj : cnpjDoOtherName(cert.get());
  const QString emissor = nomeDistinto(X509_get_issuer_name(cert.get()));
  // An issuer without a name gets a generic text, so the field is not left blank.
  r.autoridadeCertificadora = emissor.isEmpty() ? QStringLiteral("Autoridade Certificadora ICP-Brasil") : emissor;
  r.numeroSerie = numeroSerieHex(cert.get());
  r.dataEmissao = dataAsn1(X509_get0_notBefore(cert.get()));
  r.dataValidade = dataAsn1(X509_get0_notAfter(cert.get()));
  const QDateTime agora = QDateTime::currentDateTime();
  // an end of validity that cannot be read is unknown, never a year of validity
  r.status = r.dataValidade ? statusPorValidade(*r.dataValidade, agora) : StatusCertificado::invalido;
  r.hashSha256 = hash;
  return r;
}

// The bytes and the password are captured by value, so the caller may drop its own at once. this
// is captured as a pointer, so the service must outlive the work, as the one from instance() does.
void CertificadoDigitalService::validarEParsearCertificadoPfxAsync(
    QObject* context, const QByteArray& bytes, const QString& senha,
    std::function<void(CertificadoParseResult)> onDone) const {
  runInBackground<CertificadoParseResult>(
      context, [this, bytes, senha] { return validarEParsearCertificadoPfx(bytes, senha); },
      [onDone = std::move(onDone)](CertificadoParseResult r, std::exception_ptr erro) {
        // An exception in the work becomes a failed result: onDone has a single form of outcome to
        // handle.
        if (erro) r = CertificadoParseResult::falha(kMsgFalhaLeitura + describeException(erro), r.hashSha256);
        if (onDone) onDone(std::move(r));
      });
}

namespace {

struct LiberarBioCertificado {
  void operator()(BIO* p) const { BIO_free(p); }
};

QMutex& mutexPasta() {
  static QMutex m;
  return m;
}
// Returns a reference to the shared text, so it may be read or written only while mutexPasta is
// locked. Being a local static, it is created on first use, whatever order the program's globals
// start in.
QString& pastaDefinida() {
  static QString p;
  return p;
}

// Never asks for a passphrase: the store holds its keys unlocked.
int semFrase(char*, int, int, void*) { return 0; }

// In a value returned by lerArquivoDoRepositorio the certificate is present; the key may be null,
// and nothing has yet checked that the two match.
struct ConteudoArquivo {
  std::unique_ptr<X509, LiberarX509> cert;
  std::unique_ptr<EVP_PKEY, LiberarChave> chave;
};

// The certificate of a store file and its key, if any, read in memory: a PKCS#12 with an
// empty password, or PEM with the certificate first.
std::optional<ConteudoArquivo> lerArquivoDoRepositorio(const QByteArray& bytes) {
  ConteudoArquivo c;
  ERR_clear_error();
  const auto* dados = reinterpret_cast<const unsigned char*>(bytes.constData());
  std::unique_ptr<PKCS12, LiberarPkcs12> p12(d2i_PKCS12(nullptr, &dados, static_cast<long>(bytes.size())));
  if (p12) {
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    int ok = PKCS12_parse(p12.get(), "", &chave, &cert, &cadeia);
    // An absent password and a zero-length one are distinct in PKCS#12, hence the second attempt.
    if (!ok) ok = PKCS12_parse(p12.get(), nullptr, &chave, &cert, &cadeia);
    std::unique_ptr<STACK_OF(X509), LiberarCadeia> libera(cadeia);
    c.cert.reset(cert);
    c.chave.reset(chave);
    ERR_clear_error();
    // A PKCS#12 protected by a real password ends here as well, and the listing treats it as a
    // file without a certificate.
    if (!ok || !c.cert) return std::nullopt;
    return c;
  }
  ERR_clear_error();
  std::unique_ptr<BIO, LiberarBioCertificado> bio(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
  if (!bio) return std::nullopt;
  c.cert.reset(PEM_read_bio_X509(bio.get(), nullptr, &semFrase, nullptr));
  if (!c.cert) {
    ERR_clear_error();
    return std::nullopt;
  }
  // A fresh reader, because the first has moved past the certificate and the key may come before
  // it. Failing to find a key is no error: the certificate is returned without one.
  std::unique_ptr<BIO, LiberarBioCertificado> bioChave(
      BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
  if (bioChave) c.chave.reset(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, &semFrase, nullptr));
  ERR_clear_error();
  return c;
}

// An identifier to find the certificate by, in 40 upper-case digits. It is empty if the digest
// fails, which is why comparisons test for that first.
QString impressaoDigitalSha1(const X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!X509_digest(cert, EVP_sha1(), md, &n)) return {};
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), static_cast<int>(n)).toHex().toUpper());
}

}  // namespace

// The folder that was set wins; without one, "certificados" under the application's configuration
// folder. The text is copied while the lock is held. The mutex is not recursive, so a caller must
// not already hold it.
QString CertificadoDigitalService::pastaRepositorioCertificados() {
  QMutexLocker lock(&mutexPasta());
  if (!pastaDefinida().isEmpty()) return pastaDefinida();
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
      .filePath(QStringLiteral("certificados"));
}

// An empty text brings back the default folder. Later calls see the change; a listing already
// under way keeps the folder it started with.
void CertificadoDigitalService::definirPastaRepositorioCertificados(const QString& pasta) {
  QMutexLocker lock(&mutexPasta());
  pastaDefinida() = pasta;
}

QList<CertificadoInstaladoWindows> CertificadoDigitalService::listarCertificadosInstaladosWindows() const {
  QList<CertificadoInstaladoWindows> lista;
  const QString pasta = pastaRepositorioCertificados();
  const QDir dir(pasta);
  // A folder that does not exist means an empty store, not an error, and it is not created here.
  if (!dir.exists()) return lista;
  OwnerOnly::restrictFolder(pasta);  // keys live here unlocked: this user's alone
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
    if (info.size() > 1024 * 1024) continue;  // no certificate file is this large
    QFile f(info.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    QByteArray bytes = f.readAll();
    const auto conteudo = lerArquivoDoRepositorio(bytes);
    // The bytes may contain an unlocked key, so they are wiped before the outcome is even looked
    // at; conteudo holds its own parsed objects.
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    if (!conteudo) {
      Log::info(QStringLiteral("[CertificadoDigitalService] Arquivo sem certificado ignorado no repositório: ") +
                info.fileName());
      continue;
    }
    // Borrowed from conteudo and valid only within this turn of the loop; the entry added to the
    // list keeps texts and dates, no OpenSSL object.
    const X509* cert = conteudo->cert.get();
    CertificadoInstaladoWindows c;
    const QString subject = nomeDistinto(X509_get_subject_name(cert));
    const auto [cnpj, titular] = extrairCnpjETitular(subject);
    c.titular = titular;
    c.cnpj = cnpj ? cnpj : cnpjDoOtherName(cert);
    c.numeroSerie = numeroSerieHex(cert);
    c.validoAte = dataAsn1(X509_get0_notAfter(cert));
    c.validoDesde = dataAsn1(X509_get0_notBefore(cert));
    const QString emissor = nomeDistinto(X509_get_issuer_name(cert));
    if (!emissor.isEmpty()) c.emissor = emissor;
    // a key that is not the certificate's is no key for it
    c.possuiChavePrivada = conteudo->chave && X509_check_private_key(cert, conteudo->chave.get()) == 1;
    ERR_clear_error();
    c.thumbprint = impressaoDigitalSha1(cert);
    // With neither a holder nor a serial there would be nothing to show or to select it by.
    if (c.titular.isEmpty() && c.numeroSerie.isEmpty()) continue;
    lista.append(c);
  }
  // Certificates with a key come first, and within each group the unexpired come before the
  // expired. The sort is stable, so equals keep the file name order in which they were read.
  std::stable_sort(lista.begin(), lista.end(),
                   [](const CertificadoInstaladoWindows& a, const CertificadoInstaladoWindows& b) {
                     if (a.possuiChavePrivada != b.possuiChavePrivada) return a.possuiChavePrivada;
                     return !a.isExpirado() && b.isExpirado();
                   });
  return lista;
}

// The terminal's own certificate has priority, built as a record in memory and not saved here.
// Whatever the branches do not settle falls to the company's record at the end, which may also be
// absent.
std::optional<EmpresaCertificadoDigitalModel> CertificadoDigitalService::obterCertificadoAtivoParaTerminal(
    const std::optional<ComputadorModel>& terminal, const QString& empresaId,
    const CertificadoDigitalRepository& repositorio) const {
  if (terminal && terminal->isCertificadoLocal() && terminal->hasCertificadoLocalConfigurado()) {
    const QString tipo = terminal->certificadoLocalTipo.value_or(QString());
    const QString referencia = *terminal->certificadoLocalCaminho;
    // The fields both kinds of certificate share. The validity comes from the terminal's settings
    // and may be empty, in which case each branch tries to find it out.
    auto base = [&] {
      EmpresaCertificadoDigitalModel m;
      m.id = UuidUtil::v7();
      m.empresaId = empresaId;
      m.titular = terminal->certificadoLocalTitular.value_or(QStringLiteral("Terminal Local"));
      m.cnpjCertificado = terminal->certificadoLocalCnpj;
      m.dataValidade = terminal->certificadoLocalValidade;
      return m;
    };
    // Must run after the validity has been filled in, since the status is derived from it. An
    // unknown validity is recorded as INVALIDO.
    auto comStatus = [](EmpresaCertificadoDigitalModel& m) {
      m.status = m.dataValidade
                     ? statusCertificadoTexto(statusPorValidade(*m.dataValidade, QDateTime::currentDateTime()))
                     : statusCertificadoTexto(StatusCertificado::invalido);
    };
    if (tipo == QLatin1String("WINDOWS_STORE")) {
      EmpresaCertificadoDigitalModel m = base();
      m.certificadoHash = referencia;
      // The reference may be a serial or a thumbprint. doRegistro hands numeroSerie to
      // doRepositorio for a store certificate, and that accepts either.
      m.numeroSerie = referencia;
      m.nomeArquivo = QStringLiteral("Certificado Windows Store (") +
                      terminal->certificadoLocalTitular.value_or(QStringLiteral("Terminal")) + QLatin1Char(')');
      m.tipoCertificado = QStringLiteral("INSTALADO");
      m.autoridadeCertificadora = QStringLiteral("Repositório Windows (CurrentUser)");
      // The folder is read only when the settings hold no validity, since listing opens and parses
      // each file. If nothing matches, the date stays unknown.
      if (!m.dataValidade) {
        for (const auto& c : listarCertificadosInstaladosWindows()) {
          if (c.numeroSerie.compare(referencia, Qt::CaseInsensitive) == 0 ||
              (!c.thumbprint.isEmpty() && c.thumbprint.compare(referencia, Qt::CaseInsensitive) == 0)) {
            m.dataValidade = c.validoAte;
            break;
          }
        }
      }
      comStatus(m);
      return m;
    }
    // A file that no longer exists, or an unknown type, falls through to the company's record. One
    // that exists but cannot be opened throws instead, so that another certificate is not used
    // without notice.
    if (tipo == QLatin1String("A1_ARQUIVO") && QFileInfo::exists(referencia)) {
      QFile f(referencia);
      if (!f.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("Não foi possível ler o certificado do terminal: ") + f.errorString());
      }
      EmpresaCertificadoDigitalModel m = base();
      m.certificadoBlob = f.readAll();
      m.certificadoHash = CriptografiaFiscalService::calcularSha256(m.certificadoBlob);
      // Strict base64 is tried first and the plain text is kept if it does not decode: "YWJj"
      // becomes the bytes "abc", while "ab#c" has a character outside the alphabet and stays as it
      // is. A missing or empty text gives empty bytes, which senhaArmazenada reads as "none
      // stored" when both parts are so.
      auto bytes = [](const std::optional<QString>& texto) -> QByteArray {
        if (!texto || texto->isEmpty()) return {};
        const auto b64 = QByteArray::fromBase64Encoding(texto->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return b64 ? *b64 : texto->toUtf8();
      };
      m.senhaCriptografada = bytes(terminal->certificadoLocalSenha);
      m.senhaNonce = bytes(terminal->certificadoLocalNonce);
      m.nomeArquivo = QFileInfo(referencia).fileName();
      // A validity from the settings is taken as it stands, without opening the file.
      if (!m.dataValidade) {
        // read from the file itself; a password that does not open it leaves it unknown
        const auto senha = CriptografiaFiscalService::instance().descriptografarSenha(
            m.senhaCriptografada.isEmpty() ? std::nullopt : std::optional<QByteArray>(m.senhaCriptografada),
            m.senhaNonce.isEmpty() ? std::nullopt : std::optional<QByteArray>(m.senhaNonce));
        if (senha) {
          // Only the date is taken from this reading. If it fails, the record is still returned
          // with its file and password, and comStatus marks it INVALIDO.
          const auto lido = validarEParsearCertificadoPfx(m.certificadoBlob, *senha);
          if (lido.sucesso) m.dataValidade = lido.dataValidade;
        }
      }
      comStatus(m);
      return m;
    }
  }
  // Reached with no terminal, with one not set to a local certificate, or when its type or file
  // led to no record above.
  return repositorio.getPorEmpresaId(empresaId);
}
