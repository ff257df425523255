/*
 * Reopens files that lack parts of the payment structure and checks that the open adds them
 * without touching the attempts already stored. The first test starts from a legacy file and drops
 * whole tables; the other two drop columns from payment_transactions, insert an attempt in that
 * older form and set the recorded revision back by one. In each, the raw connection is closed
 * before the reopen, and the recorded revision must end at the current one.
 */
#include "legacy_fixture.h"

#include "core/database/company_tables.h"

namespace {

using PaymentsStructureTest = LegacySchemaTest;

// Used both for the drops before the open and for the check after it, so a table added here is
// covered on both sides.
const char* const kPagTabelasNovas[] = {"cashier_payment_preferences", "payment_terminal_mode_logs", "integration_logs",
                                        "payment_terminals",           "payment_integrations",       "payment_events"};

}  // namespace

// A file written before the payment settings, card machines and logs existed gets them at
// its next open, with the soft-delete columns the audit guard could not add.
TEST_F(PaymentsStructureTest, AnOlderFileGetsThePaymentTables) {
  // This test does not set the revision back itself: the legacy file as made has to be enough for
  // the open to bring the structure up to date.
  makeLegacyFile();
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t : kPagTabelasNovas)
      raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* t : kPagTabelasNovas) EXPECT_TRUE(hasTable(*db, QString::fromLatin1(t))) << t;
  for (const char* c : {"deletado_em", "motivo_exclusao", "deletado_por", "atualizado_por", "sync_id"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("payment_terminals"), QString::fromLatin1(c))) << c;
  const QStringList estrutura = structure(*db);
  for (const char* c : {"id", "empresa_id", "caixa_id", "tipo_forma", "terminal_id_preferido", "fallback_automatico",
                        "criado_em", "atualizado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("cashier_payment_preferences"), QString::fromLatin1(c))) << c;
  // QStringList::contains compares whole entries, so the prefix is needed: idx_payment_events_tx
  // is found only as "index idx_payment_events_tx".
  for (const char* idx :
       {"idx_cashier_payment_pref_caixa_tipo", "idx_payment_events_tx", "idx_payment_terminals_empresa",
        "idx_pt_mode_logs_terminal", "idx_integration_logs_criado", "idx_payment_integrations_empresa"})
    EXPECT_TRUE(estrutura.contains(QStringLiteral("index ") + QLatin1String(idx))) << idx;
  // SQLite reports a default as SQL text, so the single quotes are part of the expected value.
  // Each run of four backslashes in the C++ literal is two in the text, and SQLite does not treat
  // a backslash as an escape. The call to first() needs a row, so the column must exist.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT dflt_value FROM pragma_table_info('payment_integrations') WHERE name = "
                                        "'tef_caminho_requisicao'"))
                .first()
                .value(QStringLiteral("dflt_value"))
                .toString(),
            QStringLiteral("'C:\\\\PAYGO\\\\REQ'"));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  // This asks the program's own list of company tables, not the file just opened.
  EXPECT_TRUE(CompanyTables::tabelasDaEmpresa().contains(QStringLiteral("payment_terminal_mode_logs")));
  db->close();
}

// A file whose payment attempts had no place for the account they pay (a table's or comanda's):
// the next open adds it, empty on the attempts already there, with its index.
TEST_F(PaymentsStructureTest, AnOlderFileGetsTheAccountOfTheCharges) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    // The index goes first because SQLite refuses to drop a column that an index still uses.
    raw->execute(QStringLiteral("DROP INDEX IF EXISTS idx_payment_tx_conta"));
    for (const char* c : {"conta_tipo", "conta_id", "conta_pedidos"})
      raw->execute(QStringLiteral("ALTER TABLE payment_transactions DROP COLUMN %1").arg(QLatin1String(c)));
    // Written after the columns are gone, so whatever the row later holds in them comes from the
    // open.
    raw->execute(QStringLiteral(
        "INSERT INTO payment_transactions (id, idempotency_key, empresa_id, provider, amount_cents, "
        "payment_method_tipo, status, criado_em) VALUES ('t1', 'k1', 'emp', 'STONE', 4590, 'CREDITO', 'APPROVED', "
        "'2026-12-01T10:00:00.000')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"conta_tipo", "conta_id", "conta_pedidos"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("payment_transactions"), QString::fromLatin1(c))) << c;
  EXPECT_TRUE(structure(*db).contains(QStringLiteral("index idx_payment_tx_conta")));
  const DbRow t = db->rawQuery(QStringLiteral("SELECT * FROM payment_transactions WHERE id = 't1'")).value(0);
  // The amount has to be checked along with the NULL below: if the row were lost, value(0) would
  // give an empty row, whose conta_id is null as well but whose amount reads 0 instead of 4590.
  EXPECT_EQ(t.value(QStringLiteral("amount_cents")).toLongLong(), 4590);
  EXPECT_TRUE(t.value(QStringLiteral("conta_id")).isNull());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file whose payment attempts could not name who took one for its refund, nor when: the next
// open adds both, empty on the attempts already there (a refund taken then dates from its row).
TEST_F(PaymentsStructureTest, AnOlderFileGetsTheRefundsClaim) {
  startAfterOpens(2);
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* c : {"estorno_tomado_por", "estorno_tomado_em"})
      raw->execute(QStringLiteral("ALTER TABLE payment_transactions DROP COLUMN %1").arg(QLatin1String(c)));
    // The attempt is left in REFUNDING, the state in which a claim would matter, with no record of
    // who took it or when.
    raw->execute(QStringLiteral(
        "INSERT INTO payment_transactions (id, idempotency_key, empresa_id, provider, amount_cents, "
        "payment_method_tipo, status, criado_em) VALUES ('t1', 'k1', 'emp', 'STONE', 4590, 'CREDITO', 'REFUNDING', "
        "'2026-12-01T10:00:00.000')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"estorno_tomado_por", "estorno_tomado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("payment_transactions"), QString::fromLatin1(c))) << c;
  const DbRow t = db->rawQuery(QStringLiteral("SELECT * FROM payment_transactions WHERE id = 't1'")).value(0);
  // The unchanged status proves the row is still there, which the null check below could not tell
  // from a missing row. The open must neither move the refund on nor make up a time for its claim.
  EXPECT_EQ(t.value(QStringLiteral("status")).toString(), QStringLiteral("REFUNDING"));
  EXPECT_TRUE(t.value(QStringLiteral("estorno_tomado_em")).isNull());
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}
