/*
 * Builds the local tables of the restaurant module, from areas and tables through tabs, orders,
 * recipes, combos and delivery to reservations and waste, and extends the products table with the
 * columns the kitchen and menu need. The single public function runs the SQL of areas and tables
 * itself, then the statements of a constant array in order, then the product columns. The new
 * tables declare no foreign keys among themselves, so links such as pedido_id are kept by the code
 * that writes them. An error while creating tables reaches the caller, while one on the product
 * columns is logged.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

// the menu's combos: not synchronised entities, one company's rows
const CompanyTables::Registro kTabelasCombos{CompanyTables::Papel::daEmpresa,
                                             {{"restaurante_combo_itens", 4}, {"restaurante_combos", 3}}};

// One SQL statement per entry, run from top to bottom, so an index must stand after the table it
// names. Each entry needs IF NOT EXISTS, as the whole array is run again on every call. A changed
// column list here has no effect on a table that already exists; that needs an ALTER as done for
// produtos below. Amounts are whole centavos, so 12.50 is stored as 1250, while quantities are
// REAL to allow fractions such as 0.5. Index names are shared by the whole database, so a new one
// must not repeat a name used elsewhere: SQLite would skip it silently.
const char* const kOtherTables[] = {
    R"(CREATE TABLE IF NOT EXISTS restaurante_comandas (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  filial_id TEXT,
  numero TEXT NOT NULL,
  tipo TEXT NOT NULL DEFAULT 'INDIVIDUAL',
  mesa_id TEXT,
  cliente_id TEXT,
  cliente_nome TEXT,
  garcom_id TEXT,
  garcom_nome TEXT,
  status TEXT NOT NULL DEFAULT 'ABERTA',
  total_centavos INTEGER NOT NULL DEFAULT 0,
  aberto_em TEXT NOT NULL,
  fechado_em TEXT,
  observacao TEXT
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_cmd_num ON restaurante_comandas(numero)",
    "CREATE INDEX IF NOT EXISTS idx_rest_cmd_stat ON restaurante_comandas(status)",
    "CREATE INDEX IF NOT EXISTS idx_rest_cmd_mesa ON restaurante_comandas(mesa_id)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_pedidos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  filial_id TEXT,
  comanda_id TEXT,
  mesa_id TEXT,
  mesa_numero INTEGER,
  canal TEXT NOT NULL DEFAULT 'SALAO',
  numero_pedido INTEGER NOT NULL,
  garcom_id TEXT,
  garcom_nome TEXT,
  cliente_nome TEXT,
  cliente_telefone TEXT,
  status TEXT NOT NULL DEFAULT 'RECEBIDO',
  subtotal_centavos INTEGER NOT NULL DEFAULT 0,
  taxa_servico_centavos INTEGER NOT NULL DEFAULT 0,
  taxa_entrega_centavos INTEGER NOT NULL DEFAULT 0,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  total_centavos INTEGER NOT NULL DEFAULT 0,
  observacao TEXT,
  venda_id TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_ped_stat ON restaurante_pedidos(status)",
    "CREATE INDEX IF NOT EXISTS idx_rest_ped_canal ON restaurante_pedidos(canal)",
    "CREATE INDEX IF NOT EXISTS idx_rest_ped_mesa ON restaurante_pedidos(mesa_id)",
    "CREATE INDEX IF NOT EXISTS idx_rest_ped_cmd ON restaurante_pedidos(comanda_id)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_pedido_itens (
  id TEXT PRIMARY KEY,
  pedido_id TEXT NOT NULL,
  produto_id TEXT NOT NULL,
  codigo_produto TEXT NOT NULL,
  descricao_produto TEXT NOT NULL,
  quantidade REAL NOT NULL DEFAULT 1.0,
  preco_unitario_centavos INTEGER NOT NULL DEFAULT 0,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  total_centavos INTEGER NOT NULL DEFAULT 0,
  setor_producao TEXT NOT NULL DEFAULT 'COZINHA',
  status_producao TEXT NOT NULL DEFAULT 'RECEBIDO',
  observacoes TEXT,
  criado_em TEXT NOT NULL,
  iniciado_em TEXT,
  pronto_em TEXT,
  entregue_em TEXT,
  cancelado_em TEXT,
  motivo_cancelamento TEXT
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_item_ped ON restaurante_pedido_itens(pedido_id)",
    "CREATE INDEX IF NOT EXISTS idx_rest_item_prod ON restaurante_pedido_itens(produto_id)",
    "CREATE INDEX IF NOT EXISTS idx_rest_item_stat ON restaurante_pedido_itens(status_producao)",
    "CREATE INDEX IF NOT EXISTS idx_rest_item_setor ON restaurante_pedido_itens(setor_producao)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_pedido_item_adicionais (
  id TEXT PRIMARY KEY,
  pedido_item_id TEXT NOT NULL,
  grupo_id TEXT,
  nome_grupo TEXT NOT NULL,
  complemento_id TEXT,
  nome_complemento TEXT NOT NULL,
  quantidade REAL NOT NULL DEFAULT 1.0,
  preco_unitario_centavos INTEGER NOT NULL DEFAULT 0,
  total_centavos INTEGER NOT NULL DEFAULT 0
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_adic_item ON restaurante_pedido_item_adicionais(pedido_item_id)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_grupos_complementos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  nome TEXT NOT NULL,
  obrigatorio INTEGER NOT NULL DEFAULT 0,
  min_qtd INTEGER NOT NULL DEFAULT 0,
  max_qtd INTEGER NOT NULL DEFAULT 1,
  ordem INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_complemento_itens (
  id TEXT PRIMARY KEY,
  grupo_id TEXT NOT NULL,
  produto_id_insumo TEXT,
  nome TEXT NOT NULL,
  preco_adicional_centavos INTEGER NOT NULL DEFAULT 0,
  ordem INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_comp_grp ON restaurante_complemento_itens(grupo_id)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_produto_complementos (
  produto_id TEXT NOT NULL,
  grupo_id TEXT NOT NULL,
  PRIMARY KEY (produto_id, grupo_id)
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_fichas_tecnicas (
  id TEXT PRIMARY KEY,
  produto_id TEXT NOT NULL UNIQUE,
  rendimento REAL NOT NULL DEFAULT 1.0,
  custo_total_centavos INTEGER NOT NULL DEFAULT 0,
  instrucoes_preparo TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_ficha_tecnica_itens (
  id TEXT PRIMARY KEY,
  ficha_tecnica_id TEXT NOT NULL,
  ingrediente_produto_id TEXT NOT NULL,
  descricao_ingrediente TEXT NOT NULL,
  quantidade REAL NOT NULL DEFAULT 1.0,
  unidade_medida TEXT NOT NULL DEFAULT 'UN',
  fator_perda REAL NOT NULL DEFAULT 0.0,
  custo_unitario_centavos INTEGER NOT NULL DEFAULT 0,
  custo_total_centavos INTEGER NOT NULL DEFAULT 0
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_ft_itens ON restaurante_ficha_tecnica_itens(ficha_tecnica_id)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_combos (
  id TEXT PRIMARY KEY,
  produto_id TEXT NOT NULL,
  nome TEXT NOT NULL,
  descricao TEXT,
  preco_combo_centavos INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_combo_itens (
  id TEXT PRIMARY KEY,
  combo_id TEXT NOT NULL,
  produto_id TEXT NOT NULL,
  descricao_produto TEXT,
  quantidade REAL NOT NULL DEFAULT 1.0,
  preco_original_centavos INTEGER NOT NULL DEFAULT 0,
  permite_substituicao INTEGER NOT NULL DEFAULT 0
))",
    "CREATE INDEX IF NOT EXISTS idx_rest_combo_itens ON restaurante_combo_itens(combo_id)",
    R"(CREATE TABLE IF NOT EXISTS restaurante_areas_entrega (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  bairro TEXT NOT NULL,
  regiao TEXT,
  taxa_centavos INTEGER NOT NULL DEFAULT 0,
  pedido_minimo_centavos INTEGER NOT NULL DEFAULT 0,
  tempo_estimado_minutos INTEGER NOT NULL DEFAULT 40,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_entregadores (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  nome TEXT NOT NULL,
  telefone TEXT NOT NULL,
  veiculo TEXT,
  placa TEXT,
  taxa_remuneracao_centavos INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_delivery_detalhes (
  id TEXT PRIMARY KEY,
  pedido_id TEXT NOT NULL UNIQUE,
  cliente_id TEXT,
  cliente_nome TEXT NOT NULL,
  telefone TEXT NOT NULL,
  cep TEXT,
  logradouro TEXT NOT NULL,
  numero TEXT NOT NULL,
  complemento TEXT,
  bairro TEXT NOT NULL,
  ponto_referencia TEXT,
  taxa_entrega_centavos INTEGER NOT NULL DEFAULT 0,
  entregador_id TEXT,
  entregador_nome TEXT,
  forma_pagamento_prevista TEXT,
  troco_para_centavos INTEGER,
  previsao_entrega TEXT,
  saiu_entrega_em TEXT,
  entregue_em TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_reservas (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  cliente_nome TEXT NOT NULL,
  telefone TEXT NOT NULL,
  data_hora TEXT NOT NULL,
  quantidade_pessoas INTEGER NOT NULL DEFAULT 2,
  mesa_id TEXT,
  mesa_numero INTEGER,
  ambiente_id TEXT,
  ambiente_nome TEXT,
  status TEXT NOT NULL DEFAULT 'CONFIRMADA',
  observacao TEXT,
  criado_em TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_fila_espera (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  cliente_nome TEXT NOT NULL,
  telefone TEXT NOT NULL,
  quantidade_pessoas INTEGER NOT NULL DEFAULT 2,
  status TEXT NOT NULL DEFAULT 'AGUARDANDO',
  criado_em TEXT NOT NULL,
  chamado_em TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS restaurante_desperdicios (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  produto_id TEXT NOT NULL,
  descricao_produto TEXT NOT NULL,
  quantidade REAL NOT NULL DEFAULT 0.0,
  unidade TEXT NOT NULL DEFAULT 'UN',
  custo_centavos INTEGER NOT NULL DEFAULT 0,
  motivo TEXT NOT NULL,
  usuario_id TEXT,
  usuario_nome TEXT,
  data_hora TEXT NOT NULL
))",
};

}  // namespace

// Can be called again on a database that already has the structure: tables and indexes are skipped
// when present, product columns are compared first, and no row is inserted, changed or removed by
// these statements, apart from the defaults that new product columns give to existing products.
// The order matters only between a table and its indexes, since no table here references another.
void garantirEstruturaRestaurante(DatabaseExecutor& db) {
  // A row inserted without empresa_id gets the placeholder 'empresa_padrao', so code that knows
  // the company has to pass it explicitly. criado_em has no default, and an insert that omits it
  // is refused.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS restaurante_ambientes (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  filial_id TEXT,
  nome TEXT NOT NULL,
  descricao TEXT,
  ordem INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL
))"));
  // Supports reading the areas of one company. It comes after the table because SQLite cannot
  // index a table that does not exist yet.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rest_amb_emp ON restaurante_ambientes(empresa_id)"));
  // no seeded rows here: a file does not know its company yet, and rows of a placeholder company
  // would reach the server as everyone's. The company's area and tables are made when its
  // restaurant opens (RestauranteDadosIniciais); rows older files were seeded with stay.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS restaurante_mesas (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL DEFAULT 'empresa_padrao',
  filial_id TEXT,
  ambiente_id TEXT NOT NULL,
  numero INTEGER NOT NULL,
  capacidade INTEGER NOT NULL DEFAULT 4,
  status TEXT NOT NULL DEFAULT 'LIVRE',
  pos_x REAL NOT NULL DEFAULT 0.0,
  pos_y REAL NOT NULL DEFAULT 0.0,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL
))"));
  // Finds the tables of one area. ambiente_id is NOT NULL but not a foreign key, so removing an
  // area leaves its tables behind unless the calling code handles them.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rest_mesas_amb ON restaurante_mesas(ambiente_id)"));
  // A plain index, not a UNIQUE one: the database accepts two tables with the number 1, for
  // instance in different areas or companies, and a lookup by number alone can return several
  // rows.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rest_mesas_num ON restaurante_mesas(numero)"));
  // status is free text with the default 'LIVRE' and no CHECK, so a misspelt value would be stored
  // and simply not be found by a filter on the right one.
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rest_mesas_stat ON restaurante_mesas(status)"));
  // The entries are plain char strings, so they are converted from UTF-8 here instead of being
  // wrapped in QStringLiteral. This loop is outside the try block: the first statement that throws
  // ends the method, and neither the remaining tables nor the product columns are handled in that
  // call.
  for (const char* sql : kOtherTables) db.execute(QString::fromUtf8(sql));

  // produtos is not created here, so its extension is kept apart from the restaurant tables: a
  // problem with it is logged and does not undo or block what was created above.
  try {
    QSet<QString> cols;
    for (const DbRow& row : db.rawQuery(QStringLiteral("PRAGMA table_info('produtos')"))) {
      cols.insert(row.value(QStringLiteral("name")).toString());
    }
    // Every definition is NOT NULL with a default, which SQLite requires when adding such a column
    // to an existing table. Products already registered therefore read as made in 'COZINHA',
    // taking 15 minutes, without complements and available on the menu. The sector default is the
    // same as that of setor_producao in restaurante_pedido_itens; change both together.
    for (const auto& [column, definition] :
         QList<QPair<QString, QString>>{{"setor_producao", "TEXT NOT NULL DEFAULT 'COZINHA'"},
                                        {"tempo_preparo_minutos", "INTEGER NOT NULL DEFAULT 15"},
                                        {"permite_complementos", "INTEGER NOT NULL DEFAULT 0"},
                                        {"disponivel_cardapio", "INTEGER NOT NULL DEFAULT 1"}}) {
      // Lets a partly extended table be completed: if setor_producao and tempo_preparo_minutos are
      // there, just the other two are added. Without the check the first existing column would
      // throw and the ones after it would be skipped.
      if (!cols.contains(column)) {
        // Column names and definitions cannot be bound as SQL parameters, so they are put into the
        // text; both come from the fixed list above, and no outside value should be added to it.
        db.execute(QStringLiteral("ALTER TABLE produtos ADD COLUMN %1 %2").arg(column, definition));
      }
    }
  } catch (const std::exception& e) {
    // The error ends here, so the caller does not learn of it except through the log. The next
    // call reads the columns again and tries those still absent.
    SchemaSupport::log(QStringLiteral("[Migration] Erro ao estender colunas de restaurante em produtos: %1")
                           .arg(GuardState::describe(e)));
  }
  // Reached once all the table statements have run without throwing. It does not speak for the
  // product columns, which report a failure in their own message above.
  SchemaSupport::log(QStringLiteral("[Migration] Módulo Restaurante garantido com sucesso."));
}

}  // namespace DatabaseMigrations
