#include "platform/http_fetch.h"

#include <curl/curl.h>

namespace HttpFetch {
namespace {

size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

}  // namespace

Result get(const QString& url, int timeoutSeconds) {
  Result r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = QStringLiteral("falha ao iniciar a transferência");
    return r;
  }
  const QByteArray u = url.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, u.constData());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    r.error = QString::fromUtf8(curl_easy_strerror(code));
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  }
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace HttpFetch
