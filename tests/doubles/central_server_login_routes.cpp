/*
 * Answers company lookup, administrator login, sign-up and password reset over HTTP from lists
 * held in memory. Each POST passes through one wrapper that records it, gives a scripted answer if
 * one is set for the path, and otherwise parses the JSON and runs the route's logic. Password
 * reset is a chain: a code is issued for an e-mail, the code is exchanged for a token, and the
 * token allows the new password. Tests fill and inspect the same state from their own thread,
 * under the mutex the handlers use. The routes can run on a caller's server through mount, or on
 * an own one between start and stop.
 */
#include "doubles/central_server_login_routes.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>
#include <thread>

using Json = nlohmann::ordered_json;

// The mutex guards the lists, maps and counters, which handlers and test code both touch. The
// server, thread and port are used without it, by start, stop and baseUrl.
struct CentralServerLoginRoutes::Impl {
  mutable std::mutex mutex;
  QList<Empresa> empresas;
  QList<Usuario> usuarios;
  QMap<QString, Resposta> scripts;
  QList<Pedido> pedidos;
  QMap<QString, QString> codigos;     // email -> code
  QMap<QString, qint64> ultimoEnvio;  // email -> ms
  QMap<QString, QString> tokens;      // email -> reset token
  // In seconds, while ultimoEnvio holds milliseconds.
  int intervaloReenvio = 60;
  // One counter feeds company and user ids, reset codes and reset tokens, so the numbers of one
  // kind can have gaps: a sign-up takes 1, a code then uses 2 and its token is rt-3.
  int contador = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
};

namespace {
std::string s(const QString& t) { return t.toStdString(); }
// A missing key and a value that is not a string both give a null QString, so handlers see a
// number sent in place of text as empty.
QString q(const Json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>()) : QString();
}
// the server's canonical document: a CNPJ keeps its letters, upper-case
QString digitos(QString t) { return t.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]"))).toUpper(); }
void json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}
}  // namespace

CentralServerLoginRoutes::CentralServerLoginRoutes() : d_(std::make_unique<Impl>()) {}
CentralServerLoginRoutes::~CentralServerLoginRoutes() { stop(); }

void CentralServerLoginRoutes::mount(httplib::Server& server) {
  // The handlers hold this plain pointer, so a server passed in by the caller must stop serving
  // before this object is destroyed.
  Impl* d = d_.get();
  // every route: record, then a scripted answer if any, else the logic
  auto rota = [d](const char* path, std::function<void(const Json&, httplib::Response&)> logica) {
    const QString p = QString::fromLatin1(path);
    return [d, p, logica](const httplib::Request& req, httplib::Response& res) {
      std::optional<Resposta> scripted;
      {
        // The lock covers only the recording and the copy of the script. It must be released
        // before the delay, so other requests and the test are not held up, and before logica,
        // which locks the same non-recursive mutex.
        std::lock_guard lock(d->mutex);
        d->pedidos.append({p, QByteArray::fromStdString(req.body),
                           QByteArray::fromStdString(req.get_header_value("Content-Type")),
                           QByteArray::fromStdString(req.get_header_value("Accept"))});
        if (d->scripts.contains(p)) scripted = d->scripts.value(p);
      }
      if (scripted) {
        if (scripted->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scripted->delayMs));
        res.status = scripted->status;
        res.set_content(scripted->body.toStdString(), scripted->contentType.toStdString());
        return;
      }
      // With exceptions turned off, a malformed body comes back as a discarded value and gets a
      // 400. It has already been recorded by then, and a scripted path never reaches this check.
      const Json body = Json::parse(req.body, nullptr, false);
      if (body.is_discarded() || !body.is_object()) {
        json(res, 400, {{"sucesso", false}, {"message", "JSON inválido"}});
        return;
      }
      logica(body, res);
    };
  };

  server.Post("/api/company/lookup", rota("/api/company/lookup", [d](const Json& b, httplib::Response& res) {
                // Only the request's document is normalised, for example 12.345.678/0001-90 to
                // 12345678000190. The stored one is compared as it is, so companies must be added
                // in that canonical form.
                const QString cnpj = digitos(q(b, "cnpj"));
                std::lock_guard lock(d->mutex);
                for (const Empresa& e : d->empresas) {
                  if (e.documento != cnpj) continue;
                  json(res, 200,
                       {{"sucesso", true},
                        {"empresa",
                         {{"id", s(e.id)},
                          {"documento", s(e.documento)},
                          {"razao_social", s(e.razaoSocial)},
                          {"nome_fantasia", s(e.nomeFantasia)},
                          {"situacao", s(e.situacao)}}}});
                  return;
                }
                json(res, 404, {{"sucesso", false}, {"message", "Empresa não encontrada"}});
              }));

  server.Post("/api/company/auth-admin", rota("/api/company/auth-admin", [d](const Json& b, httplib::Response& res) {
                const QString cnpj = digitos(q(b, "cnpj"));
                const QString tenant = q(b, "tenant_id");
                const QString login = q(b, "usuario").trimmed().toLower();
                const QString senha = q(b, "senha");
                std::lock_guard lock(d->mutex);
                for (const Usuario& u : d->usuarios) {
                  const Empresa* empresa = nullptr;
                  for (const Empresa& e : d->empresas)
                    if (e.documento == u.cnpj) empresa = &e;
                  // The user can be reached by the company's document or by its id as tenant_id.
                  // The second way needs a registered company for the user's document, and an
                  // empty tenant_id never matches.
                  const bool daEmpresa = u.cnpj == cnpj || (empresa && !tenant.isEmpty() && empresa->id == tenant);
                  if (!daEmpresa || u.login.toLower() != login) continue;
                  // A wrong password ends the search, so it gets the same 401 as an unknown login,
                  // and later users with the same login are not tried.
                  if (u.senha != senha) break;
                  Json resp = {{"sucesso", true},
                               {"usuario",
                                {{"id", s(u.id)},
                                 {"name", s(u.nome)},
                                 {"login", s(u.login)},
                                 {"role", s(u.role)},
                                 {"is_admin", u.isAdmin},
                                 {"email", s(u.email)}}}};
                  // A user whose document has no registered company still logs in, but the answer
                  // then has no empresa block.
                  if (empresa) {
                    resp["empresa"] = {{"id", s(empresa->id)},
                                       {"document", s(empresa->documento)},
                                       {"name", s(empresa->razaoSocial)},
                                       {"display_name", s(empresa->nomeFantasia)},
                                       {"api_token", s(empresa->apiToken)}};
                  }
                  json(res, 200, resp);
                  return;
                }
                json(res, 401, {{"sucesso", false}, {"message", "Credenciais inválidas"}});
              }));

  // sign-up: a new document gets its company (code, id, token) and administrator; a
  // document already registered is refused with 409
  server.Post("/api/company/register", rota("/api/company/register", [d](const Json& b, httplib::Response& res) {
                const QString doc = digitos(q(b, "documento"));
                std::lock_guard lock(d->mutex);
                for (const Empresa& e : d->empresas) {
                  if (e.documento == doc) {
                    json(res, 409, {{"message", "Já existe uma empresa cadastrada com este documento."}});
                    return;
                  }
                }
                // Taken only after the duplicate check, so a refused sign-up uses no number. With
                // n = 1 the company is EMP-1, the user USR-1 and the token ends in -1.
                const int n = ++d->contador;
                Empresa e{doc,
                          QStringLiteral("EMP-%1").arg(n),
                          q(b, "razao_social"),
                          q(b, "nome_fantasia"),
                          QStringLiteral("ATIVA"),
                          QStringLiteral("tok-%1-%2").arg(doc).arg(n)};
                d->empresas.append(e);
                // The new user is stored under the company's document, which lets auth-admin find
                // it straight away with the login and password given here. Role and admin flag are
                // not set from the request.
                d->usuarios.append({doc, QStringLiteral("USR-%1").arg(n), q(b, "login"), q(b, "senha"),
                                    q(b, "nome_responsavel"), q(b, "email")});
                json(
                    res, 201,
                    {{"message", "Empresa cadastrada com sucesso!"},
                     {"empresa",
                      {{"id", s(e.id)}, {"codigo", s(QStringLiteral("COD-") + doc)}, {"empresa_token", s(e.apiToken)}}},
                     {"usuario", {{"id", s(QStringLiteral("USR-%1").arg(n))}}},
                     {"email_status", "sent"}});
              }));

  server.Post("/auth/forgot-password", rota("/auth/forgot-password", [d](const Json& b, httplib::Response& res) {
                const QString email = q(b, "email").trimmed().toLower();
                std::lock_guard lock(d->mutex);
                const qint64 agora = QDateTime::currentMSecsSinceEpoch();
                if (d->ultimoEnvio.contains(email)) {
                  // Elapsed time is cut to whole seconds: with an interval of 60, a request 1500
                  // ms after the last send has 59 left, and one at 60000 ms has 0 and passes. An
                  // interval of 0 turns the wait off.
                  const qint64 resta = d->intervaloReenvio - (agora - d->ultimoEnvio.value(email)) / 1000;
                  if (resta > 0) {
                    json(res, 429,
                         {{"sucesso", false},
                          {"message", "Aguarde para solicitar um novo código."},
                          {"seconds_remaining", resta}});
                    return;
                  }
                }
                bool existe = false;
                for (const Usuario& u : d->usuarios) existe = existe || u.email.toLower() == email;
                if (!existe) {
                  json(res, 404, {{"sucesso", false}, {"message", "E-mail não encontrado."}});
                  return;
                }
                // Reached only for a known e-mail, so unknown addresses keep getting 404 and never
                // 429.
                d->ultimoEnvio[email] = agora;
                // The remainder lies in 0 to 899999, so the code always has six digits: counter 1
                // gives 107919, counter 114 gives 102766. A new code replaces the previous one for
                // that e-mail.
                d->codigos[email] = QString::number(100000 + (++d->contador * 7919) % 900000);
                const QString masked =
                    email.left(1) + QStringLiteral("***") + email.mid(email.indexOf(QLatin1Char('@')));
                json(res, 200, {{"sucesso", true}, {"email_masked", s(masked)}});
              }));

  server.Post("/auth/verify-code", rota("/auth/verify-code", [d](const Json& b, httplib::Response& res) {
                const QString email = q(b, "email").trimmed().toLower();
                std::lock_guard lock(d->mutex);
                // The empty test is needed because an e-mail without a code and a request without
                // the field would otherwise compare equal. A code that matches is kept, so
                // verifying again issues a new token that replaces the old one.
                if (d->codigos.value(email).isEmpty() || d->codigos.value(email) != q(b, "code")) {
                  json(res, 400, {{"sucesso", false}, {"message", "Código inválido."}});
                  return;
                }
                const QString token = QStringLiteral("rt-") + QString::number(++d->contador);
                d->tokens[email] = token;
                json(res, 200, {{"sucesso", true}, {"reset_token", s(token)}});
              }));

  server.Post("/auth/reset-password", rota("/auth/reset-password", [d](const Json& b, httplib::Response& res) {
                const QString email = q(b, "email").trimmed().toLower();
                std::lock_guard lock(d->mutex);
                if (d->tokens.value(email).isEmpty() || d->tokens.value(email) != q(b, "reset_token")) {
                  json(res, 400, {{"sucesso", false}, {"message", "Token de redefinição inválido."}});
                  return;
                }
                // This refusal leaves the token in place, so the client can retry with the same
                // one.
                if (q(b, "new_password") != q(b, "confirm_password")) {
                  json(res, 400, {{"sucesso", false}, {"message", "As senhas não conferem."}});
                  return;
                }
                for (Usuario& u : d->usuarios)
                  if (u.email.toLower() == email) u.senha = q(b, "new_password");
                // Token and code work for one successful reset. The time of the last send stays,
                // so asking for another code still has to wait out the interval.
                d->tokens.remove(email);
                d->codigos.remove(email);
                json(res, 200, {{"sucesso", true}});
              }));
}

void CentralServerLoginRoutes::start() {
  d_->server = std::make_unique<httplib::Server>();
  mount(*d_->server);
  // The port is chosen and stored before the thread starts, so baseUrl is valid once start
  // returns. The wait below matters too: stop has no effect on a server that is not yet running,
  // and the join would then hang. Call stop before starting again, since assigning over a joinable
  // thread ends the program.
  d_->port = d_->server->bind_to_any_port("127.0.0.1");
  httplib::Server* srv = d_->server.get();
  d_->thread = std::thread([srv] { srv->listen_after_bind(); });
  while (!srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void CentralServerLoginRoutes::stop() {
  // Makes a repeated call harmless, such as the destructor's after an explicit stop, and covers
  // objects that were only mounted.
  if (!d_->server) return;
  d_->server->stop();
  // The thread uses the server through a plain pointer, so it must finish before the server is
  // released.
  if (d_->thread.joinable()) d_->thread.join();
  d_->server.reset();
}

QString CentralServerLoginRoutes::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(d_->port); }

void CentralServerLoginRoutes::addEmpresa(const Empresa& e) {
  std::lock_guard lock(d_->mutex);
  d_->empresas.append(e);
}

void CentralServerLoginRoutes::addUsuario(const Usuario& u) {
  std::lock_guard lock(d_->mutex);
  d_->usuarios.append(u);
}

void CentralServerLoginRoutes::script(const QString& path, const Resposta& resposta) {
  std::lock_guard lock(d_->mutex);
  // Stays in force for every request to exactly this path until clearScript, and a second script
  // replaces the first.
  d_->scripts[path] = resposta;
}

void CentralServerLoginRoutes::clearScript(const QString& path) {
  std::lock_guard lock(d_->mutex);
  d_->scripts.remove(path);
}

QString CentralServerLoginRoutes::codigoEnviado(const QString& email) const {
  std::lock_guard lock(d_->mutex);
  // Uses the same normalisation as the routes. The result is null when no code was issued or a
  // reset has already used it.
  return d_->codigos.value(email.trimmed().toLower());
}

void CentralServerLoginRoutes::setIntervaloReenvioSegundos(int s) {
  std::lock_guard lock(d_->mutex);
  d_->intervaloReenvio = s;
}

std::optional<QString> CentralServerLoginRoutes::senhaAtual(const QString& login) const {
  std::lock_guard lock(d_->mutex);
  // Searches across all companies, so when two share a login the first user added is the one
  // reported.
  for (const Usuario& u : d_->usuarios)
    if (u.login.compare(login, Qt::CaseInsensitive) == 0) return u.senha;
  return std::nullopt;
}

QList<CentralServerLoginRoutes::Pedido> CentralServerLoginRoutes::pedidos() const {
  std::lock_guard lock(d_->mutex);
  return d_->pedidos;
}

QList<CentralServerLoginRoutes::Pedido> CentralServerLoginRoutes::pedidos(const QString& path) const {
  QList<Pedido> out;
  // Works on the copy the other overload makes under the lock; locking here as well would
  // deadlock.
  for (const Pedido& p : pedidos())
    if (p.path == path) out.append(p);
  return out;
}
