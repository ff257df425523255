#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace httplib {
class Server;
}

// A card-machine or PIX provider's cloud interface on 127.0.0.1 (Stone, InfinitePay,
// Mercado Pago: one instance per provider). Every request is recorded with its method,
// path, headers and body; tests queue the provider's answers per method and path, in its
// wire format, with a delay to run a client's time limit out or a body that is not JSON.
// A request nobody scripted gets 404 with a JSON error.
class ProvedorPagamentoStandIn {
 public:
  struct Resposta {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;
  };
  struct Pedido {
    QByteArray method;
    QString path;                          // with its query
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& nome) const { return headers.value(nome.toLower()); }
  };

  ProvedorPagamentoStandIn();
  ~ProvedorPagamentoStandIn();

  // On the given port, or any free one; porta() is 0 when it could not listen.
  void start(int porta = 0);
  void stop();
  int porta() const;
  QString baseUrl() const;  // "http://127.0.0.1:<port>"

  // The next answer of METHOD path (consumed in order).
  void enfileirar(const QByteArray& method, const QString& path, const Resposta& resposta);
  // The answer of METHOD path once its queue is empty, every time; a path ending in "*"
  // answers every path that begins with what precedes it (ids made by the client).
  void fixar(const QByteArray& method, const QString& path, const Resposta& resposta);

  // Called on the server's thread with each request before it is answered.
  void aoReceber(std::function<void(const Pedido&)> gancho);
  // Answers a request no queued answer took, before the fixed ones: a provider that keeps state
  // (what it made, by the keys and references it was sent). None passes the request on.
  void responderCom(std::function<std::optional<Resposta>(const Pedido&)> respondedor);

  QList<Pedido> pedidos() const;
  QList<Pedido> pedidos(const QByteArray& method, const QString& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
