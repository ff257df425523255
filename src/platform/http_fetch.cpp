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
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).constData());
  }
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
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.formBody) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.formBody->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.formBody->constData());
  }
  const CURLcode code = curl_easy_perform(curl);
  if (sink.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
    r.error = QStringLiteral("resposta maior que o limite de %1 bytes").arg(request.maxBodyBytes);
    r.body.clear();
  } else if (code != CURLE_OK) {
    r.error = QString::fromUtf8(curl_easy_strerror(code));
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  }
  if (headers) curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace HttpFetch
