// The freight bill tables (CT-e and its children), run by the fiscal structure guard.
#include "core/database/migrations/database_migrations.h"

namespace DatabaseMigrations {

namespace {

// Builds the tables of a freight bill in two stages: the `cte` header first, then five child
// tables whose rows point back to it. Each table and index is created only when missing, so the
// guard can run again on a file that already has them. Because an existing table is left as it
// stands, columns added later go through a separate step that runs after both stages. That step
// also gives all six tables their sync column and its index.
void criarCte(DatabaseExecutor& db) {
  // the trip a CT-e belongs to has no table yet: `viagem_id` is a plain column until it does
  // the receivable too: the guard also runs where the receivables table comes later
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cte (
  id TEXT PRIMARY KEY,
  empresa_id VARCHAR(64),
  filial_id TEXT,
  viagem_id VARCHAR(64),
  numero INTEGER NOT NULL,
  serie VARCHAR(8) NOT NULL DEFAULT '1',
  modelo VARCHAR(4) NOT NULL DEFAULT '57',
  versao TEXT NOT NULL DEFAULT '4.00',
  ambiente VARCHAR(4) NOT NULL DEFAULT '2',
  tipo_cte INTEGER NOT NULL DEFAULT 0,
  tipo_servico INTEGER NOT NULL DEFAULT 0,
  modal TEXT NOT NULL DEFAULT '01',
  forma_emissao TEXT NOT NULL DEFAULT '1',
  data_emissao TEXT NOT NULL,
  cfop_id TEXT,
  cfop_codigo TEXT NOT NULL DEFAULT '5353',
  natureza_operacao TEXT NOT NULL,
  municipio_inicio_ibge TEXT NOT NULL,
  municipio_inicio_nome TEXT NOT NULL,
  uf_inicio TEXT NOT NULL,
  municipio_fim_ibge TEXT NOT NULL,
  municipio_fim_nome TEXT NOT NULL,
  uf_fim TEXT NOT NULL,
  retira INTEGER NOT NULL DEFAULT 0,
  tomador_tipo INTEGER NOT NULL DEFAULT 0,
  tomador_id TEXT,
  valor_total_carga_centavos INTEGER NOT NULL DEFAULT 0,
  produto_predominante TEXT NOT NULL DEFAULT 'CARGA DIVERSA',
  outras_caracteristicas TEXT,
  valor_total_prestacao_centavos INTEGER NOT NULL DEFAULT 0,
  valor_a_receber_centavos INTEGER NOT NULL DEFAULT 0,
  cst_icms TEXT NOT NULL DEFAULT '00',
  aliquota_icms REAL NOT NULL DEFAULT 12.0,
  base_calculo_icms_centavos INTEGER NOT NULL DEFAULT 0,
  valor_icms_centavos INTEGER NOT NULL DEFAULT 0,
  reducao_base_icms REAL NOT NULL DEFAULT 0.0,
  cst_ibs_cbs TEXT,
  aliquota_ibs REAL NOT NULL DEFAULT 0.0,
  aliquota_cbs REAL NOT NULL DEFAULT 0.0,
  valor_ibs_centavos INTEGER NOT NULL DEFAULT 0,
  valor_cbs_centavos INTEGER NOT NULL DEFAULT 0,
  rntrc TEXT NOT NULL DEFAULT '',
  ciot TEXT,
  veiculo_tracao_placa TEXT,
  veiculo_tracao_renavam TEXT,
  veiculo_tracao_uf TEXT,
  seguro_responsavel TEXT DEFAULT '1',
  seguradora_nome TEXT,
  seguradora_cnpj TEXT,
  seguro_numero_apolice TEXT,
  seguro_numero_averbacao TEXT,
  status VARCHAR(32) NOT NULL DEFAULT 'RASCUNHO',
  chave_acesso VARCHAR(64) NOT NULL,
  codigo_numerico TEXT,
  digito_verificador TEXT,
  protocolo TEXT,
  cstat TEXT,
  xmotivo TEXT,
  data_autorizacao TEXT,
  xml_original TEXT,
  xml_assinado TEXT,
  xml_proc TEXT,
  dacte_pdf TEXT,
  conta_receber_id VARCHAR(64),
  informacoes_adicionais TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  UNIQUE (empresa_id, ambiente, modelo, serie, numero)
))"));
  // The index behind the UNIQUE constraint starts with `empresa_id`, so it doesn't serve a search
  // by number alone; this one does.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_numero ON cte(numero)"));
  // Not unique: the table itself accepts two rows with the same key, so a writer can't rely on
  // this index to refuse a duplicate.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_chave ON cte(chave_acesso)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_status ON cte(status)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_viagem ON cte(viagem_id)"));
}

// Must run after `cte` exists, since each table here references it; `cte_documentos` also
// references `fiscal_documento`. With ON DELETE RESTRICT and foreign keys enforced, a CT-e that
// still has a row in any of these tables can't be deleted: its children have to go first.
void criarFilhosCte(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cte_participantes (
  id TEXT PRIMARY KEY,
  cte_id VARCHAR(64) NOT NULL REFERENCES cte(id) ON DELETE RESTRICT,
  tipo_papel VARCHAR(32) NOT NULL,
  pessoa_id TEXT,
  cnpj_cpf TEXT NOT NULL,
  ie TEXT,
  razao_social TEXT NOT NULL,
  nome_fantasia TEXT,
  telefone TEXT,
  email TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  municipio_ibge TEXT NOT NULL,
  municipio_nome TEXT NOT NULL,
  uf TEXT NOT NULL,
  cep TEXT,
  pais_codigo INTEGER DEFAULT 1058,
  pais_nome TEXT DEFAULT 'BRASIL'
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_part_cte ON cte_participantes(cte_id)"));
  // Finds one role within a CT-e. It isn't unique, so the same role can appear twice under one
  // `cte_id`.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_part_papel ON cte_participantes(cte_id, tipo_papel)"));

  // `documento_fiscal_id` is optional and is set to null when the fiscal document is deleted, but
  // `chave_nfe` is mandatory and stays, so the row still tells which note was carried.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cte_documentos (
  id TEXT PRIMARY KEY,
  cte_id VARCHAR(64) NOT NULL REFERENCES cte(id) ON DELETE RESTRICT,
  tipo_documento TEXT NOT NULL DEFAULT 'NFE',
  documento_fiscal_id VARCHAR(64) REFERENCES fiscal_documento(id) ON DELETE SET NULL,
  chave_nfe VARCHAR(64) NOT NULL,
  numero TEXT,
  serie TEXT,
  data_emissao TEXT,
  valor_produtos_centavos INTEGER NOT NULL DEFAULT 0,
  peso_kg REAL NOT NULL DEFAULT 0.0,
  destinatario_nome TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_docs_cte ON cte_documentos(cte_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_docs_chave ON cte_documentos(chave_nfe)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cte_carga_quantidades (
  id TEXT PRIMARY KEY,
  cte_id VARCHAR(64) NOT NULL REFERENCES cte(id) ON DELETE RESTRICT,
  codigo_unidade TEXT NOT NULL DEFAULT '01',
  tipo_medida TEXT NOT NULL DEFAULT 'PESO BRUTO',
  quantidade REAL NOT NULL DEFAULT 0.0
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_qtd_cte ON cte_carga_quantidades(cte_id)"));

  // Amounts are whole cents: 150.75 is stored as 15075. `ordem` defaults to 1 and may repeat, so
  // rows written without it tie when sorted by it.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cte_componentes_valor (
  id TEXT PRIMARY KEY,
  cte_id VARCHAR(64) NOT NULL REFERENCES cte(id) ON DELETE RESTRICT,
  nome TEXT NOT NULL,
  valor_centavos INTEGER NOT NULL DEFAULT 0,
  ordem INTEGER NOT NULL DEFAULT 1
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_comp_cte ON cte_componentes_valor(cte_id)"));

  // `xml_proc` is not among these columns: `garantirEstruturaCte` adds it afterwards, to a table
  // just created as well as to an older one.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cte_eventos (
  id TEXT PRIMARY KEY,
  cte_id VARCHAR(64) NOT NULL REFERENCES cte(id) ON DELETE RESTRICT,
  tipo_evento TEXT NOT NULL,
  descricao_evento TEXT NOT NULL,
  sequencia_evento INTEGER NOT NULL DEFAULT 1,
  data_evento TEXT NOT NULL,
  justificativa TEXT,
  correcao_texto TEXT,
  protocolo TEXT,
  cstat TEXT,
  xmotivo TEXT,
  xml_envio TEXT,
  xml_retorno TEXT,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cte_eventos_cte ON cte_eventos(cte_id)"));
}

}  // namespace

// The order matters: parent, children, then added columns, because `addColIfMissing` acts only on
// a table that already exists. A column written only into a CREATE statement above would never
// reach a file that already has the table.
void garantirEstruturaCte(DatabaseExecutor& db) {
  criarCte(db);
  criarFilhosCte(db);
  // the event with the authority's registration (procEventoCTe)
  addColIfMissing(db, QStringLiteral("cte_eventos"), QStringLiteral("xml_proc"), QStringLiteral("TEXT"));
  // synchronised entities: the sync identity comes after the records' own columns
  for (const char* tabela :
       {"cte", "cte_participantes", "cte_documentos", "cte_carga_quantidades", "cte_componentes_valor", "cte_eventos"}) {
    // Added without NOT NULL or a default, so rows already in the table hold null until an
    // identity is written.
    addColIfMissing(db, QString::fromLatin1(tabela), QStringLiteral("sync_id"), QStringLiteral("TEXT"));
    // Needs the column from the step before. `arg` fills both `%1` places with the table name:
    // `cte` gives `idx_cte_sync_id ON cte(sync_id)`. The table name keeps the six index names
    // distinct, which SQLite requires across the whole database; a repeated name would be skipped
    // silently by IF NOT EXISTS.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_sync_id ON %1(sync_id)").arg(QLatin1String(tabela)));
  }
}

}  // namespace DatabaseMigrations
