/*
 * Performs one request with a fresh curl handle and gathers the answer in memory. get() only fills
 * a Request for send(), which derives the method, headers and body options from it, while curl
 * passes the answer to collect() chunk by chunk. The header list, the Sink and the request's body
 * are lent to curl by pointer and must stay valid until curl_easy_perform() returns.
 */
#include "platform/http_fetch.h"

#include <curl/curl.h>

namespace HttpFetch {
namespace {

struct Sink {
  QByteArray* body;
  qint64 limit;
  bool overLimit = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const auto n = static_cast<qsizetype>(size * count);
  // Tested before appending, so the body never exceeds a set limit: with a limit of 1000 and 900
  // bytes held, 100 more fit and 101 end the transfer.
  if (sink->limit > 0 && sink->body->size() + n > sink->limit) {
    sink->overLimit = true;
    return 0;  // curl stops with a write error
  }
  sink->body->append(data, n);
  return size * count;
}

}  // namespace

Result get(const QString& url, int timeoutSeconds) {
  Request r;
  r.url = url;
  r.timeoutMs = timeoutSeconds * 1000;
  return send(r);
}

Result send(const Request& request) {
  Result r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = QStringLiteral("falha ao iniciar a transferência");
    return r;
  }
  const QByteArray u = request.url.toUtf8();
  Sink sink{&r.body, request.maxBodyBytes};
  curl_slist* headers = nullptr;
  bool temTipo = false;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).constData());
    temTipo = temTipo || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
  }
  // The JSON body wins when both are set.
  const std::optional<QByteArray>& corpo = request.jsonBody ? request.jsonBody : request.formBody;
  // A form body needs no header here, as curl itself labels POSTFIELDS data as
  // application/x-www-form-urlencoded.
  if (request.jsonBody && !temTipo) headers = curl_slist_append(headers, "Content-Type: application/json");
  // the body goes at once, without waiting for a "100 Continue" some servers never send
  if (corpo) headers = curl_slist_append(headers, "Expect:");
  QByteArray metodo = request.method.toUpper();
  if (metodo.isEmpty()) metodo = corpo ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
  curl_easy_setopt(curl, CURLOPT_URL, u.constData());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (request.maxBodyBytes > 0) {
    // Lets curl refuse early when the announced length is too large; collect() covers answers that
    // announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (metodo == "POST") {
    // a POST without a body still sends an empty one (Content-Length: 0)
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The explicit size lets a body hold zero bytes, which curl would otherwise take as its end.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo ? corpo->size() : 0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo ? corpo->constData() : "");
  } else if (metodo != "GET") {
    // Changes only the method's word; setting POSTFIELDS is what makes curl send a body.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo.constData());
    if (corpo) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo->size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo->constData());
    }
  }
  const CURLcode code = curl_easy_perform(curl);
  // Comes before the general failure, since a stop by collect() reaches here as a mere write
  // error. The part already gathered is dropped.
  if (sink.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
    r.error = QStringLiteral("resposta maior que o limite de %1 bytes").arg(request.maxBodyBytes);
    r.body.clear();
  } else if (code != CURLE_OK) {
    r.error = QString::fromUtf8(curl_easy_strerror(code));
    r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  }
  if (headers) curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace HttpFetch
