/*
 * Runs two local HTTP servers that answer CNPJ lookups with canned replies and record each request
 * they match. Index 0 is the primary service and index 1 the fallback, in the answers, the servers
 * and the route patterns alike. Tests add replies and read the requests through one mutex shared
 * with the handlers of both servers.
 */
#include "doubles/cnpj_public_services.h"

#include <httplib.h>

#include <mutex>
#include <thread>

struct CnpjPublicServices::Impl {
  struct Servidor {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
  };
  // Guards the answers and the request list, but not the servers, which only start and stop
  // change.
  mutable std::mutex mutex;
  QMap<QString, Resposta> respostas[2];
  QList<Pedido> pedidos;
  Servidor servidores[2];
};

CnpjPublicServices::CnpjPublicServices() : d_(std::make_unique<Impl>()) {}
CnpjPublicServices::~CnpjPublicServices() { stop(); }

void CnpjPublicServices::start() {
  Impl* d = d_.get();
  const char* padroes[2] = {R"(/v1/cnpj/([^/]+))", R"(/api/cnpj/v1/([^/]+))"};
  for (int i = 0; i < 2; ++i) {
    auto& s = d->servidores[i];
    s.server = std::make_unique<httplib::Server>();
    // The index is captured by value, because the handler outlives the loop variable.
    s.server->Get(padroes[i], [d, i](const httplib::Request& req, httplib::Response& res) {
      const QString digitos = QString::fromStdString(req.matches[1]);
      // Stays in force when the test has set no answer for these digits.
      Resposta r{404, R"({"message":"not found"})"};
      {
        std::lock_guard lock(d->mutex);
        // Recorded before the answer is looked up, so a request that ends in 404 is listed too.
        // One list for both servers shows the order in which they were tried.
        d->pedidos.append({i == 0 ? Servico::primario : Servico::fallback, QString::fromStdString(req.path),
                           QByteArray::fromStdString(req.get_header_value("User-Agent")),
                           QByteArray::fromStdString(req.get_header_value("Accept"))});
        if (d->respostas[i].contains(digitos)) r = d->respostas[i].value(digitos);
      }
      res.status = r.status;
      res.set_content(r.body.toStdString(), r.contentType.toStdString());
    });
    s.port = s.server->bind_to_any_port("127.0.0.1");
    httplib::Server* srv = s.server.get();
    s.thread = std::thread([srv] { srv->listen_after_bind(); });
    while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void CnpjPublicServices::stop() {
  for (auto& s : d_->servidores) {
    if (!s.server) continue;
    // The server is stopped and its thread joined before the object goes, since the thread is
    // still using it.
    s.server->stop();
    if (s.thread.joinable()) s.thread.join();
    s.server.reset();
  }
}

// The port is 0 until start has bound it, so the address is usable only after that.
QString CnpjPublicServices::baseUrl(Servico s) const {
  return QStringLiteral("http://127.0.0.1:%1").arg(d_->servidores[s == Servico::primario ? 0 : 1].port);
}

void CnpjPublicServices::responder(Servico s, const QString& digitos, const Resposta& r) {
  std::lock_guard lock(d_->mutex);
  // A second answer for the same digits replaces the first.
  d_->respostas[s == Servico::primario ? 0 : 1][digitos] = r;
}

QList<CnpjPublicServices::Pedido> CnpjPublicServices::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}
