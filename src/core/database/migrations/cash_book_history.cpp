// The cash book books each movement of money as it happens since this revision; a file from
// before it gets its history booked once, by the pass that brings it here.
#include "core/database/livro_caixa_historico.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

void preencherHistoricoDoLivroCaixa(Database& db) {
  if (recordedStructureRevision(db) >= kLivroCaixaLancadoNaHora) return;
  int escritas = 0;
  db.transaction([&](DatabaseTransaction& tx) { escritas = LivroCaixaHistorico::preencher(tx); });
  if (escritas > 0)
    SchemaSupport::log(QStringLiteral("[LIVRO_CAIXA] Histórico preenchido: %1 lançamentos").arg(escritas));
}

}  // namespace DatabaseMigrations
