#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include "platform/http_fetch.h"

// The requests of the synchronisation to the central server: JSON in, bounded body out,
// one time limit each. A transport failure comes back with status 0 and the error text.
namespace SyncHttp {

inline constexpr qint64 kMaxCorpo = 32LL * 1024 * 1024;

inline HttpFetch::Result get(const QString& url, const QList<std::pair<QByteArray, QByteArray>>& headers,
                             int timeoutMs) {
  HttpFetch::Request r;
  r.url = url;
  r.headers = headers;
  r.timeoutMs = timeoutMs;
  r.maxBodyBytes = kMaxCorpo;
  return HttpFetch::send(r);
}

// A POST of a JSON body: the headers carry "Content-Type: application/json", which takes the
// place of the form type the client would otherwise send.
inline HttpFetch::Result postJson(const QString& url, const QByteArray& body,
                                  const QList<std::pair<QByteArray, QByteArray>>& headers, int timeoutMs) {
  HttpFetch::Request r;
  r.url = url;
  r.headers = headers;
  r.timeoutMs = timeoutMs;
  r.maxBodyBytes = kMaxCorpo;
  r.formBody = body;
  return HttpFetch::send(r);
}

}  // namespace SyncHttp
