#include "schema_fixture.h"

namespace {

using EstoqueOrigemIndexTest = SchemaTest;

qint64 indiceDaOrigem(DatabaseExecutor& db) {
  return db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                         "'idx_mov_estoque_origem'"))
      .value_or(-1);
}

// A manual reversal looks up the reversal already pointing at its row by origin: a new file
// has the index, and a file of the previous revision gets it at its next open.
TEST_F(EstoqueOrigemIndexTest, StockLedgerIsIndexedByOriginOnNewAndOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(indiceDaOrigem(*db), 1);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP INDEX idx_mov_estoque_origem"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    EXPECT_EQ(indiceDaOrigem(*raw), 0);
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(indiceDaOrigem(*db), 1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
