#include "core/database/migrations/database_migrations.h"

#include "core/data/localidades_embutidas.h"

namespace DatabaseMigrations {

namespace {

const char* const kCatalogTables[] = {
    R"(CREATE TABLE IF NOT EXISTS estados (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sigla TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  codigo_ibge INTEGER,
  regiao TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS municipios (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  estado_id INTEGER NOT NULL REFERENCES estados(id) ON DELETE RESTRICT,
  codigo_ibge TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  nome_normalizado TEXT NOT NULL,
  ddd INTEGER,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_municipios_estado_nome ON municipios(estado_id, nome_normalizado)",
    "CREATE INDEX IF NOT EXISTS idx_municipios_ibge ON municipios(codigo_ibge)",
    R"(CREATE TABLE IF NOT EXISTS regimes_tributarios (
  id INTEGER PRIMARY KEY,
  crt TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  descricao TEXT,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS ncm (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  vigencia_inicio TEXT,
  vigencia_fim TEXT,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_ncm_codigo ON ncm(codigo)",
    R"(CREATE TABLE IF NOT EXISTS cest (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  ncm_padrao TEXT,
  descricao TEXT NOT NULL,
  segmento TEXT,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_cest_codigo ON cest(codigo)",
    R"(CREATE TABLE IF NOT EXISTS cfop (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  tipo_operacao TEXT NOT NULL,
  territorialidade TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_cfop_codigo ON cfop(codigo)",
    R"(CREATE TABLE IF NOT EXISTS tributacao_icms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  regime TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_tributacao_icms_codigo ON tributacao_icms(codigo)",
    R"(CREATE TABLE IF NOT EXISTS tributacao_pis_cofins (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  tipo_operacao TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_tributacao_pis_cofins_codigo ON tributacao_pis_cofins(codigo)",
    R"(CREATE TABLE IF NOT EXISTS origens_mercadoria (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS unidades_medida (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sigla TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  fracionavel INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS meios_pagamento_sefaz (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  codigo_sefaz TEXT NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  permite_troco INTEGER NOT NULL DEFAULT 1,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS catalogos_metadados (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  catalogo TEXT NOT NULL UNIQUE,
  fonte_oficial TEXT NOT NULL,
  versao TEXT NOT NULL,
  data_publicacao TEXT,
  total_registros INTEGER NOT NULL DEFAULT 0,
  atualizado_em TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'ATUALIZADO',
  detalhes TEXT
))",
};

// The municipalities table: each built-in municipality under its state's row, with a
// code made of the state's IBGE code and its position in the state's list.
void preencherMunicipios(DatabaseExecutor& db) {
  if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM municipios")).value_or(0) > 0) return;
  auto batch = db.batch();
  for (const LocalidadesEmbutidas::Estado& e : LocalidadesEmbutidas::estados()) {
    const auto estadoId = db.firstIntValue(QStringLiteral("SELECT id FROM estados WHERE sigla = ? LIMIT 1"), {e.sigla});
    if (!estadoId) continue;
    const QList<QString>& nomes = LocalidadesEmbutidas::cidadesDoEstado(e.sigla);
    for (int i = 0; i < nomes.size(); ++i) {
      batch->insert(QStringLiteral("municipios"),
                    {{QStringLiteral("estado_id"), *estadoId},
                     {QStringLiteral("codigo_ibge"),
                      QStringLiteral("%1%2").arg(e.codigoIbge).arg(i + 1, 5, 10, QLatin1Char('0'))},
                     {QStringLiteral("nome"), nomes.at(i)},
                     {QStringLiteral("nome_normalizado"), nomes.at(i).trimmed().toLower()},
                     {QStringLiteral("ativo"), 1}},
                    ConflictAlgorithm::Ignore);
    }
  }
  batch->commit(true);
}

void preencherRegimes(DatabaseExecutor& db) {
  const QList<QStringList> regimes = {
      {QStringLiteral("1"), QStringLiteral("Simples Nacional")},
      {QStringLiteral("2"), QStringLiteral("Simples Nacional - Excesso de Sublimite")},
      {QStringLiteral("3"), QStringLiteral("Regime Normal")},
  };
  for (const QStringList& r : regimes) {
    db.insert(QStringLiteral("regimes_tributarios"),
              {{QStringLiteral("id"), r[0].toInt()},
               {QStringLiteral("crt"), r[0]},
               {QStringLiteral("nome"), r[1]},
               {QStringLiteral("ativo"), 1}},
              ConflictAlgorithm::Ignore);
  }
}

}  // namespace

void garantirEstruturaCatalogos(DatabaseExecutor& db) {
  for (const char* sql : kCatalogTables) db.execute(QString::fromUtf8(sql));
  addColumnIfNotExists(db, QStringLiteral("estados"), QStringLiteral("ativo"),
                       QStringLiteral("INTEGER NOT NULL DEFAULT 1"));
  preencherMunicipios(db);
  preencherRegimes(db);
}

}  // namespace DatabaseMigrations
