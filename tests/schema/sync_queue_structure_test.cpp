#include "schema_fixture.h"

namespace {

using SyncQueueStructureTest = SchemaTest;

// A file last brought to the previous revision has no dead letters or sync log; its next
// open gives it both.
TEST_F(SyncQueueStructureTest, FileAtThePreviousRevisionGetsTheDeadLettersAndTheSyncLog) {
  startAfterOpens(2);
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

// The push reads each status's oldest rows through (status, created_at); a file of the
// previous revision gets that index at its next open.
TEST_F(SyncQueueStructureTest, FileAtThePreviousRevisionGetsTheOutboxOrderIndex) {
  startAfterOpens(2);
  const QString consulta =
      QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_outbox_status_criado'");
  {
    auto raw = SqliteDatabase::open(path());
    EXPECT_EQ(count(*raw, consulta), 1);
    raw->execute(QStringLiteral("DROP INDEX idx_outbox_status_criado"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, consulta), 1);
    const DbRows plano = db->rawQuery(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM sync_outbox WHERE status = 'PENDING' ORDER BY created_at "
                       "LIMIT 100"));
    QStringList passos;
    for (const DbRow& r : plano) passos << r.value(QStringLiteral("detail")).toString();
    EXPECT_TRUE(passos.join('\n').contains(QStringLiteral("idx_outbox_status_criado")))
        << passos.join('\n').toStdString();
    EXPECT_FALSE(passos.join('\n').contains(QStringLiteral("TEMP B-TREE"))) << passos.join('\n').toStdString();
    db->close();
  }
}

// Reads by status go through (status, created_at): a new file never has an index of the
// status alone, and a file of the previous revision loses it at its next open, its reads still
// on the composite index.
TEST_F(SyncQueueStructureTest, TheStatusOnlyOutboxIndexLeavesNewAndOlderFiles) {
  const QString consulta =
      QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_outbox_status'");
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    EXPECT_EQ(count(*raw, consulta), 0);
    raw->execute(QStringLiteral("CREATE INDEX idx_outbox_status ON sync_outbox(status)"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, consulta), 0);
    for (const char* sql : {"SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR')",
                            "SELECT COUNT(*) FROM sync_outbox WHERE status = 'CONFLICT'"}) {
      QStringList passos;
      for (const DbRow& r : db->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql)))
        passos << r.value(QStringLiteral("detail")).toString();
      EXPECT_TRUE(passos.join('\n').contains(QStringLiteral("idx_outbox_status_criado"))) << sql;
    }
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

// A pulled row waiting for its parent keeps its change in the inconsistency list, and the series
// that terminals on other databases took have a table of their own: a file of the previous
// revision gets both at its next open.
TEST_F(SyncQueueStructureTest, FileAtThePreviousRevisionGetsTheHeldChangeAndTheOtherTerminalsSeries) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    EXPECT_TRUE(hasColumn(*raw, QStringLiteral("sync_inconsistencias"), QStringLiteral("alteracao")));
    raw->execute(QStringLiteral("ALTER TABLE sync_inconsistencias DROP COLUMN alteracao"));
    raw->execute(QStringLiteral("DROP TABLE fiscal_series_outros_terminais"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_inconsistencias"), QStringLiteral("alteracao")));
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_series_outros_terminais"), QStringLiteral("terminal_id")));
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
