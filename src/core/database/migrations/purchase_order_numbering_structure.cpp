// The last purchase-order number given per year: its row is held by the save that numbers an
// order, so two orders saved at once on one server never take one number.
#include "core/database/migrations/database_migrations.h"

#include "core/database/company_tables.h"

namespace DatabaseMigrations {

namespace {
const CompanyTables::Registro kTabelasDaEmpresaNumeracaoPedidos{CompanyTables::Papel::daEmpresa,
                                                                {{"pedidos_compra_numeracao", 1}}};
}  // namespace

void garantirEstruturaNumeracaoPedidosCompra(DatabaseExecutor& db) {
  // `id` is the year the numbers belong to (PC-YYYY-NNNN)
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS pedidos_compra_numeracao (
  id TEXT PRIMARY KEY,
  ultimo_numero INTEGER NOT NULL DEFAULT 0
))"));
}

}  // namespace DatabaseMigrations
