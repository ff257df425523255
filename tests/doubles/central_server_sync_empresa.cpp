/*
 * Takes a terminal's company upload, checks it and merges it into the tenant's stored record,
 * using SQLite tables that the two request handlers share. preparar creates the upload log and has
 * to run before receber writes to it or consultar reads it. receber rejects a bad request before
 * it opens a transaction, then logs the body, merges the fields and stores the logo as one unit.
 * consultar reads the log back in arrival order. SQL goes through one helper that turns failures
 * into exceptions.
 */
#include "doubles/central_server_sync_empresa.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QDateTime>

#include <regex>
#include <stdexcept>
#include <vector>

namespace {

using EmpJson = nlohmann::ordered_json;

void responderEmpresa(httplib::Response& res, int status, const EmpJson& corpo) {
  res.status = status;
  res.set_content(corpo.dump(), "application/json; charset=utf-8");
}

// One statement with text or blob values bound in order; the rows' columns as text.
std::vector<std::vector<std::string>> executarEmpresa(sqlite3* db, const char* sql,
                                                      const std::vector<std::string>& textos,
                                                      const QByteArray* blob = nullptr) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  int i = 1;
  // Texts take the placeholders from 1 upwards, and a blob takes the one after the last text, so
  // SQL that uses a blob must name it last.
  for (const std::string& t : textos)
    sqlite3_bind_text(st, i++, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  if (blob) sqlite3_bind_blob(st, i, blob->constData(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
  std::vector<std::vector<std::string>> linhas;
  int rc = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<std::string> linha;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      // A NULL column becomes an empty string, so callers can't tell the two apart.
      const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      linha.emplace_back(v ? v : "");
    }
    linhas.push_back(std::move(linha));
  }
  // The message is copied before the statement is finalized, because later SQLite calls on the
  // connection may replace it. Throwing waits until after the finalize, so the statement doesn't
  // leak.
  const std::string erro = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
  sqlite3_finalize(st);
  if (!erro.empty()) throw std::runtime_error(erro);
  return linhas;
}

std::string agoraEmpresa() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

// A missing member and one of another type both give an empty string, so a numeric "razao_social"
// is refused just as an absent one is.
std::string textoEmpresa(const EmpJson& j, const char* chave) {
  return j.contains(chave) && j[chave].is_string() ? j[chave].get<std::string>() : std::string();
}

}  // namespace

namespace CentralServerSyncEmpresa {

void preparar(sqlite3* db) {
  executarEmpresa(db,
                  "CREATE TABLE IF NOT EXISTS empresas_recebidas (seq INTEGER PRIMARY KEY AUTOINCREMENT, tenant_id "
                  "TEXT NOT NULL, device_id TEXT, corpo TEXT NOT NULL, recebido_em TEXT NOT NULL)",
                  {});
}

// The checks run in the order token, tenant, name, document and logo, and the first failure
// answers. Nothing is written until all have passed, so a refused upload doesn't appear in the
// log.
void receber(sqlite3* db, const std::optional<EmpJson>& terminal, const httplib::Request& req, const EmpJson& corpo,
             httplib::Response& res) {
  if (!terminal) {
    responderEmpresa(res, 401, {{"sucesso", false}, {"message", "Token do terminal inválido."}});
    return;
  }
  const std::string tenant = textoEmpresa(*terminal, "tenant_id");
  // The header is optional. The tenant that gets written comes from the terminal's row, so the
  // header can refuse a request but not redirect it.
  if (req.has_header("X-Tenant-ID") && req.get_header_value("X-Tenant-ID") != tenant) {
    responderEmpresa(res, 403, {{"sucesso", false}, {"message", "O terminal não pertence a este tenant."}});
    return;
  }
  if (textoEmpresa(corpo, "razao_social").empty()) {
    responderEmpresa(res, 400, {{"sucesso", false}, {"message", "\"razao_social\" é obrigatória."}});
    return;
  }
  // The whole value must match: twelve digits or capitals plus two digits, or eleven digits.
  // Punctuation such as "12.345" fails.
  static const std::regex kCnpj("[0-9A-Z]{12}[0-9]{2}|[0-9]{11}");
  if (corpo.contains("cnpj") && !corpo["cnpj"].is_null() &&
      !(corpo["cnpj"].is_string() && std::regex_match(corpo["cnpj"].get<std::string>(), kCnpj))) {
    responderEmpresa(res, 400, {{"sucesso", false}, {"message", "\"cnpj\" fora da forma canônica."}});
    return;
  }
  QByteArray logo;
  std::string caminhoLogo;
  // Presence alone starts this check, so a null logo is answered 400 rather than ignored.
  if (corpo.contains("logo_base64")) {
    // no std::regex over the data: it recurses per character and a logo is megabytes long
    const std::string uri = textoEmpresa(corpo, "logo_base64");
    // The data starts 8 characters past this position, the length of ";base64,". Without the image
    // prefix or this marker nothing is decoded, and the empty result leads to the 400 below.
    const std::size_t virgula = uri.find(";base64,");
    QByteArray::FromBase64Result dec;
    if (uri.rfind("data:image/", 0) == 0 && virgula != std::string::npos)
      dec = QByteArray::fromBase64Encoding(QByteArray::fromStdString(uri.substr(virgula + 8)),
                                           QByteArray::AbortOnBase64DecodingErrors);
    if (!dec || dec.decoded.isEmpty()) {
      responderEmpresa(res, 400, {{"sucesso", false}, {"message", "\"logo_base64\" não é uma imagem em data URI."}});
      return;
    }
    logo = dec.decoded;
    std::string nome = textoEmpresa(corpo, "logo_path");
    // Keeps what follows the last slash of either kind: "C:\img\a.png" gives "a.png". A path
    // ending in a slash leaves nothing, and the default name steps in.
    nome = nome.substr(nome.find_last_of("/\\") == std::string::npos ? 0 : nome.find_last_of("/\\") + 1);
    if (nome.empty()) nome = "logo.png";
    caminhoLogo = "company/" + nome;
  }
  const std::string device = textoEmpresa(*terminal, "device_id");
  // Takes the write lock before the record is read, so no other connection can change it between
  // the SELECT and the UPDATE.
  executarEmpresa(db, "BEGIN IMMEDIATE", {});
  try {
    executarEmpresa(db, "INSERT INTO empresas_recebidas (tenant_id, device_id, corpo, recebido_em) VALUES (?, ?, ?, ?)",
                    {tenant, device, corpo.dump(), agoraEmpresa()});
    EmpJson dados = EmpJson::object();
    const auto atuais = executarEmpresa(db, "SELECT dados FROM tenants WHERE id = ?", {tenant});
    if (!atuais.empty()) {
      // Parsing without exceptions makes NULL or broken text a discarded value, which is not an
      // object, so the merge then starts from an empty record.
      const EmpJson d = EmpJson::parse(atuais.front().front(), nullptr, false);
      if (d.is_object()) dados = d;
    }
    // A merge, not a replacement: {"a":1,"b":2} with an upload of {"b":3} gives {"a":1,"b":3}. A
    // null in the upload overwrites too.
    for (const auto& [k, v] : corpo.items())
      if (k != "logo_base64") dados[k] = v;
    // Runs after the merge so that the stored path replaces the client's own "logo_path".
    if (!caminhoLogo.empty()) {
      dados["logo_path"] = caminhoLogo;
      executarEmpresa(db,
                      "INSERT OR REPLACE INTO midias (caminho, device_id, recebido_em, conteudo) VALUES (?, ?, ?, ?)",
                      {caminhoLogo, device, agoraEmpresa()}, &logo);
    }
    executarEmpresa(db, "UPDATE tenants SET dados = ? WHERE id = ?", {dados.dump(), tenant});
    executarEmpresa(db, "COMMIT", {});
  } catch (...) {
    executarEmpresa(db, "ROLLBACK", {});
    throw;
  }
  EmpJson empresa = EmpJson::object();
  // Without a new logo the client's own "logo_path" is echoed, or an empty text if it sent none.
  empresa["logo_path"] = caminhoLogo.empty() ? corpo.value("logo_path", EmpJson("")) : EmpJson(caminhoLogo);
  responderEmpresa(res, 200, {{"sucesso", true}, {"empresa", empresa}});
}

void consultar(sqlite3* db, const std::string& tenant, httplib::Response& res) {
  EmpJson envios = EmpJson::array();
  // The tenant is bound twice because the SQL has two separate placeholders for it.
  for (const auto& l : executarEmpresa(
           db,
           "SELECT device_id, corpo, recebido_em FROM empresas_recebidas WHERE ? = '' OR tenant_id = ? ORDER BY seq",
           {tenant, tenant}))
    envios.push_back({{"device_id", l[0]}, {"corpo", EmpJson::parse(l[1], nullptr, false)}, {"recebido_em", l[2]}});
  responderEmpresa(res, 200, {{"envios", envios}});
}

}  // namespace CentralServerSyncEmpresa
