/*
 * Answers GET and POST on the loopback address from a table of scripted responses. start() binds a
 * free port and runs httplib on its own thread; both verbs go to Impl::atender, which records the
 * request, looks up "METHOD path" and replies, or gives 404. The table and the records are shared
 * with the test thread under one mutex and survive stop(). baseUrl() is meaningful only after
 * start().
 */
#include "doubles/public_lookup_server.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

struct PublicLookupServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  QMap<QString, Resposta> roteiro;
  QList<Pedido> pedidos;

  void atender(const char* method, const httplib::Request& req, httplib::Response& res) {
    Pedido p;
    p.method = QString::fromLatin1(method);
    p.path = QString::fromStdString(req.path);
    p.target = QString::fromStdString(req.target);
    // A name sent more than once keeps only the last value inserted; target still shows the query
    // as it was sent.
    for (const auto& [k, v] : req.params) p.params.insert(QString::fromStdString(k), QString::fromStdString(v));
    p.userAgent = QByteArray::fromStdString(req.get_header_value("User-Agent"));
    p.accept = QByteArray::fromStdString(req.get_header_value("Accept"));
    p.acceptLanguage = QByteArray::fromStdString(req.get_header_value("Accept-Language"));
    std::optional<Resposta> r;
    {
      std::lock_guard lock(mutex);
      pedidos.append(p);
      // The key has no query: "/busca?q=x" is found under "GET /busca". The answer is copied out
      // so that script() may replace the entry while this request is still being served.
      const auto it = roteiro.constFind(p.method + QLatin1Char(' ') + p.path);
      if (it != roteiro.constEnd()) r = *it;
    }
    if (!r) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    // Sleeps after the lock is released, so a slow answer does not hold up other requests or the
    // test's own calls.
    if (r->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->delayMs));
    res.status = r->status;
    res.set_content(r->body.toStdString(), r->contentType.toStdString());
  }
};

PublicLookupServer::PublicLookupServer() : d_(std::make_unique<Impl>()) {}
PublicLookupServer::~PublicLookupServer() { stop(); }

void PublicLookupServer::start() {
  d_->server = std::make_unique<httplib::Server>();
  Impl* d = d_.get();
  d_->server->Get(".*", [d](const httplib::Request& q, httplib::Response& s) { d->atender("GET", q, s); });
  d_->server->Post(".*", [d](const httplib::Request& q, httplib::Response& s) { d->atender("POST", q, s); });
  d_->port = d_->server->bind_to_any_port("127.0.0.1");
  httplib::Server* srv = d_->server.get();
  d_->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void PublicLookupServer::stop() {
  if (!d_->server) return;
  d_->server->stop();
  // The thread uses a raw pointer to the server, so it must end before the server is destroyed.
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

QString PublicLookupServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d_->port); }

void PublicLookupServer::script(const QString& method, const QString& path, const Resposta& resposta) {
  std::lock_guard lock(d_->mutex);
  d_->roteiro.insert(method + QLatin1Char(' ') + path, resposta);
}

QList<PublicLookupServer::Pedido> PublicLookupServer::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}

// Filters the snapshot made by the other overload, which does the locking. Taking the mutex here
// as well would deadlock.
QList<PublicLookupServer::Pedido> PublicLookupServer::pedidos(const QString& path) const {
  QList<Pedido> out;
  for (const Pedido& p : pedidos())
    if (p.path == path) out.append(p);
  return out;
}

void PublicLookupServer::limparPedidos() {
  std::lock_guard lock(d_->mutex);
  d_->pedidos.clear();
}
