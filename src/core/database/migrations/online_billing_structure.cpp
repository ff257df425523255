// Tables of online billing: each gateway's settings per company, the charges issued for
// receivables, the recurring contracts and the customers' ids at the gateways.
#include <QHash>
#include <QSet>

#include "core/database/company_tables.h"
#include "core/database/migrations/database_migrations.h"

namespace DatabaseMigrations {

namespace {

// Nothing else here reads this object, so its effect lies in its construction, which happens
// during static initialization, before any function of this file is called by main. It names the
// same four tables that are created below, and each of them carries an empresa_id column. A table
// added to the structure needs its entry here as well.
const CompanyTables::Registro kTabelasDaEmpresaCobranca{CompanyTables::Papel::daEmpresa,
                                                        {{"cobranca_transacoes", 4},
                                                         {"cliente_gateway_vinculos", 4},
                                                         {"cobranca_contratos_recorrentes", 3},
                                                         {"cobranca_integracoes", 2}}};

// One column that an older table may lack. The members point at string literals, which live as
// long as the program, so nothing is owned or freed and the array can be a plain constant.
struct Coluna {
  // Also the key under which the table's existing columns are remembered during the pass, so its
  // spelling has to match the CREATE TABLE statement.
  const char* tabela;
  const char* nome;
  // Type and constraints for adding the column to a table that may hold rows. SQLite refuses to
  // add a NOT NULL column without a non-null default, so such entries have one even where CREATE
  // TABLE has none: valor_centavos is plain NOT NULL there and gets DEFAULT 0 here. Dates such as
  // criado_em are NOT NULL in a new table but nullable here, so code reading an upgraded file has
  // to accept NULL in them.
  const char* definicao;
};

// every column after the key, so that an older table receives what it lacks
const Coluna kColunas[] = {
    {"cobranca_integracoes", "empresa_id", "TEXT NOT NULL DEFAULT ''"},
    {"cobranca_integracoes", "provedor", "TEXT NOT NULL DEFAULT 'ASAAS'"},
    {"cobranca_integracoes", "ativo", "INTEGER NOT NULL DEFAULT 1"},
    {"cobranca_integracoes", "ambiente", "TEXT NOT NULL DEFAULT 'PRODUCAO'"},
    {"cobranca_integracoes", "api_key", "TEXT"},
    {"cobranca_integracoes", "wallet_id", "TEXT"},
    {"cobranca_integracoes", "client_id", "TEXT"},
    {"cobranca_integracoes", "client_secret", "TEXT"},
    {"cobranca_integracoes", "certificado_path", "TEXT"},
    {"cobranca_integracoes", "webhook_token", "TEXT"},
    {"cobranca_integracoes", "provedor_padrao_boleto", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_integracoes", "provedor_padrao_pix", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_integracoes", "provedor_padrao_cartao", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_integracoes", "provedor_padrao_link", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_integracoes", "provedor_padrao_recorrencia", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_integracoes", "configuracoes_extras_json", "TEXT"},
    {"cobranca_integracoes", "criado_em", "TEXT"},
    {"cobranca_integracoes", "atualizado_em", "TEXT"},
    {"cliente_gateway_vinculos", "empresa_id", "TEXT NOT NULL DEFAULT ''"},
    {"cliente_gateway_vinculos", "cliente_id", "TEXT NOT NULL DEFAULT ''"},
    {"cliente_gateway_vinculos", "provedor", "TEXT NOT NULL DEFAULT 'ASAAS'"},
    {"cliente_gateway_vinculos", "remote_customer_id", "TEXT NOT NULL DEFAULT ''"},
    {"cliente_gateway_vinculos", "ambiente", "TEXT NOT NULL DEFAULT 'PRODUCAO'"},
    {"cliente_gateway_vinculos", "criado_em", "TEXT"},
    {"cliente_gateway_vinculos", "atualizado_em", "TEXT"},
    {"cobranca_transacoes", "empresa_id", "TEXT NOT NULL DEFAULT ''"},
    {"cobranca_transacoes", "conta_receber_id", "TEXT"},
    {"cobranca_transacoes", "venda_id", "TEXT"},
    {"cobranca_transacoes", "contrato_recorrente_id", "TEXT"},
    {"cobranca_transacoes", "cliente_id", "TEXT NOT NULL DEFAULT ''"},
    {"cobranca_transacoes", "provedor", "TEXT NOT NULL DEFAULT 'ASAAS'"},
    {"cobranca_transacoes", "metodo", "TEXT NOT NULL DEFAULT 'BOLETO'"},
    {"cobranca_transacoes", "status", "TEXT NOT NULL DEFAULT 'PENDENTE'"},
    {"cobranca_transacoes", "gateway_payment_id", "TEXT"},
    {"cobranca_transacoes", "gateway_invoice_id", "TEXT"},
    {"cobranca_transacoes", "valor_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_transacoes", "valor_pago_centavos", "INTEGER"},
    {"cobranca_transacoes", "tarifa_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_transacoes", "valor_liquido_centavos", "INTEGER"},
    {"cobranca_transacoes", "data_emissao", "TEXT"},
    {"cobranca_transacoes", "data_vencimento", "TEXT"},
    {"cobranca_transacoes", "data_pagamento", "TEXT"},
    {"cobranca_transacoes", "data_credito", "TEXT"},
    {"cobranca_transacoes", "boleto_url", "TEXT"},
    {"cobranca_transacoes", "boleto_pdf_url", "TEXT"},
    {"cobranca_transacoes", "boleto_linha_digitavel", "TEXT"},
    {"cobranca_transacoes", "boleto_codigo_barras", "TEXT"},
    {"cobranca_transacoes", "pix_qrcode", "TEXT"},
    {"cobranca_transacoes", "pix_copia_cola", "TEXT"},
    {"cobranca_transacoes", "pix_expiracao", "TEXT"},
    {"cobranca_transacoes", "link_pagamento_url", "TEXT"},
    {"cobranca_transacoes", "checkout_url", "TEXT"},
    {"cobranca_transacoes", "parcela_numero", "INTEGER NOT NULL DEFAULT 1"},
    {"cobranca_transacoes", "total_parcelas", "INTEGER NOT NULL DEFAULT 1"},
    {"cobranca_transacoes", "carne_id", "TEXT"},
    {"cobranca_transacoes", "mensagem_erro", "TEXT"},
    {"cobranca_transacoes", "raw_response_json", "TEXT"},
    {"cobranca_transacoes", "sync_id", "TEXT"},
    {"cobranca_transacoes", "version", "INTEGER NOT NULL DEFAULT 1"},
    {"cobranca_transacoes", "criado_em", "TEXT"},
    {"cobranca_transacoes", "atualizado_em", "TEXT"},
    {"cobranca_contratos_recorrentes", "empresa_id", "TEXT NOT NULL DEFAULT ''"},
    {"cobranca_contratos_recorrentes", "cliente_id", "TEXT NOT NULL DEFAULT ''"},
    {"cobranca_contratos_recorrentes", "titulo", "TEXT NOT NULL DEFAULT ''"},
    {"cobranca_contratos_recorrentes", "descricao", "TEXT"},
    {"cobranca_contratos_recorrentes", "provedor", "TEXT NOT NULL DEFAULT 'ASAAS'"},
    {"cobranca_contratos_recorrentes", "metodo", "TEXT NOT NULL DEFAULT 'BOLETO'"},
    {"cobranca_contratos_recorrentes", "periodicidade", "TEXT NOT NULL DEFAULT 'MENSAL'"},
    {"cobranca_contratos_recorrentes", "valor_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_contratos_recorrentes", "data_inicio", "TEXT"},
    {"cobranca_contratos_recorrentes", "data_fim", "TEXT"},
    {"cobranca_contratos_recorrentes", "proximo_vencimento", "TEXT"},
    {"cobranca_contratos_recorrentes", "dia_vencimento", "INTEGER NOT NULL DEFAULT 10"},
    {"cobranca_contratos_recorrentes", "status", "TEXT NOT NULL DEFAULT 'ATIVO'"},
    {"cobranca_contratos_recorrentes", "gateway_subscription_id", "TEXT"},
    {"cobranca_contratos_recorrentes", "token_cartao", "TEXT"},
    {"cobranca_contratos_recorrentes", "bandeira_cartao", "TEXT"},
    {"cobranca_contratos_recorrentes", "ultimos_digitos_cartao", "TEXT"},
    {"cobranca_contratos_recorrentes", "autorizacao_pix_id", "TEXT"},
    {"cobranca_contratos_recorrentes", "tentativas_falha", "INTEGER NOT NULL DEFAULT 0"},
    {"cobranca_contratos_recorrentes", "motivo_cancelamento", "TEXT"},
    {"cobranca_contratos_recorrentes", "sync_id", "TEXT"},
    {"cobranca_contratos_recorrentes", "version", "INTEGER NOT NULL DEFAULT 1"},
    {"cobranca_contratos_recorrentes", "criado_em", "TEXT"},
    {"cobranca_contratos_recorrentes", "atualizado_em", "TEXT"},
};

}  // namespace

// Works in three steps whose order matters: tables, then columns, then indexes. CREATE TABLE IF
// NOT EXISTS leaves an existing table exactly as it is, so the column pass is what brings an older
// one up to date, and an index can only be made once its column is there. Running it again on a
// complete file changes nothing. A new column has to go into both the CREATE TABLE text and
// kColunas, or new and old files drift apart. Errors are not caught here and reach the caller.
void garantirEstruturaCobrancaOnline(DatabaseExecutor& db) {
  // The table sets no uniqueness beyond id: neither one row per company and gateway nor a single
  // default gateway per payment method is enforced by the schema, so code that writes the
  // provedor_padrao flags has to keep that itself.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cobranca_integracoes (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  provedor TEXT NOT NULL,
  ativo INTEGER NOT NULL DEFAULT 1,
  ambiente TEXT NOT NULL DEFAULT 'PRODUCAO',
  api_key TEXT,
  wallet_id TEXT,
  client_id TEXT,
  client_secret TEXT,
  certificado_path TEXT,
  webhook_token TEXT,
  provedor_padrao_boleto INTEGER NOT NULL DEFAULT 0,
  provedor_padrao_pix INTEGER NOT NULL DEFAULT 0,
  provedor_padrao_cartao INTEGER NOT NULL DEFAULT 0,
  provedor_padrao_link INTEGER NOT NULL DEFAULT 0,
  provedor_padrao_recorrencia INTEGER NOT NULL DEFAULT 0,
  configuracoes_extras_json TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  // Translates a local customer id into the one a gateway knows. The row also carries provedor and
  // ambiente, so the same customer can have one id in production and another elsewhere; a lookup
  // by cliente_id alone may return several rows. No foreign key ties the row to the customer.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cliente_gateway_vinculos (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  cliente_id TEXT NOT NULL,
  provedor TEXT NOT NULL,
  remote_customer_id TEXT NOT NULL,
  ambiente TEXT NOT NULL DEFAULT 'PRODUCAO',
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  // Amounts are whole cents, so 12.34 is stored as 1234 and no rounding creeps in. The paid and
  // net amounts may be NULL, which keeps "not known yet" apart from a real zero, while the fee
  // starts at 0. The gateway ids are nullable too, so a charge can be stored before the gateway
  // has answered. The links to receivable, sale and contract are each optional, and a charge
  // without instalments counts as 1 of 1.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cobranca_transacoes (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  conta_receber_id TEXT,
  venda_id TEXT,
  contrato_recorrente_id TEXT,
  cliente_id TEXT NOT NULL,
  provedor TEXT NOT NULL,
  metodo TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'PENDENTE',
  gateway_payment_id TEXT,
  gateway_invoice_id TEXT,
  valor_centavos INTEGER NOT NULL,
  valor_pago_centavos INTEGER,
  tarifa_centavos INTEGER NOT NULL DEFAULT 0,
  valor_liquido_centavos INTEGER,
  data_emissao TEXT NOT NULL,
  data_vencimento TEXT NOT NULL,
  data_pagamento TEXT,
  data_credito TEXT,
  boleto_url TEXT,
  boleto_pdf_url TEXT,
  boleto_linha_digitavel TEXT,
  boleto_codigo_barras TEXT,
  pix_qrcode TEXT,
  pix_copia_cola TEXT,
  pix_expiracao TEXT,
  link_pagamento_url TEXT,
  checkout_url TEXT,
  parcela_numero INTEGER NOT NULL DEFAULT 1,
  total_parcelas INTEGER NOT NULL DEFAULT 1,
  carne_id TEXT,
  mensagem_erro TEXT,
  raw_response_json TEXT,
  sync_id TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  // An open-ended contract has NULL in data_fim, whereas proximo_vencimento must be given when a
  // row is inserted into a table created here. The schema does not tie dia_vencimento to that date
  // or limit its range, so whoever changes one has to look after the other.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS cobranca_contratos_recorrentes (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  cliente_id TEXT NOT NULL,
  titulo TEXT NOT NULL,
  descricao TEXT,
  provedor TEXT NOT NULL,
  metodo TEXT NOT NULL,
  periodicidade TEXT NOT NULL,
  valor_centavos INTEGER NOT NULL,
  data_inicio TEXT NOT NULL,
  data_fim TEXT,
  proximo_vencimento TEXT NOT NULL,
  dia_vencimento INTEGER NOT NULL DEFAULT 10,
  status TEXT NOT NULL DEFAULT 'ATIVO',
  gateway_subscription_id TEXT,
  token_cartao TEXT,
  bandeira_cartao TEXT,
  ultimos_digitos_cartao TEXT,
  autorizacao_pix_id TEXT,
  tentativas_falha INTEGER NOT NULL DEFAULT 0,
  motivo_cancelamento TEXT,
  sync_id TEXT,
  version INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  // each table's columns read once: the pass runs at every open of an older file
  QHash<QString, QSet<QString>> existentes;
  // On a new file each column is found and no table is altered. On an older one only the absent
  // columns are added: a cobranca_integracoes without webhook_token gets just that one. The 85
  // entries cost four reads of table columns, one for each table.
  for (const Coluna& c : kColunas) {
    const QString tabela = QString::fromLatin1(c.tabela);
    auto it = existentes.find(tabela);
    // The iterator is looked up afresh for each entry, because an insertion can rehash the table
    // and invalidate older iterators. The set is not updated after a column is added, which holds
    // as long as no table and column pair is listed twice.
    if (it == existentes.end()) it = existentes.insert(tabela, _getTableColumns(db, tabela));
    if (!it->contains(QString::fromLatin1(c.nome)))
      addColIfMissing(db, tabela, QString::fromLatin1(c.nome), QString::fromLatin1(c.definicao));
  }
  // SQLite checks only the name for IF NOT EXISTS. Changing the columns of an index under its old
  // name would therefore leave existing files with the old index; such a change needs a new name
  // or a DROP INDEX first. None of these is UNIQUE, so repeated or NULL gateway ids are accepted.
  const char* indices[] = {
      "CREATE INDEX IF NOT EXISTS idx_cobranca_integ_empresa ON cobranca_integracoes(empresa_id)",
      "CREATE INDEX IF NOT EXISTS idx_cobranca_integ_prov ON cobranca_integracoes(provedor)",
      "CREATE INDEX IF NOT EXISTS idx_cgv_cliente ON cliente_gateway_vinculos(cliente_id)",
      "CREATE INDEX IF NOT EXISTS idx_cgv_remote ON cliente_gateway_vinculos(remote_customer_id)",
      "CREATE INDEX IF NOT EXISTS idx_cobranca_tx_cr ON cobranca_transacoes(conta_receber_id)",
      "CREATE INDEX IF NOT EXISTS idx_cobranca_tx_gw ON cobranca_transacoes(gateway_payment_id)",
      "CREATE INDEX IF NOT EXISTS idx_cobranca_tx_cli ON cobranca_transacoes(cliente_id)",
      "CREATE INDEX IF NOT EXISTS idx_cobranca_tx_status ON cobranca_transacoes(status)",
      "CREATE INDEX IF NOT EXISTS idx_contrato_rec_cli ON cobranca_contratos_recorrentes(cliente_id)",
      "CREATE INDEX IF NOT EXISTS idx_contrato_rec_gw ON cobranca_contratos_recorrentes(gateway_subscription_id)",
      "CREATE INDEX IF NOT EXISTS idx_contrato_rec_venc ON cobranca_contratos_recorrentes(proximo_vencimento)",
  };
  // Has to stay after the column loop: on an older table, gateway_subscription_id, for example,
  // may have been added only a moment ago, and indexing a column that does not exist is an error.
  for (const char* sql : indices) db.execute(QString::fromLatin1(sql));
}

}  // namespace DatabaseMigrations
