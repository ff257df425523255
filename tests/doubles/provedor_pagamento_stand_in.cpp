/*
 * Serves HTTP on the loopback address with answers chosen by tests. start() binds, launches a
 * listening thread and registers one handler for five verbs. That handler turns a request into a
 * Pedido, calls the hook, records it, then looks for an answer in the queue of its method and
 * path, the responder function and the fixed answers, in that order, before settling for 404.
 * Scripting methods and handler meet in Impl, whose mutex lets a script change while requests
 * arrive. stop() keeps scripts and records, so a later start() carries on with them.
 */
#include "doubles/provedor_pagamento_stand_in.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

// The mutex covers the maps, the recorded requests and the two callbacks, which httplib's worker
// threads share with the test. The server, thread and port are touched without it, by start(),
// stop() and the getters.
struct ProvedorPagamentoStandIn::Impl {
  mutable std::mutex mutex;
  QMap<QString, QList<Resposta>> filas;
  QMap<QString, Resposta> fixas;
  QList<Pedido> pedidos;
  std::function<void(const Pedido&)> gancho;
  std::function<std::optional<Resposta>(const Pedido&)> respondedor;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
};

namespace {
// Builds the key of both maps: "post" and "/v1/a?x=1" give "POST /v1/a?x=1". Only the method's
// case is levelled.
QString ppChave(const QByteArray& method, const QString& path) {
  return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}
}  // namespace

ProvedorPagamentoStandIn::ProvedorPagamentoStandIn() : d_(std::make_unique<Impl>()) {}
ProvedorPagamentoStandIn::~ProvedorPagamentoStandIn() { stop(); }

void ProvedorPagamentoStandIn::start(int porta) {
  d_->server = std::make_unique<httplib::Server>();
  Impl* d = d_.get();
  auto handler = [d](const httplib::Request& req, httplib::Response& res) {
    Pedido p;
    p.method = QByteArray::fromStdString(req.method);
    QString path = QString::fromStdString(req.path);
    // The query is rebuilt from httplib's parsed parameters, decoded and sorted by name:
    // "/v1/a?y=2&x=1" becomes "/v1/a?x=1&y=2". Scripts and lookups must spell it that way to
    // match.
    if (!req.params.empty()) {
      QStringList partes;
      for (const auto& [k, v] : req.params)
        partes << QString::fromStdString(k) + QLatin1Char('=') + QString::fromStdString(v);
      path += QLatin1Char('?') + partes.join(QLatin1Char('&'));
    }
    p.path = path;
    for (const auto& [k, v] : req.headers)
      p.headers.insert(QByteArray::fromStdString(k).toLower(), QByteArray::fromStdString(v));
    p.body = QByteArray::fromStdString(req.body);
    // Copied under the lock and called outside it, so the hook may itself call fixar() or
    // pedidos(); the mutex is not recursive. The request is not yet recorded at that point, and an
    // answer the hook queues can still serve it.
    std::function<void(const Pedido&)> gancho;
    {
      std::lock_guard lock(d->mutex);
      gancho = d->gancho;
    }
    if (gancho) gancho(p);
    std::optional<Resposta> r;
    std::function<std::optional<Resposta>(const Pedido&)> respondedor;
    {
      std::lock_guard lock(d->mutex);
      d->pedidos.append(p);
      const QString chave = ppChave(p.method, path);
      if (!d->filas.value(chave).isEmpty()) r = d->filas[chave].takeFirst();
      respondedor = d->respondedor;
    }
    // Runs unlocked, and requests on separate connections can reach it at once, so a responder
    // that keeps state needs its own locking.
    if (!r && respondedor) r = respondedor(p);
    if (!r) {
      std::lock_guard lock(d->mutex);
      const QString chave = ppChave(p.method, path);
      if (d->fixas.contains(chave))
        r = d->fixas.value(chave);
      else
        // a fixed answer whose path ends in "*" serves every path it begins
        for (auto it = d->fixas.cbegin(); it != d->fixas.cend() && !r; ++it)
          if (it.key().endsWith(QLatin1Char('*')) && chave.startsWith(it.key().chopped(1))) r = it.value();
    }
    if (!r) {
      res.status = 404;
      res.set_content(R"({"message":"resource not found"})", "application/json");
      return;
    }
    if (r->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->delayMs));
    res.status = r->status;
    if (!r->body.isEmpty()) res.set_content(r->body.toStdString(), r->contentType.toStdString());
  };
  d_->server->Get(".*", handler);
  d_->server->Post(".*", handler);
  d_->server->Put(".*", handler);
  d_->server->Patch(".*", handler);
  d_->server->Delete(".*", handler);
  if (porta > 0)
    d_->port = d_->server->bind_to_port("127.0.0.1", porta) ? porta : 0;
  else
    d_->port = d_->server->bind_to_any_port("127.0.0.1");
  // A failed bind leaves port 0 and no server, which makes stop() return at once.
  if (d_->port <= 0) {
    d_->port = 0;
    d_->server.reset();
    return;
  }
  // Waiting for is_running() matters for stop() too: httplib ignores a stop before the loop runs,
  // and the join would then hang.
  httplib::Server* srv = d_->server.get();
  d_->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void ProvedorPagamentoStandIn::stop() {
  if (!d_->server) return;
  d_->server->stop();
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

int ProvedorPagamentoStandIn::porta() const { return d_->port; }

QString ProvedorPagamentoStandIn::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d_->port); }

void ProvedorPagamentoStandIn::enfileirar(const QByteArray& method, const QString& path, const Resposta& resposta) {
  std::lock_guard lock(d_->mutex);
  d_->filas[ppChave(method, path)].append(resposta);
}

void ProvedorPagamentoStandIn::fixar(const QByteArray& method, const QString& path, const Resposta& resposta) {
  std::lock_guard lock(d_->mutex);
  d_->fixas[ppChave(method, path)] = resposta;
}

void ProvedorPagamentoStandIn::responderCom(std::function<std::optional<Resposta>(const Pedido&)> respondedor) {
  std::lock_guard lock(d_->mutex);
  d_->respondedor = std::move(respondedor);
}

void ProvedorPagamentoStandIn::aoReceber(std::function<void(const Pedido&)> gancho) {
  std::lock_guard lock(d_->mutex);
  d_->gancho = std::move(gancho);
}

QList<ProvedorPagamentoStandIn::Pedido> ProvedorPagamentoStandIn::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}

QList<ProvedorPagamentoStandIn::Pedido> ProvedorPagamentoStandIn::pedidos(const QByteArray& method,
                                                                          const QString& path) const {
  std::lock_guard lock(d_->mutex);
  QList<Pedido> out;
  for (const Pedido& p : d_->pedidos)
    if (p.method == method.toUpper() && p.path == path) out << p;
  return out;
}
