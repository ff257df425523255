// The last number given per series of back-office documents (purchase orders by year, work
// orders by company): its row is held by the save that numbers a document, so two documents
// saved at once on one server never take one number.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {
const CompanyTables::Registro kTabelasDaEmpresaNumeracaoDocumentos{CompanyTables::Papel::daEmpresa,
                                                                   {{"numeracao_documentos", 1}}};
}  // namespace

void garantirEstruturaNumeracaoDocumentos(DatabaseExecutor& db) {
  // `id` names the series: "pedido_compra:<year>", "ordem_servico:<company>"
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS numeracao_documentos (
  id TEXT PRIMARY KEY,
  ultimo_numero INTEGER NOT NULL DEFAULT 0
))"));
}

}  // namespace DatabaseMigrations
