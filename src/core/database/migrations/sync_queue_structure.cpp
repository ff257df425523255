#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace {
// the dead letters are the previous company's unsent changes; the sync log is kept like the other logs
const CompanyTables::Registro kTabelasDaEmpresaFilaSync{CompanyTables::Papel::daEmpresa, {{"sync_dead_letter", 9}}};
const CompanyTables::Registro kTabelasCompartilhadasFilaSync{CompanyTables::Papel::compartilhada,
                                                             {{"sync_audit_log", 1}}};
}  // namespace

namespace DatabaseMigrations {

// The dead letters of the outbox and the persisted sync log; the outbox itself is a base table.
void garantirEstruturaFilaSync(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_dead_letter (
  id TEXT PRIMARY KEY,
  event_id TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  payload TEXT NOT NULL,
  attempts INTEGER NOT NULL,
  failed_at TEXT NOT NULL,
  error_reason TEXT NOT NULL
))"));
  db.execute(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_dead_letter_entity ON sync_dead_letter(entity, entity_id)"));
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS sync_audit_log (
  id TEXT PRIMARY KEY,
  data_hora TEXT NOT NULL,
  tipo TEXT NOT NULL,
  descricao TEXT NOT NULL,
  detalhes TEXT NOT NULL,
  modulo TEXT,
  direcao TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_audit_log_data ON sync_audit_log(data_hora)"));
}

}  // namespace DatabaseMigrations
