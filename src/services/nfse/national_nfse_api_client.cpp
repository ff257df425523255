/*
 * Sends signed XML and look-ups to the national NFS-e API as blocking HTTPS requests. The public
 * calls choose method, path, time-out and JSON key; executar loads the certificate, sets up a
 * fresh libcurl handle, performs the transfer and turns the outcome into a
 * NationalNFSeHttpResposta. Outgoing XML passes through compactarXml, while descompactarXml serves
 * the caller, since answer bodies are returned unopened. Failures come in three kinds: an HTTP
 * status outside 2xx, a transfer that ended without an answer, and a local exception.
 */
#include "services/nfse/national_nfse_api_client.h"

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/empresa_certificado_digital_model.h"
#include "platform/confianca_tls.h"
#include "platform/textos_falha.h"
#include "repositories/configuracao_repository.h"
#include "services/fiscal/certificado_carregamento.h"
#include "services/fiscal/sefaz_raizes_confianca.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xmlsec_inicio.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <zlib.h>

namespace {

const QString kTagApiNfse = QStringLiteral("[NationalNFSeApiClient]");

// libcurl may call this several times for one answer, so the chunks are appended. The returned
// count has to equal the bytes received, otherwise libcurl aborts the transfer with
// CURLE_WRITE_ERROR.
size_t juntarRespostaNfse(char* dados, size_t tamanho, size_t n, void* destino) {
  static_cast<QByteArray*>(destino)->append(dados, static_cast<qsizetype>(tamanho * n));
  return tamanho * n;
}

// Failures that happen before any byte of the request can have reached the server.
bool naoEnviadoNfse(CURLcode c) {
  // Codes not listed count as possibly sent, the cautious side: a wrong "not sent" after a POST
  // could lead to a second document. CURLE_OPERATION_TIMEDOUT therefore lands in the default, even
  // when the time ran out while still connecting.
  switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return true;
    default:
      return false;
  }
}

// CURLE_SSL_CERTPROBLEM concerns the local certificate or its password, so it gets its own text
// instead of one about the connection to the server.
QString textoFalhaNfse(CURLcode codigo, int timeoutSegundos) {
  if (codigo == CURLE_SSL_CERTPROBLEM)
    return QStringLiteral(
        "Não foi possível usar o certificado digital: senha incorreta ou arquivo de certificado inválido.");
  return TextosFalha::conexao(
      codigo, {QStringLiteral("servidor da SEFIN Nacional"), QStringLiteral("a SEFIN Nacional")}, timeoutSegundos);
}

QByteArray corpoJsonNfse(const char* chave, const QString& xml) {
  QJsonObject o;
  o.insert(QString::fromLatin1(chave), NationalNFSeApiClient::compactarXml(xml));
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

NationalNFSeApiClient::NationalNFSeApiClient(Dependencias dependencias) : deps_(std::move(dependencias)) {}

// The empty Dependencias leaves the default time-outs and no database, so database() falls back to
// the process-wide one.
NationalNFSeApiClient& NationalNFSeApiClient::instance() {
  static NationalNFSeApiClient cliente({});
  return cliente;
}

std::shared_ptr<Database> NationalNFSeApiClient::database() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

QString NationalNFSeApiClient::urlBase(bool producao) const {
  QString url;
  // A failed settings read is only logged: url stays empty and the built-in address below takes
  // over, as it does for a blank setting.
  try {
    url = ConfiguracaoRepository(database()).get(producao ? kChaveUrlProducao : kChaveUrlHomologacao).trimmed();
  } catch (const std::exception& e) {
    Log::warn(kTagApiNfse + QStringLiteral(" Configuração do endereço indisponível: ") + QString::fromUtf8(e.what()));
  }
  // Trailing slashes are cut afterwards because the callers append paths that begin with one:
  // "host/SefinNacional//" becomes "host/SefinNacional", and a sending goes to
  // "host/SefinNacional/nfse".
  if (url.isEmpty()) url = producao ? kUrlProducaoPadrao : kUrlHomologacaoPadrao;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString NationalNFSeApiClient::compactarXml(const QString& xml) {
  const QByteArray dados = xml.toUtf8();
  z_stream z{};
  // Adding 16 to MAX_WBITS (15 + 16 = 31) makes zlib write a gzip header and trailer instead of
  // its own format.
  if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray saida;
  // deflateBound gives the worst-case size for this stream, so the single deflate call with
  // Z_FINISH has room to complete. The buffer is cut to the bytes really written before the base64
  // step.
  saida.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(dados.size()))) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int rc = deflate(&z, Z_FINISH);
  const auto escrito = static_cast<qsizetype>(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  saida.resize(escrito);
  return QString::fromLatin1(saida.toBase64());
}

std::optional<QString> NationalNFSeApiClient::descompactarXml(const QString& base64) {
  // Only outer white space is tolerated. With the abort option, a line break or foreign character
  // inside the text refuses the whole input instead of being skipped.
  const auto decodificado =
      QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decodificado || decodificado.decoded.isEmpty()) return std::nullopt;
  const QByteArray& entrada = decodificado.decoded;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
  z.avail_in = static_cast<uInt>(entrada.size());
  QByteArray saida;
  char bloco[16384];
  int rc = Z_OK;
  // Each round inflates up to 16384 bytes and appends what was produced. Truncated input ends the
  // loop too: with nothing left to read, inflate returns Z_BUF_ERROR. The size limit equals 4096
  // full blocks, so the 4097th is the one that trips it.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(bloco);
    z.avail_out = sizeof bloco;
    rc = inflate(&z, Z_NO_FLUSH);
    saida.append(bloco, static_cast<qsizetype>(sizeof bloco - z.avail_out));
    // a bomb is refused long before it fills the memory
    if (saida.size() > 64 * 1024 * 1024) rc = Z_DATA_ERROR;
  }
  inflateEnd(&z);
  // Only a stream read to its gzip trailer counts; partial output is dropped.
  if (rc != Z_STREAM_END) return std::nullopt;
  return QString::fromUtf8(saida);
}

NationalNFSeHttpResposta NationalNFSeApiClient::enviarDps(bool producao,
                                                          const EmpresaCertificadoDigitalModel& certificado,
                                                          const QString& xmlAssinado) const {
  return executar(certificado, "POST", deps_.timeoutEnvioSegundos, urlBase(producao) + QStringLiteral("/nfse"),
                  corpoJsonNfse("dpsXmlGZipB64", xmlAssinado));
}

NationalNFSeHttpResposta NationalNFSeApiClient::registrarEvento(bool producao,
                                                                const EmpresaCertificadoDigitalModel& certificado,
                                                                const QString& chaveAcesso,
                                                                const QString& xmlAssinado) const {
  // The key enters the path exactly as given, so the caller must pass it already reduced to
  // characters that fit a URL.
  return executar(certificado, "POST", deps_.timeoutSegundos,
                  urlBase(producao) + QStringLiteral("/nfse/") + chaveAcesso + QStringLiteral("/eventos"),
                  corpoJsonNfse("pedidoRegistroEventoXmlGZipB64", xmlAssinado));
}

NationalNFSeHttpResposta NationalNFSeApiClient::consultarNfse(bool producao,
                                                              const EmpresaCertificadoDigitalModel& certificado,
                                                              const QString& chaveAcesso) const {
  return executar(certificado, "GET", deps_.timeoutSegundos, urlBase(producao) + QStringLiteral("/nfse/") + chaveAcesso,
                  std::nullopt);
}

NationalNFSeHttpResposta NationalNFSeApiClient::consultarDps(bool producao,
                                                             const EmpresaCertificadoDigitalModel& certificado,
                                                             const QString& idDps) const {
  return executar(certificado, "GET", deps_.timeoutSegundos, urlBase(producao) + QStringLiteral("/dps/") + idDps,
                  std::nullopt);
}

NationalNFSeHttpResposta NationalNFSeApiClient::executar(const EmpresaCertificadoDigitalModel& registro,
                                                         const QByteArray& metodo, int timeoutSegundos,
                                                         const QString& url,
                                                         const std::optional<QByteArray>& corpo) const {
  NationalNFSeHttpResposta r;
  try {
    // The certificate is loaded before any curl resource exists, so a failure here has nothing to
    // release and goes straight to the handlers at the end.
    const CertificadoCarregado certificado = CertificadoCarregamento::doRegistro(registro);
    if (certificado.pkcs12.isEmpty()) throw FiscalException(QStringLiteral("Certificado digital sem conteúdo PFX."));
    const int timeout = timeoutSegundos > 0 ? timeoutSegundos : 30;
    QStringList log{kTagApiNfse + QStringLiteral("[ENVIO] Executando requisição HTTP mTLS:"),
                    QStringLiteral("  • Método: ") + QString::fromLatin1(metodo), QStringLiteral("  • URL: ") + url,
                    QStringLiteral("  • Certificado: ") + certificado.origem};
    if (corpo) {
      const QString texto = QString::fromUtf8(*corpo);
      log << QStringLiteral("  • Payload JSON (%1 bytes): ").arg(texto.size()) +
                 (texto.size() > 300 ? texto.left(300) + QStringLiteral("... [compactado]") : texto);
    }
    Log::info(log.join(QLatin1Char('\n')));

    assinaturaxml::carregarProvedorLegadoOpenSsl();
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init");
    // libcurl keeps pointers to this buffer, to resposta and to the certificate blob, so they must
    // stay alive and in place until curl_easy_cleanup.
    char erroCurl[CURL_ERROR_SIZE] = {0};
    QByteArray resposta;
    const QByteArray u = url.toUtf8();
    QByteArray senha = certificado.senha.toUtf8();
    QByteArray pkcs12 = certificado.pkcs12;
    QString caBundle;
    // This inner catch keeps an unreadable setting from ending the request; caBundle just stays
    // empty.
    try {
      caBundle = ConfiguracaoRepository(database()).get(SefazSoapService::kChaveCaBundle).trimmed();
    } catch (const std::exception&) {
    }
    const QByteArray caBundleLocal = caBundle.toLocal8Bit();

    curl_slist* cabecalhos = nullptr;
    cabecalhos = curl_slist_append(cabecalhos, "Content-Type: application/json; charset=utf-8");
    cabecalhos = curl_slist_append(cabecalhos, "Accept: application/json");
    // An empty Expect header stops libcurl from announcing a larger POST and waiting for a "100
    // Continue" first.
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");
    curl_blob blob{pkcs12.data(), static_cast<size_t>(pkcs12.size()), CURL_BLOB_NOCOPY};

    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    // A configured address with another scheme fails with CURLE_UNSUPPORTED_PROTOCOL, which
    // naoEnviadoNfse reports as not sent.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A 302 thus comes back as the answer itself and gets an error text below, being outside 200
    // to 299.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which would be unsound in a multi-threaded
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const ConfiancaTls::Origem confianca = SefazRaizesConfianca::confiancaDaTransferencia(curl, caBundleLocal);
    ConfiancaTls::usar(curl, confianca);
    curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &blob);
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "P12");
    curl_easy_setopt(curl, CURLOPT_KEYPASSWD, senha.constData());
    // Together with the fresh connect, this ties each connection to one request, so a TLS session
    // opened with one company's certificate does not serve another's.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Balcora/1.0");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    if (metodo == "POST") {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      // libcurl does not copy POSTFIELDS. The pointer outlives this block because c shares its
      // buffer with corpo, which lives until the function returns.
      const QByteArray& c = corpo ? *corpo : QByteArray();
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, c.constData());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(c.size()));
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // The total limit includes connecting, so the equal connect limit adds no extra time: 35
    // seconds give 35000 ms for everything.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout) * 1000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &juntarRespostaNfse);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);

    const CURLcode codigo = curl_easy_perform(curl);
    long status = 0;
    if (codigo == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);
    // Wiping must follow the clean-up, because the blob was passed without a copy and curl reads
    // pkcs12 during the transfer.
    OPENSSL_cleanse(senha.data(), static_cast<size_t>(senha.size()));
    OPENSSL_cleanse(pkcs12.data(), static_cast<size_t>(pkcs12.size()));

    if (codigo != CURLE_OK) {
      r.statusCode = 504;
      r.error = textoFalhaNfse(codigo, timeout) + QStringLiteral(" | Detalhe: ") +
                (erroCurl[0] ? QString::fromUtf8(erroCurl).trimmed() : QString::fromUtf8(curl_easy_strerror(codigo)));
      // This flag separates "may have been processed" from "surely not sent"; the 504 above is the
      // same for both.
      r.semRespostaAposEnvio = !naoEnviadoNfse(codigo);
      Log::warn(kTagApiNfse + QStringLiteral("[ERRO] ") + *r.error);
      return r;
    }
    r.statusCode = static_cast<int>(status);
    r.body = QString::fromUtf8(resposta);
    if (status < 200 || status > 299) r.error = QStringLiteral("O servidor remoto retornou um erro: (%1).").arg(status);
    QStringList retorno{kTagApiNfse + QStringLiteral("[RETORNO] Resposta da SEFIN Nacional:"),
                        QStringLiteral("  • Status Code: %1").arg(r.statusCode)};
    if (r.error) retorno << QStringLiteral("  • WebException / Erro: ") + *r.error;
    retorno << QStringLiteral("  • Corpo da Resposta:\n") + r.body;
    Log::info(retorno.join(QLatin1Char('\n')));
    return r;
  } catch (const AppException& e) {
    r.error = e.mensagem();
  } catch (const std::exception& e) {
    r.error = QString::fromUtf8(e.what());
  }
  // Local failures leave semRespostaAposEnvio false, so callers read them as an ordinary failure.
  r.statusCode = 500;
  r.body.clear();
  Log::warn(kTagApiNfse + QStringLiteral("[EXCEÇÃO] Erro durante requisição: ") + r.error.value_or(QString()));
  return r;
}
