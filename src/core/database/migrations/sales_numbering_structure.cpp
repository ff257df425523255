// The row the sale numbers are taken from, raised by one statement per number.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {
// a new company's first sale starts again at 000001
const CompanyTables::Registro kTabelasDaEmpresaNumeracao{CompanyTables::Papel::daEmpresa, {{"vendas_numeracao", 1}}};
}  // namespace

void garantirEstruturaNumeracaoVendas(DatabaseExecutor& db) {
  // started by the first sale at the greatest number the file holds (drafts and held sales
  // count), so no number is given twice
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS vendas_numeracao (
  id TEXT PRIMARY KEY,
  ultimo_numero INTEGER NOT NULL DEFAULT 0
))"));
}

}  // namespace DatabaseMigrations
