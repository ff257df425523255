#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/guard_state.h"

#include <QMutex>
#include <QMutexLocker>

namespace DatabaseMigrations {

namespace {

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

void garantirEstruturaFiscal(DatabaseExecutor& db) {
  // Repositories call this before every operation: on a database object it works once,
  // on a transaction every time.
  const auto* database = dynamic_cast<const Database*>(&db);
  const QString key = database ? memoKey(*database) : QString();
  if (database) {
    QMutexLocker lock(&memo().mutex);
    if (memo().keys.contains(key)) return;
  }
  criarEmpresa(db);
  criarEmpresaFiscalConfig(db);
  criarEmpresaCertificadoDigital(db);
  _criarTabelasFiscais(db);
  if (database) {
    QMutexLocker lock(&memo().mutex);
    memo().keys.insert(key);
  }
}

}  // namespace DatabaseMigrations
