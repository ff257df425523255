#include "schema_fixture.h"

namespace {

using FiscalStructureTest = SchemaTest;

// A file from before the numbering series had their store, terminal and allocation, and
// before the natures of operation: its next open gives it both and keeps its counters.
TEST_F(FiscalStructureTest, OlderFileGetsTheSeriesColumnsAndTheNatures) {
  openAsNewProcess()->close();
  openAsNewProcess()->close();  // the first open of a new file records no revision
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE naturezas_operacao"));
    raw->execute(QStringLiteral("DROP TABLE fiscal_sequencia"));
    raw->execute(QStringLiteral(
        "CREATE TABLE fiscal_sequencia (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, ambiente TEXT NOT NULL, "
        "modelo TEXT NOT NULL, serie TEXT NOT NULL, ultimo_numero INTEGER NOT NULL DEFAULT 0, bloqueado INTEGER NOT "
        "NULL DEFAULT 0, atualizado_em TEXT NOT NULL, criado_em TEXT NOT NULL, UNIQUE (empresa_id, ambiente, modelo, "
        "serie))"));
    raw->execute(
        QStringLiteral("INSERT INTO fiscal_sequencia VALUES ('s1', 'emp', 'HOMOLOGACAO', '65', '01', 41, 0, "
                       "'2025-01-01T00:00:00', '2025-01-01T00:00:00')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"filial_id", "terminal_id", "tipo_alocacao", "observacao"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_sequencia"), QString::fromLatin1(c))) << c;
  for (const char* c : {"deletado_em", "motivo_exclusao", "perfil_ibscbs_id"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("naturezas_operacao"), QString::fromLatin1(c))) << c;
  const DbRow s = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE id = 's1'")).value(0);
  EXPECT_EQ(s.value(QStringLiteral("ultimo_numero")).toLongLong(), 41);
  EXPECT_EQ(s.value(QStringLiteral("tipo_alocacao")).toString(), QStringLiteral("EXCLUSIVA_TERMINAL"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao")), 32);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                      "'idx_fiscal_seq_emp'")),
            1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
