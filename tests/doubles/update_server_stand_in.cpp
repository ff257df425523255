/*
 * Runs a local HTTP server on its own thread and answers from state that the test scripts through
 * setters and reads back through getters. Handlers run on the server's threads, so they share one
 * mutex with those setters and getters. start() must come before baseUrl() is useful, and stop()
 * joins the thread before the server goes. Scripted answers and recorded requests survive a stop
 * and a new start, since only the server, its thread and the port are replaced.
 */
#include "doubles/update_server_stand_in.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

// The mutex guards the scripted answers and the request records. The key, server, thread and port
// stay outside it, because no handler touches them.
struct UpdateServerStandIn::Impl {
  mutable std::mutex mutex;
  int checkStatus = 200;
  QByteArray checkCorpo = QByteArrayLiteral(R"({"update_available":false})");
  int checkAtrasoMs = 0;
  int saude = 200;
  QMap<QString, Pacote> pacotes;
  QMap<QString, int> downloads;
  QStringList caminhos;
  int checks = 0;
  QString ultimaConsulta;
  QList<Evento> eventos;
  EVP_PKEY* chave = nullptr;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
};

UpdateServerStandIn::UpdateServerStandIn() : d_(std::make_unique<Impl>()) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &d_->chave) != 1)
    throw std::runtime_error("test key pair");
  EVP_PKEY_CTX_free(ctx);
}

// Handlers hold a raw pointer to Impl, so the server must be stopped and joined before Impl is
// destroyed.
UpdateServerStandIn::~UpdateServerStandIn() {
  stop();
  EVP_PKEY_free(d_->chave);
}

void UpdateServerStandIn::start() {
  d_->server = std::make_unique<httplib::Server>();
  Impl* d = d_.get();
  d_->server->Get("/api/updates/check", [d](const httplib::Request& req, httplib::Response& res) {
    int status = 0, atraso = 0;
    QByteArray corpo;
    {
      // The answer is copied under the lock and the delay served after it, so a slow check holds
      // up neither the getters nor other requests.
      std::lock_guard lock(d->mutex);
      ++d->checks;
      std::string q;
      // Rebuilt from the decoded parameters with "&" after each pair: ?v=1 is kept as "v=1&", not
      // as the raw text.
      for (const auto& [k, v] : req.params) q += k + "=" + v + "&";
      d->ultimaConsulta = QString::fromStdString(q);
      status = d->checkStatus;
      corpo = d->checkCorpo;
      atraso = d->checkAtrasoMs;
    }
    if (atraso > 0) std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
    res.status = status;
    res.set_content(corpo.toStdString(), "application/json");
  });
  d_->server->Get("/api/health", [d](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    res.status = d->saude;
    res.set_content("{\"status\":\"ok\"}", "application/json");
  });
  d_->server->Post("/api/updates/log", [d](const httplib::Request& req, httplib::Response& res) {
    // With exceptions off, a malformed body gives a value that is not an object; an event with
    // empty fields is then recorded and the answer is still 200.
    const auto j = nlohmann::json::parse(req.body, nullptr, false);
    Evento e;
    if (j.is_object()) {
      const auto s = [&](const char* k) {
        return j.contains(k) && j.at(k).is_string() ? QString::fromStdString(j.at(k).get<std::string>()) : QString();
      };
      // Positional, so the order must match the fields of Evento.
      e = {s("event_type"), s("status"), s("details"), s("target_version"), s("terminal_id")};
    }
    std::lock_guard lock(d->mutex);
    d->eventos.append(e);
    res.status = 200;
    res.set_content("{}", "application/json");
  });
  // Routes are tried in the order of registration, so this catch-all has to come after the other
  // GET routes. Checks and health requests therefore do not show up in caminhosPedidos().
  d_->server->Get(R"(/.*)", [d](const httplib::Request& req, httplib::Response& res) {
    const QString caminho = QString::fromStdString(req.path);
    std::optional<Pacote> p;
    {
      // The path is recorded even when the answer is 404. A download is counted for a published
      // path whatever its scripted status, and before any byte is sent.
      std::lock_guard lock(d->mutex);
      d->caminhos.append(caminho);
      if (d->pacotes.contains(caminho)) {
        p = d->pacotes.value(caminho);
        ++d->downloads[caminho];
      }
    }
    if (!p) {
      res.status = 404;
      return;
    }
    res.status = p->status;
    if (p->status != 200) return;
    const std::string corpo = p->corpo.toStdString();
    if (p->semTamanho) {
      // Called repeatedly with the offset reached: a 10000-byte body goes out as 4096, 4096 and
      // 1808 bytes, then done() ends it. cortarEm has no effect on this path.
      res.set_chunked_content_provider("application/octet-stream", [corpo](size_t offset, httplib::DataSink& sink) {
        if (offset < corpo.size()) {
          const size_t n = std::min<size_t>(4096, corpo.size() - offset);
          sink.write(corpo.data() + offset, n);
        } else {
          sink.done();
        }
        return true;
      });
      return;
    }
    const qint64 corte = p->cortarEm;
    res.set_content_provider(corpo.size(), "application/octet-stream",
                             [corpo, corte](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Returning false breaks the transfer off. With 10000 bytes cut at
                               // 5000, the client is promised 10000 and gets 4096 and then 904
                               // before the failure; a cut at 0 sends no body.
                               if (corte >= 0 && offset >= static_cast<size_t>(corte)) return false;
                               size_t n = std::min<size_t>(length, 4096);
                               if (corte >= 0) n = std::min<size_t>(n, static_cast<size_t>(corte) - offset);
                               sink.write(corpo.data() + offset, n);
                               return true;
                             });
  });
  // Binding here, before the thread starts, fixes the port that baseUrl() reports.
  d_->port = d_->server->bind_to_any_port("127.0.0.1");
  httplib::Server* srv = d_->server.get();
  // The wait below lets start() return only once the server runs, so a request or a stop() right
  // after it finds it running.
  d_->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void UpdateServerStandIn::stop() {
  // Makes a second stop(), or one without a start(), do nothing.
  if (!d_->server) return;
  d_->server->stop();
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

QString UpdateServerStandIn::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d_->port); }

void UpdateServerStandIn::definirCheck(int status, const QByteArray& corpo, int atrasoMs) {
  std::lock_guard lock(d_->mutex);
  d_->checkStatus = status;
  d_->checkCorpo = corpo;
  d_->checkAtrasoMs = atrasoMs;
}

void UpdateServerStandIn::definirSaude(int status) {
  std::lock_guard lock(d_->mutex);
  d_->saude = status;
}

void UpdateServerStandIn::publicar(const QString& caminho, const Pacote& pacote) {
  std::lock_guard lock(d_->mutex);
  // Publishing the same path again replaces the package but keeps its download count. The key is
  // compared with the request path, so it needs the leading slash.
  d_->pacotes.insert(caminho, pacote);
}

int UpdateServerStandIn::checks() const {
  std::lock_guard lock(d_->mutex);
  return d_->checks;
}

int UpdateServerStandIn::downloads(const QString& caminho) const {
  std::lock_guard lock(d_->mutex);
  return d_->downloads.value(caminho);
}

QStringList UpdateServerStandIn::caminhosPedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->caminhos;
}

QString UpdateServerStandIn::ultimaConsulta() const {
  std::lock_guard lock(d_->mutex);
  return d_->ultimaConsulta;
}

QList<UpdateServerStandIn::Evento> UpdateServerStandIn::eventos() const {
  std::lock_guard lock(d_->mutex);
  return d_->eventos;
}

QString UpdateServerStandIn::chavePublica() const {
  unsigned char raw[32];
  // Buffer size on the way in, bytes written on the way out; 32 bytes become 44 Base64 characters.
  size_t n = sizeof raw;
  EVP_PKEY_get_raw_public_key(d_->chave, raw, &n);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n)).toBase64());
}

QString UpdateServerStandIn::assinar(const QString& texto) const {
  const QByteArray m = texto.toUtf8();
  unsigned char sig[64];
  size_t n = sizeof sig;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 takes no separate digest, so the digest is null and the whole message is signed in one
  // call. The 64-byte signature becomes 88 Base64 characters.
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, d_->chave);
  EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(m.constData()), static_cast<size_t>(m.size()));
  EVP_MD_CTX_free(ctx);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), static_cast<qsizetype>(n)).toBase64());
}
