#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The central server's legacy full load (GET /api?action=sync_bootstrap) in its wire format: the
// company's categories, products, customers, payment methods, users, cash registers, sales with
// their items and payments, product images, payment integrations and card terminals as the
// tenant's change log leaves them, and the log's end as "initial_cursor".
namespace CentralServerBootstrapLegado {

using Json = nlohmann::ordered_json;
// The latest row of every id of a change-log entity up to the cursor, deleted ones left out.
using LinhasDoLog = std::function<std::vector<Json>(const std::string& entidade, std::int64_t cursor)>;

// The answer for a tenant whose change log ends at `cursor`.
Json resposta(const LinhasDoLog& linhas, std::int64_t cursor);

}  // namespace CentralServerBootstrapLegado
