#include "core/database/migrations/database_migrations.h"

// Entry points of the local schema; each structure is added by its own feature.
namespace DatabaseMigrations {

void onCreate(DatabaseExecutor&, int) {}
void onUpgrade(DatabaseExecutor&, int, int) {}
void ensureColumnsExist(Database&, bool) {}
void resetColumnsEnsuredCache() {}
void garantirEstruturaFiscal(DatabaseExecutor&) {}
void garantirEstruturaMonitorSessoes(DatabaseExecutor&) {}
void reconciliarTotaisCaixasAbertos(DatabaseExecutor&) {}

}  // namespace DatabaseMigrations
