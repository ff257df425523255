#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Blocking HTTP(S) requests for worker threads: small files such as pictures, public pages.
namespace HttpFetch {

struct Result {
  long status = 0;  // 0 when no answer came
  QByteArray body;
  QString error;  // empty when the transfer itself worked
};

struct Request {
  QString url;
  QList<std::pair<QByteArray, QByteArray>> headers;
  int timeoutMs = 10000;
  // A body larger than this ends the transfer with an error (0: no bound).
  qint64 maxBodyBytes = 0;
  // When set, sent as a POST of application/x-www-form-urlencoded.
  std::optional<QByteArray> formBody;
};

Result get(const QString& url, int timeoutSeconds);
Result send(const Request& request);

}  // namespace HttpFetch
