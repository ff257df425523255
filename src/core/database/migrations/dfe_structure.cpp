/*
 * Builds the local tables for received fiscal documents, the position and history of their
 * synchronisation, and the manifestation events. A database that already has both probed tables
 * gets just the later columns; otherwise each table is created with its indexes, and the same
 * column step runs last. The tables reference empresa, so the caller in the fiscal guard creates
 * that one first.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/interfaces/database_executor.h"

namespace DatabaseMigrations {

namespace {

// Columns that came after the tables were first made.
void completarEstruturaDfe(DatabaseExecutor& db) {
  // the event with the authority's registration (procEventoNFe)
  addColIfMissing(db, QStringLiteral("manifestacao_destinatario_evento"), QStringLiteral("xml_proc"),
                  QStringLiteral("TEXT"));
  // why a distributed document could not be read
  addColIfMissing(db, QStringLiteral("dfe_documento"), QStringLiteral("motivo_erro"), QStringLiteral("TEXT"));
}

}  // namespace

// Documents received from the national DF-e distribution, the state and history of its runs,
// and the recipient's manifestation events.
void garantirEstruturaDfe(DatabaseExecutor& db) {
  // made together, once: a server's tables come from its own migrations (with bounded keys on
  // MariaDB), so their presence ends the step
  if (db.hasTable(QStringLiteral("dfe_documento")) && db.hasTable(QStringLiteral("manifestacao_destinatario_evento"))) {
    // A database that returns here never reaches the CREATE statements below, so a column added to
    // those alone would be missing from it; later columns belong in completarEstruturaDfe, which
    // both paths run.
    completarEstruturaDfe(db);
    return;
  }
  // The unique key admits one row per NSU within a company and environment. Both ambiente and nsu
  // may be null, and SQL treats nulls as distinct, so rows lacking either one do not collide.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS dfe_documento (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL REFERENCES empresa(id),
  ambiente TEXT,
  nsu TEXT,
  schema TEXT,
  tipo_documento TEXT NOT NULL,
  chave_acesso TEXT,
  cnpj_emitente TEXT,
  nome_emitente TEXT,
  numero_nfe TEXT,
  serie TEXT,
  data_emissao TEXT,
  valor_total_centavos INTEGER,
  situacao_fiscal TEXT,
  disponibilidade_documento TEXT,
  status_processamento TEXT,
  xml_original BLOB NOT NULL,
  xml_hash TEXT NOT NULL,
  xml_tamanho_bytes INTEGER NOT NULL,
  recebido_em TEXT NOT NULL,
  processado_em TEXT,
  atualizado_em TEXT NOT NULL,
  UNIQUE (empresa_id, ambiente, nsu)
))"));
  // The access key index is not unique: several rows may carry the same chave_acesso.
  for (const char* indice :
       {"CREATE INDEX IF NOT EXISTS idx_dfe_doc_empresa_amb ON dfe_documento(empresa_id, ambiente)",
        "CREATE INDEX IF NOT EXISTS idx_dfe_doc_chave ON dfe_documento(chave_acesso)",
        "CREATE INDEX IF NOT EXISTS idx_dfe_doc_cnpj ON dfe_documento(cnpj_emitente)",
        "CREATE INDEX IF NOT EXISTS idx_dfe_doc_emissao ON dfe_documento(data_emissao)",
        "CREATE INDEX IF NOT EXISTS idx_dfe_doc_tipo ON dfe_documento(tipo_documento)"})
    db.execute(QString::fromLatin1(indice));

  // One row per company and environment; ambiente is required here, so no null can slip past the
  // unique key. The NSUs are zero-padded text, which sorts like numbers only at equal width: '9'
  // sorts after '10', but '09' before it.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS dfe_sincronizacao_estado (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL REFERENCES empresa(id),
  ambiente TEXT NOT NULL,
  ultimo_nsu TEXT NOT NULL DEFAULT '000000000000000',
  maior_nsu TEXT NOT NULL DEFAULT '000000000000000',
  ultima_consulta_em TEXT,
  ultima_consulta_sucesso_em TEXT,
  ultimo_cstat TEXT,
  ultimo_xmotivo TEXT,
  status TEXT NOT NULL DEFAULT 'IDLE',
  versao INTEGER NOT NULL DEFAULT 1,
  lock_owner TEXT,
  lock_adquirido_em TEXT,
  lock_expira_em TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  UNIQUE (empresa_id, ambiente)
))"));

  // No unique key, so a company keeps one row per run. The end columns may stay null, but
  // resultado has no default and must be given on insert.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS dfe_sincronizacao (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL REFERENCES empresa(id),
  ambiente TEXT,
  iniciada_em TEXT NOT NULL,
  finalizada_em TEXT,
  nsu_inicial TEXT NOT NULL,
  nsu_final TEXT,
  max_nsu TEXT,
  documentos_recebidos INTEGER NOT NULL DEFAULT 0,
  documentos_novos INTEGER NOT NULL DEFAULT 0,
  documentos_duplicados INTEGER NOT NULL DEFAULT 0,
  documentos_com_erro INTEGER NOT NULL DEFAULT 0,
  cstat TEXT,
  xmotivo TEXT,
  resultado TEXT NOT NULL,
  tipo_erro TEXT,
  erro_tecnico TEXT,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_dfe_sinc_empresa ON dfe_sincronizacao(empresa_id, ambiente, iniciada_em)"));

  // Repeated rows for one access key and event code are allowed, with sequencia and tentativa to
  // tell them apart.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS manifestacao_destinatario_evento (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL REFERENCES empresa(id) ON DELETE RESTRICT,
  ambiente TEXT NOT NULL,
  chave_acesso TEXT NOT NULL,
  codigo_evento TEXT NOT NULL,
  tipo_evento TEXT NOT NULL,
  sequencia INTEGER NOT NULL DEFAULT 1,
  tentativa INTEGER NOT NULL DEFAULT 1,
  data_evento TEXT NOT NULL,
  justificativa TEXT,
  status_evento TEXT NOT NULL,
  protocolo TEXT,
  cstat TEXT,
  xmotivo TEXT,
  xml_envio BLOB,
  xml_envio_hash TEXT,
  xml_retorno BLOB,
  xml_retorno_hash TEXT,
  usuario_id TEXT,
  usuario_nome TEXT,
  tipo_erro TEXT,
  erro_tecnico TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))"));
  // The second statement is two adjacent literals that join into one; a comma between them would
  // execute two broken halves.
  for (const char* indice :
       {"CREATE INDEX IF NOT EXISTS idx_manif_chave ON manifestacao_destinatario_evento(chave_acesso)",
        "CREATE INDEX IF NOT EXISTS idx_manif_chave_evento ON manifestacao_destinatario_evento(empresa_id, ambiente, "
        "chave_acesso, codigo_evento)",
        "CREATE INDEX IF NOT EXISTS idx_manif_empresa_amb ON manifestacao_destinatario_evento(empresa_id, ambiente)"})
    db.execute(QString::fromLatin1(indice));
  // The CREATE statements above leave out motivo_erro and xml_proc, so new tables get them here,
  // after both tables exist.
  completarEstruturaDfe(db);
}

}  // namespace DatabaseMigrations
