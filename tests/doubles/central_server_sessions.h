#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
}

// The central server's session endpoints on 127.0.0.1, in their wire format:
// POST /api/sessions/heartbeat (answers isRevoked, revokeReason, pendingCommands),
// /api/sessions/activity and /api/sessions/command/<id>/ack. It keeps every request
// with its bearer token; tests queue commands, revoke, or script a slow, non-JSON or
// failing answer.
class CentralServerSessions {
 public:
  struct Pedido {
    QString path;
    QVariantMap json;
    QByteArray token;  // the bearer token received
  };
  struct Roteiro {
    int status = 200;
    QByteArray body;  // empty: the normal answer
    int delayMs = 0;
  };

  CentralServerSessions();
  ~CentralServerSessions();

  void mount(httplib::Server& server);
  void start();
  int port() const { return port_; }
  QString baseUrl() const;  // "http://127.0.0.1:<port>" (no /api)

  void enfileirarComando(const QVariantMap& comando);  // sent once, in the next heartbeat
  void revogar(const QString& motivo);
  void roteirizarHeartbeat(const Roteiro& r);
  QList<Pedido> pedidos(const QString& prefixo = {}) const;
  // The answer of GET /api/sessions/company/<id> ({"sessions": [], ...} by default).
  void definirSessoesDaEmpresa(const QVariantMap& resposta);

 private:
  mutable std::mutex mutex_;
  QList<Pedido> pedidos_;
  QVariantList fila_;
  bool revogado_ = false;
  QString motivo_;
  std::optional<Roteiro> roteiro_;
  QVariantMap sessoesDaEmpresa_;
  std::unique_ptr<httplib::Server> own_;
  std::thread thread_;
  int port_ = 0;
};
