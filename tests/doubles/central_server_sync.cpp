/*
 * Plays the central server's synchronisation service over one SQLite file. Terminals register or
 * pair to get a token, push changes into the append-only log mudancas, pull those after a cursor,
 * and make a first load as a summary followed by pages. Pulls, counts and entity rows are worked
 * out from that log. The summary comes first because it stores the cursor its pages are read at.
 * In mount a scripted fault acts before a public route's logic, which then runs under Impl's
 * mutex; the /__controle routes set up companies and faults and show the state.
 */
#include "doubles/central_server_sync.h"
#include "doubles/central_server_sync_bootstrap_legado.h"
#include "doubles/central_server_sync_contabilidade.h"
#include "doubles/central_server_sync_empresa.h"
#include "doubles/central_server_sync_numeracao.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/database/sync_entity_registry.h"

namespace {

using Json = nlohmann::ordered_json;

// Statements prepared once per connection and kept by their text: a push or a page runs the same
// few statements for every change, and preparing each again cost more than running it. A
// statement in use is taken out of the cache, so one still being stepped is never handed out twice.
class CacheDeComandos {
 public:
  // Looks for an idle statement with exactly this text on this connection and prepares one if
  // there is none. The statement belongs to the caller until devolver, so two Sql objects alive
  // with the same text get two different statements.
  sqlite3_stmt* tomar(sqlite3* db, const std::string& sql) {
    {
      std::lock_guard lock(mutex_);
      auto& livres = livres_[db][sql];
      if (!livres.empty()) {
        sqlite3_stmt* st = livres.back();
        livres.pop_back();
        return st;
      }
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      // After a failed prepare the statement is null, which sqlite3_finalize accepts.
      sqlite3_finalize(st);
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    return st;
  }
  void devolver(sqlite3* db, const std::string& sql, sqlite3_stmt* st) {
    // The reset ends the statement's read, which would otherwise stay open while it lies idle.
    // Clearing the bindings keeps the last caller's values from reaching the next one.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    std::lock_guard lock(mutex_);
    auto& livres = livres_[db][sql];
    // Up to 4 idle statements are kept for each text; a fifth one given back is finalized, so the
    // cache does not grow with the number of statements once in use together.
    if (livres.size() < 4) {
      livres.push_back(st);
      return;
    }
    sqlite3_finalize(st);
  }
  // before the connection closes
  void esquecer(sqlite3* db) {
    // sqlite3_close refuses to close a connection that still has prepared statements, so the idle
    // ones are finalized here. Those still held by an Sql object are not in the list, so none may
    // be alive at this point.
    std::lock_guard lock(mutex_);
    const auto it = livres_.find(db);
    if (it == livres_.end()) return;
    for (auto& [sql, livres] : it->second)
      for (sqlite3_stmt* st : livres) sqlite3_finalize(st);
    // A connection opened later may get the same address, and must not find finalized statements
    // under it.
    livres_.erase(it);
  }

 private:
  // The cache is one for the whole process, while each CentralServerSync locks only its own mutex,
  // so it needs a lock of its own.
  std::mutex mutex_;
  // By connection, then by statement text. Only idle statements are in here.
  std::unordered_map<sqlite3*, std::unordered_map<std::string, std::vector<sqlite3_stmt*>>> livres_;
};

CacheDeComandos& comandos() {
  static CacheDeComandos c;
  return c;
}

// One prepared statement with its values bound in order.
class Sql {
 public:
  Sql(sqlite3* db, const char* sql, const std::vector<Json>& args = {})
      : db_(db), sql_(sql), st_(comandos().tomar(db, sql)) {
    // When a constructor throws, its destructor does not run, so the statement taken above has to
    // be given back by hand.
    try {
      vincular(args);
    } catch (...) {
      comandos().devolver(db_, sql_, st_);
      throw;
    }
  }
  ~Sql() { comandos().devolver(db_, sql_, st_); }
  // A copy would give the same statement back to the cache twice.
  Sql(const Sql&) = delete;
  Sql& operator=(const Sql&) = delete;

  // The same statement again with other values (a look-up per row without preparing it each time).
  void reiniciar(const std::vector<Json>& args) {
    // SQLite refuses new values on a statement that was stepped and not reset. Clearing first also
    // leaves a parameter with no new value as NULL instead of the previous row's.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    vincular(args);
  }

  // The next row as a JSON object of its columns; none at the end.
  std::optional<Json> linha() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_DONE) return std::nullopt;
    // Any other result, such as a broken constraint or a database that stays busy, becomes an
    // exception, which the transactions below answer with a rollback.
    if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db_));
    Json out = Json::object();
    for (int c = 0; c < sqlite3_column_count(st_); ++c) {
      const std::string nome = sqlite3_column_name(st_, c);
      switch (sqlite3_column_type(st_, c)) {
        case SQLITE_NULL:
          out[nome] = nullptr;
          break;
        case SQLITE_INTEGER:
          out[nome] = static_cast<std::int64_t>(sqlite3_column_int64(st_, c));
          break;
        // Real numbers take this branch too and come back as text: 1.5 is handed over as "1.5".
        // Callers that need a number have to select an integer.
        default:
          out[nome] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st_, c)));
      }
    }
    return out;
  }
  void executar() {
    // Steps to the end, since a statement does its work only when stepped. Rows it may return are
    // dropped.
    while (linha()) {
    }
  }

 private:
  void vincular(const std::vector<Json>& args) {
    // SQLite counts its parameters from 1.
    int i = 1;
    for (const Json& a : args) {
      if (a.is_null()) {
        sqlite3_bind_null(st_, i);
      } else if (a.is_number_integer()) {
        sqlite3_bind_int64(st_, i, a.get<std::int64_t>());
      } else if (a.is_string()) {
        const auto& s = a.get_ref<const std::string&>();
        sqlite3_bind_text(st_, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      } else {
        // Decimals, booleans, lists and objects are bound as their JSON text, so true is stored as
        // "true". SQLITE_TRANSIENT makes SQLite copy the text, which is needed because s ends with
        // this block.
        const std::string s = a.dump();
        sqlite3_bind_text(st_, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
      ++i;
    }
  }

  sqlite3* db_;
  // Kept because the text is the key under which the statement goes back to the cache.
  std::string sql_;
  sqlite3_stmt* st_ = nullptr;
};

// Reads a field without ever throwing: a number comes back as its text (7 as "7"), and a missing
// key, a null, a boolean or a nested value all give an empty string. Callers therefore test for
// empty and cannot tell these cases apart.
std::string texto(const Json& j, const char* chave) {
  if (!j.is_object() || !j.contains(chave)) return {};
  const Json& v = j[chave];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return v.dump();
  return {};
}

std::string agoraIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

std::string novoToken() {
  static const char* hex = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 40; ++i) t += hex[QRandomGenerator::system()->bounded(16)];
  return t;
}

// Takes 32 random hex digits and lays them out as 8-4-4-4-12. The digit at position 12 is replaced
// by the version mark 4 and the one at 16 by the variant mark "a", which is why the pieces restart
// at 13 and 17.
std::string novoUuid() {
  std::string t = novoToken().substr(0, 32);
  return t.substr(0, 8) + "-" + t.substr(8, 4) + "-4" + t.substr(13, 3) + "-a" + t.substr(17, 3) + "-" +
         t.substr(20, 12);
}

void responder(httplib::Response& res, int status, const Json& corpo) {
  res.status = status;
  res.set_content(corpo.dump(), "application/json; charset=utf-8");
}

Json objeto(const std::string& texto) {
  // With false as its third argument the parser does not throw: bad text gives a discarded value,
  // which is not an object. The caller gets an empty object and can go through it without a check.
  Json j = Json::parse(texto, nullptr, false);
  return j.is_object() ? j : Json::object();
}

// Which rows are held to their versions is the terminal's own contract (the sync registry's
// two-way entities): two terminals that edit one row from the same version cannot both win, so
// the later one is refused, takes the other's by pull and merges. The rest (sales, cash, stock...)
// are never refused.
bool entidadeVersionada(const std::string& e) {
  return SyncRegistry::instance().mantemVersoes(QString::fromStdString(e));
}

// Strings and decimals do not count as integers: "3" and 3.0 both give padrao, as a missing key
// does.
std::int64_t inteiroDe(const Json& c, const char* chave, std::int64_t padrao) {
  return c.contains(chave) && c[chave].is_number_integer() ? c[chave].get<std::int64_t>() : padrao;
}

// What a test has scripted for one route. A status of 0 leaves the route's own answer in place, so
// a delay or a cut connection can be combined with the real work.
struct Falha {
  int status = 0;
  std::string corpo;
  std::string tipo = "text/html; charset=utf-8";
  int atrasoMs = 0;
  bool fecharAposCommit = false;
  int vezes = -1;  // -1: until cleared
};

}  // namespace

struct CentralServerSync::Impl {
  // It is not recursive. rota holds it while a route's logic runs, so nothing called from there
  // may lock it again; falhaDe locks it by itself and has to be called before. It also covers the
  // scripted faults, the pull counters and the index cache below.
  std::mutex mutex;  // one connection, one request at a time inside it
  sqlite3* db = nullptr;
  std::map<std::string, Falha> falhas;                                    // by route
  std::map<std::string, std::pair<std::string, std::string>> resultados;  // entity_id -> status, error
  // faults of the pull, each for that many answers
  int pullRepetir = 0;      // a page of before the asked cursor again
  int pullEmbaralhar = 0;   // the page's changes out of order
  int pullCursorMenor = 0;  // a cursor behind the page's last change
  // A steady clock, so the uptime does not jump when the machine's time is changed.
  std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();
  int downloadsMidia = 0;  // media downloads answered (with or without a file)

  // For fixed text only, since it binds no values; the text may hold several statements. SQLite
  // allocates the error message, so it is copied before being freed.
  void exec(const char* sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
      const std::string e = erro ? erro : "erro";
      sqlite3_free(erro);
      throw std::runtime_error(e);
    }
  }

  std::optional<Falha> falhaDe(const std::string& rota) {
    std::lock_guard lock(mutex);
    auto it = falhas.find(rota);
    if (it == falhas.end()) return std::nullopt;
    // Copied before the count goes down, so the last use still gets the fault after its entry is
    // erased.
    Falha f = it->second;
    // With vezes at 2, the first request leaves 1, the second reaches 0 and erases the entry, and
    // the third finds no fault. A value of 0 or below is not counted down and lasts until it is
    // cleared or replaced.
    if (it->second.vezes > 0 && --it->second.vezes == 0) falhas.erase(it);
    return f;
  }

  // The terminal that the bearer token names; none for a missing or unknown token.
  std::optional<Json> terminalDo(const httplib::Request& req) {
    // Besides finding the terminal, this marks it as online and seen now, so each request with a
    // known token refreshes last_seen_at. The caller must hold the mutex.
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) != 0) return std::nullopt;
    const std::string token = auth.substr(7);
    if (token.empty()) return std::nullopt;
    Sql q(db, "SELECT tenant_id, device_id, store_id FROM terminais WHERE token = ?", {token});
    auto t = q.linha();
    if (t)
      Sql(db, "UPDATE terminais SET last_seen_at = ?, status = 'online' WHERE token = ?", {agoraIso(), token})
          .executar();
    return t;
  }

  void registrar(const Json& b, httplib::Response& res);
  void parear(const Json& b, httplib::Response& res);
  void push(const httplib::Request& req, const Json& b, httplib::Response& res);
  void pull(const httplib::Request& req, httplib::Response& res);
  void resumo(const httplib::Request& req, httplib::Response& res);
  void lote(const httplib::Request& req, httplib::Response& res);
  void enviarMidia(const Json& b, httplib::Response& res);
  // The latest row of every entity id of the bootstrap entity up to the cursor (deleted ones
  // left out), in the order the ids first appeared.
  // With `comApagadas`, the deleted ones too, marked "__apagada".
  std::vector<Json> linhasAte(const std::string& tenant, const std::string& entidade, std::int64_t cursor,
                              bool comApagadas = false);
  // What a first load pages of one entity at one cursor: the entity's ids in the order they first
  // appeared, whether the last change of each deleted it, and for products the stock movements
  // by product. The log up to a cursor never changes (changes are only appended, after it), so
  // one is made per summary and each page builds only its own rows from it.
  struct IndiceCarga {
    std::vector<std::string> ids;
    // Has one element for each id, at the same position.
    std::vector<bool> apagadas;
    std::vector<std::size_t> vivas;  // positions in `ids` of the rows not deleted
    // product -> (seq, what it does to the stock, whether it sets it instead)
    std::map<std::string, std::vector<std::tuple<std::int64_t, double, bool>>> movimentos;
  };
  // Shared ownership lets a caller go on using an index that the cache has dropped meanwhile.
  std::shared_ptr<const IndiceCarga> indiceCarga(const std::string& tenant, const std::string& entidade,
                                                 std::int64_t cursor);
  // The rows at these positions of the index, each as the log leaves it at the cursor.
  std::vector<Json> linhasDoIndice(const std::string& tenant, const std::string& entidade, std::int64_t cursor,
                                   const IndiceCarga& indice, const std::vector<std::size_t>& posicoes,
                                   bool comApagadas);
  // the indexes of the latest cursors asked, by tenant and entity (a few: a summary and the log's end)
  std::map<std::pair<std::string, std::string>,
           std::vector<std::pair<std::int64_t, std::shared_ptr<const IndiceCarga>>>>
      indices;
  std::optional<Json> autorizado(const httplib::Request& req, httplib::Response& res);
  void contagens(const httplib::Request& req, httplib::Response& res);
  // Why a change of a versioned row is refused: its base version is older than the server's.
  // A change based on a state the terminal had not received: another terminal's later change
  // of the row is after the terminal's cursor, or the base version is older than the server's.
  std::optional<std::string> conflitoDeVersao(const std::string& tenant, const std::string& device,
                                              const std::string& entity, const std::string& entityId, const Json& c,
                                              std::optional<std::int64_t> cursor) {
    // Entities that are not held to versions are accepted however old their base is. For the
    // others either of the two tests below is enough to refuse.
    if (!entidadeVersionada(entity)) return std::nullopt;
    // Only a push that says how far its terminal has read can be tested this way; without a cursor
    // the version comparison alone decides.
    if (cursor) {
      const auto outro = Sql(db,
                             "SELECT MAX(seq) AS seq FROM mudancas WHERE tenant_id = ? AND entity = ? AND "
                             "entity_id = ? AND COALESCE(origin_device_id, '') != ?",
                             {tenant, entity, entityId, device})
                             .linha();
      // MAX over no rows still returns a row, with a null, so the type test stands for "no other
      // terminal touched it". With the cursor at 10 and another terminal's change at 12 the push
      // is refused. The terminal's own changes are left out, so it can edit a row again before
      // pulling; a change with no origin counts as another's.
      if (outro && (*outro)["seq"].is_number_integer() && (*outro)["seq"].get<std::int64_t>() > *cursor)
        return std::string("Registro alterado em outro terminal depois da última recepção deste.");
    }
    const auto atual = Sql(db, "SELECT versao FROM versoes WHERE tenant_id = ? AND entity = ? AND entity_id = ?",
                           {tenant, entity, entityId})
                           .linha();
    // only rows whose writer keeps versions (the payload carries one) are held to them
    if (!atual || !c["payload"].contains("version") || !c["payload"]["version"].is_number_integer())
      return std::nullopt;
    // With the server at version 3, a base of 2 is refused and a base of 3 passes. A change that
    // names no base counts as based on version 1.
    const std::int64_t servidor = (*atual)["versao"].get<std::int64_t>();
    const std::int64_t base = inteiroDe(c, "base_version", 1);
    if (base >= servidor) return std::nullopt;
    return "Versão base " + std::to_string(base) + " anterior à versão " + std::to_string(servidor) + " do servidor.";
  }
};

CentralServerSync::CentralServerSync(const QString& arquivoDb) : d_(std::make_unique<Impl>()) {
  if (sqlite3_open(arquivoDb.toUtf8().constData(), &d_->db) != SQLITE_OK)
    throw std::runtime_error("não foi possível abrir o estado do servidor central");
  // While another connection holds the file's lock, a statement waits up to 5 seconds before it
  // fails as busy.
  sqlite3_busy_timeout(d_->db, 5000);
  // With a write-ahead log, what was committed before the process was killed is recovered at the
  // next open, and an unfinished transaction is left out.
  d_->exec("PRAGMA journal_mode=WAL");
  // This runs at each start over a file that may already hold state, hence IF NOT EXISTS.
  // AUTOINCREMENT keeps a seq from being used twice, which the terminals' cursors rely on, and the
  // UNIQUE pair on mudancas allows one operation_uuid to be stored only once per tenant.
  d_->exec(
      "CREATE TABLE IF NOT EXISTS tenants (id TEXT PRIMARY KEY, nome TEXT, empresa_token TEXT UNIQUE, "
      "  dados TEXT NOT NULL DEFAULT '{}', criado_em TEXT);"
      "CREATE TABLE IF NOT EXISTS filiais (tenant_id TEXT NOT NULL, id TEXT NOT NULL, nome TEXT, "
      "  filial_token TEXT UNIQUE, dados TEXT NOT NULL DEFAULT '{}', criado_em TEXT, PRIMARY KEY (tenant_id, id));"
      "CREATE TABLE IF NOT EXISTS terminais (tenant_id TEXT NOT NULL, device_id TEXT NOT NULL, store_id TEXT, "
      "  nome TEXT, token TEXT UNIQUE, platform TEXT, app_version TEXT, status TEXT, last_seen_at TEXT, "
      "  PRIMARY KEY (tenant_id, device_id));"
      "CREATE TABLE IF NOT EXISTS mudancas (seq INTEGER PRIMARY KEY AUTOINCREMENT, tenant_id TEXT NOT NULL, "
      "  store_id TEXT, operation_uuid TEXT NOT NULL, entity TEXT NOT NULL, entity_id TEXT NOT NULL, "
      "  operation TEXT NOT NULL, base_version INTEGER, payload TEXT NOT NULL, origin_device_id TEXT, "
      "  recebido_em TEXT NOT NULL, UNIQUE (tenant_id, operation_uuid));"
      // a row's latest change (the counts, the version checks) is found by this, not by a scan of
      // the log: long convergence runs keep the health check within its time
      "CREATE INDEX IF NOT EXISTS idx_mudancas_linha ON mudancas (tenant_id, entity, entity_id, seq);"
      "CREATE TABLE IF NOT EXISTS midias (caminho TEXT PRIMARY KEY, conteudo BLOB NOT NULL, device_id TEXT, "
      "  recebido_em TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS versoes (tenant_id TEXT NOT NULL, entity TEXT NOT NULL, entity_id TEXT NOT NULL, "
      "  versao INTEGER NOT NULL, PRIMARY KEY (tenant_id, entity, entity_id));"
      "CREATE TABLE IF NOT EXISTS resumos (tenant_id TEXT PRIMARY KEY, cursor INTEGER NOT NULL);");
  CentralServerNumeracaoVendas::criarEstrutura(d_->db);
}

CentralServerSync::~CentralServerSync() {
  // The cached statements have to be finalized first, or the close would fail.
  comandos().esquecer(d_->db);
  sqlite3_close(d_->db);
}

// Creates the tenant and the branch when they are new, and gives the terminal a fresh token. The
// transaction makes the three rows appear together or not at all.
void CentralServerSync::Impl::registrar(const Json& b, httplib::Response& res) {
  const std::string tenant = texto(b, "tenant_id");
  const std::string store = texto(b, "store_id");
  const std::string device = texto(b, "device_id");
  if (tenant.empty() || device.empty() || store.empty()) {
    responder(res, 400, {{"sucesso", false}, {"message", "tenant_id, store_id e device_id são obrigatórios"}});
    return;
  }
  // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here and not
  // halfway through the work.
  exec("BEGIN IMMEDIATE");
  try {
    // For a known tenant the insert is ignored, and the token just generated is thrown away with
    // it. The branch below works the same way.
    Sql(db, "INSERT OR IGNORE INTO tenants (id, nome, empresa_token, criado_em) VALUES (?, ?, ?, ?)",
        {tenant, texto(b, "tenant_name"), novoToken(), agoraIso()})
        .executar();
    Sql(db, "INSERT OR IGNORE INTO filiais (tenant_id, id, nome, filial_token, criado_em) VALUES (?, ?, ?, ?, ?)",
        {tenant, store, store, novoToken(), agoraIso()})
        .executar();
    const std::string token = novoToken();
    // A device that registers again keeps its row but gets a new token, so the previous token no
    // longer finds a terminal and its requests are answered 401.
    Sql(db,
        "INSERT INTO terminais (tenant_id, device_id, store_id, nome, token, platform, status, last_seen_at) "
        "VALUES (?, ?, ?, ?, ?, 'windows', 'online', ?) ON CONFLICT (tenant_id, device_id) DO UPDATE SET "
        "store_id = excluded.store_id, nome = excluded.nome, token = excluded.token, last_seen_at = "
        "excluded.last_seen_at",
        {tenant, device, store, texto(b, "device_name"), token, agoraIso()})
        .executar();
    // The tokens are read back because the inserts may have been ignored: the answer must carry
    // the stored ones, not those generated above.
    const Json t = *Sql(db, "SELECT empresa_token FROM tenants WHERE id = ?", {tenant}).linha();
    const Json f = *Sql(db, "SELECT filial_token FROM filiais WHERE tenant_id = ? AND id = ?", {tenant, store}).linha();
    exec("COMMIT");
    responder(res, 200,
              {{"sucesso", true},
               {"terminal_token", token},
               {"empresa_token", t["empresa_token"]},
               {"filial_token", f["filial_token"]}});
  } catch (...) {
    // Takes back whatever was inserted and passes the error on; rota turns it into a 500.
    exec("ROLLBACK");
    throw;
  }
}

// Pairs a terminal by the company's code and, if given, a branch code. A wrong code is answered
// with status 200 and "sucesso" false, so the caller has to read the body and not the status
// alone.
void CentralServerSync::Impl::parear(const Json& b, httplib::Response& res) {
  const std::string empresaToken = texto(b, "empresa_token");
  const std::string filialToken = texto(b, "filial_token");
  auto tenant = empresaToken.empty() ? std::nullopt
                                     : Sql(db, "SELECT * FROM tenants WHERE empresa_token = ?", {empresaToken}).linha();
  if (!tenant) {
    responder(res, 200, {{"sucesso", false}, {"message", "Código da empresa inválido."}});
    return;
  }
  const std::string tenantId = (*tenant)["id"].get<std::string>();
  std::optional<Json> filial;
  if (!filialToken.empty()) {
    // The tenant is part of the condition, so the code of another company's branch is not
    // accepted.
    filial = Sql(db, "SELECT * FROM filiais WHERE filial_token = ? AND tenant_id = ?", {filialToken, tenantId}).linha();
    if (!filial) {
      responder(res, 200, {{"sucesso", false}, {"message", "Código da filial inválido."}});
      return;
    }
  } else {
    // Without a branch code the terminal goes to the company's first branch, by criado_em and then
    // id. A company with no branches still pairs: the store stays empty and the answer has no
    // "filial".
    filial = Sql(db, "SELECT * FROM filiais WHERE tenant_id = ? ORDER BY criado_em, id LIMIT 1", {tenantId}).linha();
  }
  std::string device = texto(b, "device_id");
  // A terminal that sends no id gets a new one, returned as "terminal_id". If it sends that id
  // next time, the same row is updated; otherwise a second terminal is created.
  if (device.empty()) device = novoUuid();
  const std::string token = novoToken();
  const std::string store = filial ? (*filial)["id"].get<std::string>() : std::string();
  Sql(db,
      "INSERT INTO terminais (tenant_id, device_id, store_id, nome, token, platform, app_version, status, "
      "last_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'online', ?) ON CONFLICT (tenant_id, device_id) DO UPDATE SET "
      "store_id = excluded.store_id, nome = excluded.nome, token = excluded.token, platform = excluded.platform, "
      "app_version = excluded.app_version, last_seen_at = excluded.last_seen_at",
      {tenantId, device, store, texto(b, "terminal_name"), token, texto(b, "platform"), texto(b, "app_version"),
       agoraIso()})
      .executar();
  Json empresa = {{"id", tenantId}, {"nome", (*tenant)["nome"]}, {"empresa_token", empresaToken}};
  const Json dadosEmpresa = objeto((*tenant)["dados"].get<std::string>());
  // The stored extra data is laid over the basic fields, so a key such as "nome" in it replaces
  // the value from the column. The branch is treated alike further down.
  for (const auto& [k, v] : dadosEmpresa.items()) empresa[k] = v;
  Json resposta = {{"sucesso", true}, {"terminal_token", token}, {"terminal_id", device}, {"empresa", empresa}};
  if (filial) {
    Json f = {{"id", store}, {"nome", (*filial)["nome"]}, {"filial_token", (*filial)["filial_token"]}};
    const Json dadosFilial = objeto((*filial)["dados"].get<std::string>());
    for (const auto& [k, v] : dadosFilial.items()) f[k] = v;
    resposta["filial"] = f;
  }
  responder(res, 200, resposta);
}

// Stores a batch of changes in one transaction and answers with one result for each, in the order
// sent. A refused change does not undo its neighbours; only an exception rolls the whole batch
// back, and the terminal can then send all of it again.
void CentralServerSync::Impl::push(const httplib::Request& req, const Json& b, httplib::Response& res) {
  const auto terminal = terminalDo(req);
  if (!terminal) {
    responder(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return;
  }
  const std::string tenant = (*terminal)["tenant_id"].get<std::string>();
  const std::string device = (*terminal)["device_id"].get<std::string>();
  // The header is optional, but when it is sent it has to name the tenant the token belongs to.
  if (req.has_header("X-Tenant-ID") && req.get_header_value("X-Tenant-ID") != tenant) {
    responder(res, 403, {{"sucesso", false}, {"message", "O terminal não pertence a este tenant."}});
    return;
  }
  if (!b.contains("changes") || !b["changes"].is_array()) {
    responder(res, 400, {{"sucesso", false}, {"message", "\"changes\" deve ser uma lista."}});
    return;
  }
  Json results = Json::array();
  const std::optional<std::int64_t> cursorDoPush = b.contains("cursor") && b["cursor"].is_number_integer()
                                                       ? std::optional(b["cursor"].get<std::int64_t>())
                                                       : std::nullopt;
  exec("BEGIN IMMEDIATE");
  try {
    for (const Json& c : b["changes"]) {
      const std::string id = texto(c, "operation_uuid");
      const std::string entity = texto(c, "entity");
      const std::string entityId = texto(c, "entity_id");
      const std::string op = texto(c, "operation");
      Json r = {{"operation_uuid", id}};
      // Scripted results are looked up by entity id alone, so one entry covers that id in
      // whichever entity and tenant it turns up.
      const auto roteiro = resultados.find(entityId);
      if (id.empty() || entity.empty() || entityId.empty() || (op != "INSERT" && op != "UPDATE" && op != "DELETE") ||
          !c.contains("payload") || !c["payload"].is_object()) {
        // The shape is tested before anything else, because the later branches read the payload as
        // an object. The change is answered as an error and the batch goes on.
        r["status"] = "ERROR";
        r["error"] = "Alteração incompleta: operation_uuid, entity, entity_id, operation e payload são obrigatórios.";
      } else if (roteiro != resultados.end()) {
        // A scripted result takes the place of the duplicate and conflict tests, and the change is
        // not stored whatever the status says.
        r["status"] = roteiro->second.first;
        r["error"] = roteiro->second.second;
      } else if (Sql(db, "SELECT 1 FROM mudancas WHERE tenant_id = ? AND operation_uuid = ?", {tenant, id}).linha()) {
        // This has to come before the conflict test. A change from base 1 to version 2 raises the
        // server's version to 2 when stored; if its answer is lost and it is sent again, the
        // version test would call it a conflict with itself.
        r["status"] = "DUPLICATE";
      } else if (const std::optional<std::string> conflito =
                     conflitoDeVersao(tenant, device, entity, entityId, c, cursorDoPush)) {
        r["status"] = "CONFLICT";
        r["error"] = *conflito;
      } else {
        // A missing or unusable base is stored as 1, the same default that conflitoDeVersao uses.
        // pull later sends this value as "version".
        const Json versao =
            c.contains("base_version") && c["base_version"].is_number_integer() ? c["base_version"] : Json(1);
        // The branch and the device are taken from the token's row, not from the change itself.
        // The insert assigns the seq that pulls and cursors go by.
        Sql(db,
            "INSERT INTO mudancas (tenant_id, store_id, operation_uuid, entity, entity_id, operation, base_version, "
            "payload, origin_device_id, recebido_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {tenant, (*terminal)["store_id"], id, entity, entityId, op, versao, c["payload"].dump(), device,
             agoraIso()})
            .executar();
        if (entidadeVersionada(entity) && c["payload"].contains("version") &&
            c["payload"]["version"].is_number_integer()) {
          const std::int64_t nova = c["payload"]["version"].get<std::int64_t>();
          // MAX keeps the stored version from going down: with 5 stored, a payload of version 3
          // leaves it at 5. The next change of this row in the same batch is already tested
          // against the new value.
          Sql(db,
              "INSERT INTO versoes (tenant_id, entity, entity_id, versao) VALUES (?, ?, ?, ?) ON CONFLICT (tenant_id, "
              "entity, entity_id) DO UPDATE SET versao = MAX(versao, excluded.versao)",
              {tenant, entity, entityId, nova})
              .executar();
        }
        r["status"] = "ACKNOWLEDGED";
      }
      results.push_back(r);
    }
    exec("COMMIT");
  } catch (...) {
    exec("ROLLBACK");
    throw;
  }
  responder(res, 200, {{"sucesso", true}, {"results", results}, {"server_time", agoraIso()}});
}

// Returns a page of the tenant's log after the given cursor, with the cursor to ask from next. The
// pull faults are applied around the normal query, each using up one of its count when it takes
// effect.
void CentralServerSync::Impl::pull(const httplib::Request& req, httplib::Response& res) {
  const auto terminal = terminalDo(req);
  if (!terminal) {
    responder(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return;
  }
  const std::string tenant = (*terminal)["tenant_id"].get<std::string>();
  if (req.has_header("X-Tenant-ID") && req.get_header_value("X-Tenant-ID") != tenant) {
    responder(res, 403, {{"sucesso", false}, {"message", "O terminal não pertence a este tenant."}});
    return;
  }
  // A missing or unreadable cursor is read as 0, which means from the start of the log.
  std::int64_t cursor = std::atoll(req.get_param_value("cursor").c_str());
  std::int64_t limite = std::atoll(req.get_param_value("limit").c_str());
  // A missing limit, one below 1 and one above 1000 all become 200.
  if (limite <= 0 || limite > 1000) limite = 200;
  const std::string excluir = req.get_param_value("exclude_device_id");
  // Steps the cursor back by one page: asked from 500 with a limit of 200, it reads from 300, so
  // the terminal gets changes it already has. It does not go below 0.
  if (pullRepetir > 0) {
    --pullRepetir;
    cursor = std::max<std::int64_t>(0, cursor - limite);
  }
  Json changes = Json::array();
  // Starts at the cursor itself, so a page without changes cannot send the terminal back.
  std::int64_t ultimo = cursor;
  bool mais = false;
  {
    // One row more than the limit is asked for, to learn whether another page follows. An empty
    // exclude_device_id filters nothing, and changes with no origin device are sent to all.
    Sql q(db,
          "SELECT seq, operation_uuid, entity, entity_id, operation, base_version, payload, origin_device_id FROM "
          "mudancas WHERE tenant_id = ? AND seq > ? AND (? = '' OR origin_device_id IS NULL OR origin_device_id != ?) "
          "ORDER BY seq LIMIT ?",
          {tenant, cursor, excluir, excluir, limite + 1});
    while (auto m = q.linha()) {
      // The extra row only proves that there is more. Leaving before ultimo moves makes that row
      // the first of the next page: with a limit of 200, the 201st row is read here but not sent.
      if (static_cast<std::int64_t>(changes.size()) == limite) {
        mais = true;
        break;
      }
      ultimo = (*m)["seq"].get<std::int64_t>();
      changes.push_back({{"event_id", (*m)["operation_uuid"]},
                         {"operation_uuid", (*m)["operation_uuid"]},
                         {"entity", (*m)["entity"]},
                         {"entity_id", (*m)["entity_id"]},
                         {"operation", (*m)["operation"]},
                         {"payload", objeto((*m)["payload"].get<std::string>())},
                         {"server_sequence", (*m)["seq"]},
                         {"version", (*m)["base_version"]},
                         {"origin_device_id", (*m)["origin_device_id"]}});
    }
  }
  if (changes.empty()) {
    // everything after the cursor came from the asking terminal: the log's end
    auto fim = Sql(db, "SELECT COALESCE(MAX(seq), 0) AS fim FROM mudancas WHERE tenant_id = ?", {tenant}).linha();
    // The end is taken over all origins. With the cursor at 10 and the terminal's own changes up
    // to 40, it moves to 40; otherwise each pull would go over the same stretch again. The lock
    // keeps a push from slipping in between the two queries.
    ultimo = std::max(cursor, (*fim)["fim"].get<std::int64_t>());
  }
  if (pullEmbaralhar > 0 && changes.size() > 1) {
    // ultimo was worked out before the shuffle, so the answer's cursor stays right while the order
    // is wrong.
    --pullEmbaralhar;
    std::vector<Json> v(changes.begin(), changes.end());
    // Walks back from the end, swapping each place with a random one at or before it.
    for (std::size_t i = v.size() - 1; i > 0; --i)
      std::swap(v[i], v[QRandomGenerator::global()->bounded(static_cast<quint32>(i + 1))]);
    changes = Json(v);
  }
  if (pullCursorMenor > 0 && !changes.empty()) {
    --pullCursorMenor;
    // Ten changes that end at seq 50 give 50 - 5 - 1 = 44, so the next pull repeats the tail of
    // this page. The cursor is at least one behind the last change, unless it would fall below 0.
    ultimo = std::max<std::int64_t>(0, ultimo - static_cast<std::int64_t>(changes.size()) / 2 - 1);
  }
  responder(
      res, 200,
      {{"sucesso", true}, {"changes", changes}, {"cursor", ultimo}, {"has_more", mais}, {"server_time", agoraIso()}});
}

namespace {

// The entities this server pages at a first load: those its terminals send. The reference lists
// (fiscal tables, permissions) and the company's own records it keeps none of: it does not know
// them, so its summary leaves them out and a batch of one answers 404.
const std::vector<std::string>& entidadesDaCarga() {
  // The summary gives its counts in this order, because the JSON type used here keeps keys as they
  // were inserted.
  static const std::vector<std::string> e = {
      "usuarios", "formas_pagamento", "categorias", "fornecedores", "clientes", "produtos", "embalagens", "promocoes",
      "promocao_itens", "product_price_history", "plano_contas", "locais_conta", "caixas", "payment_integrations",
      "payment_terminals", "vendas", "venda_itens", "venda_pagamentos", "movimentacoes_estoque", "movimentacoes_caixa",
      // restaurant set-up
      "restaurante_mesas", "restaurante_ambientes", "restaurante_comandas", "restaurante_grupos_complementos",
      "restaurante_complemento_itens", "restaurante_produto_complementos", "restaurante_fichas_tecnicas",
      "restaurante_ficha_tecnica_itens", "restaurante_areas_entrega", "restaurante_entregadores",
      // purchasing and stock
      "pedidos_compra", "pedido_compra_itens", "pre_entradas", "pre_entrada_itens", "pedido_compra_recebimentos",
      "pedido_compra_recebimento_itens", "sugestao_compra", "sugestao_compra_itens", "compra_configuracoes",
      "entrada_processo_divergencias", "armazens", "ajustes_estoque", "ajuste_estoque_itens", "motivos_ajuste_estoque",
      // sales around the sale
      "devolucoes_venda", "devolucao_itens", "sale_cancellations", "sale_cancellation_steps",
      // catalogue
      "produto_fornecedor", "product_images", "promocao_filiais",
      // finance: the titles, their settlements and the cash book
      "contas_pagar", "contas_receber", "titulo_baixas", "livro_caixa", "dias_operacionais",
      // fiscal documents
      "fiscal_documento", "fiscal_documento_item", "fiscal_documento_pagamento", "fiscal_documento_evento",
      "dfe_documento", "dfe_sincronizacao", "dfe_sincronizacao_estado", "manifestacao_destinatario_evento",
      "auditoria_fiscal", "fiscal_inutilizacao",
      // services
      "municipio_nfse_parametros", "servicos", "ordens_servico", "ordem_servico_itens", "regras_fiscais_servico",
      // transport
      "cte", "cte_documentos", "cte_participantes", "cte_componentes_valor", "cte_carga_quantidades", "cte_eventos",
      "mdfe", "mdfe_documentos", "mdfe_condutores", "mdfe_descarregamentos", "mdfe_eventos", "motoristas", "veiculos",
      "composicoes_veiculares", "rotas", "viagens", "transportadoras", "seguradoras", "seguradora_apolices",
      "vale_pedagio",
      // access
      "roles", "role_permissions", "user_roles", "user_scopes", "user_permission_overrides",
      "supervisor_authorizations",
      // notices
      "notificacoes", "notificacao_destinatarios"};
  return e;
}

bool entidadeDaCarga(const std::string& entidade) {
  const auto& e = entidadesDaCarga();
  return std::find(e.begin(), e.end(), entidade) != e.end();
}

// The change-log entities behind a bootstrap entity.
std::vector<std::string> entidadesDoLog(const std::string& entidade) {
  // Rows of "embalagens" are gathered from both log names. The order matters: when the same id
  // exists under both, the fields logged as "embalagens" are laid over the others.
  if (entidade == "embalagens") return {"produto_embalagens", "embalagens"};
  return {entidade};
}

// A stored picture path: relative, without "..", drive letters or schemes.
bool caminhoMidiaValido(const std::string& c) {
  if (c.empty() || c[0] == '/' || c[0] == '\\' || c.find(':') != std::string::npos) return false;
  std::string parte;
  // Runs one step past the end so that the last part is tested too, which refuses "fotos/..". Only
  // a whole part equal to ".." counts, so "a..b.png" passes.
  for (std::size_t i = 0; i <= c.size(); ++i) {
    if (i == c.size() || c[i] == '/' || c[i] == '\\') {
      if (parte == "..") return false;
      parte.clear();
    } else {
      parte += c[i];
    }
  }
  return true;
}

}  // namespace

// Finds the terminal and checks the tenant header. On a refusal it has already written the 401 or
// 403 into res, so the caller must return without answering again.
std::optional<Json> CentralServerSync::Impl::autorizado(const httplib::Request& req, httplib::Response& res) {
  auto terminal = terminalDo(req);
  if (!terminal) {
    responder(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return std::nullopt;
  }
  if (req.has_header("X-Tenant-ID") && req.get_header_value("X-Tenant-ID") != (*terminal)["tenant_id"]) {
    responder(res, 403, {{"sucesso", false}, {"message", "O terminal não pertence a este tenant."}});
    return std::nullopt;
  }
  return terminal;
}

// Reads an entity's log once and keeps the result by cursor, so the pages after a summary find it
// ready. Only an exact cursor matches. Building it needs the mutex, as it uses both the connection
// and the cache.
std::shared_ptr<const CentralServerSync::Impl::IndiceCarga> CentralServerSync::Impl::indiceCarga(
    const std::string& tenant, const std::string& entidade, std::int64_t cursor) {
  auto& porCursor = indices[{tenant, entidade}];
  for (const auto& [c, indice] : porCursor)
    if (c == cursor) return indice;
  auto indice = std::make_shared<IndiceCarga>();
  // Shared by all the log names read below, so an id present under two of them stays one row.
  std::unordered_map<std::string, std::size_t> posicao;
  for (const std::string& e : entidadesDoLog(entidade)) {
    Sql q(db, "SELECT entity_id, operation FROM mudancas WHERE tenant_id = ? AND entity = ? AND seq <= ? ORDER BY seq",
          {tenant, e, cursor});
    while (auto m = q.linha()) {
      std::string id = (*m)["entity_id"].get<std::string>();
      const bool apagada = (*m)["operation"].get<std::string>() == "DELETE";
      // The first change fixes an id's place and each later one only updates the deletion mark.
      // INSERT, DELETE, INSERT leaves the row alive at its first place, so pages do not reorder
      // it.
      auto [it, nova] = posicao.try_emplace(id, indice->ids.size());
      if (nova) {
        indice->ids.push_back(std::move(id));
        indice->apagadas.push_back(apagada);
      } else {
        indice->apagadas[it->second] = apagada;
      }
    }
  }
  // Offsets count these live rows, so a deleted row leaves no gap in a page.
  for (std::size_t i = 0; i < indice->ids.size(); ++i)
    if (!indice->apagadas[i]) indice->vivas.push_back(i);
  // The tenant's movements are read in one go and grouped by product, instead of running a query
  // for each product on each page.
  if (entidade == "produtos") {
    Sql q(db,
          "SELECT seq, payload FROM mudancas WHERE tenant_id = ? AND entity = 'movimentacoes_estoque' AND seq <= ? "
          "ORDER BY seq",
          {tenant, cursor});
    while (auto m = q.linha()) {
      const Json mov = objeto((*m)["payload"].get<std::string>());
      const std::string produto =
          texto(mov, "produto_id").empty() ? texto(mov, "product_id") : texto(mov, "produto_id");
      // Two spellings of the fields are accepted: "produto_id" or "product_id", "quantidade" or
      // "quantity". The first of each pair wins when both are present.
      const Json& qtd = mov.contains("quantidade") ? mov["quantidade"] : mov.value("quantity", Json());
      // A movement with no product or with a quantity that is not a number has no effect on the
      // stock.
      if (produto.empty() || !qtd.is_number()) continue;
      // a count moves the stock by the difference from the balance it found; one of an older
      // release, without that figure, sets it
      const bool contagem = texto(mov, "tipo") == "AJUSTE";
      const Json anterior = mov.value("saldo_anterior", Json());
      const bool define = contagem && !anterior.is_number();
      // A count of 7 that found a balance of 10 has the effect -3, so movements logged around it
      // still add up. Without the earlier balance the same count sets the stock to 7. Other
      // movements are taken as sent, with their sign.
      const double efeito =
          contagem && anterior.is_number() ? qtd.get<double>() - anterior.get<double>() : qtd.get<double>();
      indice->movimentos[produto].emplace_back((*m)["seq"].get<std::int64_t>(), efeito, define);
    }
  }
  // Two cursors at most are kept for each tenant and entity; the one added first makes room. An
  // index dropped here stays valid for whoever still holds it.
  if (porCursor.size() >= 2) porCursor.erase(porCursor.begin());
  porCursor.emplace_back(cursor, indice);
  return indice;
}

// Rebuilds each row by replaying its changes in log order, the fields of a later one over those of
// an earlier one. An update that sends only some fields therefore keeps the rest. Products then
// have their stock worked out again from the movements.
std::vector<Json> CentralServerSync::Impl::linhasDoIndice(const std::string& tenant, const std::string& entidade,
                                                          std::int64_t cursor, const IndiceCarga& indice,
                                                          const std::vector<std::size_t>& posicoes, bool comApagadas) {
  // Static because the function below returns a reference, which needs something lasting to point
  // to when a product has no movements.
  static const std::vector<std::tuple<std::int64_t, double, bool>> kSemMovimentos;
  const auto movimentosDe =
      [&](const std::string& produto) -> const std::vector<std::tuple<std::int64_t, double, bool>>& {
    const auto it = indice.movimentos.find(produto);
    return it == indice.movimentos.end() ? kSemMovimentos : it->second;
  };
  // Prepared once without values; reiniciar has to bind them for each row before the first step.
  Sql q(db,
        "SELECT seq, operation, payload FROM mudancas WHERE tenant_id = ? AND entity = ? AND entity_id = ? AND "
        "seq <= ? ORDER BY seq");
  std::vector<Json> out;
  out.reserve(posicoes.size());
  for (const std::size_t p : posicoes) {
    const std::string& id = indice.ids.at(p);
    Json linha = Json::object();
    std::optional<std::int64_t> seqEstoque;  // the change that created the product
    Json estoqueCriado;                      // its stock at creation
    for (const std::string& e : entidadesDoLog(entidade)) {
      q.reiniciar({tenant, e, id, cursor});
      while (auto m = q.linha()) {
        const Json payload = objeto((*m)["payload"].get<std::string>());
        for (const auto& [k, v] : payload.items()) linha[k] = v;
        // as on the terminals, a product's stock is set when it is created and moved only by
        // stock movements: an update's "estoque" is the editing terminal's view of it
        if (payload.contains("estoque") && (*m)["operation"].get<std::string>() == "INSERT") {
          // If the product is deleted and inserted again, the latest INSERT replaces both values,
          // and the stock starts over from there.
          seqEstoque = (*m)["seq"].get<std::int64_t>();
          estoqueCriado = payload["estoque"];
        }
      }
    }
    if (entidade == "produtos") {
      // the stock as this server keeps it: the product's stock at creation plus its movements
      // (named by the entity id or by the row's own id), in the log's order
      if (seqEstoque) linha["estoque"] = estoqueCriado;
      const std::string idDaLinha = texto(linha, "id");
      std::vector<std::tuple<std::int64_t, double, bool>> movimentos = movimentosDe(id);
      // When both ids are equal the movements are already in the list, and adding them again would
      // count them twice.
      if (!idDaLinha.empty() && idDaLinha != id) {
        const auto& outros = movimentosDe(idDaLinha);
        movimentos.insert(movimentos.end(), outros.begin(), outros.end());
        // Sorts by seq, the first element. The order matters because a movement that sets the
        // stock wipes out the effect of those before it.
        std::sort(movimentos.begin(), movimentos.end());
      }
      // a product created at 0 has its opening stock in its ledger, which may reach this server
      // before the product (an edit merged into the pending insert sends it later); a product
      // that arrived with stock already holds what came before it
      const bool criadoSemEstoque = !estoqueCriado.is_number() || estoqueCriado.get<double>() == 0.0;
      for (const auto& [seq, qtd, define] : movimentos) {
        // A product created at seq 20 with a stock of 50 ignores a movement at 15, and one of -3
        // at 25 gives 47. Created at 0, it counts both. seqEstoque can be read here because a
        // stock other than 0 is known only from an INSERT, which set the two together.
        if (!criadoSemEstoque && seq <= *seqEstoque) continue;
        // a product its writer sent without stock starts at 0
        const Json estoque = linha.value("estoque", Json(0.0));
        // A stock that is not a number, such as a null, counts as 0.
        const double atual = estoque.is_number() ? estoque.get<double>() : 0.0;
        linha["estoque"] = define ? qtd : atual + qtd;
      }
    }
    // A payload may leave out its own id; the entity id of the log then fills it in, so each row
    // sent has one.
    if (!linha.contains("id") || linha["id"].is_null()) linha["id"] = id;
    if (comApagadas) {
      // The entity id is given apart because the row's own "id" may differ from it.
      linha["__apagada"] = static_cast<bool>(indice.apagadas.at(p));
      linha["__entity_id"] = id;
    }
    out.push_back(std::move(linha));
  }
  return out;
}

// Gives an entity's rows in one list instead of pages, built by the same two steps as a page in
// lote. Both therefore show the same rows at the same cursor.
std::vector<Json> CentralServerSync::Impl::linhasAte(const std::string& tenant, const std::string& entidade,
                                                     std::int64_t cursor, bool comApagadas) {
  const auto indice = indiceCarga(tenant, entidade, cursor);
  std::vector<std::size_t> todas;
  if (comApagadas) {
    todas.resize(indice->ids.size());
    for (std::size_t i = 0; i < todas.size(); ++i) todas[i] = i;
  }
  return linhasDoIndice(tenant, entidade, cursor, *indice, comApagadas ? todas : indice->vivas, comApagadas);
}

// Opens a first load: it fixes the cursor that the pages are read at and tells how many rows each
// entity has. Changes pushed afterwards get a higher seq, so they stay out of the pages and come
// with the pull from "initial_cursor".
void CentralServerSync::Impl::resumo(const httplib::Request& req, httplib::Response& res) {
  const auto terminal = autorizado(req, res);
  if (!terminal) return;
  const std::string tenant = (*terminal)["tenant_id"].get<std::string>();
  const std::int64_t cursor =
      (*Sql(db, "SELECT COALESCE(MAX(seq), 0) AS fim FROM mudancas WHERE tenant_id = ?", {tenant}).linha())["fim"]
          .get<std::int64_t>();
  // kept in the state file: a restart between a summary and its batches must not move them to a later state
  Sql(db,
      "INSERT INTO resumos (tenant_id, cursor) VALUES (?, ?) ON CONFLICT (tenant_id) DO UPDATE SET cursor = "
      "excluded.cursor",
      {tenant, cursor})
      .executar();
  Json counts = Json::object();
  // Counting builds the index of each entity at this cursor, and the pages then take it from the
  // cache. After a restart it is built again from the log with the same result.
  for (const std::string& e : entidadesDaCarga()) counts[e] = indiceCarga(tenant, e, cursor)->vivas.size();
  Json empresa = {{"id", tenant}};
  if (auto t = Sql(db, "SELECT nome, dados FROM tenants WHERE id = ?", {tenant}).linha()) {
    // The company's name goes out under "name" and is left out when empty. The stored data is laid
    // over it next and may replace it.
    if ((*t)["nome"].is_string() && !(*t)["nome"].get<std::string>().empty()) empresa["name"] = (*t)["nome"];
    const Json dados = objeto((*t)["dados"].get<std::string>());
    for (const auto& [k, v] : dados.items()) empresa[k] = v;
  }
  Json filial = Json::object();
  if (auto f = Sql(db, "SELECT dados FROM filiais WHERE tenant_id = ? AND id = ?", {tenant, (*terminal)["store_id"]})
                   .linha())
    filial = objeto((*f)["dados"].get<std::string>());
  // Added by hand because it is not in the log: lote answers "configuracoes" with a single record,
  // the company's.
  counts["configuracoes"] = 1;
  responder(
      res, 200,
      {{"sucesso", true}, {"initial_cursor", cursor}, {"counts", counts}, {"empresa", empresa}, {"filial", filial}});
}

// Sends one page of an entity as the log stood at the tenant's summary. The row order and "total"
// depend on the cursor alone, so while no new summary is made the pages neither overlap nor skip
// rows.
void CentralServerSync::Impl::lote(const httplib::Request& req, httplib::Response& res) {
  const auto terminal = autorizado(req, res);
  if (!terminal) return;
  const std::string tenant = (*terminal)["tenant_id"].get<std::string>();
  const std::string entidade = req.get_param_value("entity");
  std::int64_t offset = std::atoll(req.get_param_value("offset").c_str());
  std::int64_t limite = std::atoll(req.get_param_value("limit").c_str());
  // A negative offset starts at 0. A limit that is missing, below 1 or above 1000 becomes 500.
  if (offset < 0) offset = 0;
  if (limite <= 0 || limite > 1000) limite = 500;
  // the rows as the log stood at the summary: the pull from that cursor brings the rest once
  std::int64_t cursor = 0;
  if (auto r = Sql(db, "SELECT cursor FROM resumos WHERE tenant_id = ?", {tenant}).linha()) {
    cursor = (*r)["cursor"].get<std::int64_t>();
  } else {
    // Without a summary the log's end is used, so the pages of such a load may move if changes
    // arrive between them.
    cursor =
        (*Sql(db, "SELECT COALESCE(MAX(seq), 0) AS fim FROM mudancas WHERE tenant_id = ?", {tenant}).linha())["fim"]
            .get<std::int64_t>();
  }
  // Tested before the index is asked for, so an unknown name leaves nothing in the cache.
  if (entidade != "configuracoes" && !entidadeDaCarga(entidade)) {
    responder(res, 404,
              {{"sucesso", false},
               {"codigo", "ENTIDADE_DESCONHECIDA"},
               {"message", "Entidade desconhecida neste servidor: " + entidade + "."}});
    return;
  }
  Json items = Json::array();
  std::size_t total = 0;
  if (entidade == "configuracoes") {
    Json empresa = {{"id", tenant}};
    if (auto t = Sql(db, "SELECT nome, dados FROM tenants WHERE id = ?", {tenant}).linha()) {
      if ((*t)["nome"].is_string() && !(*t)["nome"].get<std::string>().empty()) empresa["name"] = (*t)["nome"];
      const Json dados = objeto((*t)["dados"].get<std::string>());
      for (const auto& [k, v] : dados.items()) empresa[k] = v;
    }
    // The single record belongs to the first page. A later offset gets no items but still a total
    // of 1, which tells the caller that it is done.
    if (offset == 0) items.push_back(empresa);
    total = 1;
  } else {
    // only this page's rows are built
    const auto indice = indiceCarga(tenant, entidade, cursor);
    total = indice->vivas.size();
    std::vector<std::size_t> posicoes;
    // With 1200 live rows and a limit of 500, the offsets 0 and 500 give full pages and 1000 gives
    // the last 200. An offset beyond the end gives an empty page with the true total.
    for (std::int64_t i = offset; i < static_cast<std::int64_t>(total) && i < offset + limite; ++i)
      posicoes.push_back(indice->vivas[static_cast<std::size_t>(i)]);
    for (Json& l : linhasDoIndice(tenant, entidade, cursor, *indice, posicoes, false)) items.push_back(std::move(l));
  }
  responder(res, 200,
            {{"sucesso", true},
             {"entity", entidade},
             {"offset", offset},
             {"items", items},
             {"total", total},
             {"cursor", cursor}});
}

// Stores the pictures sent as base64, each with an optional thumbnail. Entries with no path or
// content, and paths that fail the check, are passed over without an error, so the caller has to
// compare "uploaded" with what it sent.
void CentralServerSync::Impl::enviarMidia(const Json& b, httplib::Response& res) {
  if (!b.contains("files") || !b["files"].is_array()) {
    responder(res, 400, {{"sucesso", false}, {"message", "\"files\" deve ser uma lista."}});
    return;
  }
  Json uploaded = Json::array();
  auto guardar = [&](const std::string& caminho, const std::string& base64) {
    if (!caminhoMidiaValido(caminho)) return;
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(base64));
    const std::string quando = agoraIso();
    sqlite3_stmt* st = nullptr;
    // Prepared directly because Sql binds integers and text but no binary content. A picture sent
    // again to the same path replaces the old one.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO midias (caminho, conteudo, recebido_em) VALUES (?, ?, ?)", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, caminho.c_str(), static_cast<int>(caminho.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, quando.c_str(), static_cast<int>(quando.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // The statement is finalized before the throw, so a failed insert does not leave it behind and
    // block the close.
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    uploaded.push_back(caminho);
  };
  for (const Json& f : b["files"]) {
    const std::string caminho = texto(f, "relative_path");
    if (caminho.empty() || !f.contains("base64") || !f["base64"].is_string()) continue;
    guardar(caminho, f["base64"].get<std::string>());
    // A thumbnail is stored only when both its content and its path are there. The picture itself
    // does not depend on it.
    if (f.contains("thumb_base64") && f["thumb_base64"].is_string() && !texto(f, "thumb_relative_path").empty())
      guardar(texto(f, "thumb_relative_path"), f["thumb_base64"].get<std::string>());
  }
  responder(res, 200, {{"sucesso", true}, {"uploaded", uploaded}});
}

void CentralServerSync::Impl::contagens(const httplib::Request& req, httplib::Response& res) {
  const auto terminal = terminalDo(req);
  if (!terminal) {
    responder(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return;
  }
  // the rows the change log leaves: each entity's ids whose last change is not a deletion
  Json counts = Json::object();
  // The inner query picks each row's last change, so a row edited five times counts once. A row
  // also drops out when that change's payload has "deletado_em" filled in, even if the operation
  // was an UPDATE.
  Sql q(db,
        "SELECT m.entity, COUNT(*) AS n FROM mudancas m WHERE m.tenant_id = ? AND m.seq = (SELECT MAX(seq) FROM "
        "mudancas x WHERE x.tenant_id = m.tenant_id AND x.entity = m.entity AND x.entity_id = m.entity_id) AND "
        "m.operation != 'DELETE' AND json_extract(m.payload, '$.deletado_em') IS NULL GROUP BY m.entity",
        {(*terminal)["tenant_id"]});
  while (auto l = q.linha()) counts[(*l)["entity"].get<std::string>()] = (*l)["n"];
  // The totals by category are added to the same object as the counts by entity. A name that is
  // both, such as "produtos", keeps its value, or becomes 0 if the log has none.
  const std::pair<const char*, std::vector<std::string>> categorias[] = {
      {"produtos", {"produtos"}},
      {"clientes", {"clientes"}},
      {"vendas", {"vendas"}},
      {"financeiro", {"livro_caixa", "movimentacoes_caixa"}},
      {"contas", {"contas_pagar", "contas_receber"}},
      {"outros", {"categorias", "fornecedores", "formas_pagamento", "usuarios"}}};
  for (const auto& [categoria, entidades] : categorias) {
    // With 4 rows of livro_caixa and 6 of movimentacoes_caixa, "financeiro" becomes 10. An entity
    // with no rows is missing from counts and adds nothing.
    std::int64_t n = 0;
    for (const std::string& e : entidades)
      if (counts.contains(e)) n += counts[e].get<std::int64_t>();
    counts[categoria] = n;
  }
  responder(res, 200, {{"sucesso", true}, {"counts", counts}});
}

void CentralServerSync::mount(httplib::Server& server) {
  // The handlers keep this plain pointer, so the object must live longer than the server it is
  // mounted on.
  Impl* d = d_.get();
  // every route: its scripted fault first, then the logic under the state's lock
  using Logica = std::function<void(const httplib::Request&, const Json&, httplib::Response&)>;
  // Wraps a route's logic into a handler. The name given here is the key a test uses to script a
  // fault, and it need not be the path itself.
  auto rota = [d](std::string nome, Logica logica) {
    return [d, nome, logica](const httplib::Request& req, httplib::Response& res) {
      // Each request uses up one count of the fault, even when it is refused further on. The delay
      // below is waited out without the lock, so other routes go on answering.
      const std::optional<Falha> f = d->falhaDe(nome);
      if (f && f->atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->atrasoMs));
      // A scripted status replaces the work entirely: the logic does not run and nothing is
      // stored.
      if (f && f->status > 0) {
        res.status = f->status;
        res.set_content(f->corpo, f->tipo.c_str());
        return;
      }
      // GET requests come with no body and get an empty object, so they pass the same check as the
      // others.
      const Json body = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
      if (body.is_discarded() || !body.is_object()) {
        responder(res, 400, {{"sucesso", false}, {"message", "JSON inválido"}});
        return;
      }
      {
        std::lock_guard lock(d->mutex);
        try {
          logica(req, body, res);
        } catch (const std::exception& e) {
          // An exception in the logic, SQLite's errors included, ends as a 500 with its message.
          // The connection is not cut in this case, even if the fault asks for it.
          responder(res, 500, {{"sucesso", false}, {"message", e.what()}});
          return;
        }
      }
      if (f && f->fecharAposCommit) {
        // the work is committed; the connection ends before the answer, so the caller never learns
        res.body.clear();
        res.headers.erase("Content-Type");
        // The answer announces 1024 bytes and its provider fails at once, so httplib breaks off
        // and the client sees a broken transfer. The normal body and its type are removed first so
        // that they do not go out with it.
        res.set_content_provider(1024, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
      }
    };
  };

  server.Post("/api", rota("/api", [d](const httplib::Request& req, const Json& b, httplib::Response& res) {
                if (req.get_param_value("action") != "sync_register_device") {
                  responder(res, 404, {{"sucesso", false}, {"message", "Ação desconhecida."}});
                  return;
                }
                d->registrar(b, res);
              }));
  server.Post("/api/pair-terminal", rota("/api/pair-terminal", [d](const httplib::Request&, const Json& b,
                                                                   httplib::Response& res) { d->parear(b, res); }));
  server.Post("/api/sync/push", rota("/api/sync/push", [d](const httplib::Request& req, const Json& b,
                                                           httplib::Response& res) { d->push(req, b, res); }));
  server.Get("/api/sync/pull", rota("/api/sync/pull", [d](const httplib::Request& req, const Json&,
                                                          httplib::Response& res) { d->pull(req, res); }));
  server.Post(
      "/api/sync/numeracao-vendas",
      rota("/api/sync/numeracao-vendas", [d](const httplib::Request& req, const Json& b, httplib::Response& res) {
        // The terminal is looked up here, under the lock, and handed over as it is, empty when the
        // token is missing or unknown.
        CentralServerNumeracaoVendas::reservar(d->db, d->terminalDo(req), req, b, res);
      }));
  server.Get("/api/sync/counts", rota("/api/sync/counts", [d](const httplib::Request& req, const Json&,
                                                              httplib::Response& res) { d->contagens(req, res); }));
  server.Get("/api/sync/terminals",
             rota("/api/sync/terminals", [d](const httplib::Request& req, const Json&, httplib::Response& res) {
               const auto terminal = d->terminalDo(req);
               if (!terminal) {
                 responder(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
                 return;
               }
               Json lista = Json::array();
               Sql q(d->db,
                     "SELECT device_id, nome, status, last_seen_at, platform, app_version FROM terminais WHERE "
                     "tenant_id = ? ORDER BY device_id",
                     {(*terminal)["tenant_id"]});
               while (auto t = q.linha()) lista.push_back(*t);
               responder(res, 200, {{"sucesso", true}, {"terminals", lista}});
             }));
  server.Get("/api/sync/bootstrap/summary",
             rota("/api/sync/bootstrap/summary",
                  [d](const httplib::Request& req, const Json&, httplib::Response& res) { d->resumo(req, res); }));
  server.Get("/api/sync/bootstrap/batch",
             rota("/api/sync/bootstrap/batch",
                  [d](const httplib::Request& req, const Json&, httplib::Response& res) { d->lote(req, res); }));
  server.Post("/api/media/upload", rota("/api/media/upload", [d](const httplib::Request&, const Json& b,
                                                                 httplib::Response& res) { d->enviarMidia(b, res); }));
  // Mounted without rota, because the answer is binary and the fault goes by one name,
  // "/api/media", for all pictures. Only the scripted delay and status apply here.
  server.Get(R"(/api/media/(.+))", [d](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Falha> f = d->falhaDe("/api/media");
    if (f && f->atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->atrasoMs));
    if (f && f->status > 0) {
      res.status = f->status;
      res.set_content(f->corpo, f->tipo.c_str());
      return;
    }
    std::lock_guard lock(d->mutex);
    ++d->downloadsMidia;
    const std::string caminho = req.matches[1];
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d->db, "SELECT conteudo FROM midias WHERE caminho = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, caminho.c_str(), static_cast<int>(caminho.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      // SQLite gives a null pointer for an empty blob, which std::string must not receive, so an
      // empty text stands in for it.
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
      res.status = 200;
      // The bytes belong to the statement and are gone once it is finalized, so they are copied
      // into the answer before that.
      res.set_content(std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0))),
                      "application/octet-stream");
    } else {
      responder(res, 404, {{"sucesso", false}, {"message", "Arquivo não encontrado."}});
    }
    sqlite3_finalize(st);
  });
  // This answers under the same lock as the rest, so it waits while a long request is running.
  server.Get("/api/health", rota("/api/health", [d](const httplib::Request&, const Json&, httplib::Response& res) {
               const auto segundos =
                   std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - d->inicio);
               responder(res, 200,
                         {{"status", "ok"},
                          {"databases", {{"principal", "ok"}}},
                          {"version", "1.0.0-local"},
                          {"uptime_seconds", segundos.count()}});
             }));

  // ---- control ----
  server.Post("/__controle/falha", [d](const httplib::Request& req, httplib::Response& res) {
    const Json b = Json::parse(req.body, nullptr, false);
    // The name has to be the one given to rota, for instance "/api/sync/push". A name that no
    // route uses is stored and has no effect.
    if (!b.is_object() || texto(b, "rota").empty()) {
      responder(res, 400, {{"sucesso", false}});
      return;
    }
    Falha f;
    f.status = b.value("status", 0);
    f.corpo = b.value("corpo", std::string());
    f.tipo = b.value("tipo", f.tipo);
    f.atrasoMs = b.value("atraso_ms", 0);
    f.fecharAposCommit = b.value("fechar_apos_commit", false);
    f.vezes = b.value("vezes", -1);
    std::lock_guard lock(d->mutex);
    // Replaces an earlier fault of the same route, together with what was left of its count.
    d->falhas[texto(b, "rota")] = f;
    responder(res, 200, {{"sucesso", true}});
  });
  server.Post("/__controle/pull", [d](const httplib::Request& req, httplib::Response& res) {
    const Json b = Json::parse(req.body, nullptr, false);
    std::lock_guard lock(d->mutex);
    // A count that is left out becomes 0, so each call sets all three faults anew.
    d->pullRepetir = b.value("repetir", 0);
    d->pullEmbaralhar = b.value("embaralhar", 0);
    d->pullCursorMenor = b.value("cursor_menor", 0);
    responder(res, 200, {{"sucesso", true}});
  });
  server.Post("/__controle/limpar", [d](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    // Clears only what was scripted; the log, the companies, the pictures and the download count
    // stay.
    d->pullRepetir = d->pullEmbaralhar = d->pullCursorMenor = 0;
    d->falhas.clear();
    d->resultados.clear();
    responder(res, 200, {{"sucesso", true}});
  });
  server.Post("/__controle/resultado", [d](const httplib::Request& req, httplib::Response& res) {
    const Json b = Json::parse(req.body, nullptr, false);
    std::lock_guard lock(d->mutex);
    if (texto(b, "status").empty())
      d->resultados.erase(texto(b, "entity_id"));
    else
      d->resultados[texto(b, "entity_id")] = {texto(b, "status"), texto(b, "error")};
    responder(res, 200, {{"sucesso", true}});
  });
  server.Post("/__controle/empresa", [d](const httplib::Request& req, httplib::Response& res) {
    const Json b = Json::parse(req.body, nullptr, false);
    std::lock_guard lock(d->mutex);
    const std::string tenant = texto(b, "id");
    // The whole row is written anew, so a company set up again has exactly the token and data of
    // this request. Its terminals and its log stay as they are.
    Sql(d->db, "INSERT OR REPLACE INTO tenants (id, nome, empresa_token, dados, criado_em) VALUES (?, ?, ?, ?, ?)",
        {tenant, texto(b, "nome"), texto(b, "empresa_token"), b.value("dados", Json::object()).dump(), agoraIso()})
        .executar();
    // The position in the list goes into criado_em, the column parear sorts by, so a terminal that
    // pairs with no branch code gets the first branch listed.
    int ordem = 0;
    for (const Json& f : b.value("filiais", Json::array())) {
      Sql(d->db,
          "INSERT OR REPLACE INTO filiais (tenant_id, id, nome, filial_token, dados, criado_em) VALUES (?, ?, ?, ?, ?, "
          "?)",
          {tenant, texto(f, "id"), texto(f, "nome"), texto(f, "filial_token"), f.value("dados", Json::object()).dump(),
           std::to_string(ordem++)})
          .executar();
    }
    responder(res, 200, {{"sucesso", true}});
  });
  server.Get("/__controle/mudancas", [d](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    Json lista = Json::array();
    // Gives the tenant's whole log in order, without a limit, and with each payload as an object
    // instead of its stored text.
    Sql q(d->db,
          "SELECT seq, tenant_id, store_id, operation_uuid, entity, entity_id, operation, base_version, payload, "
          "origin_device_id FROM mudancas WHERE tenant_id = ? ORDER BY seq",
          {req.get_param_value("tenant_id")});
    while (auto m = q.linha()) {
      (*m)["payload"] = objeto((*m)["payload"].get<std::string>());
      lista.push_back(*m);
    }
    responder(res, 200, {{"mudancas", lista}});
  });
  // the rows the log leaves of one entity, as a bootstrap batch would give them at the log's end,
  // deleted ones included and marked, each with its "__entity_id"
  server.Get("/__controle/linhas", [d](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    const std::string tenant = req.get_param_value("tenant_id");
    // The end and the rows are read under one lock, so the list matches the log at a single
    // moment.
    const auto fim =
        Sql(d->db, "SELECT COALESCE(MAX(seq), 0) AS fim FROM mudancas WHERE tenant_id = ?", {tenant}).linha();
    Json lista = Json::array();
    for (Json& l : d->linhasAte(tenant, req.get_param_value("entity"), (*fim)["fim"].get<std::int64_t>(), true))
      lista.push_back(std::move(l));
    responder(res, 200, {{"linhas", lista}});
  });
  server.Get("/__controle/midia", [d](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    Json lista = Json::array();
    // Gives the size of each picture without sending its content.
    Sql q(d->db, "SELECT caminho, length(conteudo) AS tamanho FROM midias ORDER BY caminho");
    while (auto m = q.linha()) lista.push_back(*m);
    responder(res, 200, {{"midias", lista}, {"downloads", d->downloadsMidia}});
  });
  server.Get("/__controle/terminais", [d](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    Json lista = Json::array();
    Sql q(d->db, "SELECT * FROM terminais WHERE tenant_id = ? ORDER BY device_id", {req.get_param_value("tenant_id")});
    while (auto t = q.linha()) lista.push_back(*t);
    responder(res, 200, {{"terminais", lista}});
  });
  // the company upload (central_server_sync_empresa.cpp)
  CentralServerSyncEmpresa::preparar(d->db);
  server.Post("/api/sync/empresa",
              rota("/api/sync/empresa", [d](const httplib::Request& req, const Json& b, httplib::Response& res) {
                CentralServerSyncEmpresa::receber(d->db, d->terminalDo(req), req, b, res);
              }));
  server.Get("/__controle/empresa_recebida", [d](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    CentralServerSyncEmpresa::consultar(d->db, req.get_param_value("tenant_id"), res);
  });
  // the accountant portal (central_server_sync_contabilidade.cpp)
  CentralServerSyncContabilidade::preparar(d->db);
  server.Get("/api/empresa/contabilidade",
             rota("/api/empresa/contabilidade", [d](const httplib::Request& req, const Json&, httplib::Response& res) {
               CentralServerSyncContabilidade::estado(d->db, d->terminalDo(req), req, res);
             }));
  server.Post("/api/empresa/contabilidade/convidar",
              rota("/api/empresa/contabilidade/convidar",
                   [d](const httplib::Request& req, const Json& b, httplib::Response& res) {
                     CentralServerSyncContabilidade::convidar(d->db, d->terminalDo(req), req, b, res);
                   }));
  server.Post("/api/empresa/contabilidade/revogar",
              rota("/api/empresa/contabilidade/revogar",
                   [d](const httplib::Request& req, const Json& b, httplib::Response& res) {
                     CentralServerSyncContabilidade::revogar(d->db, d->terminalDo(req), req, b, res);
                   }));
  server.Post("/__controle/contabilidade", [d](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    CentralServerSyncContabilidade::cadastrarEscritorio(d->db, Json::parse(req.body, nullptr, false), res);
  });
  server.Get("/__controle/contabilidade_recebida", [d](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(d->mutex);
    CentralServerSyncContabilidade::consultar(d->db, res);
  });
  // GET and POST share the path "/api", so this one carries the action in its fault name and can
  // be scripted apart from the registration.
  server.Get(
      "/api", rota("/api?action=sync_bootstrap", [d](const httplib::Request& req, const Json&, httplib::Response& res) {
        if (req.get_param_value("action") != "sync_bootstrap") {
          responder(res, 404, {{"sucesso", false}, {"message", "Ação desconhecida."}});
          return;
        }
        const auto terminal = d->autorizado(req, res);
        if (!terminal) return;
        const std::string tenant = (*terminal)["tenant_id"].get<std::string>();
        const auto fim =
            Sql(d->db, "SELECT COALESCE(MAX(seq), 0) AS fim FROM mudancas WHERE tenant_id = ?", {tenant}).linha();
        // The whole load goes out in one answer: the function passed reads each entity asked for
        // through linhasAte, deleted rows left out. It holds tenant by reference, so it can be
        // used only while this call runs.
        responder(res, 200,
                  CentralServerBootstrapLegado::resposta(
                      [d, &tenant](const std::string& e, std::int64_t c) { return d->linhasAte(tenant, e, c); },
                      (*fim)["fim"].get<std::int64_t>()));
      }));
}
