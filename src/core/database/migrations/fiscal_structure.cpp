#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

#include "core/database/migrations/current_file_open.h"
#include "core/database/migrations/guard_state.h"
#include "core/database/migrations/trava_da_estrutura.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/utils/brasil_naturezas_oficiais.h"
#include "core/utils/log.h"

#include <QDateTime>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <span>

namespace DatabaseMigrations {

namespace {

// what other terminals' databases of this company took: gone with the company
const CompanyTables::Registro kTabelasDaEmpresaNumeracao{CompanyTables::Papel::daEmpresa,
                                                         {{"fiscal_series_outros_terminais", 8}}};

// Database objects already prepared, with the path they had, so a new object that
// happens to reuse an address is not taken for the old one.
struct FiscalMemo {
  QMutex mutex;
  QSet<QString> keys;
};

FiscalMemo& memo() {
  static FiscalMemo m;
  return m;
}

QString memoKey(const Database& db) {
  return QString::number(reinterpret_cast<quintptr>(&db), 16) + QLatin1Char('|') + db.path();
}

void criarEmpresa(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS empresa (
  id TEXT PRIMARY KEY,
  cnpj TEXT NOT NULL UNIQUE,
  razao_social TEXT NOT NULL,
  nome_fantasia TEXT,
  inscricao_estadual TEXT,
  inscricao_municipal TEXT,
  cnae TEXT,
  regime_tributario TEXT NOT NULL DEFAULT 'Simples Nacional',
  cep TEXT,
  logradouro TEXT,
  numero TEXT,
  complemento TEXT,
  bairro TEXT,
  cidade TEXT,
  codigo_municipio_ibge TEXT,
  uf TEXT NOT NULL DEFAULT 'SP',
  codigo_uf_ibge TEXT NOT NULL DEFAULT '35',
  telefone TEXT,
  whatsapp TEXT,
  email TEXT,
  logo_path TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL
))"));
  // later additions, for tables made before them
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("whatsapp"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("estado_id"), QStringLiteral("INTEGER"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("municipio_id"), QStringLiteral("INTEGER"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("regime_tributario_id"),
                       QStringLiteral("INTEGER"));
  addColumnIfNotExists(db, QStringLiteral("empresa"), QStringLiteral("crt"), QStringLiteral("TEXT"));
}

// One row of fiscal settings per company (the synchronisation registry lists it as a company table).
void criarEmpresaFiscalConfig(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS empresa_fiscal_config (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  ambiente TEXT NOT NULL DEFAULT 'HOMOLOGACAO',
  uf_empresa TEXT DEFAULT 'SP',
  codigo_uf_ibge TEXT DEFAULT '35',
  distribuicao_dfe_ativa INTEGER NOT NULL DEFAULT 1,
  manifesto_habilitado INTEGER NOT NULL DEFAULT 1,
  permite_ciencia INTEGER NOT NULL DEFAULT 1,
  permite_confirmacao INTEGER NOT NULL DEFAULT 1,
  permite_desconhecimento INTEGER NOT NULL DEFAULT 1,
  permite_nao_realizada INTEGER NOT NULL DEFAULT 1,
  status_integracao TEXT NOT NULL DEFAULT 'NAO_CONFIGURADA',
  tipo_certificado TEXT DEFAULT 'A1',
  emitir_nfe INTEGER NOT NULL DEFAULT 1,
  emitir_nfce INTEGER NOT NULL DEFAULT 1,
  emite_cte INTEGER NOT NULL DEFAULT 1,
  emite_nfse INTEGER NOT NULL DEFAULT 1,
  serie_dps TEXT DEFAULT '1',
  proximo_numero_dps INTEGER NOT NULL DEFAULT 1,
  nfse_provedor TEXT DEFAULT 'PADRAO_NACIONAL',
  regime_especial_tributacao_nfse INTEGER NOT NULL DEFAULT 0,
  incentivo_fiscal_nfse INTEGER NOT NULL DEFAULT 1,
  enviar_automatico INTEGER NOT NULL DEFAULT 1,
  imprimir_danfe INTEGER NOT NULL DEFAULT 1,
  enviar_email_xml INTEGER NOT NULL DEFAULT 0,
  timeout_conexao INTEGER NOT NULL DEFAULT 30,
  timeout_resposta INTEGER NOT NULL DEFAULT 60,
  tentativas_falha INTEGER NOT NULL DEFAULT 3,
  serie_nfe TEXT DEFAULT '1',
  serie_nfce TEXT DEFAULT '1',
  csc_nfce TEXT,
  csc_id_token TEXT,
  versao_qrcode_nfce TEXT DEFAULT '2.00',
  natureza_operacao_padrao_nfe_id TEXT,
  natureza_operacao_padrao_nfe TEXT DEFAULT 'VENDA DE MERCADORIA',
  natureza_operacao_padrao_nfce_id TEXT,
  finalidade_padrao_nfe TEXT DEFAULT '1',
  indicador_presenca_padrao_nfe TEXT DEFAULT '1',
  impressora_danfe_nfe TEXT,
  impressora_danfe_nfce TEXT,
  layout_danfe_nfce TEXT DEFAULT 'PADRAO_80MM',
  modo_operacao_nfe TEXT DEFAULT 'NORMAL',
  modo_operacao_nfce TEXT DEFAULT 'NORMAL',
  usar_contingencia_nfce INTEGER NOT NULL DEFAULT 1,
  acionar_contingencia_sem_internet INTEGER NOT NULL DEFAULT 1,
  acionar_contingencia_sefaz_indisponivel INTEGER NOT NULL DEFAULT 1,
  enviar_pendencias_automaticamente INTEGER NOT NULL DEFAULT 1,
  reenviar_ao_reconectar INTEGER NOT NULL DEFAULT 1,
  intervalo_retentativa_segundos INTEGER NOT NULL DEFAULT 60,
  limite_tentativas INTEGER NOT NULL DEFAULT 5,
  imprimir_contingencia INTEGER NOT NULL DEFAULT 1,
  informacoes_complementares TEXT,
  mensagem_promocional TEXT,
  perfil_ibscbs_padrao_produto_id TEXT,
  perfil_ibscbs_padrao_servico_id TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  UNIQUE (empresa_id)
))"));
}

// The company's A1 certificate: the file and its password, encrypted, with the nonce.
void criarEmpresaCertificadoDigital(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS empresa_certificado_digital (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  nome_arquivo TEXT NOT NULL,
  tipo_certificado TEXT NOT NULL DEFAULT 'A1',
  certificado_blob BLOB,
  certificado_hash TEXT,
  senha_criptografada BLOB,
  senha_nonce BLOB,
  numero_serie TEXT,
  titular TEXT,
  cnpj_certificado TEXT,
  autoridade_certificadora TEXT,
  data_emissao TEXT,
  data_validade TEXT,
  status TEXT NOT NULL DEFAULT 'VALIDO',
  criado_em TEXT NOT NULL,
  atualizado_em TEXT NOT NULL,
  deletado_em TEXT
))"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_empresa_certificado_empresa ON empresa_certificado_digital(empresa_id)"));
}

// The numbering series. Bounded key columns: the four-column key must fit MariaDB's
// index limit. No reference to `empresa`: series of a company id that names no company
// (a placeholder written before the company existed) must stay readable to be claimed. The last four columns came
// later; the terminals guard adds them to older tables, and they are added here too so that a repository over a bare
// database has them.
void criarFiscalSequencia(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS fiscal_sequencia (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  ambiente VARCHAR(32) NOT NULL,
  modelo VARCHAR(32) NOT NULL,
  serie VARCHAR(32) NOT NULL,
  ultimo_numero INTEGER NOT NULL DEFAULT 0,
  bloqueado INTEGER NOT NULL DEFAULT 0,
  atualizado_em TEXT NOT NULL,
  criado_em TEXT NOT NULL,
  filial_id TEXT,
  terminal_id TEXT,
  tipo_alocacao TEXT NOT NULL DEFAULT 'EXCLUSIVA_TERMINAL',
  observacao TEXT,
  UNIQUE (empresa_id, ambiente, modelo, serie)
))"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_fiscal_seq_emp ON fiscal_sequencia(empresa_id, ambiente, modelo, serie)"));
  garantirColunasSequenciaFiscal(db);
  garantirSeriesOutrosTerminais(db);
}

// Natures of operation; the logical delete's columns (when, who and why) come with the table
// (the audit guard adds them only to tables that exist when it runs).
void criarNaturezasOperacao(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS naturezas_operacao (
  id TEXT PRIMARY KEY,
  codigo TEXT,
  descricao TEXT NOT NULL,
  tipo_movimento TEXT NOT NULL DEFAULT 'SAIDA',
  cfop_padrao_estadual TEXT NOT NULL,
  cfop_padrao_interestadual TEXT NOT NULL,
  cfop_padrao_exterior TEXT DEFAULT '7102',
  cfop_st_estadual TEXT DEFAULT '5405',
  cfop_st_interestadual TEXT DEFAULT '6403',
  finalidade TEXT NOT NULL DEFAULT '1',
  movimenta_estoque INTEGER NOT NULL DEFAULT 1,
  movimenta_financeiro INTEGER NOT NULL DEFAULT 1,
  operacao_fiscal INTEGER NOT NULL DEFAULT 1,
  permite_nfe INTEGER NOT NULL DEFAULT 1,
  permite_nfce INTEGER NOT NULL DEFAULT 1,
  padrao_venda INTEGER NOT NULL DEFAULT 0,
  padrao_nfce INTEGER NOT NULL DEFAULT 0,
  observacoes_fiscais TEXT,
  cfop_id INTEGER,
  ativo INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL,
  deletado_em TEXT,
  motivo_exclusao TEXT,
  perfil_ibscbs_id TEXT,
  atualizado_em TEXT,
  deletado_por TEXT,
  atualizado_por TEXT
))"));
  addColumnIfNotExists(db, QStringLiteral("naturezas_operacao"), QStringLiteral("deletado_em"), QStringLiteral("TEXT"));
  addColumnIfNotExists(db, QStringLiteral("naturezas_operacao"), QStringLiteral("motivo_exclusao"),
                       QStringLiteral("TEXT"));
  addColumnIfNotExists(db, QStringLiteral("naturezas_operacao"), QStringLiteral("perfil_ibscbs_id"),
                       QStringLiteral("TEXT"));
  for (const char* c : {"atualizado_em", "deletado_por", "atualizado_por"})
    addColumnIfNotExists(db, QStringLiteral("naturezas_operacao"), QString::fromLatin1(c), QStringLiteral("TEXT"));
}

// The official natures: missing ones inserted, empty columns of the existing ones filled,
// and the company's default natures pointed at the sale nature where none is set. A
// user's changes to a row are never overwritten.
void semearNaturezasOficiais(DatabaseExecutor& db) {
  const QString agora = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  static const char* const kPreencher[] = {"codigo",           "tipo_movimento",        "cfop_padrao_exterior",
                                           "cfop_st_estadual", "cfop_st_interestadual", "operacao_fiscal",
                                           "permite_nfe",      "permite_nfce",          "observacoes_fiscais"};
  QStringList sets;
  QStringList vazias;
  for (const char* c : kPreencher) {
    sets << QStringLiteral("%1 = COALESCE(%1, ?)").arg(QLatin1String(c));
    vazias << QStringLiteral("%1 IS NULL").arg(QLatin1String(c));
  }
  // only a row with an empty column is written: a complete one would be rewritten as it is
  const QString preencher = QStringLiteral("UPDATE naturezas_operacao SET ") + sets.join(QStringLiteral(", ")) +
                            QStringLiteral(" WHERE id = ? AND (") + vazias.join(QStringLiteral(" OR ")) +
                            QLatin1Char(')');
  // read once: on a file that has them all, complete, nothing is written (each open asks)
  QSet<QString> presentes;
  QSet<QString> comVazia;
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT id, (") + vazias.join(QStringLiteral(" OR ")) +
                                      QStringLiteral(") AS vazia FROM naturezas_operacao"))) {
    const QString id = row.value(QStringLiteral("id")).toString();
    presentes.insert(id);
    if (row.value(QStringLiteral("vazia")).toInt() != 0) comVazia.insert(id);
  }
  for (QVariantMap item : BrasilNaturezasOficiais::itens()) {
    const QString id = item.value(QStringLiteral("id")).toString();
    if (presentes.contains(id) && !comVazia.contains(id)) continue;
    item.insert(QStringLiteral("criado_em"), agora);
    if (!presentes.contains(id)) db.insert(QStringLiteral("naturezas_operacao"), item, ConflictAlgorithm::Ignore);
    QVariantList args;
    for (const char* c : kPreencher) args << item.value(QLatin1String(c));
    args << item.value(QStringLiteral("id"));
    db.rawUpdate(preencher, args);
  }
  for (const char* coluna : {"natureza_operacao_padrao_nfe_id", "natureza_operacao_padrao_nfce_id"}) {
    db.rawUpdate(QStringLiteral("UPDATE empresa_fiscal_config SET %1 = ? WHERE %1 IS NULL OR %1 = ''")
                     .arg(QLatin1String(coluna)),
                 {QStringLiteral("nat-venda-mercadoria")});
  }
}

// The fiscal documents and their children, column by column: a table made by an older
// server migration with fewer columns gets the missing ones. Bounded key columns: the
// five-column key and the two-column indexes must fit MariaDB's index limit. Who emitted comes with the table: the
// audit guard adds those columns only to tables that exist when it runs.
struct ColunaDocumentoFiscal {
  const char* nome;
  const char* declaracao;
};
const ColunaDocumentoFiscal kColunasDocumentoFiscal[] = {
    {"id", "TEXT PRIMARY KEY"},
    {"empresa_id", "TEXT NOT NULL"},
    {"venda_id", "VARCHAR(64)"},
    {"modelo", "VARCHAR(16) NOT NULL DEFAULT '65'"},
    {"serie", "VARCHAR(16) NOT NULL DEFAULT '1'"},
    {"numero", "INTEGER NOT NULL DEFAULT 0"},
    {"tipo_emissao", "TEXT NOT NULL DEFAULT '1'"},
    {"chave_acesso", "VARCHAR(64) NOT NULL"},
    {"ambiente", "VARCHAR(32) NOT NULL DEFAULT 'HOMOLOGACAO'"},
    {"data_emissao", "TEXT NOT NULL"},
    {"data_saida_contingencia", "TEXT"},
    {"status_fiscal", "VARCHAR(32) NOT NULL DEFAULT 'RASCUNHO'"},
    {"natureza_operacao_id", "TEXT"},
    {"natureza_operacao", "TEXT NOT NULL DEFAULT 'VENDA DE MERCADORIA'"},
    {"cfop_predominante", "TEXT NOT NULL DEFAULT '5102'"},
    {"cliente_id", "TEXT"},
    {"destinatario_cpf_cnpj", "TEXT"},
    {"destinatario_nome", "TEXT"},
    {"destinatario_uf", "TEXT"},
    {"destinatario_indicador_ie", "TEXT"},
    {"destinatario_logradouro", "TEXT"},
    {"destinatario_numero", "TEXT"},
    {"destinatario_complemento", "TEXT"},
    {"destinatario_bairro", "TEXT"},
    {"destinatario_codigo_municipio", "TEXT"},
    {"destinatario_municipio", "TEXT"},
    {"destinatario_cep", "TEXT"},
    {"destinatario_telefone", "TEXT"},
    {"destinatario_email", "TEXT"},
    {"destinatario_ie", "TEXT"},
    {"valor_produtos_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_frete_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_seguro_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_desconto_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_outros_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_total_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_icms_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_pis_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_cofins_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_ibs_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_cbs_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_troco_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"informacoes_complementares", "TEXT"},
    {"informacoes_fisco", "TEXT"},
    {"informacoes_contribuinte", "TEXT"},
    {"indicador_presenca", "TEXT"},
    {"consumidor_final", "TEXT"},
    {"indicador_intermediador", "TEXT"},
    {"cstat", "TEXT"},
    {"xmotivo", "TEXT"},
    {"protocolo_autorizacao", "TEXT"},
    {"data_autorizacao", "TEXT"},
    {"digest_value", "TEXT"},
    {"xml_envio", "TEXT"},
    {"xml_autorizado", "TEXT"},
    {"xml_cancelamento", "TEXT"},
    {"qrcode_url", "TEXT"},
    {"url_consulta_chave", "TEXT"},
    {"tentativas_envio", "INTEGER NOT NULL DEFAULT 0"},
    {"erro_tecnico", "TEXT"},
    {"motivo_contingencia", "TEXT"},
    {"data_entrada_contingencia", "TEXT"},
    {"proxima_tentativa", "TEXT"},
    {"cstat_rejeicao", "TEXT"},
    {"mensagem_rejeicao", "TEXT"},
    {"autorizador", "TEXT"},
    {"endpoint_usado", "TEXT"},
    {"status_impressao", "TEXT NOT NULL DEFAULT 'NAO_IMPRESSO'"},
    {"status_sincronizacao", "TEXT NOT NULL DEFAULT 'PENDENTE'"},
    {"terminal_id", "TEXT"},
    {"terminal_nome", "TEXT"},
    {"usuario_id", "TEXT"},
    {"usuario_nome", "TEXT"},
    {"criado_em", "TEXT NOT NULL"},
    {"atualizado_em", "TEXT NOT NULL"},
    {"mod_frete", "TEXT NOT NULL DEFAULT '9'"},
    {"transp_transportadora_id", "TEXT"},
    {"transp_cnpj_cpf", "TEXT"},
    {"transp_razao_social", "TEXT"},
    {"transp_ie", "TEXT"},
    {"transp_endereco", "TEXT"},
    {"transp_municipio", "TEXT"},
    {"transp_uf", "TEXT"},
    {"transp_placa", "TEXT"},
    {"transp_uf_veiculo", "TEXT"},
    {"transp_rntrc", "TEXT"},
    {"transp_qtd_volumes", "INTEGER"},
    {"transp_especie", "TEXT"},
    {"transp_marca", "TEXT"},
    {"transp_numeracao", "TEXT"},
    {"transp_peso_liquido", "REAL"},
    {"transp_peso_bruto", "REAL"},
    {"transp_valor_frete", "INTEGER"},
    {"transp_valor_seguro", "INTEGER"},
    {"is_derivado", "INTEGER NOT NULL DEFAULT 0"},
    {"documento_origem_id", "TEXT"},
    {"tipo_origem", "TEXT"},
    {"afeta_estoque", "INTEGER NOT NULL DEFAULT 1"},
    {"afeta_financeiro", "INTEGER NOT NULL DEFAULT 1"},
    {"afeta_totais_fiscais", "INTEGER NOT NULL DEFAULT 1"},
    {"chave_referenciada", "TEXT"},
    // until when one terminal's queue holds the document for its transmission (UTC ISO text)
    {"transmissao_reservada_ate", "TEXT"},
    // which terminal holds it (its device id): the same terminal takes back a hold it left behind
    {"transmissao_reservada_por", "TEXT"},
    {"idempotency_key", "TEXT"},
    {"filial_id", "TEXT"},
    {"deletado_em", "TEXT"},
};
const ColunaDocumentoFiscal kColunasItemFiscal[] = {
    {"id", "TEXT PRIMARY KEY"},
    {"documento_fiscal_id", "VARCHAR(64) NOT NULL"},
    {"numero_item", "INTEGER NOT NULL DEFAULT 1"},
    {"produto_id", "TEXT"},
    {"codigo_produto", "TEXT NOT NULL DEFAULT ''"},
    {"codigo_barras_gtin", "TEXT"},
    {"descricao", "TEXT NOT NULL DEFAULT ''"},
    {"ncm", "TEXT NOT NULL DEFAULT ''"},
    {"cest", "TEXT"},
    {"cfop", "TEXT NOT NULL DEFAULT ''"},
    {"unidade_comercial", "TEXT NOT NULL DEFAULT 'UN'"},
    {"quantidade_comercial", "REAL NOT NULL DEFAULT 1"},
    {"valor_unitario_comercial_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_total_bruto_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_desconto_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"valor_acrescimo_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"unidade_tributavel", "TEXT NOT NULL DEFAULT 'UN'"},
    {"quantidade_tributavel", "REAL NOT NULL DEFAULT 1"},
    {"valor_unitario_tributavel_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"origem", "TEXT NOT NULL DEFAULT '0'"},
    {"csosn_cst_icms", "TEXT NOT NULL DEFAULT ''"},
    {"modalidade_bc_icms", "TEXT"},
    {"valor_bc_icms_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"aliquota_icms", "REAL NOT NULL DEFAULT 0"},
    {"valor_icms_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"cst_pis", "TEXT NOT NULL DEFAULT ''"},
    {"valor_bc_pis_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"aliquota_pis", "REAL NOT NULL DEFAULT 0"},
    {"valor_pis_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"cst_cofins", "TEXT NOT NULL DEFAULT ''"},
    {"valor_bc_cofins_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"aliquota_cofins", "REAL NOT NULL DEFAULT 0"},
    {"valor_cofins_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"cclass_trib", "TEXT"},
    {"cst_ibscbs", "TEXT"},
    {"aliquota_ibs", "REAL NOT NULL DEFAULT 0"},
    {"valor_ibs_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"aliquota_cbs", "REAL NOT NULL DEFAULT 0"},
    {"valor_cbs_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"inf_ad_prod", "TEXT"},
};
const ColunaDocumentoFiscal kColunasPagamentoFiscal[] = {
    {"id", "TEXT PRIMARY KEY"},
    {"documento_fiscal_id", "VARCHAR(64) NOT NULL"},
    {"forma_pagamento_id", "TEXT"},
    {"t_pag_sefaz", "TEXT NOT NULL DEFAULT '99'"},
    {"descricao_forma", "TEXT NOT NULL DEFAULT 'OUTROS'"},
    {"valor_centavos", "INTEGER NOT NULL DEFAULT 0"},
    {"tipo_integracao", "TEXT NOT NULL DEFAULT '2'"},
    {"cnpj_credenciadora", "TEXT"},
    {"bandeira_operadora", "TEXT"},
    {"numero_autorizacao", "TEXT"},
};
const ColunaDocumentoFiscal kColunasEventoFiscal[] = {
    {"id", "TEXT PRIMARY KEY"},
    {"documento_fiscal_id", "VARCHAR(64) NOT NULL"},
    {"chave_acesso", "TEXT"},
    {"tipo_evento", "TEXT NOT NULL DEFAULT ''"},
    {"sequencia_evento", "INTEGER NOT NULL DEFAULT 1"},
    {"descricao_evento", "TEXT NOT NULL DEFAULT ''"},
    {"data_evento", "VARCHAR(64) NOT NULL"},
    {"justificativa", "TEXT"},
    {"protocolo", "TEXT"},
    {"cstat", "TEXT"},
    {"xmotivo", "TEXT"},
    {"xml_envio", "TEXT"},
    {"xml_retorno", "TEXT"},
    {"criado_em", "TEXT NOT NULL"},
    {"xml_proc", "TEXT"},  // the event with the authority's registration (procEventoNFe)
};

void criarTabelaDocumentoFiscal(DatabaseExecutor& db, const QString& tabela,
                                std::span<const ColunaDocumentoFiscal> colunas, const QStringList& restricoes,
                                bool completar) {
  // Inside a transaction only the table is made: reading the columns there would cost a
  // catalogue query per table and call.
  const QSet<QString> existentes = completar ? _getTableColumns(db, tabela) : QSet<QString>();
  if (existentes.isEmpty()) {
    QStringList linhas;
    for (const auto& c : colunas)
      linhas << QString::fromLatin1(c.nome) + QLatin1Char(' ') + QString::fromLatin1(c.declaracao);
    linhas << restricoes;
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + tabela + QStringLiteral(" (\n  ") +
               linhas.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)"));
    return;
  }
  for (const auto& c : colunas) {
    const QString nome = QString::fromLatin1(c.nome);
    if (existentes.contains(nome)) continue;
    // NOT NULL without a default cannot be added to rows that exist.
    QString declaracao = QString::fromLatin1(c.declaracao);
    if (!declaracao.contains(QLatin1String("DEFAULT"))) declaracao.remove(QStringLiteral(" NOT NULL"));
    addColumnIfNotExists(db, tabela, nome, declaracao);
  }
}

// The number ranges voided at the tax authority: one row per voiding it accepted (cStat 102),
// with its protocol and the signed request and answer, sent to the central server.
// `data_recebimento` is the authority's time of receipt; `usuario_id` and `filial_id` who and
// where, when known.
const ColunaDocumentoFiscal kColunasInutilizacao[] = {
    {"id", "TEXT PRIMARY KEY"},
    {"empresa_id", "VARCHAR(64) NOT NULL"},
    {"ambiente", "VARCHAR(32) NOT NULL"},
    {"modelo", "VARCHAR(16) NOT NULL"},
    {"serie", "VARCHAR(16) NOT NULL"},
    {"numero_inicial", "INTEGER NOT NULL"},
    {"numero_final", "INTEGER NOT NULL"},
    {"justificativa", "TEXT NOT NULL"},
    {"protocolo", "TEXT"},
    {"cstat", "TEXT"},
    {"xmotivo", "TEXT"},
    {"data_recebimento", "TEXT"},
    {"xml_envio", "TEXT"},
    {"xml_retorno", "TEXT"},
    {"usuario_id", "TEXT"},
    {"filial_id", "TEXT"},
    {"criado_em", "TEXT NOT NULL"},
    {"xml_proc", "TEXT"},  // procInutNFe
};

void criarDocumentosFiscais(DatabaseExecutor& db, bool completar) {
  criarTabelaDocumentoFiscal(
      db, QStringLiteral("fiscal_documento"), kColunasDocumentoFiscal,
      {QStringLiteral("UNIQUE (chave_acesso)"), QStringLiteral("UNIQUE (empresa_id, ambiente, modelo, serie, numero)")},
      completar);
  criarTabelaDocumentoFiscal(db, QStringLiteral("fiscal_documento_item"), kColunasItemFiscal, {}, completar);
  criarTabelaDocumentoFiscal(db, QStringLiteral("fiscal_documento_pagamento"), kColunasPagamentoFiscal, {}, completar);
  criarTabelaDocumentoFiscal(db, QStringLiteral("fiscal_documento_evento"), kColunasEventoFiscal, {}, completar);
  criarTabelaDocumentoFiscal(db, QStringLiteral("fiscal_inutilizacao"), kColunasInutilizacao, {}, completar);
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fisc_inut_faixa ON fiscal_inutilizacao(empresa_id, modelo, serie, "
                     "numero_inicial)"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fisc_doc_emp ON fiscal_documento(empresa_id, status_fiscal)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fisc_doc_venda ON fiscal_documento(venda_id)"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_fisc_doc_item_doc ON fiscal_documento_item(documento_fiscal_id, numero_item)"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_fisc_doc_pag_doc ON fiscal_documento_pagamento(documento_fiscal_id)"));
  db.execute(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_fisc_doc_evt_doc ON fiscal_documento_evento(documento_fiscal_id, data_evento)"));
}

}  // namespace

namespace GuardState {
void resetFiscalMemo() {
  QMutexLocker lock(&memo().mutex);
  memo().keys.clear();
}
}  // namespace GuardState

void _criarTabelasFiscais(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS auditoria_fiscal (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL REFERENCES empresa(id) ON DELETE RESTRICT,
  usuario_id TEXT,
  usuario_nome TEXT,
  categoria TEXT NOT NULL,
  operacao TEXT NOT NULL,
  entidade_tipo TEXT,
  entidade_id TEXT,
  resultado TEXT NOT NULL,
  detalhes TEXT,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_auditoria_fiscal_empresa ON auditoria_fiscal(empresa_id)"));
}

void garantirDadosFiscaisDeArquivoAtual(Database& db) {
  const QString key = memoKey(db);
  {
    QMutexLocker lock(&memo().mutex);
    if (memo().keys.contains(key)) return;
  }
  const TravaDaEstrutura trava(db);
  try {
    semearNaturezasOficiais(db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Migration] Erro ao sincronizar naturezas oficiais ou séries fiscais: ") +
              QString::fromUtf8(e.what()));
  }
  try {
    semearListaServicosLc116(db);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Migration] Erro ao semear a lista de serviços LC 116: ") + QString::fromUtf8(e.what()));
  }
  QMutexLocker lock(&memo().mutex);
  memo().keys.insert(key);
}

bool estruturaFicaParaAbertura(DatabaseExecutor& db) { return !isSqliteExecutor(db) && db.transacaoAberta(); }

void garantirEstruturaFiscal(DatabaseExecutor& db) {
  // Repositories call this before every operation: on a database object it works once, on a
  // local file's transaction every time, inside a server's transaction never
  if (estruturaFicaParaAbertura(db)) return;
  const auto* database = dynamic_cast<const Database*>(&db);
  const QString key = database ? memoKey(*database) : QString();
  if (database) {
    QMutexLocker lock(&memo().mutex);
    if (memo().keys.contains(key)) return;
  }
  const TravaDaEstrutura trava(db);
  criarEmpresa(db);
  criarEmpresaFiscalConfig(db);
  criarEmpresaCertificadoDigital(db);
  _criarTabelasFiscais(db);
  criarFiscalSequencia(db);
  garantirEstruturaReservaNumeroFiscal(db);
  criarNaturezasOperacao(db);
  criarDocumentosFiscais(db, database != nullptr);
  criarTabelasIbsCbs(db);
  criarTabelaNbs(db);
  garantirEstruturaNfse(db, database != nullptr);
  garantirEstruturaCte(db);
  garantirEstruturaMdfe(db);
  garantirEstruturaTransporte(db);
  // the local file's own step: a server gets these tables, with bounded keys, from its migrations
  if (dynamic_cast<SqliteDatabase*>(&db)) garantirEstruturaDfe(db);
  // Seeding writes 64 rows' worth of statements: once per database object, never per
  // transaction (a failed statement there would also spoil the caller's transaction).
  if (database) {
    try {
      semearNaturezasOficiais(db);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[Migration] Erro ao sincronizar naturezas oficiais ou séries fiscais: ") +
                QString::fromUtf8(e.what()));
    }
  }
  if (database) {
    QMutexLocker lock(&memo().mutex);
    memo().keys.insert(key);
  }
}

void garantirSeriesOutrosTerminais(DatabaseExecutor& db) {
  // the series that terminals on other databases of the company have taken numbers from, as
  // their reservations arrive by the pull (id: company|environment|model|series|terminal): on
  // separate databases no lock can keep two of them from one series, so it is refused here
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS fiscal_series_outros_terminais (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  ambiente VARCHAR(32) NOT NULL,
  modelo VARCHAR(32) NOT NULL,
  serie VARCHAR(32) NOT NULL,
  terminal_id TEXT NOT NULL,
  ultimo_numero INTEGER NOT NULL DEFAULT 0,
  atualizado_em TEXT NOT NULL
))"));
}

}  // namespace DatabaseMigrations
