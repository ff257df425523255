/*
 * Sends text fields as one JSON object by POST and turns whatever happens into a Resposta. The
 * address is checked before any network work; then one blocking libcurl transfer runs, and its
 * body is decoded by charset, parsed and converted to Qt values. Transport failures and bodies
 * that are not JSON objects set falha and erro, while an HTTP error status does not, so callers
 * judge the outcome through sucesso and mensagem. Each call creates and frees its own curl handle,
 * and nothing is kept between calls.
 */
#include "services/auth/central_server_json_client.h"

#include "platform/confianca_tls.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QUrl>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace CentralServerJsonClient {
namespace {

// libcurl delivers the body in pieces, without a terminating zero, so the length is passed
// explicitly. Returning a count other than the one received would abort the transfer.
size_t juntar(char* ptr, size_t size, size_t nmemb, void* userdata) {
  static_cast<QByteArray*>(userdata)->append(ptr, static_cast<qsizetype>(size * nmemb));
  return size * nmemb;
}

// Takes the name after the 8 characters of "charset=" and drops quotes: text/html;
// charset="ISO-8859-1" gives ISO-8859-1. Empty when no part names one.
QString charsetDe(const QString& contentType) {
  for (const QString& parte : contentType.split(QLatin1Char(';'))) {
    const QString p = parte.trimmed();
    if (p.startsWith(QStringLiteral("charset="), Qt::CaseInsensitive))
      return p.mid(8).remove(QLatin1Char('"')).trimmed();
  }
  return {};
}

// latin1SemCharset matters only when no charset is named. A name Qt has no decoder for falls back
// to UTF-8.
QString decodificar(const QByteArray& corpo, const QString& contentType, bool latin1SemCharset) {
  const QString charset = charsetDe(contentType);
  if (charset.isEmpty()) return latin1SemCharset ? QString::fromLatin1(corpo) : QString::fromUtf8(corpo);
  QStringDecoder dec(charset.toLatin1().constData());
  if (!dec.isValid()) return QString::fromUtf8(corpo);
  return dec.decode(corpo);
}

QVariant paraVariant(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::ordered_json::value_t::boolean:
      return j.get<bool>();
    // The parser stores 5 as unsigned and -5 as signed; both cases yield qint64, so callers see
    // one integer type.
    case nlohmann::ordered_json::value_t::number_integer:
      return QVariant::fromValue<qint64>(j.get<qint64>());
    case nlohmann::ordered_json::value_t::number_unsigned:
      return QVariant::fromValue<qint64>(static_cast<qint64>(j.get<quint64>()));
    case nlohmann::ordered_json::value_t::number_float:
      return j.get<double>();
    case nlohmann::ordered_json::value_t::string:
      return QString::fromStdString(j.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
      QVariantList out;
      for (const auto& v : j) out.append(paraVariant(v));
      return out;
    }
    case nlohmann::ordered_json::value_t::object: {
      QVariantMap out;
      // QVariantMap sorts by key, so the order of the answer's fields is not kept.
      for (auto it = j.begin(); it != j.end(); ++it) out.insert(QString::fromStdString(it.key()), paraVariant(*it));
      return out;
    }
    // JSON null ends here and becomes an invalid QVariant.
    default:
      return {};
  }
}

bool noProprioComputador(const QUrl& u) {
  const QString host = u.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress a;
  return a.setAddress(host) && a.isLoopback();
}

}  // namespace

bool Resposta::sucesso() const {
  if (falha != Falha::nenhuma || status != 200) return false;
  const QVariant v = corpo.value(QStringLiteral("sucesso"));
  // The type is tested first because toBool would also accept the number 1 or the text "true".
  return v.typeId() == QMetaType::Bool && v.toBool();
}

QString Resposta::mensagem() const {
  const QVariant v = corpo.value(QStringLiteral("message"));
  if (v.typeId() != QMetaType::QString) return {};
  // Blank text counts as no message; other text is returned with its outer blanks intact.
  return v.toString().trimmed().isEmpty() ? QString() : v.toString();
}

QString baseUrl(const QString& configured) {
  QString b = configured.trimmed();
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  return b;
}

Resposta post(const QString& url, const Campos& campos, const Opcoes& opcoes) {
  Resposta r;
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  // Fields keep the order given; a repeated key overwrites the earlier value in its first
  // position.
  for (const auto& [k, v] : campos) body[k.toStdString()] = v.toStdString();
  const std::string payload = body.dump();

  if (url.trimmed().isEmpty() ||
      !(url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://")))) {
    r.falha = Falha::conexao;
    r.erro = QStringLiteral("endereço do servidor central não configurado");
    return r;
  }
  // the typed passwords travel here: in the clear only to this computer itself
  if (!url.startsWith(QStringLiteral("https://")) && !noProprioComputador(QUrl(url))) {
    r.falha = Falha::conexao;
    r.erro = QStringLiteral("o endereço do servidor central não usa https: nada foi enviado");
    return r;
  }

  // Every early return lies above this line; from here on, all paths must reach the cleanup below.
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.falha = Falha::conexao;
    r.erro = QStringLiteral("falha ao iniciar a conexão");
    return r;
  }
  char erro[CURL_ERROR_SIZE] = {0};
  QByteArray resposta;
  QByteArray contentType;
  const QByteArray u = url.toUtf8();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
  if (opcoes.accept) headers = curl_slist_append(headers, "Accept: application/json");
  const QByteArray ca = opcoes.caFile.toLocal8Bit();
  curl_easy_setopt(curl, CURLOPT_URL, u.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
  // Keeps libcurl from using signals for timeouts, which matters in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // This limit covers the whole transfer, connecting included, so the connect timeout below adds
  // no extra time.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(opcoes.timeoutMs));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opcoes.timeoutMs));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const ConfiancaTls::Origem confianca = ConfiancaTls::preparar(curl, ca, ConfiancaTls::Pasta::doSistema);
  ConfiancaTls::usar(curl, confianca);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps only the pointer, so payload must stay alive and unchanged until the transfer
  // ends.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, juntar);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");

  // Redirects are not followed by default, so a 3xx answer comes back with its own status.
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    char* ct = nullptr;
    // ct points into memory owned by the handle, hence the copy before the cleanup.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ct);
    if (ct) contentType = QByteArray(ct);
  } else {
    r.falha = rc == CURLE_OPERATION_TIMEDOUT ? Falha::tempoEsgotado : Falha::conexao;
    r.erro = erro[0] ? QString::fromUtf8(erro) : QString::fromUtf8(curl_easy_strerror(rc));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Placed after the cleanup, so that a failed transfer also releases the handle and headers.
  if (r.falha != Falha::nenhuma) return r;

  const QString texto = decodificar(resposta, QString::fromLatin1(contentType), opcoes.latin1SemCharset);
  // With false as the last argument, bad JSON yields a discarded value instead of an exception.
  const auto json = nlohmann::ordered_json::parse(texto.toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    r.falha = Falha::corpoInvalido;
    r.erro = QStringLiteral("resposta do servidor não é um objeto JSON (status %1)").arg(r.status);
    return r;
  }
  r.corpo = paraVariant(json).toMap();
  return r;
}

}  // namespace CentralServerJsonClient
