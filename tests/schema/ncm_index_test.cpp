#include "schema_fixture.h"

namespace {

using NcmIndexTest = SchemaTest;

qint64 indiceEmVigor(DatabaseExecutor& db) {
  return db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_ncm_em_vigor'"))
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
    raw->execute(QStringLiteral("DROP INDEX idx_ncm_em_vigor"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(indiceEmVigor(*db), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  // the pages of the NCM list (codes in force, or all, in code order) still stop at their fifty
  // rows: no plan reads and sorts the whole table
  for (const char* onde : {"WHERE ativo = 1 ", "WHERE ativo = 0 ", ""}) {
    QStringList plano;
    for (const DbRow& r : db->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM ncm %1ORDER BY codigo ASC "
                                                      "LIMIT 50 OFFSET 0")
                                           .arg(QLatin1String(onde))))
      plano << r.value(QStringLiteral("detail")).toString();
    EXPECT_FALSE(plano.join(QLatin1Char(' ')).contains(QStringLiteral("TEMP B-TREE")))
        << onde << plano.join(' ').toStdString();
  }
}

}  // namespace
