#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct sqlite3;

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The company upload of the central server's stand-in, over the state file of CentralServerSync:
//   POST /api/sync/empresa  (bearer token) the company record; "cnpj" in canonical form (14 characters
//                           of 0-9A-Z) or null, "logo_base64" absent or a base64 data URI of an image.
//                           Every upload is kept as received; the fields (not the logo) become the
//                           tenant's company data, the logo is stored as the media file
//                           company/<logo_path's file name> and that path is answered in
//                           {"sucesso": true, "empresa": {"logo_path"}}.
//   GET  /__controle/empresa_recebida?tenant_id=   {"envios": [{"device_id", "corpo", "recebido_em"}]},
//                           oldest first, each body as received; every tenant's without tenant_id
namespace CentralServerSyncEmpresa {

// Creates the stand-in's table of uploads when missing.
void preparar(sqlite3* db);
// `terminal`: the row of the terminal the bearer token names (tenant_id, device_id, store_id), none
// when the token is missing or unknown.
void receber(sqlite3* db, const std::optional<nlohmann::ordered_json>& terminal, const httplib::Request& req,
             const nlohmann::ordered_json& corpo, httplib::Response& res);
void consultar(sqlite3* db, const std::string& tenant, httplib::Response& res);

}  // namespace CentralServerSyncEmpresa
