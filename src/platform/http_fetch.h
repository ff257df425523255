#pragma once

#include <QByteArray>
#include <QString>

// A blocking HTTP(S) GET for worker threads: fetches small files such as pictures.
namespace HttpFetch {

struct Result {
  long status = 0;  // 0 when no answer came
  QByteArray body;
  QString error;  // empty when the transfer itself worked
};

Result get(const QString& url, int timeoutSeconds);

}  // namespace HttpFetch
