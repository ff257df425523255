/*
 * Builds the tables for goods entry and brings existing ones up to the same set of columns. The
 * entry function creates the header and item tables, passes kEnsuredColumns through ensure(),
 * creates the divergence table and the indexes, and ends with the columns of kSettingsColumns.
 * ensure() cuts each array into groups of one table and hands them to addColumnsIfNotExist, which
 * skips columns already there. The order counts, because columns and indexes need their table
 * first. A repeated run leaves tables, columns and indexes that are already in place as they are.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

// One wanted column. Its three texts end up unquoted in "ALTER TABLE table ADD COLUMN column
// definition;", so each must be valid SQL exactly as written.
struct ReceiptCol {
  const char* table;
  const char* column;
  // Type plus constraints. SQLite refuses to add a NOT NULL column without a non-null default, so
  // a NOT NULL entry has to carry a DEFAULT, which also becomes the value seen in existing rows.
  const char* definition;
};

// The pre_entradas rows are absent from the CREATE TABLE below, so even a new database gets those
// columns only from here. The pre_entrada_itens rows are repeated in their CREATE TABLE and matter
// for a table that already existed; change both places together. movimentacoes_estoque and
// contas_pagar are not created in this function, and their rows have no effect while those tables
// do not exist. Keep the rows of one table adjacent, so that they travel in one call.
const ReceiptCol kEnsuredColumns[] = {
    {"pre_entradas", "data_previsao_chegada", "TEXT"},
    {"pre_entradas", "data_chegada", "TEXT"},
    {"pre_entradas", "volumes_recebidos", "INTEGER NOT NULL DEFAULT 0"},
    {"pre_entradas", "condicao_carga", "TEXT"},
    {"pre_entradas", "responsavel_chegada", "TEXT"},
    {"pre_entradas", "observacoes_chegada", "TEXT"},
    {"pre_entradas", "xml_original", "TEXT"},
    {"pre_entradas", "conferencia_iniciada_em", "TEXT"},
    {"pre_entradas", "conferencia_concluida_em", "TEXT"},
    {"pre_entradas", "conferente_id", "TEXT"},
    {"pre_entradas", "conferente_nome", "TEXT"},
    {"pre_entradas", "divergencias_aprovadas", "INTEGER NOT NULL DEFAULT 0"},
    {"pre_entradas", "aprovado_por", "TEXT"},
    {"pre_entradas", "aprovado_em", "TEXT"},
    {"pre_entrada_itens", "quantidade_fisica", "REAL NOT NULL DEFAULT 0.0"},
    {"pre_entrada_itens", "quantidade_avaria", "REAL NOT NULL DEFAULT 0.0"},
    {"pre_entrada_itens", "lote", "TEXT"},
    {"pre_entrada_itens", "data_validade", "TEXT"},
    {"pre_entrada_itens", "lotes_detalhe_json", "TEXT"},
    {"pre_entrada_itens", "destinacao", "TEXT NOT NULL DEFAULT 'REVENDA'"},
    {"pre_entrada_itens", "cfop_entrada_aplicado", "TEXT"},
    {"pre_entrada_itens", "custo_unitario_final_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"pre_entrada_itens", "natureza_operacao", "TEXT"},
    {"pre_entrada_itens", "cfop_entrada_interno", "TEXT"},
    {"pre_entrada_itens", "deposito_local_id", "TEXT NOT NULL DEFAULT 'PADRAO'"},
    {"pre_entrada_itens", "pedido_compra_item_id", "TEXT"},
    {"movimentacoes_estoque", "filial_id", "TEXT"},
    {"movimentacoes_estoque", "armazem_id", "TEXT"},
    {"movimentacoes_estoque", "origem_tipo", "TEXT"},
    {"movimentacoes_estoque", "origem_id", "TEXT"},
    {"contas_pagar", "empresa_id", "TEXT"},
    {"contas_pagar", "filial_id", "TEXT"},
    {"contas_pagar", "usuario_id", "TEXT"},
    {"contas_pagar", "usuario_nome", "TEXT"},
    {"contas_pagar", "origem_tipo", "TEXT"},
    {"contas_pagar", "origem_id", "TEXT"},
    {"contas_pagar", "fornecedor_id", "TEXT"},
    {"contas_pagar", "fornecedor_nome", "TEXT"},
    {"contas_pagar", "documento_numero", "TEXT"},
    {"contas_pagar", "plano_conta_id", "TEXT"},
    {"contas_pagar", "local_conta_id", "TEXT"},
    {"contas_pagar", "data_competencia", "TEXT"},
    {"contas_pagar", "desconto_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"contas_pagar", "juros_multa_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"contas_pagar", "saldo_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"contas_pagar", "forma_pagamento_nome", "TEXT"},
    {"contas_pagar", "motivo_cancelamento", "TEXT"},
    {"contas_pagar", "deletado_em", "TEXT"},
    {"contas_pagar", "deletado_por", "TEXT"},
};

// Kept apart from kEnsuredColumns and applied last. The defaults double as the settings an
// existing row takes on when the column is added, for example 'ASSISTIDA' for
// modo_conferencia_padrao.
const ReceiptCol kSettingsColumns[] = {
    {"compra_configuracoes", "comparar_pedido_compra", "INTEGER NOT NULL DEFAULT 1"},
    {"compra_configuracoes", "modo_conferencia_padrao", "TEXT NOT NULL DEFAULT 'ASSISTIDA'"},
    {"compra_configuracoes", "tolerancia_preco_divergencia_pct", "REAL NOT NULL DEFAULT 0.0"},
    {"compra_configuracoes", "tolerancia_qtd_divergencia_pct", "REAL NOT NULL DEFAULT 0.0"},
    {"compra_configuracoes", "permitir_entrada_sem_pedido", "INTEGER NOT NULL DEFAULT 1"},
    {"compra_configuracoes", "bipar_multiplicador_habilitado", "INTEGER NOT NULL DEFAULT 1"},
};

// Each run of one table's columns at once, in order.
template <std::size_t N>
void ensure(DatabaseExecutor& db, const ReceiptCol (&colunas)[N]) {
  // No increment here: the inner loop moves i. It always takes at least one row, since the row
  // that gave the table name matches itself, so the outer loop cannot stall.
  for (std::size_t i = 0; i < N;) {
    const QString table = QString::fromLatin1(colunas[i].table);
    QList<QPair<QString, QString>> run;
    // The bound is tested before colunas[i] is read, which matters when the last run reaches the
    // end of the array. With kEnsuredColumns the runs are 14, 12, 4 and 19 rows, so i stops at 14,
    // 26, 30 and 49.
    for (; i < N && table == QLatin1String(colunas[i].table); ++i)
      run.append({QString::fromLatin1(colunas[i].column), QString::fromLatin1(colunas[i].definition)});
    // One call per run lets the SQLite path read the table's columns once and send its ALTER
    // statements together. A table split into two runs would still work, with a second read.
    addColumnsIfNotExist(db, table, run);
  }
}

}  // namespace

// Can be run again on the same database. Errors from the CREATE statements are not caught here and
// reach the caller, whereas the column helpers absorb a refused ALTER themselves.
void garantirEstruturaEntradaMercadorias(DatabaseExecutor& db) {
  // IF NOT EXISTS leaves an existing table exactly as it is, so a column added only to this text
  // never reaches a database that already has the table; it needs a row in kEnsuredColumns too.
  // UNIQUE on chave_nfe makes the database refuse a second header with the same key.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS pre_entradas (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  fornecedor_id TEXT,
  fornecedor_cnpj_cpf TEXT,
  fornecedor_razao_social TEXT,
  fornecedor_nome_fantasia TEXT,
  fornecedor_ie TEXT,
  fornecedor_uf TEXT,
  fornecedor_municipio TEXT,
  chave_nfe TEXT NOT NULL UNIQUE,
  numero_nfe TEXT NOT NULL,
  serie TEXT NOT NULL DEFAULT '1',
  data_emissao TEXT NOT NULL,
  valor_total_centavos INTEGER NOT NULL DEFAULT 0,
  valor_produtos_centavos INTEGER NOT NULL DEFAULT 0,
  valor_frete_centavos INTEGER NOT NULL DEFAULT 0,
  valor_seguro_centavos INTEGER NOT NULL DEFAULT 0,
  valor_desconto_centavos INTEGER NOT NULL DEFAULT 0,
  valor_outras_despesas_centavos INTEGER NOT NULL DEFAULT 0,
  valor_st_centavos INTEGER NOT NULL DEFAULT 0,
  valor_ipi_centavos INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'RECEBIDA',
  status_fiscal_nfe TEXT NOT NULL DEFAULT 'AUTORIZADA',
  status_manifestacao TEXT NOT NULL DEFAULT 'SEM_MANIFESTACAO',
  dfe_documento_id TEXT,
  pedido_compra_id TEXT,
  numero_pedido_relacionado TEXT,
  dados_transporte_json TEXT,
  dados_cobranca_json TEXT,
  dados_impostos_json TEXT,
  informacoes_adicionais TEXT,
  deposito_padrao_id TEXT NOT NULL DEFAULT 'PADRAO',
  observacoes TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  processado_em TEXT,
  usuario_id TEXT,
  usuario_nome TEXT,
  terminal TEXT
))"));
  // pre_entrada_id is plain text with no REFERENCES clause, so the database does not tie the life
  // of an item to its header, unlike the divergence table below.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS pre_entrada_itens (
  id TEXT PRIMARY KEY,
  pre_entrada_id TEXT NOT NULL,
  numero_item INTEGER NOT NULL,
  codigo_produto_fornecedor TEXT NOT NULL,
  descricao_xml TEXT NOT NULL,
  ean_xml TEXT,
  ncm_xml TEXT,
  cfop_xml TEXT,
  unidade_xml TEXT NOT NULL DEFAULT 'UN',
  quantidade_xml REAL NOT NULL DEFAULT 1.0,
  valor_unitario_xml_centavos INTEGER NOT NULL DEFAULT 0,
  valor_total_xml_centavos INTEGER NOT NULL DEFAULT 0,
  valor_frete_centavos INTEGER NOT NULL DEFAULT 0,
  valor_seguro_centavos INTEGER NOT NULL DEFAULT 0,
  valor_desconto_centavos INTEGER NOT NULL DEFAULT 0,
  valor_outras_centavos INTEGER NOT NULL DEFAULT 0,
  valor_st_centavos INTEGER NOT NULL DEFAULT 0,
  valor_ipi_centavos INTEGER NOT NULL DEFAULT 0,
  x_ped TEXT,
  n_item_ped TEXT,
  produto_id TEXT,
  produto_codigo_interno TEXT,
  produto_descricao TEXT,
  unidade_estoque TEXT NOT NULL DEFAULT 'UN',
  fator_conversao REAL NOT NULL DEFAULT 1.0,
  quantidade_estoque REAL NOT NULL DEFAULT 1.0,
  custo_unitario_estoque_centavos INTEGER NOT NULL DEFAULT 0,
  quantidade_fisica REAL NOT NULL DEFAULT 0.0,
  quantidade_avaria REAL NOT NULL DEFAULT 0.0,
  lote TEXT,
  data_validade TEXT,
  lotes_detalhe_json TEXT,
  destinacao TEXT NOT NULL DEFAULT 'REVENDA',
  cfop_entrada_aplicado TEXT,
  custo_unitario_final_centavos INTEGER NOT NULL DEFAULT 0,
  natureza_operacao TEXT,
  cfop_entrada_interno TEXT,
  deposito_local_id TEXT NOT NULL DEFAULT 'PADRAO',
  pedido_compra_item_id TEXT,
  status_item TEXT NOT NULL DEFAULT 'OK',
  atualizado_em TEXT NOT NULL
))"));
  // Has to follow both CREATE statements. On a new database an earlier call would find no
  // pre_entradas, skip it silently and leave its 14 extra columns out.
  ensure(db, kEnsuredColumns);

  // Comes after pre_entradas because servers such as PostgreSQL refuse a foreign key to a table
  // that does not exist yet. Where foreign keys are enforced, deleting a header deletes its
  // divergences; item_id has no such link.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS entrada_processo_divergencias (
  id TEXT PRIMARY KEY,
  processo_id TEXT NOT NULL REFERENCES pre_entradas(id) ON DELETE CASCADE,
  item_id TEXT,
  tipo TEXT NOT NULL,
  quantidade_esperada REAL NOT NULL DEFAULT 0.0,
  quantidade_apurada REAL NOT NULL DEFAULT 0.0,
  impacto_financeiro_centavos INTEGER NOT NULL DEFAULT 0,
  motivo TEXT,
  status TEXT NOT NULL DEFAULT 'PENDENTE',
  responsavel_aprovacao TEXT,
  aprovado_em TEXT,
  criado_em TEXT NOT NULL
))"));
  // Serves the lookup by process and also the cascade, which must find the child rows of a deleted
  // header.
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ent_div_proc ON entrada_processo_divergencias(processo_id)"));
  // the reads of a note's entry: its items, the notes of its issuer (by registration and by the
  // document the note names) and the supplier by its document, each on its index whatever the
  // history's size
  for (const char* indice :
       {"CREATE INDEX IF NOT EXISTS idx_pre_itens_entrada ON pre_entrada_itens(pre_entrada_id)",
        "CREATE INDEX IF NOT EXISTS idx_pre_entradas_status ON pre_entradas(status)",
        "CREATE INDEX IF NOT EXISTS idx_pre_entradas_empresa ON pre_entradas(empresa_id)",
        "CREATE INDEX IF NOT EXISTS idx_pre_entradas_fornecedor ON pre_entradas(fornecedor_id)",
        "CREATE INDEX IF NOT EXISTS idx_pre_entradas_emitente ON pre_entradas(fornecedor_cnpj_cpf)"})
    db.execute(QString::fromLatin1(indice));
  // The supplier table is not created here. _getTableColumns gives an empty set for a missing
  // table, so this one test covers both a missing table and a missing column, either of which
  // would make CREATE INDEX throw. The returned names are lower-cased, so the name tested must be
  // in lower case.
  if (_getTableColumns(db, QStringLiteral("fornecedores")).contains(QStringLiteral("cnpj_cpf")))
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fornecedores_cnpj_cpf ON fornecedores(cnpj_cpf)"));

  ensure(db, kSettingsColumns);
  SchemaSupport::log(QStringLiteral("[Migration] Módulo Entrada de Mercadorias (5 Etapas) garantido com sucesso."));
}

}  // namespace DatabaseMigrations
