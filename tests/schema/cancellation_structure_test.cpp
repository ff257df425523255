#include "schema_fixture.h"

namespace {

using CancellationStructureTest = SchemaTest;

// A file from before the cancellation records: its next open makes both tables with their
// defaults and the four indexes, and the returns tables beside them keep their rows.
TEST_F(CancellationStructureTest, OlderFileGetsTheCancellationTables) {
  startAfterOpens(2);  // the first open of a new file records no revision
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE IF EXISTS sale_cancellation_steps"));
    raw->execute(QStringLiteral("DROP TABLE IF EXISTS sale_cancellations"));
    raw->execute(
        QStringLiteral("INSERT INTO devolucoes_venda (id, venda_id, numero_venda, data_hora, motivo, "
                       "forma_reembolso, valor_total_centavos) VALUES ('d1', 'v1', '7', 'x', 'm', 'DINHEIRO', "
                       "100)"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  const QStringList registro = {"id",          "company_id",         "sale_id",      "status",
                                "reason_code", "reason_description", "requested_by", "authorized_by",
                                "started_at",  "finished_at",        "created_at"};
  const QStringList etapa = {"id",         "cancellation_id", "step_order",  "type",       "reference_id",
                             "provider",   "description",     "status",      "started_at", "finished_at",
                             "error_code", "error_message",   "payload_json"};
  for (const QString& c : registro)
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sale_cancellations"), c)) << c.toStdString();
  for (const QString& c : etapa)
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sale_cancellation_steps"), c)) << c.toStdString();
  for (const char* i :
       {"idx_sale_canc_sale", "idx_sale_canc_status", "idx_sale_canc_steps_canc", "idx_sale_canc_steps_status"})
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'")
                             .arg(QString::fromLatin1(i))),
              1)
        << i;
  // a step stored without order or status details takes the defaults
  db->execute(
      QStringLiteral("INSERT INTO sale_cancellation_steps (id, cancellation_id, type, status) VALUES ('e1', "
                     "'c1', 'VALIDATION', 'PENDING')"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT step_order FROM sale_cancellation_steps WHERE id = 'e1'")), 0);
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO sale_cancellations (id, company_id, status, reason_code, "
                                          "requested_by, started_at, created_at) VALUES ('c1', 'e', 'PROCESSING', "
                                          "'r', 'op', 'x', 'x')")),
               DatabaseException);  // a record always names its sale
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM devolucoes_venda WHERE id = 'd1'")), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
