#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {

// the NBS codes are the same for every company; the wipe for a new company keeps them
const CompanyTables::Registro kTabelaNbs{CompanyTables::Papel::compartilhada, {{"nbs", 1}}};

}  // namespace

void criarTabelaNbs(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS nbs (
  id VARCHAR(64) PRIMARY KEY,
  codigo VARCHAR(32) NOT NULL UNIQUE,
  descricao TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nbs_codigo ON nbs(codigo)"));
}

// The tax-reform profiles and the rules that bind them to products, NCM codes, categories and
// natures. Both come from the central server; the rules are deleted there logically. A rule's
// perfil_id names a profile without a foreign key: a pull may bring the rule before its profile.
// Indexed texts are bounded, as MariaDB indexes only a bounded key.
void criarTabelasIbsCbs(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS perfis_fiscais_ibscbs (
  id TEXT PRIMARY KEY,
  empresa_id VARCHAR(64),
  codigo VARCHAR(64),
  nome TEXT,
  descricao TEXT,
  aplicacao TEXT DEFAULT 'AMBOS',
  cst_ibscbs TEXT DEFAULT '000',
  cclass_trib TEXT DEFAULT '000001',
  aliquota_ibs REAL,
  aliquota_cbs REAL,
  percentual_reducao_ibs REAL DEFAULT 0.0,
  percentual_reducao_cbs REAL DEFAULT 0.0,
  codigo_credito_presumido TEXT,
  vigencia_inicio TEXT,
  vigencia_fim TEXT,
  ativo INTEGER DEFAULT 1,
  padrao INTEGER DEFAULT 0,
  criado_em TEXT,
  atualizado_em TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_perfis_ibscbs_codigo ON perfis_fiscais_ibscbs(codigo)"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_perfis_ibscbs_empresa ON perfis_fiscais_ibscbs(empresa_id)"));
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS regras_fiscais_ibscbs (
  id TEXT PRIMARY KEY,
  empresa_id VARCHAR(64),
  tipo_alvo VARCHAR(32),
  alvo_id VARCHAR(64),
  perfil_id VARCHAR(64),
  prioridade INTEGER DEFAULT 20,
  vigencia_inicio TEXT,
  vigencia_fim TEXT,
  ativo INTEGER DEFAULT 1,
  criado_em TEXT,
  atualizado_em TEXT,
  deletado_em TEXT
))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_regras_ibscbs_alvo ON regras_fiscais_ibscbs(tipo_alvo, alvo_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_regras_ibscbs_perfil ON regras_fiscais_ibscbs(perfil_id)"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_regras_ibscbs_empresa ON regras_fiscais_ibscbs(empresa_id)"));
}

}  // namespace DatabaseMigrations
