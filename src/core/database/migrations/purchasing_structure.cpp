#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {

// one row per supplier invoice already in stock; the company's own, like the receipts
const CompanyTables::Registro kTabelasDaEmpresaCompras{CompanyTables::Papel::daEmpresa, {{"notas_entrada_estoque", 5}}};

const char* const kPurchasingTables[] = {
    R"(CREATE TABLE IF NOT EXISTS produto_fornecedor (
  id TEXT PRIMARY KEY,
  produto_id TEXT NOT NULL REFERENCES produtos(id) ON DELETE RESTRICT,
  fornecedor_id TEXT NOT NULL REFERENCES fornecedores(id) ON DELETE RESTRICT,
  codigo_no_fornecedor TEXT,
  preco_custo_centavos INTEGER NOT NULL DEFAULT 0,
  prazo_entrega_dias INTEGER NOT NULL DEFAULT 3,
  multiplo_embalagem REAL NOT NULL DEFAULT 1.0,
  quantidade_minima_compra REAL NOT NULL DEFAULT 1.0,
  preferencial INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  deletado_em TEXT
))",
    "CREATE INDEX IF NOT EXISTS idx_prod_forn_prod ON produto_fornecedor(produto_id)",
    "CREATE INDEX IF NOT EXISTS idx_prod_forn_forn ON produto_fornecedor(fornecedor_id)",
    R"(CREATE TABLE IF NOT EXISTS compra_configuracoes (
  id TEXT PRIMARY KEY,
  cobertura_dias_padrao INTEGER DEFAULT 30,
  prazo_entrega_padrao_dias INTEGER DEFAULT 3,
  estoque_seguranca_dias_padrao INTEGER DEFAULT 3,
  frequencia_revisao_dias INTEGER DEFAULT 7,
  periodo_analise_vendas_dias INTEGER DEFAULT 90,
  peso_venda_7d REAL DEFAULT 0.50,
  peso_venda_30d REAL DEFAULT 0.35,
  peso_venda_90d REAL DEFAULT 0.15,
  considerar_pedidos_abertos INTEGER DEFAULT 1,
  considerar_devolucoes INTEGER DEFAULT 1,
  considerar_perdas INTEGER DEFAULT 1,
  bloquear_pedidos_excesso INTEGER DEFAULT 1,
  comparar_pedido_compra INTEGER DEFAULT 1,
  modo_conferencia_padrao TEXT DEFAULT 'ASSISTIDA',
  tolerancia_preco_divergencia_pct REAL DEFAULT 0.0,
  tolerancia_qtd_divergencia_pct REAL DEFAULT 0.0,
  permitir_entrada_sem_pedido INTEGER DEFAULT 1,
  bipar_multiplicador_habilitado INTEGER DEFAULT 1,
  atualizado_em TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS pedidos_compra (
  id TEXT PRIMARY KEY,
  numero_pedido TEXT NOT NULL,
  fornecedor_id TEXT NOT NULL REFERENCES fornecedores(id),
  fornecedor_nome TEXT,
  status TEXT NOT NULL DEFAULT 'RASCUNHO',
  data_emissao TEXT NOT NULL,
  previsao_entrega TEXT,
  total_itens_centavos INTEGER NOT NULL DEFAULT 0,
  frete_centavos INTEGER NOT NULL DEFAULT 0,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  outras_despesas_centavos INTEGER NOT NULL DEFAULT 0,
  total_pedido_centavos INTEGER NOT NULL DEFAULT 0,
  forma_pagamento TEXT,
  condicao_pagamento TEXT,
  observacoes TEXT,
  sugestao_origem_id TEXT,
  usuario_id TEXT,
  usuario_nome TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  cancelado_em TEXT,
  motivo_cancelamento TEXT
))",
    "CREATE INDEX IF NOT EXISTS idx_pedidos_compra_forn ON pedidos_compra(fornecedor_id)",
    "CREATE INDEX IF NOT EXISTS idx_pedidos_compra_status ON pedidos_compra(status)",
    "CREATE INDEX IF NOT EXISTS idx_pedidos_compra_numero ON pedidos_compra(numero_pedido)",
    R"(CREATE TABLE IF NOT EXISTS pedido_compra_itens (
  id TEXT PRIMARY KEY,
  pedido_id TEXT NOT NULL REFERENCES pedidos_compra(id) ON DELETE RESTRICT,
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  codigo_produto TEXT NOT NULL,
  codigo_no_fornecedor TEXT,
  descricao_produto TEXT NOT NULL,
  unidade TEXT NOT NULL DEFAULT 'UN',
  quantidade_pedida REAL NOT NULL DEFAULT 0.0,
  quantidade_recebida REAL NOT NULL DEFAULT 0.0,
  preco_custo_unitario_centavos INTEGER NOT NULL DEFAULT 0,
  total_item_centavos INTEGER NOT NULL DEFAULT 0,
  multiplo_embalagem REAL NOT NULL DEFAULT 1.0,
  status_item TEXT NOT NULL DEFAULT 'PENDENTE'
))",
    R"(CREATE TABLE IF NOT EXISTS pedido_compra_recebimentos (
  id TEXT PRIMARY KEY,
  pedido_id TEXT NOT NULL REFERENCES pedidos_compra(id),
  numero_nota_fiscal TEXT,
  chave_acesso_nfe TEXT,
  data_recebimento TEXT NOT NULL,
  valor_total_nota_centavos INTEGER NOT NULL DEFAULT 0,
  usuario_id TEXT,
  usuario_nome TEXT,
  observacoes TEXT,
  criado_em TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS pedido_compra_recebimento_itens (
  id TEXT PRIMARY KEY,
  recebimento_id TEXT NOT NULL REFERENCES pedido_compra_recebimentos(id) ON DELETE RESTRICT,
  pedido_item_id TEXT NOT NULL REFERENCES pedido_compra_itens(id),
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  quantidade_recebida REAL NOT NULL DEFAULT 0.0,
  preco_custo_aplicado_centavos INTEGER NOT NULL DEFAULT 0,
  atualizar_custo_produto INTEGER NOT NULL DEFAULT 1,
  lote TEXT,
  data_validade TEXT
))",
    // the access key of every supplier invoice that entered stock, taken first by the order receipt
    // and by the final entry of an imported note: of two at once on one key, the second meets the
    // key and is refused
    R"(CREATE TABLE IF NOT EXISTS notas_entrada_estoque (
  chave_nfe TEXT PRIMARY KEY,
  origem_tipo TEXT NOT NULL,
  origem_id TEXT NOT NULL,
  criado_em TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS idx_pc_rec_pedido ON pedido_compra_recebimentos(pedido_id)",
    "CREATE INDEX IF NOT EXISTS idx_pc_rec_chave ON pedido_compra_recebimentos(chave_acesso_nfe)",
    "CREATE INDEX IF NOT EXISTS idx_rec_item_rec ON pedido_compra_recebimento_itens(recebimento_id)",
    "CREATE INDEX IF NOT EXISTS idx_rec_item_prod ON pedido_compra_recebimento_itens(produto_id)",
    R"(CREATE TABLE IF NOT EXISTS sugestao_compra (
  id TEXT PRIMARY KEY,
  data_geracao TEXT NOT NULL,
  parametros_json TEXT NOT NULL,
  total_sugerido_centavos INTEGER DEFAULT 0,
  total_itens_sugeridos INTEGER DEFAULT 0,
  status TEXT DEFAULT 'GERADA',
  usuario_id TEXT,
  criado_em TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS sugestao_compra_itens (
  id TEXT PRIMARY KEY,
  sugestao_id TEXT NOT NULL REFERENCES sugestao_compra(id) ON DELETE RESTRICT,
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  fornecedor_id TEXT REFERENCES fornecedores(id),
  fornecedor_nome TEXT,
  estoque_atual REAL NOT NULL,
  estoque_minimo REAL NOT NULL,
  estoque_transito REAL DEFAULT 0.0,
  venda_media_diaria REAL DEFAULT 0.0,
  previsao_dias_cobertura REAL DEFAULT 0.0,
  dias_cobertura_alvo INTEGER NOT NULL,
  lead_time_dias INTEGER NOT NULL,
  estoque_seguranca REAL NOT NULL,
  ponto_pedido REAL NOT NULL,
  necessidade_bruta REAL NOT NULL,
  quantidade_sugerida REAL NOT NULL,
  quantidade_aprovada REAL NOT NULL,
  custo_unitario_centavos INTEGER NOT NULL,
  custo_total_centavos INTEGER NOT NULL,
  criticidade TEXT NOT NULL,
  motivo_sugestao TEXT,
  aprovado_para_pedido INTEGER DEFAULT 1
))",
};

}  // namespace

void _criarIndicesPerformance(DatabaseExecutor& db) {
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vendas_caixa_status ON vendas(caixa_id, status)"));
  // its first column answers every read of a session's sales: an index of the session alone
  // only cost one more entry per sale
  db.execute(QStringLiteral("DROP INDEX IF EXISTS idx_vendas_caixa"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vendas_status_caixa_data ON vendas(status, caixa_id, data_hora)"));
  // the history's totals and count read this index alone, never the sales' rows
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_vendas_status_total ON vendas(status, deletado_em, total_centavos)"));
  // the same within a store, as the history always filters (the count, the discarded rows and
  // the finished total), and its page newest first; a new file gets the store column, and
  // these, from the column pass of its first open
  if (_getTableColumns(db, QStringLiteral("vendas")).contains(QStringLiteral("filial_id"))) {
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vendas_filial_status_total ON vendas(filial_id, status, "
                       "deletado_em, total_centavos)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vendas_filial_data ON vendas(filial_id, data_hora)"));
  }
  // one index on the sale's lines by sale (the base table's); a second copy of it only made
  // every line written cost one more index entry, and holds nothing an index rebuild lacks
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_itens_venda ON venda_itens(venda_id)"));
  db.execute(QStringLiteral("DROP INDEX IF EXISTS idx_venda_itens_venda_id"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_entity_id ON sync_outbox(entity, entity_id)"));
  // the push reads each status's oldest rows in order and stops at its batch
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_status_criado ON sync_outbox(status, created_at)"));
  // its first column answers every read by status: an index of the status alone only cost one
  // more entry per queued change
  db.execute(QStringLiteral("DROP INDEX IF EXISTS idx_outbox_status"));
}

void _criarTabelasModuloCompras(DatabaseExecutor& db, const QString& dbPath) {
  const QString agora = SchemaSupport::agoraIsoUtc();
  addColumnIfNotExists(db, QStringLiteral("fornecedores"), QStringLiteral("codigo"), QStringLiteral("TEXT"));
  db.insert(QStringLiteral("fornecedores"),
            {{QStringLiteral("id"), QStringLiteral("SEM_FORNECEDOR")},
             {QStringLiteral("codigo"), QStringLiteral("000")},
             {QStringLiteral("razao_social"), QStringLiteral("Diversos / A Definir")},
             {QStringLiteral("nome_fantasia"), QStringLiteral("Diversos / A Definir")},
             {QStringLiteral("ativo"), 1},
             {QStringLiteral("version"), 1},
             {QStringLiteral("criado_em"), agora},
             {QStringLiteral("atualizado_em"), agora}},
            ConflictAlgorithm::Ignore);
  for (const char* sql : kPurchasingTables) db.execute(QString::fromUtf8(sql));
  if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM compra_configuracoes")).value_or(0) == 0) {
    db.insert(QStringLiteral("compra_configuracoes"),
              {{QStringLiteral("id"), QStringLiteral("padrao")}, {QStringLiteral("atualizado_em"), agora}});
  }
  _criarIndicesPerformance(db);
  GuardState::markEnsured(dbPath);
}

}  // namespace DatabaseMigrations
