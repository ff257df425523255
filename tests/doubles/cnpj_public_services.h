#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

// The two public CNPJ services on 127.0.0.1, each on a port of its own: the primary
// registry service (GET /v1/cnpj/<digits>) and the fallback API (GET /api/cnpj/v1/<digits>).
// Tests put a raw answer per service and digits (status, body, content type); a CNPJ
// without an answer gets 404.
class CnpjPublicServices {
 public:
  enum class Servico { primario, fallback };
  struct Resposta {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
  };
  struct Pedido {
    Servico servico;
    QString path;
    QByteArray userAgent;
    QByteArray accept;
  };

  CnpjPublicServices();
  ~CnpjPublicServices();

  void start();
  void stop();
  QString baseUrl(Servico s) const;

  void responder(Servico s, const QString& digitos, const Resposta& r);
  QList<Pedido> pedidos() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
