#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Blocking download of one address straight into a file, for worker threads: the body is
// never held in memory. Only an answer of status 200 is written; any other status leaves the
// file untouched and is reported in `status`.
namespace HttpDownload {

struct Result {
  long status = 0;            // 0 when no answer came
  qint64 contentLength = -1;  // -1 when the answer carried none
  qint64 bytes = 0;           // bytes written to the file
  QString error;              // empty when the transfer itself worked
};

struct Request {
  QString url;
  QString destino;  // opened for writing, replacing any content, on a 200
  int connectTimeoutMs = 20000;
  bool somenteHttps = true;  // redirects may not leave HTTPS
  // Called on the worker after each chunk with the running total and the expected total
  // (-1 when unknown). Returning false stops the transfer.
  std::function<bool(qint64 bytes, qint64 contentLength)> progresso;
};

Result baixar(const Request& request);

}  // namespace HttpDownload
