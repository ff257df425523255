#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct sqlite3;

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The accountant portal's routes of the central server's stand-in, over the state file of
// CentralServerSync; each needs the terminal's bearer token and its own tenant:
//   GET  /api/empresa/contabilidade?tenant_id=   {"sucesso": true, "active_access", "pending_invites"}
//   POST /api/empresa/contabilidade/convidar     {"tenant_id", "company_name", "company_document", "email",
//                                                "permissions", "created_by"}: a pending invitation
//                                                (7 days); 201 {"message"}
//   POST /api/empresa/contabilidade/revogar      {"tenant_id", "office_id", "revoked_by", "reason"}: the
//                                                office leaves the active list; 404 for an unknown office
//   POST /__controle/contabilidade               {"tenant_id", "office": {...}} adds an office with access
//   GET  /__controle/contabilidade_recebida      {"pedidos": [{"rota", "corpo" (as received, text),
//                                                "autorizacao", "tenant_header"}]}, oldest first
namespace CentralServerSyncContabilidade {

void preparar(sqlite3* db);
// `terminal`: the row the bearer token names, none when missing or unknown.
void estado(sqlite3* db, const std::optional<nlohmann::ordered_json>& terminal, const httplib::Request& req,
            httplib::Response& res);
void convidar(sqlite3* db, const std::optional<nlohmann::ordered_json>& terminal, const httplib::Request& req,
              const nlohmann::ordered_json& corpo, httplib::Response& res);
void revogar(sqlite3* db, const std::optional<nlohmann::ordered_json>& terminal, const httplib::Request& req,
             const nlohmann::ordered_json& corpo, httplib::Response& res);
void cadastrarEscritorio(sqlite3* db, const nlohmann::ordered_json& corpo, httplib::Response& res);
void consultar(sqlite3* db, httplib::Response& res);

}  // namespace CentralServerSyncContabilidade
