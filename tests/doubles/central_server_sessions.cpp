/*
 * Answers the session endpoints from state that a test sets, and records what the clients send.
 * The test's calls and the server's handler threads share the queue, the revocation, the script
 * and the recorded requests, all under mutex_. Each handler first records its request and then
 * answers; only the heartbeat and the company's session list depend on the state. The routes go on
 * a server run elsewhere with mount, or on one owned here with start, which the destructor stops.
 */
#include "doubles/central_server_sessions.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

CentralServerSessions::CentralServerSessions() = default;

CentralServerSessions::~CentralServerSessions() {
  // Stopping makes listen_after_bind return, so the join can end; destroying a thread that is
  // still joinable would end the program. After mount alone there is no own server and no thread,
  // and both steps are skipped.
  if (own_) own_->stop();
  if (thread_.joinable()) thread_.join();
}

QString CentralServerSessions::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void CentralServerSessions::enfileirarComando(const QVariantMap& c) {
  std::lock_guard lock(mutex_);
  fila_.append(c);
}

void CentralServerSessions::revogar(const QString& motivo) {
  std::lock_guard lock(mutex_);
  // Nothing here takes a revocation back: each normal heartbeat answer from now on reports it.
  revogado_ = true;
  motivo_ = motivo;
}

void CentralServerSessions::roteirizarHeartbeat(const Roteiro& r) {
  std::lock_guard lock(mutex_);
  roteiro_ = r;
}

QList<CentralServerSessions::Pedido> CentralServerSessions::pedidos(const QString& prefixo) const {
  std::lock_guard lock(mutex_);
  QList<Pedido> out;
  // An empty prefix matches each request. The list returned is a copy, so the caller reads it
  // without the lock.
  for (const Pedido& p : pedidos_)
    if (p.path.startsWith(prefixo)) out.append(p);
  return out;
}

void CentralServerSessions::definirSessoesDaEmpresa(const QVariantMap& resposta) {
  std::lock_guard lock(mutex_);
  sessoesDaEmpresa_ = resposta;
}

void CentralServerSessions::mount(httplib::Server& server) {
  // The handlers keep copies of this function, and it uses this object's members, so the object
  // must outlive the server. A body that is not a JSON object is recorded with an empty map.
  auto registrar = [this](const httplib::Request& req) {
    Pedido p;
    p.path = QString::fromStdString(req.path);
    p.json = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object().toVariantMap();
    const std::string auth = req.get_header_value("Authorization");
    // "Bearer " has 7 characters: "Bearer abc" gives "abc". Another scheme leaves the token empty,
    // and the request is still recorded.
    if (auth.rfind("Bearer ", 0) == 0) p.token = QByteArray::fromStdString(auth.substr(7));
    std::lock_guard lock(mutex_);
    pedidos_.append(p);
  };
  server.Post("/api/sessions/heartbeat", [this, registrar](const httplib::Request& req, httplib::Response& res) {
    registrar(req);
    std::optional<Roteiro> r;
    QJsonObject out;
    {
      // The state is copied under the lock and the scripted delay comes after it, so a slow
      // heartbeat does not hold up other requests or the test's own calls.
      std::lock_guard lock(mutex_);
      r = roteiro_;
      out.insert(QStringLiteral("isRevoked"), revogado_);
      out.insert(QStringLiteral("revokeReason"), revogado_ ? QJsonValue(motivo_) : QJsonValue());
      out.insert(QStringLiteral("pendingCommands"), QJsonArray::fromVariantList(fila_));
      // The queue is emptied once copied, so a command goes into one heartbeat only. A heartbeat
      // answered by a scripted body has taken its commands as well.
      fila_.clear();
    }
    if (r && r->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->delayMs));
    // A scripted body replaces the JSON. With an empty body only the status and the delay apply:
    // status 503 sends the normal JSON with a 503.
    if (r && !r->body.isEmpty()) {
      res.status = r->status;
      res.set_content(r->body.toStdString(), "text/plain");
      return;
    }
    res.status = r ? r->status : 200;
    res.set_content(QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString(), "application/json");
  });
  server.Post("/api/sessions/activity", [registrar](const httplib::Request& req, httplib::Response& res) {
    registrar(req);
    res.set_content("{}", "application/json");
  });
  server.Post("/api/sessions/command", [registrar](const httplib::Request& req, httplib::Response& res) {
    registrar(req);
    res.set_content("{}", "application/json");
  });
  server.Post("/api/sessions/blocks", [registrar](const httplib::Request& req, httplib::Response& res) {
    registrar(req);
    res.set_content("{}", "application/json");
  });
  server.Get(
      R"(/api/sessions/company/([^/]+))", [this, registrar](const httplib::Request& req, httplib::Response& res) {
        registrar(req);
        QVariantMap out;
        {
          std::lock_guard lock(mutex_);
          out = sessoesDaEmpresa_;
        }
        if (out.isEmpty()) out.insert(QStringLiteral("sessions"), QVariantList());
        res.set_content(QJsonDocument(QJsonObject::fromVariantMap(out)).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json");
      });
  server.Post(R"(/api/sessions/command/([^/]+)/ack)", [registrar](const httplib::Request& req, httplib::Response& res) {
    registrar(req);
    res.set_content("{}", "application/json");
  });
}

void CentralServerSessions::start() {
  own_ = std::make_unique<httplib::Server>();
  mount(*own_);
  // The port is bound before the thread starts, so port_ is set by the time start returns. The
  // wait below lets a caller connect at once.
  port_ = own_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { own_->listen_after_bind(); });
  while (!own_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
