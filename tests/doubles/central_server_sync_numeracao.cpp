/*
 * Leases blocks of consecutive sale numbers to terminals and keeps each block as a row in SQLite.
 * criarEstrutura creates the table and must run before reservar. reservar finds the highest number
 * known from earlier blocks, the change log and the terminal itself, and grants the range just
 * above it. Reading the maximum and inserting the block share one write transaction, which keeps
 * the ranges of a tenant apart.
 */
#include "doubles/central_server_sync_numeracao.h"

#include <httplib.h>

#include <QDateTime>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace CentralServerNumeracaoVendas {

namespace {

using Json = nlohmann::ordered_json;

// The largest number of twelve digits, in step with the LENGTH(n) <= 12 filter on the change log.
constexpr std::int64_t kMaiorNumero = 999'999'999'999LL;

void executar(sqlite3* db, const char* sql) {
  char* erro = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
    // Copied first, because the text belongs to SQLite and is freed on the next line.
    const std::string e = erro ? erro : "erro";
    sqlite3_free(erro);
    throw std::runtime_error(e);
  }
}

// One statement with text and integer values bound in order; the first column of its first row.
std::optional<std::int64_t> inteiro(sqlite3* db, const char* sql, const std::string& texto) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  sqlite3_bind_text(st, 1, texto.c_str(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
  std::optional<std::int64_t> out;
  const int rc = sqlite3_step(st);
  // MAX over no rows still returns one row holding NULL. That gives an empty optional, which the
  // callers turn into 0.
  if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) out = sqlite3_column_int64(st, 0);
  const bool falhou = rc != SQLITE_ROW && rc != SQLITE_DONE;
  sqlite3_finalize(st);
  if (falhou) throw std::runtime_error(sqlite3_errmsg(db));
  return out;
}

// The bind order is fixed as tenant, device, start, end and time, so the SQL passed in must list
// its placeholders that way.
void gravar(sqlite3* db, const char* sql, const std::string& tenant, const std::string& device, std::int64_t inicio,
            std::int64_t fim) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  const std::string agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  sqlite3_bind_text(st, 1, tenant.c_str(), static_cast<int>(tenant.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, device.c_str(), static_cast<int>(device.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 3, inicio);
  sqlite3_bind_int64(st, 4, fim);
  sqlite3_bind_text(st, 5, agora.c_str(), static_cast<int>(agora.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void responder(httplib::Response& res, int status, const Json& corpo) {
  res.status = status;
  res.set_content(corpo.dump(), "application/json; charset=utf-8");
}

}  // namespace

// The key on tenant and start makes a second block with the same start fail on insert.
void criarEstrutura(sqlite3* db) {
  executar(db,
           "CREATE TABLE IF NOT EXISTS numeracao_vendas_faixas (tenant_id TEXT NOT NULL, device_id TEXT NOT NULL, "
           "  inicio INTEGER NOT NULL, fim INTEGER NOT NULL, concedida_em TEXT NOT NULL, PRIMARY KEY (tenant_id, "
           "inicio))");
}

void reservar(sqlite3* db, const std::optional<Json>& terminal, const httplib::Request& req, const Json& corpo,
              httplib::Response& res) {
  if (!terminal) {
    responder(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return;
  }
  // Both members must be strings in the terminal's row, since get throws on another type.
  const std::string tenant = (*terminal)["tenant_id"].get<std::string>();
  const std::string device = (*terminal)["device_id"].get<std::string>();
  if (req.has_header("X-Tenant-ID") && req.get_header_value("X-Tenant-ID") != tenant) {
    responder(res, 403, {{"sucesso", false}, {"message", "O terminal não pertence a este tenant."}});
    return;
  }
  // Stays at 500 when the member is absent or not an integer. Integers are clamped: 0 becomes 1
  // and 20000 becomes 10000.
  std::int64_t quantidade = 500;
  if (corpo.contains("quantidade") && corpo["quantidade"].is_number_integer())
    quantidade = std::clamp<std::int64_t>(corpo["quantidade"].get<std::int64_t>(), 1, 10000);
  // The terminal may have used numbers it has not sent yet, so its own claim counts, with a
  // negative one raised to 0.
  std::int64_t maiorLocal = 0;
  if (corpo.contains("maior_numero_local") && corpo["maior_numero_local"].is_number_integer())
    maiorLocal = std::clamp<std::int64_t>(corpo["maior_numero_local"].get<std::int64_t>(), 0, kMaiorNumero);

  // Takes the write lock before the maxima are read. Otherwise two connections could read the same
  // maximum and grant overlapping blocks.
  executar(db, "BEGIN IMMEDIATE");
  try {
    const std::int64_t ultimoBloco =
        inteiro(db, "SELECT MAX(fim) FROM numeracao_vendas_faixas WHERE tenant_id = ?", tenant).value_or(0);
    // the sales the tenant's terminals sent: their all-digit numbers of up to twelve digits
    const std::int64_t maiorNoLog =
        inteiro(db,
                "SELECT MAX(CAST(n AS INTEGER)) FROM (SELECT CAST(COALESCE(json_extract(payload, '$.numero_venda'), "
                "json_extract(payload, '$.sale_number')) AS TEXT) AS n FROM mudancas WHERE tenant_id = ? AND "
                "entity IN ('vendas', 'sale', 'sales')) WHERE n GLOB '[0-9]*' AND n NOT GLOB '*[^0-9]*' AND "
                "LENGTH(n) <= 12",
                tenant)
            .value_or(0);
    // With a last block ending at 500, a log maximum of 620 and a local one of 610, the block
    // starts at 621. For 500 numbers it ends at 1120, both ends included.
    const std::int64_t inicio = std::max({ultimoBloco, maiorNoLog, maiorLocal}) + 1;
    const std::int64_t fim = inicio + quantidade - 1;
    // A block that would pass the limit is refused whole rather than shortened. This path returns
    // without throwing, so it ends the transaction itself.
    if (fim > kMaiorNumero) {
      executar(db, "ROLLBACK");
      responder(res, 409, {{"sucesso", false}, {"message", "Numeração de vendas da empresa esgotada."}});
      return;
    }
    gravar(db,
           "INSERT INTO numeracao_vendas_faixas (tenant_id, device_id, inicio, fim, concedida_em) VALUES (?, ?, ?, ?, "
           "?)",
           tenant, device, inicio, fim);
    executar(db, "COMMIT");
    // Answered after the COMMIT, so the terminal doesn't receive a range that was not stored.
    responder(res, 200, {{"sucesso", true}, {"inicio", inicio}, {"fim", fim}});
  } catch (...) {
    executar(db, "ROLLBACK");
    throw;
  }
}

}  // namespace CentralServerNumeracaoVendas
