#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

const CompanyTables::Registro kTabelasCompartilhadasSistema{
    CompanyTables::Papel::compartilhada, {{"sistema_atualizacao_config", 1}, {"sistema_versoes_historico", 2}}};

struct Column {
  const char* name;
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

const Column kAtualizacaoConfigColumns[] = {
    {"verificar_automaticamente", "INTEGER NOT NULL DEFAULT 1"},
    {"baixar_em_segundo_plano", "INTEGER NOT NULL DEFAULT 0"},
    {"canal", "TEXT NOT NULL DEFAULT 'stable'"},
    {"ultima_verificacao", "TEXT"},
    {"versao_disponivel_cache", "TEXT"},
    {"atualizado_em", "TEXT"},
};

// The codes the audit screen and its export check.
const SchemaSupport::PermissionSeed kPermissions[] = {
    {"AUDIT_VIEW", "ADMINISTRACAO", "Visualizar Registros de Auditoria",
     "Consultar logs de operações, alterações e eventos do sistema", 0, 90},
    {"AUDIT_TECHNICAL_VIEW", "ADMINISTRACAO", "Visualizar Detalhes Técnicos de Auditoria",
     "Ver payloads completos, diffs JSON e rastros de sistema", 1, 91},
    {"AUDIT_EXPORT", "ADMINISTRACAO", "Exportar Relatórios de Auditoria",
     "Exportar trilha de auditoria em formatos externos", 0, 92},
};

template <size_t N>
void addMissing(DatabaseExecutor& db, const QString& table, const Column (&columns)[N]) {
  const QSet<QString> existing = _getTableColumns(db, table);
  for (const Column& c : columns) {
    const QString name = QString::fromLatin1(c.name);
    if (existing.contains(name)) continue;
    db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, QString::fromLatin1(c.definition)));
  }
}

void garantirPermissoes(DatabaseExecutor& db) {
  QString ultimoErro;
  const int falhas = SchemaSupport::seedPermissions(db, kPermissions, &ultimoErro);
  if (falhas > 0) {
    SchemaSupport::log(
        QStringLiteral("[Migration] Permissões de auditoria não gravadas (%1): %2").arg(falhas).arg(ultimoErro));
  }
}

}  // namespace

void garantirEstruturaAuditoriaAvancada(DatabaseExecutor& db) {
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
  addMissing(db, QStringLiteral("audit_logs"), kAuditColumns);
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
  db.insert(QStringLiteral("sistema_atualizacao_config"),
            {{QStringLiteral("id"), QStringLiteral("config_padrao")},
             {QStringLiteral("verificar_automaticamente"), 1},
             {QStringLiteral("baixar_em_segundo_plano"), 0},
             {QStringLiteral("canal"), QStringLiteral("stable")},
             {QStringLiteral("atualizado_em"), SchemaSupport::agoraIsoUtc()}},
            ConflictAlgorithm::Ignore);

  garantirPermissoes(db);
}

// The payment tables arrive with the payment integrations; until then this guard only
// runs the steps that hang on it.
void garantirEstruturaPagamentosIntegrados(DatabaseExecutor& db) { garantirEstruturaAuditoriaAvancada(db); }

}  // namespace DatabaseMigrations
