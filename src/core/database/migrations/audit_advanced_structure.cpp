/*
 * Creates the tables for the audit log, program versions and update settings, integrated payments,
 * sale returns and cancellations, or brings older ones up to the present form. The usual path for
 * a table is CREATE TABLE IF NOT EXISTS, then addMissing for columns an older file lacks, then the
 * indexes, since an index may name a column that has only just been added. The payment entry point
 * runs the audit structure first and the remaining payment tables last; the cancellation structure
 * stands on its own. What has to be done is read from the database on each run, so a repeated run
 * finds little or nothing to change.
 */
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"
#include "core/database/migrations/schema_support.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/utils/log.h"

namespace DatabaseMigrations {

namespace {

// The two tables listed here are created further down without an empresa_id column, so their rows
// carry no company; that fits the shared role. The payment log in the next registration has
// empresa_id as NOT NULL.
const CompanyTables::Registro kTabelasCompartilhadasSistema{
    CompanyTables::Papel::compartilhada, {{"sistema_atualizacao_config", 1}, {"sistema_versoes_historico", 2}}};
// Mode changes of a company's card machines (not synchronised, so not in the registry).
const CompanyTables::Registro kTabelasPagamentos{CompanyTables::Papel::daEmpresa, {{"payment_terminal_mode_logs", 3}}};

// One column for addMissing. Both texts are pasted unquoted into an ALTER TABLE statement, so they
// must be valid SQL as written and must come from constants like the arrays below, not from input.
struct Column {
  const char* name;
  // Type and constraints as they follow the column name. SQLite refuses to add a NOT NULL column
  // without a non-null default, so each NOT NULL entry below carries one, and rows already stored
  // take that value.
  const char* definition;
};

// Every column audit_logs may lack on an older file, with the definition it is added by
// (appended at the end of the table); the creation below has the same order.
const Column kAuditColumns[] = {
    {"acao", "TEXT NOT NULL DEFAULT 'UPDATE'"},
    {"source", "TEXT NOT NULL DEFAULT 'USER'"},
    {"operation_id", "TEXT"},
    {"before_json", "TEXT"},
    {"after_json", "TEXT"},
    {"versao", "INTEGER NOT NULL DEFAULT 1"},
    {"usuario_perfil", "TEXT"},
    {"autorizador_id", "TEXT"},
    {"autorizador_nome", "TEXT"},
    {"autorizador_perfil", "TEXT"},
    {"ip_origem", "TEXT"},
    {"modulo", "TEXT"},
    {"descricao", "TEXT"},
    {"situacao", "TEXT"},
    {"origem", "TEXT DEFAULT 'Terminal local'"},
    {"sync_status", "TEXT DEFAULT 'pending'"},
};

// IF NOT EXISTS compares the index name alone. Changing the columns of an entry while keeping its
// name has no effect on a file that already has that index; a changed index needs a new name, or a
// drop first.
const char* const kAuditIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_audit_evento ON audit_logs(evento)",
    "CREATE INDEX IF NOT EXISTS idx_audit_usuario ON audit_logs(usuario_id)",
    "CREATE INDEX IF NOT EXISTS idx_audit_criado ON audit_logs(criado_em DESC)",
    "CREATE INDEX IF NOT EXISTS idx_audit_modulo ON audit_logs(modulo)",
    "CREATE INDEX IF NOT EXISTS idx_audit_terminal ON audit_logs(terminal_id)",
    "CREATE INDEX IF NOT EXISTS idx_audit_situacao ON audit_logs(situacao)",
    "CREATE INDEX IF NOT EXISTS idx_audit_empresa ON audit_logs(empresa_id)",
    "CREATE INDEX IF NOT EXISTS idx_audit_sync ON audit_logs(sync_status)",
    // the filters of the audit screen, also made by the global audit guard
    "CREATE INDEX IF NOT EXISTS idx_audit_acao ON audit_logs(acao)",
    "CREATE INDEX IF NOT EXISTS idx_audit_source ON audit_logs(source)",
    "CREATE INDEX IF NOT EXISTS idx_audit_entidade ON audit_logs(entidade_tipo, entidade_id)",
    "CREATE INDEX IF NOT EXISTS idx_audit_filial ON audit_logs(filial_id)",
};

// versao, data_instalacao and criado_em have DEFAULT '' here but no default in the CREATE TABLE
// below. The empty text only makes the later addition possible: on an upgraded file old rows hold
// '' there, while a table made new refuses an insert that leaves these columns out.
const Column kVersoesHistoricoColumns[] = {
    {"versao", "TEXT NOT NULL DEFAULT ''"},
    {"build_number", "INTEGER NOT NULL DEFAULT 1"},
    {"data_instalacao", "TEXT NOT NULL DEFAULT ''"},
    {"tamanho_bytes", "INTEGER NOT NULL DEFAULT 0"},
    {"situacao", "TEXT NOT NULL DEFAULT 'Atualizado'"},
    {"resumo_alteracoes", "TEXT"},
    {"detalhes_json", "TEXT"},
    {"instalado_por", "TEXT DEFAULT 'Sistema'"},
    {"criado_em", "TEXT NOT NULL DEFAULT ''"},
};

// The defaults repeat those of the CREATE TABLE and of the row inserted after it: check on,
// background download off, channel 'stable'. Keep the three places equal, or a new file and an
// upgraded one will start with different settings.
const Column kAtualizacaoConfigColumns[] = {
    {"verificar_automaticamente", "INTEGER NOT NULL DEFAULT 1"},
    {"baixar_em_segundo_plano", "INTEGER NOT NULL DEFAULT 0"},
    {"canal", "TEXT NOT NULL DEFAULT 'stable'"},
    {"ultima_verificacao", "TEXT"},
    {"versao_disponivel_cache", "TEXT"},
    {"atualizado_em", "TEXT"},
};

// Columns payment_transactions gained after its first form.
const Column kPaymentTransactionColumns[] = {
    {"tef_solucao", "TEXT"},
    {"tef_status_confirmacao", "TEXT"},
    {"via_cliente", "TEXT"},
    {"via_estabelecimento", "TEXT"},
    {"qr_code", "TEXT"},
    {"qr_code_base64", "TEXT"},
    {"expiracao", "TEXT"},
    // the table's or comanda's account a charge pays before any sale exists
    {"conta_tipo", "TEXT"},
    {"conta_id", "TEXT"},
    {"conta_pedidos", "TEXT"},
    // who took the charge for its refund, and when: a claim that lapses, so the next one finishes it
    {"estorno_tomado_por", "TEXT"},
    {"estorno_tomado_em", "TEXT"},
};

// These columns are also in the list of traceability columns the global audit structure adds, with
// the same definitions, so it does not matter which of the two reaches an older table first. A
// return stored before the columns existed reads as 'CONCLUIDO' with 0 cents refunded and 0
// pending.
const Column kDevolucaoColumns[] = {
    {"usuario_id", "TEXT"},
    {"usuario_nome", "TEXT"},
    {"terminal_id", "TEXT"},
    {"terminal_nome", "TEXT"},
    {"caixa_origem_id", "TEXT"},
    {"conta_pagar_id", "TEXT"},
    {"livro_caixa_id", "TEXT"},
    {"autorizador_id", "TEXT"},
    {"autorizador_nome", "TEXT"},
    {"data_reembolso", "TEXT"},
    {"valor_reembolsado_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_pendente_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"status_reembolso", "TEXT NOT NULL DEFAULT 'CONCLUIDO'"},
};

// Also listed by the global audit structure with equal definitions. An item stored earlier reads
// as 'RETORNO_DISPONIVEL' with a received quantity of 0.0, whatever its quantidade_devolver says.
const Column kDevolucaoItemColumns[] = {
    {"destino_estoque", "TEXT NOT NULL DEFAULT 'RETORNO_DISPONIVEL'"},
    {"quantidade_recebida", "REAL NOT NULL DEFAULT 0.0"},
    {"foto_path", "TEXT"},
};

// Adds the listed columns the table does not have yet, in array order; N is deduced from the
// array, so no length can go out of step. Example: an audit_logs table created by the global audit
// structure already has acao to versao, so the first six entries of kAuditColumns are skipped and
// the ten from usuario_perfil to sync_status are added.
template <size_t N>
void addMissing(DatabaseExecutor& db, const QString& table, const Column (&columns)[N]) {
  // Read once, before the loop, and not updated by the additions. A column must therefore stand
  // only once in an array: a second entry of the same name would be sent again, and the engine
  // refuses a duplicate column.
  const QSet<QString> existing = _getTableColumns(db, table);
  for (const Column& c : columns) {
    const QString name = QString::fromLatin1(c.name);
    if (existing.contains(name)) continue;
    // Table and column names cannot be bound as parameters in SQL, so they go into the text. One
    // statement per column means that a failure leaves the earlier columns in place unless a
    // surrounding transaction undoes them; the next run then goes on from there.
    db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, QString::fromLatin1(c.definition)));
  }
}

// Stores the permissions that belong to the audit features. Failures are reported by count and
// logged with the last error text, not thrown from here, so a permission that could not be written
// does not stop the tables from being completed.
void garantirPermissoes(DatabaseExecutor& db) {
  QString ultimoErro;
  const int falhas = SchemaSupport::seedPermissions(db, SecurityCatalog::auditSeeds(), &ultimoErro);
  if (falhas > 0) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Permissões de auditoria não gravadas (%1): %2").arg(falhas).arg(ultimoErro));
  }
}

}  // namespace

// Completes audit_logs, the version history and the update settings, then the audit permissions.
// An exception from a statement leaves the function at that point, with the later tables
// untouched; since each step checks for what is already there, the call can simply be repeated.
void garantirEstruturaAuditoriaAvancada(DatabaseExecutor& db) {
  // Has to be a named variable: it lives until the function returns or throws, so it spans all the
  // statements below. An unnamed temporary would be destroyed at the end of this line.
  const TravaDaEstrutura trava(db);
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS audit_logs (
  id TEXT PRIMARY KEY,
  evento TEXT NOT NULL,
  acao TEXT NOT NULL DEFAULT 'UPDATE',
  source TEXT NOT NULL DEFAULT 'USER',
  operation_id TEXT,
  usuario_id TEXT,
  usuario_nome TEXT,
  empresa_id TEXT,
  filial_id TEXT,
  terminal_id TEXT,
  entidade_tipo TEXT,
  entidade_id TEXT,
  detalhes_json TEXT,
  before_json TEXT,
  after_json TEXT,
  motivo TEXT,
  versao INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  usuario_perfil TEXT,
  autorizador_id TEXT,
  autorizador_nome TEXT,
  autorizador_perfil TEXT,
  ip_origem TEXT,
  modulo TEXT,
  descricao TEXT,
  situacao TEXT,
  origem TEXT DEFAULT 'Terminal local',
  sync_status TEXT DEFAULT 'pending'
))"));
  // On a table just created this finds every column and changes nothing. On an older table the
  // CREATE above did nothing, and this is the step that brings in the new columns.
  addMissing(db, QStringLiteral("audit_logs"), kAuditColumns);
  // Must follow addMissing: the indexes on modulo, situacao, sync_status, acao and source would
  // fail on an older table that has not gained those columns yet.
  for (const char* sql : kAuditIndexes) db.execute(QString::fromLatin1(sql));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sistema_versoes_historico (
  id TEXT PRIMARY KEY,
  versao TEXT NOT NULL,
  build_number INTEGER NOT NULL DEFAULT 1,
  data_instalacao TEXT NOT NULL,
  tamanho_bytes INTEGER NOT NULL DEFAULT 0,
  situacao TEXT NOT NULL DEFAULT 'Atualizado',
  resumo_alteracoes TEXT,
  detalhes_json TEXT,
  instalado_por TEXT DEFAULT 'Sistema',
  criado_em TEXT NOT NULL
))"));
  // Must come before the index below, because data_instalacao is itself one of the columns an
  // older table may gain here.
  addMissing(db, QStringLiteral("sistema_versoes_historico"), kVersoesHistoricoColumns);
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_versoes_hist_data ON sistema_versoes_historico(data_instalacao DESC)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sistema_atualizacao_config (
  id TEXT PRIMARY KEY DEFAULT 'config_padrao',
  verificar_automaticamente INTEGER NOT NULL DEFAULT 1,
  baixar_em_segundo_plano INTEGER NOT NULL DEFAULT 0,
  canal TEXT NOT NULL DEFAULT 'stable',
  ultima_verificacao TEXT,
  versao_disponivel_cache TEXT,
  atualizado_em TEXT
))"));
  addMissing(db, QStringLiteral("sistema_atualizacao_config"), kAtualizacaoConfigColumns);
  // The settings are a single row with the fixed id 'config_padrao'. Ignore turns the primary key
  // conflict of later runs into no change, so choices already saved, such as another channel or
  // checks switched off, are not put back to the defaults. atualizado_em likewise keeps its stored
  // value.
  db.insert(QStringLiteral("sistema_atualizacao_config"),
            {{QStringLiteral("id"), QStringLiteral("config_padrao")},
             {QStringLiteral("verificar_automaticamente"), 1},
             {QStringLiteral("baixar_em_segundo_plano"), 0},
             {QStringLiteral("canal"), QStringLiteral("stable")},
             {QStringLiteral("atualizado_em"), SchemaSupport::agoraIsoUtc()}},
            ConflictAlgorithm::Ignore);

  garantirPermissoes(db);
}

// The payment attempts that a sale links to itself; the payment integrations add the rest
// of their tables here.
void garantirEstruturaPagamentosIntegrados(DatabaseExecutor& db) {
  // Runs before any payment table is made, so audit_logs and the audit permissions are in place
  // even when the caller asks for the payment structure alone.
  garantirEstruturaAuditoriaAvancada(db);
  // terminal_id gets no reference: the card-machine register comes with the integrations
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS payment_transactions (
  id TEXT PRIMARY KEY,
  idempotency_key TEXT NOT NULL UNIQUE,
  empresa_id TEXT NOT NULL,
  sale_id TEXT,
  sale_payment_id TEXT,
  provider TEXT NOT NULL,
  terminal_id TEXT,
  provider_order_id TEXT,
  provider_payment_id TEXT,
  provider_transaction_id TEXT,
  external_reference TEXT,
  amount_cents INTEGER NOT NULL,
  payment_method_tipo TEXT NOT NULL,
  installments INTEGER NOT NULL DEFAULT 1,
  status TEXT NOT NULL,
  authorization_code TEXT,
  nsu TEXT,
  card_brand TEXT,
  card_last_four TEXT,
  cnpj_credenciadora TEXT,
  beneficiary_document TEXT,
  error_message TEXT,
  raw_response_json TEXT,
  tef_solucao TEXT,
  tef_status_confirmacao TEXT,
  via_cliente TEXT,
  via_estabelecimento TEXT,
  qr_code TEXT,
  qr_code_base64 TEXT,
  expiracao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  fee_cents INTEGER NOT NULL DEFAULT 0,
  net_amount_cents INTEGER NOT NULL DEFAULT 0,
  taxa_operadora_centavos INTEGER NOT NULL DEFAULT 0,
  valor_liquido_centavos INTEGER NOT NULL DEFAULT 0,
  taxa_estimada_centavos INTEGER NOT NULL DEFAULT 0,
  taxa_real_centavos INTEGER NOT NULL DEFAULT 0,
  conciliado INTEGER NOT NULL DEFAULT 0
))"));
  // Needed on a new file too: the CREATE above ends without conta_tipo, conta_id, conta_pedidos,
  // estorno_tomado_por and estorno_tomado_em, so these five are added here even to a table made a
  // moment ago. The index on conta_id just below depends on it.
  addMissing(db, QStringLiteral("payment_transactions"), kPaymentTransactionColumns);
  for (const char* sql : {"CREATE INDEX IF NOT EXISTS idx_payment_tx_empresa ON payment_transactions(empresa_id)",
                          "CREATE INDEX IF NOT EXISTS idx_payment_tx_sale ON payment_transactions(sale_id)",
                          "CREATE INDEX IF NOT EXISTS idx_payment_tx_status ON payment_transactions(status)",
                          "CREATE INDEX IF NOT EXISTS idx_payment_tx_conta ON payment_transactions(conta_id)"})
    db.execute(QString::fromLatin1(sql));
  // one row per charge of a provider: an approval stored twice would pay two sales. An empty
  // id is no id; a file that already holds a charge twice keeps working without the key (the
  // repository refuses a new duplicate all the same).
  db.execute(QStringLiteral(
      "UPDATE payment_transactions SET provider_transaction_id = NULL WHERE provider_transaction_id = ''"));
  // A unique index treats NULLs as different from each other, so attempts that have no provider id
  // yet can coexist. With '' kept, two such rows of one provider would clash as ('X', '') twice,
  // which is why the UPDATE has to run first. The pair includes the provider because two providers
  // may hand out the same id.
  try {
    db.execute(
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_payment_tx_provedor_transacao ON "
                       "payment_transactions(provider, provider_transaction_id)"));
  } catch (const std::exception& e) {
    // Creation fails when the rows already break the rule, and the run goes on after this warning.
    // IF NOT EXISTS still finds no index next time, so each run tries again and succeeds once the
    // duplicates are gone.
    Log::warn(QStringLiteral("[Migração] Chave única de transação por provedor não criada: ") +
              QString::fromUtf8(e.what()));
  }
  // Last, because payment_events refers to payment_transactions, which has to be there first on an
  // engine that checks references when a table is created.
  garantirTabelasPagamentos(db);
}

// Creates the tables around the transactions. The order follows the references:
// payment_integrations before payment_terminals, and payment_terminals before
// cashier_payment_preferences. Unlike the tables above, these get no addMissing pass, so a column
// added to a CREATE here reaches new files only; existing ones need an ALTER of their own.
void garantirTabelasPagamentos(DatabaseExecutor& db) {
  // Where foreign keys are enforced, RESTRICT stops the deletion of a transaction that still has
  // events, so its history cannot be left without the row it describes.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS payment_events (
  id TEXT PRIMARY KEY,
  transaction_id TEXT NOT NULL REFERENCES payment_transactions(id) ON DELETE RESTRICT,
  event_type TEXT NOT NULL,
  payload_json TEXT,
  criado_em TEXT NOT NULL
))"));
  // the folder defaults spell each backslash twice, as files of the earlier form hold them
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS payment_integrations (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  provider TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1,
  ambiente TEXT NOT NULL DEFAULT 'PRODUCAO',
  merchant_code TEXT,
  service_referer_name TEXT DEFAULT 'BALCORA',
  stone_api_key TEXT,
  stone_account_id TEXT,
  mp_tipo_integracao TEXT DEFAULT 'OAUTH',
  mp_store_id TEXT,
  mp_access_token TEXT,
  mp_public_key TEXT,
  mp_conta_nome TEXT,
  formas_habilitadas_json TEXT,
  mp_point_ativo INTEGER NOT NULL DEFAULT 1,
  mp_pix_ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  infinite_pay_api_key TEXT,
  infinite_pay_wallet_id TEXT,
  infinite_pay_handle TEXT,
  tef_solucao TEXT DEFAULT 'SITEF',
  tef_ip_servidor TEXT DEFAULT '127.0.0.1',
  tef_codigo_empresa TEXT DEFAULT '00000000',
  tef_numero_terminal TEXT DEFAULT 'SE000001',
  tef_cnpj_estabelecimento TEXT,
  tef_caminho_requisicao TEXT DEFAULT 'C:\\PAYGO\\REQ',
  tef_caminho_resposta TEXT DEFAULT 'C:\\PAYGO\\RESP',
  tef_tipo_comunicacao TEXT DEFAULT 'ARQUIVO',
  tef_parametros_adicionais TEXT
))"));
  // the soft-delete columns are here: the audit guard has run before this table exists
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS payment_terminals (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  integration_id TEXT REFERENCES payment_integrations(id) ON DELETE SET NULL,
  provider TEXT NOT NULL,
  apelido TEXT NOT NULL,
  terminal_id_externo TEXT NOT NULL,
  serial_number TEXT,
  modelo TEXT,
  status_conexao TEXT NOT NULL DEFAULT 'ONLINE',
  caixa_padrao_id TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  capacidades_json TEXT,
  operating_mode TEXT,
  store_id TEXT,
  pos_id TEXT,
  modo_ultima_consulta TEXT,
  ultima_verificacao TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT,
  motivo_exclusao TEXT,
  deletado_por TEXT,
  atualizado_por TEXT,
  sync_id TEXT
))"));
  // terminal_id has no reference, so a log row neither blocks the deletion of its card machine nor
  // changes with it. Modes, HTTP code and error may be NULL; situacao_operacao is required, so a
  // request without an answer can still be logged.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS payment_terminal_mode_logs (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  usuario_id TEXT,
  terminal_id TEXT NOT NULL,
  terminal_id_externo TEXT NOT NULL,
  loja_id TEXT,
  caixa_id TEXT,
  modo_anterior TEXT,
  modo_solicitado TEXT,
  modo_retornado TEXT,
  situacao_operacao TEXT NOT NULL,
  codigo_http INTEGER,
  erro_sanitizado TEXT,
  confirmacao_manual_reinicializacao INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL
))"));
  // finished_at, duration_ms and http_status may be NULL and success starts at 0, so a call that
  // never got an answer can be stored and reads as not successful. The ids of sale, attempt and
  // terminal are plain text without references, which keeps the log independent of those rows.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS integration_logs (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  provider TEXT NOT NULL,
  operacao TEXT NOT NULL,
  request_id TEXT NOT NULL,
  sale_id TEXT,
  payment_attempt_id TEXT,
  terminal_id TEXT,
  started_at TEXT NOT NULL,
  finished_at TEXT,
  duration_ms INTEGER,
  http_method TEXT NOT NULL,
  endpoint TEXT NOT NULL,
  http_status INTEGER,
  provider_status TEXT,
  status TEXT NOT NULL,
  success INTEGER NOT NULL DEFAULT 0,
  error_code TEXT,
  error_message TEXT,
  request_summary TEXT,
  response_summary TEXT,
  criado_em TEXT NOT NULL
))"));
  // the checkout's preferred card machine per cash register and payment type
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cashier_payment_preferences (
  id TEXT PRIMARY KEY,
  empresa_id TEXT,
  caixa_id TEXT,
  tipo_forma TEXT NOT NULL,
  terminal_id_preferido TEXT REFERENCES payment_terminals(id) ON DELETE SET NULL,
  fallback_automatico INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  // The unique index allows one preference per cash register and payment type: a second row with
  // the same caixa_id and tipo_forma is refused, so a change has to update or replace the first.
  // It does not bind rows whose caixa_id is NULL, as NULLs count as different.
  for (const char* sql : {
           "CREATE UNIQUE INDEX IF NOT EXISTS idx_cashier_payment_pref_caixa_tipo ON "
           "cashier_payment_preferences(caixa_id, tipo_forma)",
           "CREATE INDEX IF NOT EXISTS idx_payment_events_tx ON payment_events(transaction_id)",
           "CREATE INDEX IF NOT EXISTS idx_payment_integrations_empresa ON payment_integrations(empresa_id)",
           "CREATE INDEX IF NOT EXISTS idx_payment_terminals_empresa ON payment_terminals(empresa_id)",
           "CREATE INDEX IF NOT EXISTS idx_payment_terminals_provider ON payment_terminals(provider)",
           "CREATE INDEX IF NOT EXISTS idx_pt_mode_logs_terminal ON payment_terminal_mode_logs(terminal_id)",
           "CREATE INDEX IF NOT EXISTS idx_pt_mode_logs_empresa ON payment_terminal_mode_logs(empresa_id)",
           "CREATE INDEX IF NOT EXISTS idx_integration_logs_provider ON integration_logs(provider)",
           "CREATE INDEX IF NOT EXISTS idx_integration_logs_empresa ON integration_logs(empresa_id)",
           "CREATE INDEX IF NOT EXISTS idx_integration_logs_request ON integration_logs(request_id)",
           "CREATE INDEX IF NOT EXISTS idx_integration_logs_sale ON integration_logs(sale_id)",
           "CREATE INDEX IF NOT EXISTS idx_integration_logs_status ON integration_logs(status)",
           "CREATE INDEX IF NOT EXISTS idx_integration_logs_criado ON integration_logs(criado_em)",
       })
    db.execute(QString::fromLatin1(sql));
  // Gives machines without a sync_id their own id as one. The condition leaves an assigned sync_id
  // alone and makes a repeated run change nothing.
  db.execute(QStringLiteral("UPDATE payment_terminals SET sync_id = id WHERE sync_id IS NULL OR sync_id = ''"));
  // Mercado Pago machines listed before PIX was offered on them
  db.execute(
      QStringLiteral("UPDATE payment_terminals SET capacidades_json = 'DEBITO,CREDITO,PIX,VOUCHER' WHERE "
                     "provider = 'MERCADO_PAGO' AND (capacidades_json IS NULL OR capacidades_json NOT LIKE "
                     "'%PIX%')"));
}

// The return tables, which every sale read joins (the returns feature writes them), and the
// cancellation records.
void garantirEstruturaCancelamento(DatabaseExecutor& db) {
  // The sale id and number are plain columns without a reference to the sales table, so this can
  // be created whether or not that table exists yet.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS devolucoes_venda (
  id TEXT PRIMARY KEY,
  venda_id TEXT NOT NULL,
  numero_venda TEXT NOT NULL,
  usuario_id TEXT,
  usuario_nome TEXT,
  autorizador_id TEXT,
  autorizador_nome TEXT,
  terminal_id TEXT,
  terminal_nome TEXT,
  data_hora TEXT NOT NULL,
  motivo TEXT NOT NULL,
  forma_reembolso TEXT NOT NULL,
  valor_total_centavos INTEGER NOT NULL,
  valor_reembolsado_centavos INTEGER NOT NULL DEFAULT 0,
  valor_pendente_centavos INTEGER NOT NULL DEFAULT 0,
  status_reembolso TEXT NOT NULL DEFAULT 'CONCLUIDO',
  devolver_ao_caixa INTEGER NOT NULL DEFAULT 1,
  caixa_origem_id TEXT,
  caixa_id TEXT,
  conta_pagar_id TEXT,
  livro_caixa_id TEXT,
  data_reembolso TEXT,
  is_total INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 1
))"));
  // A new table already has all of these columns; the call matters for a file whose
  // devolucoes_venda dates from before refunds were tracked by amount and status.
  addMissing(db, QStringLiteral("devolucoes_venda"), kDevolucaoColumns);
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_devolucoes_venda_id ON devolucoes_venda(venda_id)"));
  // An item keeps its own code, description, unit price and sold quantity, so a return still reads
  // the same after the product changes. RESTRICT keeps a return from being deleted while it has
  // items, where foreign keys are enforced.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS devolucao_itens (
  id TEXT PRIMARY KEY,
  devolucao_id TEXT NOT NULL REFERENCES devolucoes_venda(id) ON DELETE RESTRICT,
  venda_item_id TEXT,
  produto_id TEXT NOT NULL,
  codigo_produto TEXT,
  descricao_produto TEXT NOT NULL,
  quantidade_vendida REAL NOT NULL,
  quantidade_devolver REAL NOT NULL,
  quantidade_recebida REAL NOT NULL DEFAULT 0.0,
  preco_unitario_centavos INTEGER NOT NULL,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  total_centavos INTEGER NOT NULL,
  motivo TEXT,
  destino_estoque TEXT NOT NULL DEFAULT 'RETORNO_DISPONIVEL',
  foto_path TEXT
))"));
  // The CREATE above already has these three, so this acts only on older tables.
  addMissing(db, QStringLiteral("devolucao_itens"), kDevolucaoItemColumns);
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_devolucao_itens_dev ON devolucao_itens(devolucao_id)"));

  // One row per cancellation run of a sale and one per step of it; the indexed columns are
  // bounded so that MariaDB can index them.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sale_cancellations (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL,
  sale_id VARCHAR(64) NOT NULL,
  status VARCHAR(32) NOT NULL,
  reason_code TEXT NOT NULL,
  reason_description TEXT,
  requested_by TEXT NOT NULL,
  authorized_by TEXT,
  started_at TEXT NOT NULL,
  finished_at TEXT,
  created_at TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_canc_sale ON sale_cancellations(sale_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_canc_status ON sale_cancellations(status)"));
  // cancellation_id and status are bounded for the same reason as above; SQLite itself does not
  // enforce the lengths. No reference ties a step to its cancellation, so deleting a run does not
  // remove its steps. step_order defaults to 0 and is not unique: the writer has to number the
  // steps.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sale_cancellation_steps (
  id TEXT PRIMARY KEY,
  cancellation_id VARCHAR(64) NOT NULL,
  step_order INTEGER NOT NULL DEFAULT 0,
  type TEXT NOT NULL,
  reference_id TEXT,
  provider TEXT,
  description TEXT,
  status VARCHAR(32) NOT NULL,
  started_at TEXT,
  finished_at TEXT,
  error_code TEXT,
  error_message TEXT,
  payload_json TEXT
))"));
  // Serves the reading of all steps of one run; the index does not include step_order, so a reader
  // that needs the order must ask for it.
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_sale_canc_steps_canc ON sale_cancellation_steps(cancellation_id)"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_canc_steps_status ON sale_cancellation_steps(status)"));
}

}  // namespace DatabaseMigrations
