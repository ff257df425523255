#include "schema_fixture.h"

namespace {

using SalesNumberingStructureTest = SchemaTest;

// The row sale numbers are taken from: a new file has its table, and a file of the previous
// revision gets it at its next open.
TEST_F(SalesNumberingStructureTest, NewAndOlderFilesGetTheNumberingTable) {
  const QString existe = QStringLiteral(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = "
      "'vendas_numeracao'");
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(count(*db, existe), 1);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE vendas_numeracao"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, existe), 1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
