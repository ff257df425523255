/*
 * Sends a SOAP envelope by HTTPS POST with a client certificate and gathers the outcome, and signs
 * event XML with the same kinds of certificate. A send picks the certificate, opens it or reuses
 * one opened earlier, sets up a fresh curl handle and runs it; during the handshake curl calls
 * back to install the trusted roots, the certificate and its key. Sending reports standard
 * exceptions in the result's erro field, while signing lets them reach the caller. The list of
 * opened certificates is the state that sends share, guarded by a mutex.
 */
#include "services/fiscal/sefaz_soap_service.h"

#include "core/utils/log.h"
#include "platform/confianca_tls.h"
#include "platform/textos_falha.h"
#include "repositories/configuracao_repository.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/sefaz_raizes_confianca.h"
#include "services/fiscal/xmlsec_inicio.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <vector>
#include "core/utils/trava.h"

namespace {

const QString kSemCertificado = QStringLiteral("Certificado digital não fornecido para autenticação mTLS com a SEFAZ.");
const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; MS Web Services Client Protocol 4.0.30319.42000)";

// Curl calls this once per piece of the body, so it appends. It must return the full byte count:
// any other number makes curl abort the transfer with a write error.
size_t juntarRespostaSefaz(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<QByteArray*>(destino)->append(dados, static_cast<qsizetype>(tamanho * n));
  return tamanho * n;
}

// What the TLS set-up adds to the context curl made: the client certificate already open, and
// the roots to trust.
struct ContextoTls {
  // Both pointers are borrowed from locals of enviarSoap12, which must stay alive until
  // curl_easy_perform returns.
  const CertificadoAssinatura* certificado = nullptr;
  const ConfiancaTls::Origem* confianca = nullptr;
};

// Curl runs this on its new SSL context before the handshake, and any result but CURLE_OK ends the
// transfer before the request is sent. The key is checked against the certificate here, so a
// mismatched pair is reported as a certificate problem and not as an obscure handshake failure.
CURLcode prepararContextoTls(CURL*, void* sslCtx, void* dados) {
  auto* ctx = static_cast<SSL_CTX*>(sslCtx);
  const auto* c = static_cast<const ContextoTls*>(dados);
  if (const CURLcode confianca = ConfiancaTls::aplicar(sslCtx, *c->confianca); confianca != CURLE_OK) return confianca;
  if (SSL_CTX_use_certificate(ctx, c->certificado->certificado()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, c->certificado->chavePrivada()) != 1 || SSL_CTX_check_private_key(ctx) != 1)
    return CURLE_SSL_CERTPROBLEM;
  // The issuers go along so the server can link the certificate to a root it knows. The add1 form
  // takes its own reference, so the certificate object still owns its chain.
  for (X509* emissor : c->certificado->cadeia())
    if (SSL_CTX_add1_chain_cert(ctx, emissor) != 1) return CURLE_SSL_CERTPROBLEM;
  return CURLE_OK;
}

// Opening a PFX (its password's key derivations, its decryption) cost more than the rest of a
// small note's send: a file already opened in this session is used as it was. The key covers
// the file and its password, so a replaced certificate or password opens anew.
CertificadoAssinatura certificadoAberto(const QByteArray& pfx, const QString& senha) {
  // The lock covers only the search and the insertion. Opening happens between them without it, so
  // a slow decryption does not hold up other sends. Results are returned by value because the
  // vector may change once the lock is released.
  static Trava mutex{"sefaz_soap_service:mutex"};
  static std::vector<std::pair<QByteArray, CertificadoAssinatura>> abertos;
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(pfx);
  QByteArray s = senha.toUtf8();
  // The length marks where the password starts. File "ab" with password "c" hashes "ab1:c", while
  // "a" with "bc" hashes "a2:bc"; plain joining would give "abc" for both.
  h.addData(QByteArray::number(s.size()) + ':');
  h.addData(s);
  // Wipes the temporary UTF-8 copy of the password; the list's key is only the hash.
  OPENSSL_cleanse(s.data(), static_cast<size_t>(s.size()));
  const QByteArray chave = h.result();
  {
    std::lock_guard trava(mutex);
    for (const auto& [k, c] : abertos)
      if (k == chave) return c;
  }
  // When this throws, nothing has been added, so a wrong password is not remembered and the next
  // attempt opens the file again.
  const CertificadoAssinatura aberto = CertificadoAssinatura::abrirPkcs12(pfx, senha);
  std::lock_guard trava(mutex);
  abertos.emplace_back(chave, aberto);
  // Keeps at most four entries. A fifth pushes out the one added first, even if it was used a
  // moment ago, since a hit does not move an entry.
  if (abertos.size() > 4) abertos.erase(abertos.begin());
  return aberto;
}

// Also called by enviarSoap12 with CURLE_SSL_CERTPROBLEM when a PFX cannot be opened, so that
// failure reads the same whether it is found before or during the connection.
QString textoFalhaCurl(CURLcode codigo, int timeoutSegundos) {
  switch (codigo) {
    case CURLE_SSL_CACERT_BADFILE:
      return QStringLiteral("O repositório de confiança configurado para a SEFAZ (sefaz_ca_bundle) não pôde ser lido.");
    case CURLE_SSL_CERTPROBLEM:
      return QStringLiteral(
          "Não foi possível usar o certificado digital: senha incorreta ou arquivo de certificado inválido.");
    case CURLE_SSL_CONNECT_ERROR:
      return QStringLiteral(
          "Falha ao estabelecer a conexão segura (TLS 1.2) com a SEFAZ; o certificado digital pode ter sido "
          "recusado pelo servidor.");
    default:
      return TextosFalha::conexao(codigo, {QStringLiteral("servidor da SEFAZ"), QStringLiteral("a SEFAZ")},
                                  timeoutSegundos);
  }
}

// A failure to read the setting is logged and returned as empty, which counts as no configured
// file: the send goes on with the system's roots and the shipped ones.
QString caBundleConfigurado() {
  try {
    return ConfiguracaoRepository().get(SefazSoapService::kChaveCaBundle).trimmed();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SEFAZ-SOAP] Configuração do repositório de confiança indisponível: ") +
              QString::fromUtf8(e.what()));
    return {};
  }
}

}  // namespace

SefazSoapService& SefazSoapService::instance() {
  static SefazSoapService service;
  return service;
}

// Takes the first element of each name in document order, at any depth: with cStat 104 outside and
// 100 further in, the result is 104. The prefix counts as part of the name, so "x:cStat" does not
// match. Reading goes on to the end even after both are found, and an XML error anywhere discards
// both.
std::pair<std::optional<QString>, std::optional<QString>> SefazSoapService::_extrairCstatEXmotivo(const QString& xml) {
  std::optional<QString> cStat;
  std::optional<QString> xMotivo;
  QXmlStreamReader leitor(xml);
  while (!leitor.atEnd()) {
    if (leitor.readNext() != QXmlStreamReader::StartElement) continue;
    const auto nome = leitor.qualifiedName();
    const bool ehCstat = !cStat && nome == QLatin1String("cStat");
    const bool ehMotivo = !xMotivo && nome == QLatin1String("xMotivo");
    if (!ehCstat && !ehMotivo) continue;
    // This moves the reader past the closing tag. Including child elements joins their text, where
    // the default mode would raise an error and lose both values.
    const QString texto = leitor.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    if (ehCstat) cStat = texto;
    if (ehMotivo) xMotivo = texto;
  }
  if (leitor.hasError()) return {std::nullopt, std::nullopt};
  return {cStat, xMotivo};
}

SefazSoapResultado SefazSoapService::enviarSoap12(const QString& url, const std::optional<QByteArray>& certificadoPfx,
                                                  const std::optional<QString>& senhaCertificado,
                                                  const std::optional<QString>& numeroSerie, const QString& soapAction,
                                                  const QString& envelope, int timeoutSegundos) const {
  SefazSoapResultado r;
  // A PFX that is not empty wins over the serial number; the repository is consulted only without
  // one. With neither, the call returns before any network use.
  const bool temPfx = certificadoPfx && !certificadoPfx->isEmpty();
  const bool temSerial = numeroSerie && !numeroSerie->trimmed().isEmpty();
  if (!temPfx && !temSerial) {
    r.erro = kSemCertificado;
    return r;
  }
  try {
    CertificadoCarregado certificado;
    if (temPfx) {
      certificado.pkcs12 = *certificadoPfx;
      certificado.senha = senhaCertificado.value_or(QString());
      certificado.origem = QStringLiteral("Arquivo PFX (%1 bytes)").arg(certificadoPfx->size());
    } else {
      // Caught here so the repository's own message reaches the caller as it is, without the
      // prefix that the outer handler adds.
      try {
        certificado = CertificadoCarregamento::doRepositorio(*numeroSerie);
      } catch (const AppException& e) {
        r.erro = e.mensagem();
        Log::warn(QStringLiteral("[SEFAZ-SOAP] ") + e.mensagem());
        return r;
      }
    }
    // Zero or a negative number would mean no limit or an invalid option to curl, so both become
    // 30 seconds.
    const int timeout = timeoutSegundos > 0 ? timeoutSegundos : 30;
    Log::info(QStringLiteral("[SEFAZ-SOAP] Chamada SOAP 1.2 | Endpoint: ") + url + QStringLiteral(" | Ação: ") +
              soapAction + QStringLiteral(" | Certificado: ") + certificado.origem);

    std::optional<CertificadoAssinatura> aberto;
    try {
      aberto = certificadoAberto(certificado.pkcs12, certificado.senha);
    } catch (const CertificadoAssinaturaException& e) {
      // refused here as the TLS library refused it: nothing reaches the server
      r.erro = textoFalhaCurl(CURLE_SSL_CERTPROBLEM, timeout) + QStringLiteral(" | Detalhe: ") + e.mensagem();
      Log::warn(QStringLiteral("[SEFAZ-SOAP] Falha: ") + *r.erro);
      return r;
    }
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init");
    char erroCurl[CURL_ERROR_SIZE] = {0};
    QByteArray resposta;
    // Curl does not copy the request body, the header list or the error buffer, so these locals
    // must outlive curl_easy_perform.
    const QByteArray u = url.toUtf8();
    const QByteArray corpo = envelope.toUtf8();
    const QByteArray tipoConteudo =
        QByteArrayLiteral("Content-Type: application/soap+xml; charset=utf-8; action=\"") + soapAction.toUtf8() + '"';
    const QString caBundle = caBundleConfigurado();
    const QByteArray caBundleLocal = caBundle.toLocal8Bit();

    curl_slist* cabecalhos = nullptr;
    cabecalhos = curl_slist_append(cabecalhos, tipoConteudo.constData());
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");  // no 100-continue
    cabecalhos = curl_slist_append(cabecalhos, "Connection: close");

    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    // With only https allowed and redirects not followed, the envelope goes to the given address
    // alone. A 302 comes back as a status and is reported as an error.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its time limits, which would disturb a program that sends
    // from worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // The two flags set the lowest and the highest version, so TLS 1.2 is the only one offered.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    // Checks both the certificate chain and that the certificate names the host in the URL.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Must be ready before the transfer starts: the TLS callback reads it through contexto during
    // the handshake.
    const ConfiancaTls::Origem confianca = SefazRaizesConfianca::confiancaDaTransferencia(curl, caBundleLocal);
    ContextoTls contexto;
    contexto.certificado = &*aberto;
    contexto.confianca = &confianca;
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &prepararContextoTls);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &contexto);
    // With the next option, gives every send its own connection: none is kept afterwards and none
    // is taken from an earlier call.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo.constData());
    // The explicit size stops curl from measuring the body with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    // one limit for the whole exchange: connection, handshake, sending and reading
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    // Connecting may use up the whole limit: a timeout of 30 sets 30000 ms both here and for the
    // total.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &juntarRespostaSefaz);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);

    const CURLcode codigo = curl_easy_perform(curl);
    long status = 0;
    // The status has to be read before the cleanup below frees the handle; after a failed transfer
    // it stays 0.
    if (codigo == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);

    if (codigo != CURLE_OK) {
      QString erro = textoFalhaCurl(codigo, timeout);
      // Curl's buffer holds the more specific text but may be empty, in which case the generic
      // text of the code is used. A time limit reached ends with "(curl 28)".
      erro += QStringLiteral(" | Detalhe: ") +
              (erroCurl[0] ? QString::fromUtf8(erroCurl).trimmed() : QString::fromUtf8(curl_easy_strerror(codigo))) +
              QStringLiteral(" (curl %1)").arg(static_cast<int>(codigo));
      r.erro = erro;
      Log::warn(QStringLiteral("[SEFAZ-SOAP] Falha: ") + erro);
      return r;
    }

    r.statusCode = static_cast<int>(status);
    const QString texto = QString::fromUtf8(resposta);
    // An empty body leaves xml without a value. A body sent with an error status is still kept and
    // searched for cStat and xMotivo.
    if (!texto.isEmpty()) {
      r.xml = texto;
      const auto [cStat, xMotivo] = _extrairCstatEXmotivo(texto);
      r.cStat = cStat;
      r.xMotivo = xMotivo;
    }
    const bool statusSucesso = status >= 200 && status < 300;
    // Success means only a 2xx status and some text. An answer whose cStat rejects the document is
    // still a success here, so callers must look at cStat themselves.
    r.sucesso = statusSucesso && !texto.isEmpty();
    if (!r.sucesso) {
      if (!statusSucesso) {
        r.erro = QStringLiteral("O servidor remoto retornou um erro: (%1).").arg(status);
      } else {
        r.erro = r.xMotivo ? *r.xMotivo : QStringLiteral("Falha na comunicação com a SEFAZ.");
      }
    }
    // The last three texts go into one arg call, which fills them in a single pass; a "%5" inside
    // the server's xMotivo is therefore not taken as a placeholder.
    Log::info(QStringLiteral("[SEFAZ-SOAP] HTTP %1 | sucesso=%2 | cStat=%3 | xMotivo=%4%5")
                  .arg(r.statusCode)
                  .arg(r.sucesso ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(r.cStat.value_or(QStringLiteral("-")), r.xMotivo.value_or(QStringLiteral("-")),
                       r.erro ? QStringLiteral(" | Erro: ") + *r.erro : QString()));
    return r;
  } catch (const std::exception& e) {
    // A fresh result is returned so that no status or text set before the exception is reported
    // with it.
    SefazSoapResultado falha;
    falha.erro = QStringLiteral("Exceção ao comunicar com a SEFAZ: ") + QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[SEFAZ-SOAP] ") + *falha.erro);
    return falha;
  }
}

// The PFX wins over the serial number, as in enviarSoap12, but here a missing certificate throws.
// The file is opened on each call, without the list of opened certificates.
QString SefazSoapService::assinarXmlEvento(const std::optional<QByteArray>& certificadoPfx, const QString& senha,
                                           const std::optional<QString>& numeroSerie, const QString& id,
                                           const QString& xml) const {
  const auto assinar = [&](const QByteArray& pfx, const QString& s) {
    return FiscalSignerService::instance().assinarElementoXml(CertificadoAssinatura::abrirPkcs12(pfx, s), id, xml,
                                                              AlvoAssinatura::evento);
  };
  if (certificadoPfx && !certificadoPfx->isEmpty()) return assinar(*certificadoPfx, senha);
  if (!numeroSerie || numeroSerie->trimmed().isEmpty())
    throw AssinaturaDigitalException(QStringLiteral("Certificado digital não fornecido para assinatura XML."));
  const CertificadoCarregado c = CertificadoCarregamento::doRepositorio(*numeroSerie);
  // A certificate from the repository brings its own password; the senha argument applies only to
  // the PFX passed in.
  return assinar(c.pkcs12, c.senha);
}
