// A supplier note's entry marks its payables by their origin since this revision; before, only
// the note the entry wrote said so, and a note is free text. A file from before it gets the
// origin of those payables once, by the pass that brings it here.
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

void marcarOrigemDasContasDeNota(Database& db) {
  if (recordedStructureRevision(db) >= kContasDeNotaComOrigem) return;
  const int marcadas = db.rawUpdate(
      QStringLiteral("UPDATE contas_pagar SET origem_tipo = 'ENTRADA_NFE' WHERE (origem_tipo IS NULL OR origem_tipo = "
                     "'') AND observacao LIKE ?"),
      {QStringLiteral("Gerado via Entrada de NF-e (%")});
  if (marcadas > 0)
    SchemaSupport::log(QStringLiteral("[Migration] Contas de notas de entrada marcadas pela origem: %1").arg(marcadas));
}

}  // namespace DatabaseMigrations
