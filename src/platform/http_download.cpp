/*
 * Runs one curl transfer on the calling thread and writes its body to disk as it arrives. baixar()
 * sets up the handle and a Sink, curl hands each chunk to gravar(), which opens the destination at
 * the first one, and baixar() then closes the file and chooses the error to report. Both write to
 * the same Result through the Sink, so it and the request must live until the transfer ends.
 */
#include "platform/http_download.h"

#include <QFile>

#include <curl/curl.h>

namespace HttpDownload {
namespace {

struct Sink {
  CURL* curl = nullptr;
  const Request* request = nullptr;
  Result* result = nullptr;
  QFile file;
  bool aberto = false;
  bool recusado = false;  // not a 200: nothing is written
  QString erroArquivo;
};

// A return other than the chunk's size makes curl stop with a write error, so 0 serves for a
// refused status, a file failure and a stop asked by progresso.
size_t gravar(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const auto n = static_cast<qint64>(size * count);
  if (!s->aberto) {
    long status = 0;
    curl_easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      s->recusado = true;
      return 0;
    }
    curl_off_t len = -1;
    curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    s->result->contentLength = len >= 0 ? static_cast<qint64>(len) : -1;
    s->file.setFileName(s->request->destino);
    if (!s->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      s->erroArquivo = s->file.errorString();
      return 0;
    }
    s->aberto = true;
  }
  if (s->file.write(data, n) != n) {
    s->erroArquivo = s->file.errorString();
    return 0;
  }
  s->result->bytes += n;
  if (s->request->progresso && !s->request->progresso(s->result->bytes, s->result->contentLength)) return 0;
  return size * count;
}

}  // namespace

Result baixar(const Request& request) {
  Result r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = QStringLiteral("falha ao iniciar a transferência");
    return r;
  }
  Sink sink;
  sink.curl = curl;
  sink.request = &request;
  sink.result = &r;
  const QByteArray u = request.url.toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, u.constData());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // somenteHttps narrows only the redirects; the first address may still be plain http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, request.somenteHttps ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gravar);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  // gravar() does not run for an empty body, so the length may still be unread here.
  if (r.status == 200 && r.contentLength < 0) {
    curl_off_t len = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    r.contentLength = len >= 0 ? static_cast<qint64>(len) : -1;
  }
  if (r.status == 200 && !sink.aberto && code == CURLE_OK) {
    // an empty body still makes the file
    sink.file.setFileName(request.destino);
    if (sink.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      sink.aberto = true;
    else
      sink.erroArquivo = sink.file.errorString();
  }
  if (sink.aberto) {
    sink.file.flush();
    sink.file.close();
  }
  // The file's own reason goes before curl's, which would only tell of a failed write. A refused
  // status leaves the error empty, while a stop by progresso reports curl's text.
  if (!sink.erroArquivo.isEmpty())
    r.error = sink.erroArquivo;
  else if (code != CURLE_OK && !sink.recusado)
    r.error = QString::fromUtf8(curl_easy_strerror(code));
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace HttpDownload
