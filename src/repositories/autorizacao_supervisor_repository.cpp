#include "repositories/autorizacao_supervisor_repository.h"

#include "core/database/database_helper.h"
#include "models/autorizacao_supervisor_model.h"

AutorizacaoSupervisorRepository::AutorizacaoSupervisorRepository() = default;
AutorizacaoSupervisorRepository::AutorizacaoSupervisorRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

void AutorizacaoSupervisorRepository::insert(const AutorizacaoSupervisorModel& a) {
  auto db = database_ ? database_ : DatabaseHelper::instance().database();
  db->insert(QStringLiteral("supervisor_authorizations"), a.toMap());
}
