/*
 * Holds the base schema as data: the CREATE TABLE text and index statements of each base table,
 * and a separate list of columns added on top of them. The table list is built once, and lookups
 * by name return pointers into it. currentCreate joins the two sources: it reads the column names
 * out of the CREATE text with columnsOf and appends the added columns that are not there yet. The
 * functions only return text and lists, and running the SQL is left to the caller. Because the SQL
 * is also parsed here, its layout has to stay within what columnsOf can read.
 */
#include "core/database/migrations/base_schema_ddl.h"

#include "core/database/company_tables.h"

namespace BaseSchemaDdl {
namespace {

// the outbox and the sync cursor belong to the company whose rows they carry
const CompanyTables::Registro kTabelasDaEmpresaBase{CompanyTables::Papel::daEmpresa,
                                                    {{"sync_outbox", 8}, {"sync_state", 1}}};
// Nothing below reads this object; it is there for what its constructor does during static
// initialisation, so no function here has to be called to give estados and cidades their role.
const CompanyTables::Registro kTabelasCompartilhadasBase{CompanyTables::Papel::compartilhada,
                                                         {{"estados", 1}, {"cidades", 1}}};

// Each entry is the name, the CREATE text and the list of index statements. The raw strings end
// right after the table's closing parenthesis, which columnsOf and currentCreate look for as the
// last one in the text. Keep SQL comments out of them: a comma or parenthesis inside one would be
// read as part of the column list.
QList<Table> build() {
  QList<Table> t;
  // The index on nome is not unique, so two categories may share a name. criado_em and
  // atualizado_em have no default and must come with each insert. The columns for who created or
  // changed the row are in addedColumns.
  t.append({QStringLiteral("categorias"),
            QStringLiteral(R"(CREATE TABLE categorias (
  id TEXT PRIMARY KEY,
  sync_id TEXT,
  nome TEXT NOT NULL,
  icone TEXT NOT NULL DEFAULT 'category',
  cor_hex TEXT NOT NULL DEFAULT '#16A34A',
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_categorias_nome ON categorias(nome)")}});
  // Prices are whole cents, so 12.34 is stored as 1234, while stock and quantities are REAL and
  // may be fractions. The wholesale and promotional prices can be NULL, which is distinct from a
  // price of 0. Neither code is unique: two rows with the same codigo_barras are accepted, as
  // happens when two terminals register the same product. Deleting a category leaves its products
  // with a NULL categoria_id, provided SQLite's foreign key enforcement is on.
  t.append({QStringLiteral("produtos"),
            QStringLiteral(R"(CREATE TABLE produtos (
  id TEXT PRIMARY KEY,
  sync_id TEXT,
  codigo_interno TEXT NOT NULL,
  codigo_barras TEXT,
  descricao TEXT NOT NULL,
  categoria_id TEXT REFERENCES categorias(id) ON DELETE SET NULL,
  preco_custo_centavos INTEGER NOT NULL DEFAULT 0,
  preco_venda_centavos INTEGER NOT NULL DEFAULT 0,
  preco_atacado_centavos INTEGER,
  quantidade_atacado REAL,
  preco_promocional_centavos INTEGER,
  promocao_inicio TEXT,
  promocao_fim TEXT,
  estoque REAL NOT NULL DEFAULT 0.0,
  estoque_minimo REAL NOT NULL DEFAULT 0.0,
  unidade TEXT NOT NULL DEFAULT 'UN',
  tipo_produto TEXT NOT NULL DEFAULT 'MERCADORIA',
  tem_grade INTEGER NOT NULL DEFAULT 0,
  data_validade TEXT,
  lote TEXT,
  foto_path TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_produtos_codigo_interno ON produtos(codigo_interno)"),
             QStringLiteral("CREATE INDEX idx_produtos_codigo_barras ON produtos(codigo_barras)"),
             QStringLiteral("CREATE INDEX idx_produtos_descricao ON produtos(descricao)"),
             QStringLiteral("CREATE INDEX idx_produtos_categoria ON produtos(categoria_id)")}});
  // With foreign keys enforced, deleting a product row deletes its image rows too, unlike
  // produto_embalagens, which blocks the deletion. This covers the rows only; SQL does not touch
  // the files that the paths point to. The index on product_id and is_primary is not unique, and
  // is_primary defaults to 1, so the table itself accepts several primary images for one product.
  t.append({QStringLiteral("product_images"),
            QStringLiteral(R"(CREATE TABLE product_images (
  id TEXT PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  product_id TEXT NOT NULL REFERENCES produtos(id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  relative_path TEXT NOT NULL,
  thumb_relative_path TEXT,
  remote_key TEXT,
  mime_type TEXT NOT NULL DEFAULT 'image/jpeg',
  file_size INTEGER NOT NULL DEFAULT 0,
  width INTEGER,
  height INTEGER,
  hash_sha256 TEXT NOT NULL DEFAULT '',
  version INTEGER NOT NULL DEFAULT 1,
  is_primary INTEGER NOT NULL DEFAULT 1,
  sync_status TEXT NOT NULL DEFAULT 'LOCAL_ONLY',
  last_synced_at TEXT,
  criado_em TEXT NOT NULL,
  criado_por TEXT,
  atualizado_em TEXT NOT NULL,
  atualizado_por TEXT,
  deletado_em TEXT,
  deletado_por TEXT,
  delete_reason TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_product_images_prod ON product_images(product_id)"),
             QStringLiteral("CREATE INDEX idx_product_images_uuid ON product_images(uuid)"),
             QStringLiteral("CREATE INDEX idx_product_images_primary ON product_images(product_id, is_primary)")}});
  // RESTRICT means a product that still has packagings cannot be deleted while foreign keys are
  // enforced. preco_venda_centavos may be NULL here, although the column of the same name in
  // produtos may not. The barcode is required but not unique, neither within this table nor
  // against produtos.
  t.append({QStringLiteral("produto_embalagens"),
            QStringLiteral(R"(CREATE TABLE produto_embalagens (
  id TEXT PRIMARY KEY,
  produto_id TEXT NOT NULL REFERENCES produtos(id) ON DELETE RESTRICT,
  codigo_barras TEXT NOT NULL,
  tipo_embalagem TEXT NOT NULL,
  descricao_embalagem TEXT NOT NULL,
  fator_conversao REAL NOT NULL DEFAULT 1.0,
  preco_venda_centavos INTEGER,
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))"),
            {QStringLiteral("CREATE INDEX idx_embalagens_prod ON produto_embalagens(produto_id)"),
             QStringLiteral("CREATE INDEX idx_embalagens_barras ON produto_embalagens(codigo_barras)")}});
  // This is the layout seedPaymentMethods meets when a file is created: keys of the standard list
  // that are not columns here, such as acrescimo_ativo if given, are dropped before the insert.
  // The id is the only unique column, so a repeated method is recognised by its id and not by its
  // name.
  t.append({QStringLiteral("formas_pagamento"),
            QStringLiteral(R"(CREATE TABLE formas_pagamento (
  id TEXT PRIMARY KEY,
  nome TEXT NOT NULL,
  tipo TEXT NOT NULL,
  icone TEXT NOT NULL,
  cor_hex TEXT NOT NULL,
  permite_troco INTEGER NOT NULL DEFAULT 0,
  exige_cliente INTEGER NOT NULL DEFAULT 0,
  atalho_teclado TEXT,
  tipo_taxa TEXT NOT NULL DEFAULT 'NENHUMA',
  taxa_percentual REAL NOT NULL DEFAULT 0.0,
  usar_venda INTEGER NOT NULL DEFAULT 1,
  usar_compra INTEGER NOT NULL DEFAULT 1,
  ordem INTEGER NOT NULL DEFAULT 0,
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {}});
  // login is unique under SQLite's default comparison, which is case-sensitive, so admin and Admin
  // would be two users. A row with deletado_em filled in still occupies its login. permissoes_json
  // has no default, so an insert must supply it; the seed writes an object with the lists modulos
  // and acoes.
  t.append({QStringLiteral("usuarios"),
            QStringLiteral(R"(CREATE TABLE usuarios (
  id TEXT PRIMARY KEY,
  nome TEXT NOT NULL,
  login TEXT NOT NULL UNIQUE,
  senha TEXT NOT NULL,
  cargo TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1,
  is_admin INTEGER NOT NULL DEFAULT 0,
  permissoes_json TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {}});
  // Opening and current balance are separate stored numbers, both starting at 0. No constraint or
  // trigger here derives one from the other, so setting saldo_inicial_centavos alone leaves
  // saldo_atual_centavos unchanged.
  t.append({QStringLiteral("locais_conta"),
            QStringLiteral(R"(CREATE TABLE locais_conta (
  id TEXT PRIMARY KEY,
  codigo TEXT,
  nome TEXT NOT NULL,
  descricao TEXT,
  tipo TEXT NOT NULL DEFAULT 'CAIXA_FISICO',
  banco_nome TEXT,
  agencia TEXT,
  conta TEXT,
  saldo_inicial_centavos INTEGER NOT NULL DEFAULT 0,
  saldo_atual_centavos INTEGER NOT NULL DEFAULT 0,
  cor_hex TEXT NOT NULL DEFAULT '#16A34A',
  icone TEXT NOT NULL DEFAULT 'account_balance',
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {}});
  // The base layout is a flat list of accounts. The columns that describe levels and posting
  // rules, such as nivel, classificacao and permite_lancamento, come from addedColumns with
  // defaults that also fill rows made before them.
  t.append({QStringLiteral("plano_contas"),
            QStringLiteral(R"(CREATE TABLE plano_contas (
  id TEXT PRIMARY KEY,
  codigo TEXT,
  nome TEXT NOT NULL,
  descricao TEXT,
  tipo TEXT NOT NULL DEFAULT 'DESPESA',
  cor_hex TEXT NOT NULL DEFAULT '#16A34A',
  icone TEXT NOT NULL DEFAULT 'category',
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {}});
  // The integer id is handed out on insert, and AUTOINCREMENT keeps SQLite from reusing the id of
  // a deleted row. An insert with Replace on an existing sigla deletes the old row and takes a new
  // id, so sigla is the stable way to refer to a state.
  t.append({QStringLiteral("estados"),
            QStringLiteral(R"(CREATE TABLE estados (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sigla TEXT NOT NULL UNIQUE,
  nome TEXT NOT NULL,
  codigo_ibge INTEGER,
  regiao TEXT
))"),
            {}});
  // estado_sigla is plain text without a foreign key, so the database does not check that the
  // state exists. The match with estados.sigla is by exact text, which is why seedCities writes it
  // in upper case. codigo_ibge and ddd may be NULL, and the seed leaves them so.
  t.append({QStringLiteral("cidades"),
            QStringLiteral(R"(CREATE TABLE cidades (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  estado_sigla TEXT NOT NULL,
  nome TEXT NOT NULL,
  codigo_ibge INTEGER,
  ddd INTEGER
))"),
            {QStringLiteral("CREATE INDEX idx_cidades_estado ON cidades(estado_sigla)"),
             QStringLiteral("CREATE INDEX idx_cidades_nome ON cidades(nome)")}});
  // The unique index covers only rows with is_padrao = 1, so there can be one default client at
  // most and any number of others. To move the mark, clear it on the old row before setting it on
  // the new one, or the update fails. cpf_cnpj is indexed but not unique, so two rows may carry
  // the same document. cidade_id has no foreign key, and cidade_nome and estado_sigla are stored
  // as text beside it.
  t.append({QStringLiteral("clientes"),
            QStringLiteral(R"(CREATE TABLE clientes (
  id TEXT PRIMARY KEY,
  sync_id TEXT,
  codigo TEXT,
  nome TEXT NOT NULL,
  is_padrao INTEGER NOT NULL DEFAULT 0,
  cpf_cnpj TEXT,
  tipo_pessoa TEXT NOT NULL DEFAULT 'PF',
  rg_ie TEXT,
  email TEXT,
  telefone TEXT,
  celular TEXT,
  cep TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  cidade_id INTEGER,
  cidade_nome TEXT,
  estado_sigla TEXT,
  limite_credito_centavos INTEGER NOT NULL DEFAULT 0,
  saldo_devedor_centavos INTEGER NOT NULL DEFAULT 0,
  observacoes TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_clientes_nome ON clientes(nome)"),
             QStringLiteral("CREATE INDEX idx_clientes_doc ON clientes(cpf_cnpj)"),
             QStringLiteral("CREATE UNIQUE INDEX idx_clientes_padrao ON clientes(is_padrao) WHERE is_padrao = 1")}});
  // Only razao_social and criado_em must be supplied on insert; the other columns are nullable or
  // have defaults. The index called idx_fornecedores_nome is on razao_social, so it does not help
  // a search by nome_fantasia. As in clientes, the city is kept both as an id without a foreign
  // key and as text.
  t.append({QStringLiteral("fornecedores"),
            QStringLiteral(R"(CREATE TABLE fornecedores (
  id TEXT PRIMARY KEY,
  sync_id TEXT,
  codigo TEXT,
  razao_social TEXT NOT NULL,
  nome_fantasia TEXT,
  cnpj_cpf TEXT,
  ie_rg TEXT,
  email TEXT,
  telefone TEXT,
  celular TEXT,
  contato_nome TEXT,
  cep TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  cidade_id INTEGER,
  cidade_nome TEXT,
  estado_sigla TEXT,
  observacoes TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_fornecedores_nome ON fornecedores(razao_social)")}});
  // Neither index is unique, so the table accepts two rows for the same data_operacional and
  // several with status ABERTO at once. Any limit on open days has to be kept by the code that
  // inserts them.
  t.append({QStringLiteral("dias_operacionais"),
            QStringLiteral(R"(CREATE TABLE dias_operacionais (
  id TEXT PRIMARY KEY,
  data_operacional TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'ABERTO',
  aberto_em TEXT NOT NULL,
  aberto_por TEXT,
  encerrado_em TEXT,
  encerrado_por TEXT,
  observacao TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_dias_operacionais_status ON dias_operacionais(status)"),
             QStringLiteral("CREATE INDEX idx_dias_operacionais_data ON dias_operacionais(data_operacional)")}});
  // The totals start at 0, but the expected, informed and difference amounts start as NULL, so a
  // session without closing figures can be told from one that closed at zero. The reference to
  // dias_operacionais has no ON DELETE clause, which in SQLite blocks deleting a day still in use
  // when foreign keys are enforced. usuario_id is not checked against usuarios.
  t.append({QStringLiteral("caixas"),
            QStringLiteral(R"(CREATE TABLE caixas (
  id TEXT PRIMARY KEY,
  dia_operacional_id TEXT REFERENCES dias_operacionais(id),
  usuario_id TEXT,
  numero_sessao TEXT,
  data_abertura TEXT NOT NULL,
  data_fechamento TEXT,
  valor_abertura_centavos INTEGER NOT NULL DEFAULT 0,
  total_dinheiro_centavos INTEGER NOT NULL DEFAULT 0,
  total_pix_centavos INTEGER NOT NULL DEFAULT 0,
  total_debito_centavos INTEGER NOT NULL DEFAULT 0,
  total_credito_centavos INTEGER NOT NULL DEFAULT 0,
  total_outros_centavos INTEGER NOT NULL DEFAULT 0,
  sangrias_centavos INTEGER NOT NULL DEFAULT 0,
  suprimentos_centavos INTEGER NOT NULL DEFAULT 0,
  devolucoes_centavos INTEGER NOT NULL DEFAULT 0,
  valor_esperado_centavos INTEGER,
  valor_fechamento_informado_centavos INTEGER,
  diferenca_centavos INTEGER,
  status TEXT NOT NULL DEFAULT 'ABERTO',
  observacao TEXT,
  version INTEGER NOT NULL DEFAULT 1
))"),
            {QStringLiteral("CREATE INDEX idx_caixas_status ON caixas(status)"),
             QStringLiteral("CREATE INDEX idx_caixas_dia_op ON caixas(dia_operacional_id)")}});
  // A movement needs an existing session, and RESTRICT keeps that session from being deleted while
  // movements point to it. referencia_tipo and referencia_id are plain text without a foreign key,
  // so the database does not notice when the row they refer to is missing.
  t.append({QStringLiteral("movimentacoes_caixa"),
            QStringLiteral(R"(CREATE TABLE movimentacoes_caixa (
  id TEXT PRIMARY KEY,
  caixa_id TEXT NOT NULL REFERENCES caixas(id) ON DELETE RESTRICT,
  dia_operacional_id TEXT REFERENCES dias_operacionais(id),
  usuario_id TEXT,
  tipo TEXT NOT NULL,
  valor_centavos INTEGER NOT NULL,
  descricao TEXT NOT NULL,
  motivo TEXT,
  referencia_tipo TEXT,
  referencia_id TEXT,
  status TEXT NOT NULL DEFAULT 'ATIVA',
  data_hora TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1
))"),
            {QStringLiteral("CREATE INDEX idx_mov_caixa_caixa ON movimentacoes_caixa(caixa_id)")}});
  // numero_venda is unique over the whole file whatever the status, so a sale that is no longer
  // active still holds its number. The subtotal and total must be supplied, and no constraint
  // checks that they agree with the discount and surcharge. cliente_nome and forma_pagamento are
  // text stored beside the ids and do not follow later changes to the referenced rows.
  t.append({QStringLiteral("vendas"),
            QStringLiteral(R"(CREATE TABLE vendas (
  id TEXT PRIMARY KEY,
  sync_id TEXT,
  caixa_id TEXT REFERENCES caixas(id),
  dia_operacional_id TEXT REFERENCES dias_operacionais(id),
  forma_pagamento_id TEXT REFERENCES formas_pagamento(id),
  cliente_id TEXT REFERENCES clientes(id),
  usuario_id TEXT,
  cliente_nome TEXT,
  numero_venda TEXT NOT NULL UNIQUE,
  data_hora TEXT NOT NULL,
  subtotal_centavos INTEGER NOT NULL,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  acrescimo_centavos INTEGER NOT NULL DEFAULT 0,
  total_centavos INTEGER NOT NULL,
  valor_recebido_centavos INTEGER NOT NULL DEFAULT 0,
  troco_centavos INTEGER NOT NULL DEFAULT 0,
  forma_pagamento TEXT NOT NULL DEFAULT 'Dinheiro',
  observacao TEXT,
  status TEXT NOT NULL DEFAULT 'FINALIZADA',
  version INTEGER NOT NULL DEFAULT 1,
  deletado_em TEXT,
  atualizado_em TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_vendas_data ON vendas(data_hora)"),
             QStringLiteral("CREATE INDEX idx_vendas_dia_op ON vendas(dia_operacional_id)")}});
  // The product's code, description and prices are stored on the line, so a later change in
  // produtos does not alter past sales. quantidade is REAL while the amounts are whole cents:
  // 0.335 at 999 gives 334.665, and as SQLite would keep that fraction even in an INTEGER column,
  // the writer has to round first. A sale with lines cannot be deleted under RESTRICT.
  t.append({QStringLiteral("venda_itens"),
            QStringLiteral(R"(CREATE TABLE venda_itens (
  id TEXT PRIMARY KEY,
  venda_id TEXT NOT NULL REFERENCES vendas(id) ON DELETE RESTRICT,
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  codigo_produto TEXT NOT NULL,
  descricao_produto TEXT NOT NULL,
  quantidade REAL NOT NULL,
  preco_unitario_centavos INTEGER NOT NULL,
  preco_custo_centavos INTEGER NOT NULL DEFAULT 0,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  total_centavos INTEGER NOT NULL,
  preco_base_centavos INTEGER,
  promocao_id TEXT,
  promocao_item_id TEXT,
  tipo_promocao TEXT,
  desconto_promocao_centavos INTEGER NOT NULL DEFAULT 0,
  percentual_desconto_promocao REAL NOT NULL DEFAULT 0.0,
  is_promocao INTEGER NOT NULL DEFAULT 0,
  promocao_nome TEXT,
  etiqueta_preco INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1
))"),
            {QStringLiteral("CREATE INDEX idx_venda_itens_venda ON venda_itens(venda_id)"),
             QStringLiteral("CREATE INDEX idx_venda_itens_prod ON venda_itens(produto_id)")}});
  // venda_id is not unique, so one sale can be split over several payments. The method's id may be
  // NULL but its name is required, which keeps a payment readable without the link. Amount and
  // amount received must both be supplied; only the change defaults to 0.
  t.append({QStringLiteral("venda_pagamentos"),
            QStringLiteral(R"(CREATE TABLE venda_pagamentos (
  id TEXT PRIMARY KEY,
  venda_id TEXT NOT NULL REFERENCES vendas(id) ON DELETE RESTRICT,
  forma_pagamento_id TEXT REFERENCES formas_pagamento(id),
  forma_pagamento_nome TEXT NOT NULL,
  valor_centavos INTEGER NOT NULL,
  valor_recebido_centavos INTEGER NOT NULL,
  troco_centavos INTEGER NOT NULL DEFAULT 0,
  data_hora TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1
))"),
            {QStringLiteral("CREATE INDEX idx_venda_pagamentos_venda ON venda_pagamentos(venda_id)")}});
  // The product is required and the sale optional, so stock can move without a sale. No CHECK
  // limits tipo or the sign of quantidade, and inserting a row here does not by itself change
  // produtos.estoque, as this schema defines no triggers.
  t.append({QStringLiteral("movimentacoes_estoque"),
            QStringLiteral(R"(CREATE TABLE movimentacoes_estoque (
  id TEXT PRIMARY KEY,
  produto_id TEXT NOT NULL REFERENCES produtos(id),
  venda_id TEXT REFERENCES vendas(id),
  tipo TEXT NOT NULL,
  quantidade REAL NOT NULL,
  motivo TEXT NOT NULL,
  data_hora TEXT NOT NULL,
  version INTEGER NOT NULL DEFAULT 1
))"),
            {QStringLiteral("CREATE INDEX idx_mov_estoque_prod ON movimentacoes_estoque(produto_id)")}});
  // data_pagamento and valor_pago_centavos have no default and stay NULL until written, so an
  // unpaid bill differs from one with a payment of 0. Supplier, account plan and account location
  // are optional, but an id that is given must exist when foreign keys are enforced.
  t.append({QStringLiteral("contas_pagar"),
            QStringLiteral(R"(CREATE TABLE contas_pagar (
  id TEXT PRIMARY KEY,
  descricao TEXT NOT NULL,
  fornecedor_id TEXT REFERENCES fornecedores(id),
  fornecedor_nome TEXT,
  documento_numero TEXT,
  plano_conta_id TEXT REFERENCES plano_contas(id),
  local_conta_id TEXT REFERENCES locais_conta(id),
  valor_centavos INTEGER NOT NULL,
  data_emissao TEXT NOT NULL,
  data_vencimento TEXT NOT NULL,
  data_pagamento TEXT,
  valor_pago_centavos INTEGER,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  juros_multa_centavos INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'PENDENTE',
  forma_pagamento_nome TEXT,
  observacao TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {}});
  // The counterpart of contas_pagar, with a client in place of the supplier and an optional link
  // to the sale it came from. The instalment and online charge columns are not here but in
  // addedColumns; numero_parcela and total_parcelas default to 1 there, so older rows read as a
  // single instalment.
  t.append({QStringLiteral("contas_receber"),
            QStringLiteral(R"(CREATE TABLE contas_receber (
  id TEXT PRIMARY KEY,
  descricao TEXT NOT NULL,
  cliente_id TEXT REFERENCES clientes(id),
  cliente_nome TEXT,
  venda_id TEXT REFERENCES vendas(id),
  documento_numero TEXT,
  plano_conta_id TEXT REFERENCES plano_contas(id),
  local_conta_id TEXT REFERENCES locais_conta(id),
  valor_centavos INTEGER NOT NULL,
  data_emissao TEXT NOT NULL,
  data_vencimento TEXT NOT NULL,
  data_recebimento TEXT,
  valor_recebido_centavos INTEGER,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  juros_multa_centavos INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'PENDENTE',
  forma_pagamento_nome TEXT,
  observacao TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {}});
  // Two columns refer to locais_conta, so one entry can name both a source and a destination
  // account; either may be NULL. origem defaults to MANUAL, and origem_id is plain text that no
  // foreign key checks.
  t.append({QStringLiteral("livro_caixa"),
            QStringLiteral(R"(CREATE TABLE livro_caixa (
  id TEXT PRIMARY KEY,
  data_movimento TEXT NOT NULL,
  tipo TEXT NOT NULL,
  descricao TEXT NOT NULL,
  documento_numero TEXT,
  valor_centavos INTEGER NOT NULL,
  local_conta_id TEXT REFERENCES locais_conta(id),
  local_conta_destino_id TEXT REFERENCES locais_conta(id),
  plano_conta_id TEXT REFERENCES plano_contas(id),
  origem TEXT NOT NULL DEFAULT 'MANUAL',
  origem_id TEXT,
  forma_pagamento_nome TEXT,
  observacao TEXT,
  usuario_nome TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  deletado_por TEXT
))"),
            {QStringLiteral("CREATE INDEX idx_livro_caixa_data ON livro_caixa(data_movimento)")}});
  // entity and entity_id name the affected row as text, without a foreign key, so an entry can
  // outlive that row. Several entries for the same entity_id are accepted, since only id is
  // unique. New entries start as PENDING with 0 attempts.
  t.append({QStringLiteral("sync_outbox"),
            QStringLiteral(R"(CREATE TABLE sync_outbox (
  id TEXT PRIMARY KEY,
  tenant_id TEXT,
  store_id TEXT,
  device_id TEXT,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  base_version INTEGER NOT NULL DEFAULT 1,
  payload TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'PENDING',
  attempts INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT,
  next_attempt_at TEXT,
  synced_at TEXT,
  last_error TEXT
))"),
            {}});
  // The key is the pair of company and branch, so there is one row for each pair. It is written as
  // a table-level constraint, and its inner comma is a case columnsOf has to handle. IF NOT EXISTS
  // lets both statements run again, but leaves a table that already exists with whatever columns
  // it has.
  t.append(
      {QStringLiteral("sync_state"),
       QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_state (
  empresa_id TEXT NOT NULL,
  filial_id TEXT NOT NULL,
  installation_id TEXT NOT NULL,
  terminal_id TEXT NOT NULL,
  initial_sync_completed INTEGER NOT NULL DEFAULT 0,
  initial_sync_started_at TEXT,
  initial_sync_completed_at TEXT,
  last_server_cursor INTEGER NOT NULL DEFAULT 0,
  last_sync_at TEXT,
  schema_version INTEGER NOT NULL DEFAULT 1,
  current_step TEXT,
  current_entity TEXT,
  current_offset INTEGER NOT NULL DEFAULT 0,
  total_items_downloaded INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  PRIMARY KEY (empresa_id, filial_id)
))"),
       {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_state_empresa ON sync_state(empresa_id, filial_id)")}});
  // A setting without a value is stored as an empty string, because valor refuses NULL. The key is
  // the primary key, so a plain second insert of the same chave fails.
  t.append({QStringLiteral("configuracoes"),
            QStringLiteral(R"(CREATE TABLE configuracoes (
  chave TEXT PRIMARY KEY,
  valor TEXT NOT NULL
))"),
            {}});
  return t;
}

}  // namespace

// Built on the first call and kept until the program ends; C++ makes that first build run once
// even if several threads arrive together. The list is const, so pointers to its elements stay
// valid.
const QList<Table>& tables() {
  static const QList<Table> t = build();
  return t;
}

// The comparison is exact, including case. The result points into the shared list, so the caller
// must not delete it, and it is null when no table has that name.
const Table* find(const QString& name) {
  for (const Table& t : tables()) {
    // The loop variable is a reference, so this is the address of the list element; with a copy
    // the pointer would dangle after the return.
    if (t.name == name) return &t;
  }
  return nullptr;
}

// One entry is the table, the column and the rest of its definition, as SQL text. Each NOT NULL
// here comes with a DEFAULT, and a new entry needs the same: SQLite refuses to add a NOT NULL
// column to an existing table without one, and older rows need a value. currentCreate appends
// columns in the order of this list.
const QList<AddedColumn>& addedColumns() {
  // Some entries name tables that build() does not hold, such as empresa and produto_fornecedor;
  // currentCreate over tables() never picks them up. Others repeat a column of the base text, such
  // as sync_outbox.updated_at, which currentCreate then leaves out.
  static const QList<AddedColumn> cols = {
      {"sync_outbox", "updated_at", "TEXT"},
      {"sync_outbox", "next_attempt_at", "TEXT"},
      {"categorias", "criado_por", "TEXT"},
      {"categorias", "atualizado_por", "TEXT"},
      {"categorias", "motivo_exclusao", "TEXT"},
      {"categorias", "empresa_id", "TEXT"},
      // the twin (same barcode or code made on another terminal) this row was merged into
      {"produtos", "fundido_em_id", "TEXT"},
      // 1: the internal code is the next number this terminal proposed, no key shared with others
      {"produtos", "codigo_interno_gerado", "INTEGER NOT NULL DEFAULT 0"},
      {"produtos", "ncm", "TEXT"},
      {"produtos", "cest", "TEXT"},
      {"produtos", "origem", "TEXT NOT NULL DEFAULT '0'"},
      {"produtos", "cfop_padrao", "TEXT NOT NULL DEFAULT '5102'"},
      {"produtos", "csosn_cst", "TEXT NOT NULL DEFAULT '102'"},
      {"produtos", "cst_pis", "TEXT NOT NULL DEFAULT '49'"},
      {"produtos", "cst_cofins", "TEXT NOT NULL DEFAULT '49'"},
      {"produtos", "cst_ipi", "TEXT"},
      {"produtos", "aliquota_icms", "REAL NOT NULL DEFAULT 0.0"},
      {"produtos", "aliquota_pis", "REAL NOT NULL DEFAULT 0.0"},
      {"produtos", "aliquota_cofins", "REAL NOT NULL DEFAULT 0.0"},
      {"produtos", "aliquota_ipi", "REAL NOT NULL DEFAULT 0.0"},
      {"produtos", "gtin_tributavel", "TEXT"},
      {"produtos", "unidade_tributavel", "TEXT NOT NULL DEFAULT 'UN'"},
      {"produtos", "fator_conversao_tributavel", "REAL NOT NULL DEFAULT 1.0"},
      {"produtos", "ncm_id", "INTEGER"},
      {"produtos", "cest_id", "INTEGER"},
      {"produtos", "origem_mercadoria_id", "INTEGER"},
      {"produtos", "cfop_id", "INTEGER"},
      {"produtos", "tributacao_icms_id", "INTEGER"},
      {"produtos", "cst_pis_id", "INTEGER"},
      {"produtos", "cst_cofins_id", "INTEGER"},
      {"produtos", "unidade_id", "INTEGER"},
      {"produtos", "unidade_tributavel_id", "INTEGER"},
      {"produtos", "criado_por", "TEXT"},
      {"produtos", "atualizado_por", "TEXT"},
      {"produtos", "motivo_exclusao", "TEXT"},
      {"produtos", "empresa_id", "TEXT"},
      {"produtos", "perfil_ibscbs_id", "TEXT"},
      {"produtos", "usar_regra_especifica", "INTEGER NOT NULL DEFAULT 0"},
      {"produtos", "setor_producao", "TEXT NOT NULL DEFAULT 'COZINHA'"},
      {"produtos", "tempo_preparo_minutos", "INTEGER NOT NULL DEFAULT 15"},
      {"produtos", "permite_complementos", "INTEGER NOT NULL DEFAULT 0"},
      {"produtos", "disponivel_cardapio", "INTEGER NOT NULL DEFAULT 1"},
      {"produtos", "codigo_balanca", "TEXT"},
      {"produtos", "tipo_pesagem", "TEXT NOT NULL DEFAULT 'NORMAL'"},
      {"produtos", "fornecedor_id", "TEXT"},
      {"produto_embalagens", "deletado_em", "TEXT"},
      {"formas_pagamento", "codigo_fiscal_sefaz", "TEXT NOT NULL DEFAULT '99'"},
      {"formas_pagamento", "meio_pagamento_sefaz_id", "INTEGER"},
      {"formas_pagamento", "criado_por", "TEXT"},
      {"formas_pagamento", "atualizado_por", "TEXT"},
      {"formas_pagamento", "motivo_exclusao", "TEXT"},
      {"formas_pagamento", "empresa_id", "TEXT"},
      {"formas_pagamento", "acrescimo_ativo", "INTEGER NOT NULL DEFAULT 0"},
      {"formas_pagamento", "tipo_acrescimo", "TEXT NOT NULL DEFAULT 'PERCENTUAL'"},
      {"formas_pagamento", "acrescimo_valor", "REAL NOT NULL DEFAULT 0.0"},
      {"formas_pagamento", "taxa_operadora_ativa", "INTEGER NOT NULL DEFAULT 0"},
      {"formas_pagamento", "operadora_nome", "TEXT"},
      {"formas_pagamento", "modalidade_taxa", "TEXT"},
      {"formas_pagamento", "tipo_taxa_operadora", "TEXT NOT NULL DEFAULT 'PERCENTUAL'"},
      {"formas_pagamento", "taxa_operadora_valor", "REAL NOT NULL DEFAULT 0.0"},
      {"formas_pagamento", "dias_recebimento", "INTEGER NOT NULL DEFAULT 1"},
      {"formas_pagamento", "taxas_parcelamento_json", "TEXT"},
      {"usuarios", "criado_por", "TEXT"},
      {"usuarios", "atualizado_por", "TEXT"},
      {"usuarios", "motivo_exclusao", "TEXT"},
      {"usuarios", "empresa_id", "TEXT"},
      {"usuarios", "somente_pdv", "INTEGER DEFAULT 0"},
      {"usuarios", "email", "TEXT"},
      {"usuarios", "telefone", "TEXT"},
      {"usuarios", "password_hash", "TEXT"},
      {"usuarios", "ultimo_acesso", "TEXT"},
      {"usuarios", "tentativas_login_falhas", "INTEGER NOT NULL DEFAULT 0"},
      {"usuarios", "bloqueado_ate", "TEXT"},
      {"usuarios", "foto_path", "TEXT"},
      {"locais_conta", "criado_por", "TEXT"},
      {"locais_conta", "atualizado_por", "TEXT"},
      {"locais_conta", "motivo_exclusao", "TEXT"},
      {"locais_conta", "empresa_id", "TEXT"},
      {"plano_contas", "criado_por", "TEXT"},
      {"plano_contas", "atualizado_por", "TEXT"},
      {"plano_contas", "motivo_exclusao", "TEXT"},
      {"plano_contas", "empresa_id", "TEXT"},
      {"plano_contas", "classificacao", "TEXT"},
      {"plano_contas", "nivel", "INTEGER NOT NULL DEFAULT 1"},
      {"plano_contas", "tipo_conta", "TEXT NOT NULL DEFAULT 'ANALITICA'"},
      {"plano_contas", "natureza_saldo", "TEXT NOT NULL DEFAULT 'DEVEDOR'"},
      {"plano_contas", "permite_lancamento", "INTEGER NOT NULL DEFAULT 1"},
      {"plano_contas", "permite_subcontas", "INTEGER NOT NULL DEFAULT 1"},
      {"plano_contas", "padrao_sistema", "INTEGER NOT NULL DEFAULT 0"},
      {"estados", "ativo", "INTEGER NOT NULL DEFAULT 1"},
      // the twin (same CPF/CNPJ registered on another terminal) this row was merged into
      {"clientes", "fundido_em_id", "TEXT"},
      {"clientes", "cidade", "TEXT"},
      {"clientes", "uf", "TEXT"},
      {"clientes", "codigo_municipio_ibge", "TEXT"},
      {"clientes", "indicador_ie", "TEXT NOT NULL DEFAULT '9'"},
      {"clientes", "inscricao_municipal", "TEXT"},
      {"clientes", "municipio_id", "INTEGER"},
      {"clientes", "estado_id", "INTEGER"},
      {"clientes", "criado_por", "TEXT"},
      {"clientes", "atualizado_por", "TEXT"},
      {"clientes", "motivo_exclusao", "TEXT"},
      {"clientes", "empresa_id", "TEXT"},
      {"fornecedores", "cnpj", "TEXT"},
      {"fornecedores", "ie", "TEXT"},
      {"fornecedores", "cidade", "TEXT"},
      {"fornecedores", "uf", "TEXT"},
      {"fornecedores", "municipio_id", "INTEGER"},
      {"fornecedores", "estado_id", "INTEGER"},
      {"fornecedores", "criado_por", "TEXT"},
      {"fornecedores", "atualizado_por", "TEXT"},
      {"fornecedores", "motivo_exclusao", "TEXT"},
      {"fornecedores", "empresa_id", "TEXT"},
      {"caixas", "terminal_id", "TEXT"},
      {"caixas", "terminal_nome", "TEXT"},
      {"caixas", "usuario_nome", "TEXT"},
      {"caixas", "turno_id", "TEXT"},
      {"caixas", "turno_nome", "TEXT"},
      {"caixas", "tipo_periodo", "TEXT"},
      {"caixas", "inicio_previsto", "TEXT"},
      {"caixas", "fim_previsto", "TEXT"},
      {"caixas", "regra_fechamento", "TEXT"},
      {"caixas", "horario_estendido", "INTEGER"},
      {"caixas", "extensao_autorizada", "INTEGER"},
      {"caixas", "extensao_autorizador_id", "TEXT"},
      {"caixas", "extensao_autorizador_nome", "TEXT"},
      {"caixas", "extensao_motivo", "TEXT"},
      {"caixas", "extensao_minutos", "INTEGER"},
      {"caixas", "novo_fim_previsto", "TEXT"},
      {"caixas", "filial_id", "TEXT"},
      {"vendas", "documento_fiscal_id", "TEXT"},
      {"vendas", "modelo_fiscal", "TEXT"},
      {"vendas", "serie_fiscal", "TEXT"},
      {"vendas", "numero_fiscal", "INTEGER"},
      {"vendas", "chave_acesso_fiscal", "TEXT"},
      {"vendas", "status_fiscal", "TEXT NOT NULL DEFAULT 'NAO_FISCAL'"},
      {"vendas", "empresa_id", "TEXT"},
      {"vendas", "filial_id", "TEXT"},
      {"vendas", "usuario_nome", "TEXT"},
      {"vendas", "terminal_id", "TEXT"},
      {"vendas", "terminal_nome", "TEXT"},
      {"vendas", "motivo_cancelamento", "TEXT"},
      {"vendas", "natureza_operacao_id", "TEXT"},
      {"vendas", "armazem_id", "TEXT"},
      {"vendas", "cliente_cpf_cnpj", "TEXT"},
      {"venda_pagamentos", "acrescimo_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"venda_pagamentos", "taxa_operadora_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"venda_pagamentos", "valor_liquido_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"venda_pagamentos", "operadora_nome", "TEXT"},
      {"venda_pagamentos", "dias_recebimento", "INTEGER"},
      {"venda_pagamentos", "data_prevista_recebimento", "TEXT"},
      {"venda_pagamentos", "parcelas", "INTEGER NOT NULL DEFAULT 1"},
      {"venda_pagamentos", "payment_transaction_id", "TEXT"},
      {"venda_pagamentos", "provider", "TEXT"},
      {"venda_pagamentos", "terminal_id", "TEXT"},
      {"venda_pagamentos", "card_brand", "TEXT"},
      {"venda_pagamentos", "nsu", "TEXT"},
      {"venda_pagamentos", "authorization_code", "TEXT"},
      {"venda_pagamentos", "tipo_integracao", "TEXT NOT NULL DEFAULT '2'"},
      {"venda_pagamentos", "cnpj_credenciadora", "TEXT"},
      {"movimentacoes_estoque", "filial_id", "TEXT"},
      {"movimentacoes_estoque", "armazem_id", "TEXT"},
      {"movimentacoes_estoque", "origem_tipo", "TEXT"},
      {"movimentacoes_estoque", "origem_id", "TEXT"},
      {"movimentacoes_estoque", "usuario_id", "TEXT"},
      {"movimentacoes_estoque", "saldo_anterior", "REAL"},
      {"contas_pagar", "forma_pagamento", "TEXT"},
      {"contas_pagar", "numero_documento", "TEXT"},
      {"contas_pagar", "categoria", "TEXT"},
      {"contas_pagar", "observacoes", "TEXT"},
      {"contas_pagar", "recorrente", "INTEGER NOT NULL DEFAULT 0"},
      {"contas_pagar", "motivo_cancelamento", "TEXT"},
      {"contas_pagar", "empresa_id", "TEXT"},
      {"contas_pagar", "filial_id", "TEXT"},
      {"contas_pagar", "usuario_id", "TEXT"},
      {"contas_pagar", "usuario_nome", "TEXT"},
      {"contas_pagar", "origem_tipo", "TEXT"},
      {"contas_pagar", "origem_id", "TEXT"},
      {"contas_pagar", "data_competencia", "TEXT"},
      {"contas_pagar", "saldo_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"contas_pagar", "conciliado", "INTEGER NOT NULL DEFAULT 0"},
      {"contas_pagar", "data_conciliacao", "TEXT"},
      {"contas_receber", "forma_recebimento", "TEXT"},
      {"contas_receber", "numero_parcela", "INTEGER NOT NULL DEFAULT 1"},
      {"contas_receber", "total_parcelas", "INTEGER NOT NULL DEFAULT 1"},
      {"contas_receber", "observacoes", "TEXT"},
      {"contas_receber", "motivo_cancelamento", "TEXT"},
      {"contas_receber", "taxa_operadora_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"contas_receber", "valor_liquido_centavos", "INTEGER NOT NULL DEFAULT 0"},
      {"contas_receber", "operadora_nome", "TEXT"},
      {"contas_receber", "cobranca_id_gateway", "TEXT"},
      {"contas_receber", "provedor_cobranca", "TEXT"},
      {"contas_receber", "boleto_url", "TEXT"},
      {"contas_receber", "boleto_linha_digitavel", "TEXT"},
      {"contas_receber", "pix_qrcode", "TEXT"},
      {"contas_receber", "link_pagamento", "TEXT"},
      {"contas_receber", "cobranca_status", "TEXT"},
      // the reference a charge being issued was sent with, its gateway and method: a lost answer is
      // asked by it before another charge is made
      {"contas_receber", "cobranca_referencia", "TEXT"},
      {"contas_receber", "cobranca_referencia_provedor", "TEXT"},
      {"contas_receber", "cobranca_referencia_metodo", "TEXT"},
      {"contas_receber", "conciliado", "INTEGER NOT NULL DEFAULT 0"},
      {"contas_receber", "data_conciliacao", "TEXT"},
      {"livro_caixa", "conciliado", "INTEGER NOT NULL DEFAULT 0"},
      {"livro_caixa", "data_conciliacao", "TEXT"},
      {"sync_outbox", "payload_hash", "TEXT"},
      {"produto_fornecedor", "deletado_em", "TEXT"},
      {"empresa", "estado_id", "INTEGER"},
      {"empresa", "municipio_id", "INTEGER"},
      {"empresa", "regime_tributario_id", "INTEGER"},
      {"empresa", "deletado_em", "TEXT"},
      {"empresa", "motivo_inativacao", "TEXT"},
      {"empresa", "crt", "TEXT"},
  };
  return cols;
}

// Splits the text between the outer parentheses at commas that are not nested, and takes the first
// word of each piece. For "CREATE TABLE x (a TEXT, b REAL, PRIMARY KEY (a, b))" it returns a and
// b. Quotes are not interpreted, so a comma or parenthesis inside a quoted default would be taken
// as structure.
QStringList columnsOf(const QString& create) {
  QStringList out;
  // The first opening and the last closing parenthesis bound the column list, so inner pairs such
  // as categorias(id) stay inside it.
  const qsizetype open = create.indexOf(QLatin1Char('('));
  const qsizetype close = create.lastIndexOf(QLatin1Char(')'));
  // Text without a proper pair of parentheses gives an empty list, which a caller cannot tell from
  // a table without columns.
  if (open < 0 || close <= open) return out;
  // Leaves out both parentheses: in "T (a, b)" they are at 2 and 7, so 4 characters are taken from
  // position 3, giving "a, b".
  const QString body = create.mid(open + 1, close - open - 1);
  int depth = 0;
  QString current;
  // Ends the current piece and resets the buffer for the next one. Trimming removes the line break
  // and indentation that follow each comma; without it the first word would not be the name. An
  // empty piece is ignored.
  auto flush = [&] {
    const QString def = current.trimmed();
    current.clear();
    if (def.isEmpty()) return;
    // Only a space ends the name, so a definition must not have a tab or line break right after
    // it.
    const QString first = def.section(QLatin1Char(' '), 0, 0);
    static const QStringList constraints = {QStringLiteral("PRIMARY"), QStringLiteral("FOREIGN"),
                                            QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                            QStringLiteral("CONSTRAINT")};
    // Table-level constraints start with one of these words instead of a column name. The test
    // ignores case, so a column named check would be left out as well; the names kept retain their
    // own spelling.
    if (!constraints.contains(first.toUpper())) out.append(first);
  };
  for (const QChar c : body) {
    if (c == QLatin1Char('(')) ++depth;
    if (c == QLatin1Char(')')) --depth;
    // Only a comma at depth 0 separates definitions. In PRIMARY KEY (empresa_id, filial_id) the
    // comma is at depth 1, so it stays in the piece; otherwise filial_id) would be reported as a
    // column.
    if (c == QLatin1Char(',') && depth == 0) {
      flush();
      continue;
    }
    current.append(c);
  }
  // The last definition has no comma after it, so it is still in the buffer here; without this
  // call deletado_por would be missing from categorias.
  flush();
  return out;
}

// Gives the CREATE text of a table with its added columns included, so a table made from it needs
// no separate column additions. It works on a copy and leaves the entry in tables() alone. Indexes
// are not part of the result.
QString currentCreate(const Table& table) {
  QString create = table.create;
  const QStringList existing = columnsOf(create);
  QStringList extra;
  for (const AddedColumn& c : addedColumns()) {
    const QString column = QString::fromLatin1(c.column);
    // A column already in the base text is skipped, since SQLite rejects a table that names a
    // column twice. The comparison is case-sensitive, and existing is not extended in the loop, so
    // a table and column pair may appear only once in addedColumns.
    if (table.name == QLatin1String(c.table) && !existing.contains(column)) {
      extra.append(column + QLatin1Char(' ') + QString::fromLatin1(c.definition));
    }
  }
  // Tables without additions, such as cidades, come back unchanged; going on would insert a comma
  // with no column after it.
  if (extra.isEmpty()) return create;
  // The new columns go in front of the table's own closing parenthesis, after everything else in
  // the body. SQLite wants columns before table-level constraints, so this suits tables without
  // such constraints; sync_state ends with one and has no entry in addedColumns.
  const qsizetype close = create.lastIndexOf(QLatin1Char(')'));
  // The leading comma closes the last base column. For estados the text after "regiao TEXT"
  // becomes a line with the comma, then "ativo INTEGER NOT NULL DEFAULT 1", then the closing
  // parenthesis on its own line.
  create.insert(close, QStringLiteral(",\n  ") + extra.join(QStringLiteral(",\n  ")) + QLatin1Char('\n'));
  return create;
}

}  // namespace BaseSchemaDdl
