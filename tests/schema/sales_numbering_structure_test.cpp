#include "schema_fixture.h"

namespace {

using SalesNumberingStructureTest = SchemaTest;

// The row sale numbers are taken from and the blocks the central server leases: a new file
// has both tables, and a file of the previous revision gets them at its next open.
TEST_F(SalesNumberingStructureTest, NewAndOlderFilesGetTheNumberingTable) {
  const QString existe = QStringLiteral(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
      "('vendas_numeracao', 'vendas_numeracao_faixas')");
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(count(*db, existe), 2);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE vendas_numeracao"));
    raw->execute(QStringLiteral("DROP TABLE vendas_numeracao_faixas"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, existe), 2);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
