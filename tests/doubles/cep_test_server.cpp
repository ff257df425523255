/*
 * Runs an HTTP server on a local port that answers postal-code lookups from tables the test fills.
 * start binds the port and serves on a thread of its own, and stop ends both. The handler copies
 * what it needs under the mutex and answers outside it, choosing a scripted answer first, then the
 * format check, then the address table.
 */
#include "doubles/cep_test_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QMap>

#include <chrono>
#include <mutex>
#include <thread>

// The mutex guards both maps and the counter, which the test and the server's threads share. The
// server, thread and port are set by start without it.
struct CepTestServer::Impl {
  mutable std::mutex mutex;
  QMap<QString, Endereco> enderecos;
  QMap<QString, Resposta> scripts;
  int pedidos = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
};

CepTestServer::CepTestServer() : d_(std::make_unique<Impl>()) {}
CepTestServer::~CepTestServer() { stop(); }

void CepTestServer::start() {
  d_->server = std::make_unique<httplib::Server>();
  // The handler holds the Impl pointer, whose address stays the same until the destructor has
  // stopped the server.
  Impl* d = d_.get();
  d_->server->Get(R"(/ws/([^/]*)/json/?)", [d](const httplib::Request& req, httplib::Response& res) {
    const QString cep = QString::fromStdString(req.matches[1]);
    std::optional<Resposta> scripted;
    std::optional<Endereco> endereco;
    {
      std::lock_guard lock(d->mutex);
      ++d->pedidos;
      // Both values are copied out so that a scripted delay doesn't hold the lock and block other
      // requests or the test.
      if (d->scripts.contains(cep)) scripted = d->scripts.value(cep);
      if (d->enderecos.contains(cep)) endereco = d->enderecos.value(cep);
    }
    // Comes before the format check, so even a malformed code can be scripted.
    if (scripted) {
      if (scripted->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scripted->delayMs));
      res.status = scripted->status;
      res.set_content(scripted->body.toStdString(), "application/json; charset=utf-8");
      return;
    }
    bool soDigitos = cep.size() == 8;
    for (const QChar c : cep) soDigitos = soDigitos && c.isDigit();
    if (!soDigitos) {
      res.status = 400;
      res.set_content("<html><body>Bad Request</body></html>", "text/html");
      return;
    }
    nlohmann::ordered_json j;
    if (!endereco) {
      j["erro"] = true;
    } else {
      // "01001000" is answered as "01001-000".
      j["cep"] = (cep.left(5) + QLatin1Char('-') + cep.mid(5)).toStdString();
      j["logradouro"] = endereco->logradouro.toStdString();
      j["complemento"] = "";
      j["bairro"] = endereco->bairro.toStdString();
      j["localidade"] = endereco->localidade.toStdString();
      j["uf"] = endereco->uf.toStdString();
      j["ibge"] = endereco->ibge.toStdString();
    }
    res.status = 200;
    res.set_content(j.dump(), "application/json; charset=utf-8");
  });
  // Binding comes before the thread starts, so baseUrl has the port once start returns.
  d_->port = d_->server->bind_to_any_port("127.0.0.1");
  httplib::Server* srv = d_->server.get();
  d_->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Does nothing if the server is not there, so the destructor may follow an explicit stop. The
// order matters: stop ends the listening loop, join waits for the thread, and only then is the
// server destroyed.
void CepTestServer::stop() {
  if (!d_->server) return;
  d_->server->stop();
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

QString CepTestServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(d_->port); }

void CepTestServer::addCep(const QString& digitos, const Endereco& endereco) {
  std::lock_guard lock(d_->mutex);
  d_->enderecos.insert(digitos, endereco);
}

void CepTestServer::script(const QString& digitos, const Resposta& resposta) {
  std::lock_guard lock(d_->mutex);
  d_->scripts.insert(digitos, resposta);
}

// Counts every request that reached the route, malformed and scripted ones included.
int CepTestServer::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}
