#include "schema_fixture.h"

namespace {

using SalesHistoryIndexTest = SchemaTest;

QString plano(DatabaseExecutor& db, const QString& sql) {
  QStringList linhas;
  for (const DbRow& r : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
    linhas << r.value(QStringLiteral("detail")).toString();
  return linhas.join(QLatin1String(" | "));
}

// The history's totals of finished sales and its count of discarded drafts read one index
// and never the sales' rows, on a file without statistics (a shop's file never gets
// ANALYZE); a file of the previous revision gets the index at its next open.
TEST_F(SalesHistoryIndexTest, TotalsReadTheStatusIndexOnNewAndOlderFiles) {
  const QString totais =
      QStringLiteral("SELECT COUNT(*), COALESCE(SUM(total_centavos), 0) FROM vendas WHERE status = 'FINALIZADA'");
  const QString descartadas =
      QStringLiteral("SELECT COUNT(*) FROM vendas WHERE status = 'CANCELADA' AND deletado_em IS NOT NULL");
  {
    auto db = openAsNewProcess();
    ASSERT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")), 0);
    EXPECT_TRUE(plano(*db, totais).contains(QStringLiteral("COVERING INDEX idx_vendas_status_total")))
        << plano(*db, totais).toStdString();
    EXPECT_TRUE(plano(*db, descartadas).contains(QStringLiteral("COVERING INDEX idx_vendas_status_total")))
        << plano(*db, descartadas).toStdString();
    DatabaseMigrations::ensureColumnsExist(*db, true);  // records the revision
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP INDEX idx_vendas_status_total"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_vendas_status_total'")),
              1);
    EXPECT_TRUE(plano(*db, totais).contains(QStringLiteral("COVERING INDEX idx_vendas_status_total")));
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
