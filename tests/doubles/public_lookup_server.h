#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace httplib {
class Server;
}

// Stands in for the public product services (web search result pages, the open product
// database, the image search, the media library) on 127.0.0.1 with an ephemeral port.
// Every path answers 404 until a test scripts it with a body in the peer's wire format, a
// status, or a delay.
class PublicLookupServer {
 public:
  struct Resposta {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
    int delayMs = 0;
  };
  struct Pedido {
    QString method;  // "GET" or "POST"
    QString path;
    QMap<QString, QString> params;  // query (GET) or form fields (POST)
    QString target;                 // path and query as sent
    QByteArray userAgent;
    QByteArray accept;
    QByteArray acceptLanguage;
  };

  PublicLookupServer();
  ~PublicLookupServer();

  void start();
  void stop();
  QString baseUrl() const;

  // Answers of "GET /path" or "POST /path" (no query); a later call replaces the earlier.
  void script(const QString& method, const QString& path, const Resposta& resposta);

  QList<Pedido> pedidos() const;
  QList<Pedido> pedidos(const QString& path) const;
  void limparPedidos();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
