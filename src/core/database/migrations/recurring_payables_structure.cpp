// One row per recurring rule and month whose payable was made: the key both processes of a
// month take in the transaction that writes the payable, so a month is never made twice.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {
const CompanyTables::Registro kTabelasDaEmpresaRecorrencias{CompanyTables::Papel::daEmpresa,
                                                            {{"despesas_recorrentes_competencias", 5}}};
}  // namespace

void garantirEstruturaCompetenciasRecorrentes(DatabaseExecutor& db) {
  // `conta_pagar_id` is the payable made for the month: a month whose payable was removed is
  // made again by the process that takes the row over from it
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS despesas_recorrentes_competencias (
  despesa_recorrente_id TEXT NOT NULL,
  competencia TEXT NOT NULL,
  conta_pagar_id TEXT NOT NULL,
  criado_em TEXT NOT NULL,
  PRIMARY KEY (despesa_recorrente_id, competencia)
))"));
}

}  // namespace DatabaseMigrations
