#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Blocking HTTP(S) requests for worker threads: small files such as pictures, public pages,
// and the JSON calls of the payment providers' REST interfaces.
namespace HttpFetch {

struct Result {
  long status = 0;  // 0 when no answer came
  QByteArray body;
  QString error;          // empty when the transfer itself worked
  bool timedOut = false;  // the time limit ran out before the answer was complete
};

struct Request {
  QString url;
  // "GET", "POST", "PUT", "PATCH" or "DELETE"; empty: POST when a body is given, else GET.
  QByteArray method;
  QList<std::pair<QByteArray, QByteArray>> headers;
  int timeoutMs = 10000;
  // A body larger than this ends the transfer with an error (0: no bound).
  qint64 maxBodyBytes = 0;
  // When set, sent as a POST of application/x-www-form-urlencoded.
  std::optional<QByteArray> formBody;
  // When set, sent with the method as application/json (unless a Content-Type header is given).
  std::optional<QByteArray> jsonBody;
};

Result get(const QString& url, int timeoutSeconds);
Result send(const Request& request);

// The same as send(), performed by the balcora-http program beside the application module, so that
// libcurl and its TLS libraries are loaded in that short-lived process and never in this one (the
// background checks of an idle terminal). Where the program is missing or fails, falls back to
// send() in this process. Blocks the calling worker thread.
Result sendApart(const Request& request);

// Tests point sendApart() at the program of their build (or at a stand-in).
void definirProgramaAParteParaTestes(const QString& caminho);

}  // namespace HttpFetch
