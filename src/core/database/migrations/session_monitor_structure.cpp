// Tables of the login sessions, their activities, remote commands and access blocks.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"
#include "core/database/migrations/trava_da_estrutura.h"

namespace DatabaseMigrations {

namespace {

// Every table created below is named in one of these two registers; a table added to the guard
// needs a place in one of them as well.
const CompanyTables::Registro kTabelasDaEmpresaSessoes{
    CompanyTables::Papel::daEmpresa,
    {{"auth_sessions", 3}, {"session_activity", 4}, {"session_commands", 4}, {"access_blocks", 3}}};
// the sessions' audit trail outlives them, as the other audit trails do
const CompanyTables::Registro kTabelasCompartilhadasSessoes{CompanyTables::Papel::compartilhada,
                                                            {{"session_audit", 10}}};

}  // namespace

// Tables come first, then their indexes, then the one late column. IF NOT EXISTS makes a repeated
// run harmless to stored rows, but it also means a changed CREATE text does not alter a table
// already there.
void garantirEstruturaMonitorSessoes(DatabaseExecutor& db) {
  if (estruturaFicaParaAbertura(db)) return;  // inside a server's transaction: made at the opening
  // A local that lives until the function returns, so it spans every statement below.
  const TravaDaEstrutura trava(db);
  // The start, heartbeat and activity times are NOT NULL without a default, so an insert has to
  // give all three, even for a session that has only just begun.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS auth_sessions (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT,
  filial_nome TEXT,
  usuario_id TEXT NOT NULL,
  usuario_login TEXT,
  usuario_nome TEXT,
  usuario_cargo TEXT,
  terminal_id TEXT NOT NULL,
  terminal_nome TEXT,
  terminal_descricao TEXT,
  app_version TEXT,
  os_info TEXT,
  connection_type TEXT DEFAULT 'ONLINE',
  started_at TEXT NOT NULL,
  last_heartbeat_at TEXT NOT NULL,
  last_activity_at TEXT NOT NULL,
  current_module TEXT,
  current_routine TEXT,
  current_action TEXT,
  ended_at TEXT,
  status TEXT NOT NULL DEFAULT 'ACTIVE',
  revoked_at TEXT,
  revoke_reason TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS session_activity (
  id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  empresa_id TEXT NOT NULL,
  filial_id TEXT,
  usuario_id TEXT NOT NULL,
  terminal_id TEXT NOT NULL,
  terminal_nome TEXT,
  module TEXT NOT NULL,
  routine TEXT NOT NULL,
  action TEXT NOT NULL,
  details TEXT,
  occurred_at TEXT NOT NULL,
  metadata_sanitized TEXT
))"));
  // All three target columns may be NULL: the table accepts a command with no target, and whoever
  // writes one must fill in at least the column it is to be found by.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS session_commands (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  target_session_id TEXT,
  target_terminal_id TEXT,
  target_user_id TEXT,
  command_type TEXT NOT NULL,
  payload TEXT NOT NULL,
  issued_by TEXT NOT NULL,
  issued_at TEXT NOT NULL,
  expires_at TEXT,
  status TEXT NOT NULL DEFAULT 'PENDING',
  acknowledged_at TEXT,
  executed_at TEXT,
  result TEXT
))"));
  // With ends_at left NULL a block has no stored end, and a row inserted without enabled gets 1.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS access_blocks (
  id TEXT PRIMARY KEY,
  empresa_id TEXT NOT NULL,
  filial_id TEXT,
  usuario_id TEXT,
  terminal_id TEXT,
  scope TEXT NOT NULL,
  reason TEXT NOT NULL,
  starts_at TEXT NOT NULL,
  ends_at TEXT,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
  // Only the id, the event and its time are required, so an event can be recorded without a known
  // session, user or company.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS session_audit (
  id TEXT PRIMARY KEY,
  session_id TEXT,
  empresa_id TEXT,
  usuario_id TEXT,
  evento TEXT NOT NULL,
  detalhes TEXT,
  criado_em TEXT NOT NULL
))"));
  // The order of the columns counts: (empresa_id, status) also serves a search by company alone,
  // but hardly one by status alone. The DESC on occurred_at matches reading the newest activities
  // first.
  const char* indexes[] = {
      "CREATE INDEX IF NOT EXISTS idx_auth_sessions_empresa_status ON auth_sessions(empresa_id, status)",
      "CREATE INDEX IF NOT EXISTS idx_auth_sessions_usuario ON auth_sessions(usuario_id)",
      "CREATE INDEX IF NOT EXISTS idx_auth_sessions_terminal ON auth_sessions(terminal_id)",
      "CREATE INDEX IF NOT EXISTS idx_session_activity_session ON session_activity(session_id, occurred_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_session_activity_empresa ON session_activity(empresa_id, occurred_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_session_commands_terminal ON session_commands(target_terminal_id, status)",
      "CREATE INDEX IF NOT EXISTS idx_session_commands_empresa ON session_commands(empresa_id, status)",
      "CREATE INDEX IF NOT EXISTS idx_access_blocks_empresa ON access_blocks(empresa_id, enabled)",
  };
  // Must follow the CREATE TABLE statements, as an index on a missing table is an error. Unlike
  // the column below, a failure here is not caught and leaves the guard.
  for (const char* sql : indexes) db.execute(QString::fromLatin1(sql));
  // older tables lack the store name; a failure here is not worth failing the guard
  try {
    // No index above uses this column, so the rest of the structure stands without it.
    addColumnIfNotExists(db, QStringLiteral("auth_sessions"), QStringLiteral("filial_nome"), QStringLiteral("TEXT"));
  } catch (...) {
  }
}

}  // namespace DatabaseMigrations
