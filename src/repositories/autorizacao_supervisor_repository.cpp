/*
 * Stores supervisor authorizations, one row per call, from the columns that the model's toMap()
 * gives. The row goes through the caller's executor when there is one, otherwise through the
 * repository's own database or, failing that, the process-wide one.
 */
#include "repositories/autorizacao_supervisor_repository.h"

#include "core/database/database_helper.h"
#include "models/autorizacao_supervisor_model.h"

AutorizacaoSupervisorRepository::AutorizacaoSupervisorRepository() = default;
AutorizacaoSupervisorRepository::AutorizacaoSupervisorRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> AutorizacaoSupervisorRepository::database() const {
  // Resolved at each call, so a repository built without a database takes whichever one
  // DatabaseHelper holds at that moment.
  return database_ ? database_ : DatabaseHelper::instance().database();
}

void AutorizacaoSupervisorRepository::insert(const AutorizacaoSupervisorModel& a, DatabaseExecutor* executor) {
  DatabaseExecutor& db = executor ? *executor : *database();
  db.insert(QStringLiteral("supervisor_authorizations"), a.toMap());
}
