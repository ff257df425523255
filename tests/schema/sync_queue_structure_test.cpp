#include "schema_fixture.h"

namespace {

using SyncQueueStructureTest = SchemaTest;

// A file last brought to the previous revision has no dead letters or sync log; its next
// open gives it both.
TEST_F(SyncQueueStructureTest, FileAtThePreviousRevisionGetsTheDeadLettersAndTheSyncLog) {
  openAsNewProcess()->close();
  openAsNewProcess()->close();
  {
    auto raw = SqliteDatabase::open(path());
    EXPECT_TRUE(hasTable(*raw, QStringLiteral("sync_dead_letter")));
    EXPECT_TRUE(hasTable(*raw, QStringLiteral("sync_audit_log")));
    raw->execute(QStringLiteral("DROP TABLE sync_dead_letter"));
    raw->execute(QStringLiteral("DROP TABLE sync_audit_log"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const auto& [t, c] : QList<QPair<QString, QString>>{{"sync_dead_letter", "event_id"},
                                                             {"sync_dead_letter", "error_reason"},
                                                             {"sync_audit_log", "data_hora"},
                                                             {"sync_audit_log", "direcao"}}) {
      EXPECT_TRUE(hasColumn(*db, t, c)) << t.toStdString() << "." << c.toStdString();
    }
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                        "'idx_dead_letter_entity'")),
              1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
