#include "core/database/migrations/database_migrations.h"

namespace DatabaseMigrations {

// The bank-reconciliation mark of the cash book and the titles; a column already there
// (or a missing table) makes its statement fail, which is expected.
void garantirEstruturaConciliacao(DatabaseExecutor& db) {
  for (const char* table : {"livro_caixa", "contas_pagar", "contas_receber"}) {
    for (const char* column : {"conciliado INTEGER NOT NULL DEFAULT 0", "data_conciliacao TEXT"}) {
      try {
        db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(QLatin1String(table), QLatin1String(column)));
      } catch (const std::exception&) {
      }
    }
  }
}

}  // namespace DatabaseMigrations
