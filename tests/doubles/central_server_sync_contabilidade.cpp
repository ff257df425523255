/*
 * Answers requests about the accounting offices that may access a tenant, keeping offices, invites
 * and a record of requests in three SQLite tables. estado, convidar and revogar first record the
 * request, then settle the tenant, and only then touch its rows, so refused requests are recorded
 * too. cadastrarEscritorio and consultar take no terminal: one stores an office directly, the
 * other reads the record back. preparar has to run on the database before the rest, which expect
 * its tables to exist.
 */
#include "doubles/central_server_sync_contabilidade.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QDateTime>

#include <stdexcept>
#include <vector>

namespace {

using CtbJson = nlohmann::ordered_json;

void responderCtb(httplib::Response& res, int status, const CtbJson& corpo) {
  res.status = status;
  res.set_content(corpo.dump(), "application/json; charset=utf-8");
}

// Binds the values as text in the order of the placeholders and returns every row as text, with
// NULL turned into an empty string. Statements that yield no rows return an empty list; a failure
// to prepare or run throws with SQLite's message.
std::vector<std::vector<std::string>> executarCtb(sqlite3* db, const char* sql, const std::vector<std::string>& v) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  int i = 1;
  // SQLite numbers parameters from 1, and SQLITE_TRANSIENT makes it take its own copy of the text.
  for (const std::string& t : v) sqlite3_bind_text(st, i++, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  std::vector<std::vector<std::string>> linhas;
  int rc = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<std::string> linha;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      linha.emplace_back(t ? t : "");
    }
    linhas.push_back(std::move(linha));
  }
  // The message is copied before finalizing because later SQLite calls may overwrite it, and the
  // throw waits until the statement has been released.
  const std::string erro = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
  sqlite3_finalize(st);
  if (!erro.empty()) throw std::runtime_error(erro);
  return linhas;
}

// A value that is not an object, a missing key and a non-string all give an empty string, so
// callers need only test for emptiness.
std::string textoCtb(const CtbJson& j, const char* k) {
  return j.is_object() && j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
}

// Stores the body exactly as received; an absent header is stored as an empty string.
void registrarPedido(sqlite3* db, const char* rota, const httplib::Request& req) {
  executarCtb(db, "INSERT INTO contab_pedidos (rota, corpo, autorizacao, tenant_header) VALUES (?, ?, ?, ?)",
              {rota, req.body, req.get_header_value("Authorization"), req.get_header_value("X-Tenant-ID")});
}

// The terminal's own tenant, named both by its header and by the request; else answered.
std::optional<std::string> tenantDoPedido(const std::optional<CtbJson>& terminal, const httplib::Request& req,
                                          const std::string& pedido, httplib::Response& res) {
  if (!terminal) {
    responderCtb(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return std::nullopt;
  }
  const std::string tenant = textoCtb(*terminal, "tenant_id");
  // The header may be absent, but the request's own value must always match. For a terminal of
  // tenant "a", a request naming "a" without the header passes, while a header "b" or an empty
  // request value answers 403.
  if ((req.has_header("X-Tenant-ID") && req.get_header_value("X-Tenant-ID") != tenant) || pedido != tenant) {
    responderCtb(res, 403, {{"sucesso", false}, {"message", "O terminal não pertence a este tenant."}});
    return std::nullopt;
  }
  return tenant;
}

}  // namespace

namespace CentralServerSyncContabilidade {

// Can run at every start, since existing tables and their rows are kept. The key on tenant and
// office lets cadastrarEscritorio replace a row, and the seq columns preserve the order of
// arrival.
void preparar(sqlite3* db) {
  executarCtb(db,
              "CREATE TABLE IF NOT EXISTS contab_escritorios (tenant_id TEXT NOT NULL, office_id TEXT NOT NULL, "
              "dados TEXT NOT NULL, PRIMARY KEY (tenant_id, office_id))",
              {});
  executarCtb(db,
              "CREATE TABLE IF NOT EXISTS contab_convites (seq INTEGER PRIMARY KEY AUTOINCREMENT, tenant_id TEXT NOT "
              "NULL, dados TEXT NOT NULL)",
              {});
  executarCtb(db,
              "CREATE TABLE IF NOT EXISTS contab_pedidos (seq INTEGER PRIMARY KEY AUTOINCREMENT, rota TEXT, corpo "
              "TEXT, autorizacao TEXT, tenant_header TEXT)",
              {});
}

void estado(sqlite3* db, const std::optional<CtbJson>& terminal, const httplib::Request& req,
            httplib::Response& res) {
  registrarPedido(db, "estado", req);
  const auto tenant = tenantDoPedido(terminal, req, req.get_param_value("tenant_id"), res);
  if (!tenant) return;
  // Starting from arrays makes a tenant with no offices or invites answer [] instead of null.
  CtbJson ativos = CtbJson::array(), convites = CtbJson::array();
  // The stored text is parsed again so that each office goes out as an object, not as a quoted
  // string.
  for (const auto& l : executarCtb(db, "SELECT dados FROM contab_escritorios WHERE tenant_id = ? ORDER BY office_id",
                                   {*tenant}))
    ativos.push_back(CtbJson::parse(l[0]));
  for (const auto& l : executarCtb(db, "SELECT dados FROM contab_convites WHERE tenant_id = ? ORDER BY seq", {*tenant}))
    convites.push_back(CtbJson::parse(l[0]));
  responderCtb(res, 200, {{"sucesso", true}, {"active_access", ativos}, {"pending_invites", convites}});
}

// Each accepted call adds a row, so inviting the same address twice leaves two pending invites,
// which estado lists in the order they were made.
void convidar(sqlite3* db, const std::optional<CtbJson>& terminal, const httplib::Request& req, const CtbJson& corpo,
              httplib::Response& res) {
  registrarPedido(db, "convidar", req);
  const auto tenant = tenantDoPedido(terminal, req, textoCtb(corpo, "tenant_id"), res);
  if (!tenant) return;
  const std::string email = textoCtb(corpo, "email");
  // An "@" anywhere is enough for the address, and an empty permissions object is accepted.
  // contains has to come before the indexing, because reading a missing key of a const JSON object
  // is not allowed.
  if (email.find('@') == std::string::npos || !corpo.contains("permissions") || !corpo["permissions"].is_object()) {
    responderCtb(res, 422, {{"sucesso", false}, {"message", "E-mail ou permissões inválidos."}});
    return;
  }
  // This document is stored whole and is what estado later returns. The expiry is seven days ahead
  // in UTC, written as ISO text.
  const CtbJson convite = {
      {"accounting_email", email},
      {"created_by", textoCtb(corpo, "created_by")},
      {"expires_at", QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODate).toStdString()},
      {"permissions", corpo["permissions"]}};
  executarCtb(db, "INSERT INTO contab_convites (tenant_id, dados) VALUES (?, ?)", {*tenant, convite.dump()});
  responderCtb(res, 201, {{"sucesso", true}, {"message", "Convite enviado para " + email + "."}});
}

void revogar(sqlite3* db, const std::optional<CtbJson>& terminal, const httplib::Request& req, const CtbJson& corpo,
             httplib::Response& res) {
  registrarPedido(db, "revogar", req);
  const auto tenant = tenantDoPedido(terminal, req, textoCtb(corpo, "tenant_id"), res);
  if (!tenant) return;
  const std::string office = textoCtb(corpo, "office_id");
  // The deletion returns no rows and so cannot tell whether it matched; this query decides between
  // 404 and 200. Revoking the same office a second time therefore answers 404.
  if (executarCtb(db, "SELECT 1 FROM contab_escritorios WHERE tenant_id = ? AND office_id = ?", {*tenant, office})
          .empty()) {
    responderCtb(res, 404, {{"sucesso", false}, {"message", "Escritório não encontrado."}});
    return;
  }
  executarCtb(db, "DELETE FROM contab_escritorios WHERE tenant_id = ? AND office_id = ?", {*tenant, office});
  responderCtb(res, 200, {{"sucesso", true}, {"message", "Acesso do escritório revogado."}});
}

void cadastrarEscritorio(sqlite3* db, const CtbJson& corpo, httplib::Response& res) {
  // A missing office becomes a null value, which textoCtb reads as an empty id, so it ends in the
  // 400 below.
  const CtbJson office = corpo.contains("office") ? corpo["office"] : CtbJson();
  if (textoCtb(corpo, "tenant_id").empty() || textoCtb(office, "office_id").empty()) {
    responderCtb(res, 400, {{"sucesso", false}});
    return;
  }
  // Registering an office again under the same tenant replaces its whole document; fields absent
  // from the new one are gone.
  executarCtb(db, "INSERT OR REPLACE INTO contab_escritorios (tenant_id, office_id, dados) VALUES (?, ?, ?)",
              {textoCtb(corpo, "tenant_id"), textoCtb(office, "office_id"), office.dump()});
  responderCtb(res, 200, {{"sucesso", true}});
}

void consultar(sqlite3* db, httplib::Response& res) {
  CtbJson pedidos = CtbJson::array();
  // The indexes below follow the column order of this SELECT. The body goes out as a string,
  // unparsed, so a caller can compare exactly what was sent.
  for (const auto& l : executarCtb(db, "SELECT rota, corpo, autorizacao, tenant_header FROM contab_pedidos ORDER BY seq", {}))
    pedidos.push_back({{"rota", l[0]}, {"corpo", l[1]}, {"autorizacao", l[2]}, {"tenant_header", l[3]}});
  responderCtb(res, 200, {{"pedidos", pedidos}});
}

}  // namespace CentralServerSyncContabilidade
