#pragma once

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The stand-in's lease of sale numbers, on the synchronisation's state file:
//   POST /api/sync/numeracao-vendas {"quantidade" (1 to 10,000; 500 when absent),
//        "maior_numero_local"} -> {"sucesso": true, "inicio", "fim"}
// Blocks of one tenant are consecutive and never given twice (also across a restart): each
// starts above the tenant's last block, above the greatest all-digit sale number in the
// tenant's change log and above the asking terminal's own greatest number.
namespace CentralServerNumeracaoVendas {

void criarEstrutura(sqlite3* db);

// `terminal`: the row of the bearer token's terminal ("tenant_id", "device_id"), none when the
// token is missing or unknown. Runs under the state's lock.
void reservar(sqlite3* db, const std::optional<nlohmann::ordered_json>& terminal, const httplib::Request& req,
              const nlohmann::ordered_json& corpo, httplib::Response& res);

}  // namespace CentralServerNumeracaoVendas
