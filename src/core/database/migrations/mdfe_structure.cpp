// The cargo manifest tables (MDF-e and its children), run by the fiscal guard.
#include "core/database/migrations/database_migrations.h"

namespace DatabaseMigrations {

namespace {

// A list of columns (name, definition) as the batched column guard takes it, in order.
template <std::size_t N>
QList<QPair<QString, QString>> pares(const char* const (&colunas)[N][2]) {
  // N is taken from the array itself, so a list can gain a column with no count to update. Each
  // row becomes one pair: {"emitente_ie", "TEXT"} is appended as ("emitente_ie", "TEXT").
  QList<QPair<QString, QString>> out;
  out.reserve(N);
  for (const auto& c : colunas) out.append({QString::fromLatin1(c[0]), QString::fromLatin1(c[1])});
  return out;
}

// Makes the table where it is absent, then adds the columns the CREATE lacks, then the indexes. IF
// NOT EXISTS leaves an existing table untouched, so a column written only into the CREATE would
// not reach a database that already has the table: a new one belongs in `novas`.
void criarMdfe(DatabaseExecutor& db) {
  // trips and drivers have no table yet: `viagem_id` and `motorista_id` are plain columns until they do
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS mdfe (
  id TEXT PRIMARY KEY,
  empresa_id VARCHAR(64),
  filial_id TEXT,
  viagem_id VARCHAR(64),
  chave_acesso VARCHAR(64),
  codigo_numerico TEXT,
  digito_verificador TEXT,
  numero INTEGER NOT NULL,
  serie VARCHAR(8) NOT NULL DEFAULT '1',
  modelo VARCHAR(4) NOT NULL DEFAULT '58',
  ambiente VARCHAR(4) NOT NULL DEFAULT '2',
  tipo_emitente TEXT NOT NULL DEFAULT '2',
  tipo_emissao TEXT NOT NULL DEFAULT '1',
  modal TEXT NOT NULL DEFAULT '1',
  data_emissao TEXT NOT NULL,
  data_inicio_viagem TEXT,
  uf_inicio TEXT,
  uf_fim TEXT,
  codigo_municipio_carregamento TEXT,
  nome_municipio_carregamento TEXT,
  versao_aplicativo TEXT,
  veiculo_tracao_placa TEXT,
  veiculo_tracao_renavam TEXT,
  veiculo_tracao_uf TEXT,
  rntrc TEXT,
  ciot TEXT,
  seguro_responsavel TEXT,
  seguradora_cnpj TEXT,
  seguradora_nome TEXT,
  seguro_apolice TEXT,
  valor_total_carga REAL,
  peso_bruto_total REAL,
  quantidade_nfe INTEGER NOT NULL DEFAULT 0,
  quantidade_cte INTEGER NOT NULL DEFAULT 0,
  status VARCHAR(32) NOT NULL DEFAULT 'RASCUNHO',
  recibo TEXT,
  protocolo TEXT,
  data_autorizacao TEXT,
  cstat TEXT,
  xmotivo TEXT,
  xml_original TEXT,
  xml_assinado TEXT,
  xml_proc TEXT,
  damdfe_pdf TEXT,
  data_encerramento TEXT,
  observacao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))"));
  // A new table takes these columns from here too, as the CREATE above does not have them. None
  // has NOT NULL or a default, so rows already stored read NULL in them.
  // `valor_total_carga_centavos` and `peso_bruto_kg` stand beside `valor_total_carga` and
  // `peso_bruto_total`, and nothing here copies a value across.
  const char* const novas[][2] = {
      {"emitente_cnpj", "TEXT"},
      {"emitente_nome", "TEXT"},
      {"emitente_ie", "TEXT"},
      {"uf_carregamento", "TEXT"},
      {"uf_descarregamento", "TEXT"},
      {"municipio_carregamento_ibge", "TEXT"},
      {"municipio_carregamento_nome", "TEXT"},
      {"ufs_percurso_json", "TEXT"},
      {"veiculo_tracao_id", "TEXT"},
      {"veiculo_tracao_rntrc", "TEXT"},
      {"peso_bruto_kg", "REAL"},
      {"valor_total_carga_centavos", "INTEGER"},
      {"recibo_lote", "TEXT"},
      {"protocolo_autorizacao", "TEXT"},
      {"digest_value", "TEXT"},
      {"xml_envio", "TEXT"},
      {"xml_autorizado", "TEXT"},
      {"xml_encerramento", "TEXT"},
      {"xml_cancelamento", "TEXT"},
      {"protocolo_encerramento", "TEXT"},
      {"municipio_encerramento_nome", "TEXT"},
      {"municipio_encerramento_ibge", "TEXT"},
      {"municipio_encerramento_uf", "TEXT"},
      {"informacoes_adicionais", "TEXT"},
      {"deletado_em", "TEXT"},
      {"motivo_cancelamento", "TEXT"},
  };
  addColsIfMissing(db, QStringLiteral("mdfe"), pares(novas));
  // Not unique: the indexes speed the search by key, number, status and trip but do not refuse a
  // second manifest with the same key or number. The key may also be NULL.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_chave ON mdfe(chave_acesso)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_numero ON mdfe(numero)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_status ON mdfe(status)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_viagem ON mdfe(viagem_id)"));
}

// Parents come before the tables that point to them, for an engine that checks a reference when
// the table is made; `criarMdfe` has to run first. The references are ON DELETE RESTRICT: where
// foreign keys are enforced, documents are deleted before their unloading places, and the manifest
// goes after all its children.
void criarFilhosMdfe(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS mdfe_descarregamentos (
  id TEXT PRIMARY KEY,
  mdfe_id VARCHAR(64) NOT NULL REFERENCES mdfe(id) ON DELETE RESTRICT,
  codigo_ibge TEXT,
  nome_municipio TEXT,
  uf TEXT
))"));
  addColsIfMissing(db, QStringLiteral("mdfe_descarregamentos"),
                   {{QStringLiteral("municipio_ibge"), QStringLiteral("TEXT")},
                    {QStringLiteral("municipio_nome"), QStringLiteral("TEXT")}});
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_desc_mdfe ON mdfe_descarregamentos(mdfe_id)"));

  // A document names both its unloading place and the manifest, so a manifest's documents are
  // found without a join. The two references are checked separately: the writer has to give the
  // same `mdfe_id` the unloading place has.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS mdfe_documentos (
  id TEXT PRIMARY KEY,
  mdfe_descarregamento_id VARCHAR(64) NOT NULL REFERENCES mdfe_descarregamentos(id) ON DELETE RESTRICT,
  mdfe_id VARCHAR(64) NOT NULL REFERENCES mdfe(id) ON DELETE RESTRICT,
  tipo_documento TEXT NOT NULL DEFAULT 'NFE',
  documento_id TEXT,
  chave_acesso VARCHAR(64) NOT NULL,
  segundo_codigo_barra TEXT,
  valor REAL,
  peso_kg REAL NOT NULL DEFAULT 0.0,
  indicador_reentrega INTEGER
))"));
  const char* const novasDoc[][2] = {{"documento_fiscal_id", "TEXT"},
                                     {"numero", "TEXT"},
                                     {"serie", "TEXT"},
                                     {"valor_centavos", "INTEGER"},
                                     {"destinatario_nome", "TEXT"}};
  addColsIfMissing(db, QStringLiteral("mdfe_documentos"), pares(novasDoc));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_docs_desc ON mdfe_documentos(mdfe_descarregamento_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_docs_mdfe ON mdfe_documentos(mdfe_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_docs_chave ON mdfe_documentos(chave_acesso)"));

  // The link to a driver is optional while name and CPF are required, so the row identifies the
  // driver even when `motorista_id` is NULL.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS mdfe_condutores (
  id TEXT PRIMARY KEY,
  mdfe_id VARCHAR(64) NOT NULL REFERENCES mdfe(id) ON DELETE RESTRICT,
  motorista_id VARCHAR(64),
  nome TEXT NOT NULL,
  cpf TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_cond_mdfe ON mdfe_condutores(mdfe_id)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS mdfe_eventos (
  id TEXT PRIMARY KEY,
  mdfe_id VARCHAR(64) NOT NULL REFERENCES mdfe(id) ON DELETE RESTRICT,
  tipo_evento TEXT,
  descricao_evento TEXT NOT NULL,
  sequencia_evento INTEGER,
  data_evento TEXT NOT NULL,
  protocolo TEXT,
  cstat TEXT,
  xmotivo TEXT,
  xml_envio TEXT,
  xml_retorno TEXT,
  justificativa TEXT,
  criado_em TEXT NOT NULL
))"));
  // `tipo_evento_codigo` and `sequencia` are added beside `tipo_evento` and `sequencia_evento`,
  // not in their place; an event stored before them has NULL in the new pair.
  const char* const novasEv[][2] = {{"tipo_evento_codigo", "TEXT"},
                                    {"sequencia", "INTEGER"},
                                    {"status", "TEXT"},
                                    {"municipio_encerramento_nome", "TEXT"},
                                    {"municipio_encerramento_ibge", "TEXT"},
                                    {"municipio_encerramento_uf", "TEXT"},
                                    {"xml_proc", "TEXT"}};  // procEventoMDFe
  addColsIfMissing(db, QStringLiteral("mdfe_eventos"), pares(novasEv));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_mdfe_eventos_mdfe ON mdfe_eventos(mdfe_id)"));
}

}  // namespace

// Can be run again on a complete database, since each step makes only what is absent. The sync
// columns come last because they need all five tables.
void garantirEstruturaMdfe(DatabaseExecutor& db) {
  criarMdfe(db);
  criarFilhosMdfe(db);
  for (const char* tabela : {"mdfe", "mdfe_descarregamentos", "mdfe_documentos", "mdfe_condutores", "mdfe_eventos"}) {
    addColIfMissing(db, QString::fromLatin1(tabela), QStringLiteral("sync_id"), QStringLiteral("TEXT"));
    // One arg() fills both places marked %1: "mdfe_eventos" gives idx_mdfe_eventos_sync_id ON
    // mdfe_eventos(sync_id). The column has to be added first, or the index would name a column
    // that does not exist.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_sync_id ON %1(sync_id)").arg(QLatin1String(tabela)));
  }
}

}  // namespace DatabaseMigrations
