#include "schema_fixture.h"

namespace {

using NcmIndexTest = SchemaTest;

qint64 indiceEmVigor(DatabaseExecutor& db) {
  return db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_ncm_ativo'"))
      .size();
}

// The index of the NCM codes in force, which every open reads, is in a new file and reaches a file
// of the previous revision at its next open.
TEST_F(NcmIndexTest, TheIndexOfCodesInForceReachesNewAndOlderFiles) {
  startAfterOpens(2);
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(indiceEmVigor(*db), 1);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP INDEX idx_ncm_ativo"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(indiceEmVigor(*db), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
}

}  // namespace
