#include "schema_fixture.h"

#include <gmock/gmock.h>

namespace {

using SalesHistoryIndexTest = SchemaTest;

const char* const kIndicesDoHistorico[] = {"idx_vendas_filial_status_total", "idx_vendas_filial_data"};

qint64 indicesDoHistorico(DatabaseExecutor& db) {
  qint64 n = 0;
  for (const char* nome : kIndicesDoHistorico)
    n += db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                     {QString::fromLatin1(nome)})
             .size();
  return n;
}

QString plano(DatabaseExecutor& db, const QString& sql) {
  QStringList passos;
  for (const DbRow& r : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {QStringLiteral("filial-matriz")}))
    passos << r.value(QStringLiteral("detail")).toString();
  return passos.join(QLatin1Char('\n'));
}

// The history of a store counts and sums its sales from an index of the store's sales alone,
// never their rows: a new file has both indexes, and a file of the previous revision gets
// them at its next open.
TEST_F(SalesHistoryIndexTest, TheStoreHistoryIndexesReachNewAndOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(indicesDoHistorico(*db), 2);
    // without statistics, as a shop's file is
    EXPECT_THAT(plano(*db, QStringLiteral("SELECT COUNT(*), SUM(total_centavos) FROM vendas WHERE filial_id = ? AND "
                                          "status = 'FINALIZADA'"))
                    .toStdString(),
                testing::HasSubstr("COVERING INDEX idx_vendas_filial_status_total"));
    EXPECT_THAT(
        plano(*db, QStringLiteral("SELECT * FROM vendas WHERE filial_id = ? ORDER BY data_hora DESC LIMIT 50"))
            .toStdString(),
        testing::AllOf(testing::HasSubstr("idx_vendas_filial_data"), testing::Not(testing::HasSubstr("TEMP B-TREE"))));
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* nome : kIndicesDoHistorico)
      raw->execute(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(nome)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(indicesDoHistorico(*db), 2);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
