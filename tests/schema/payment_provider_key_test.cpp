/*
 * Takes the provider key away from a current file, adds two charges without a provider id and
 * reopens the file, which must bring the index back over the rows already there. New charges are
 * then inserted through the reopened database to show which pairs of provider and provider id the
 * key refuses.
 */
#include "schema_fixture.h"

#include "core/database/interfaces/database_executor.h"

namespace {

using PaymentProviderKeyTest = SchemaTest;

// The idempotency key repeats the row's id, so rows with different ids can clash only over the
// provider's charge.
QVariantMap transacao(const QString& id, const QVariant& doProvedor) {
  return {{"id", id},
          {"idempotency_key", id},
          {"empresa_id", "e1"},
          {"provider", "STONE"},
          {"provider_transaction_id", doProvedor},
          {"amount_cents", 3000},
          {"payment_method_tipo", "CREDITO"},
          {"status", "APPROVED"},
          {"criado_em", "2026-12-01T10:00:00.000Z"}};
}

// A provider's charge is stored once: a file of the previous revision gets the key at its next
// open, its empty ids read as none, and a second row of the same charge is refused while
// another provider may use the same id.
TEST_F(PaymentProviderKeyTest, AProvidersChargeIsStoredOnceOnNewAndOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Dropped before the rows go in, so the next open has to build the index over existing data.
    raw->execute(QStringLiteral("DROP INDEX IF EXISTS idx_payment_tx_provedor_transacao"));
    raw->insert(QStringLiteral("payment_transactions"), transacao(QStringLiteral("a"), QString()));
    raw->insert(QStringLiteral("payment_transactions"), transacao(QStringLiteral("b"), QString()));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                      "'idx_payment_tx_provedor_transacao'")),
            1);
  // A unique index in SQLite takes NULLs as distinct, so both rows can stay under the same
  // provider.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM payment_transactions WHERE provider_transaction_id IS "
                                      "NULL")),
            2);
  db->insert(QStringLiteral("payment_transactions"), transacao(QStringLiteral("c"), QStringLiteral("NSU-1")));
  // Row "d" has its own id and idempotency key; what it repeats from "c" is the pair STONE and
  // NSU-1.
  EXPECT_THROW(db->insert(QStringLiteral("payment_transactions"), transacao(QStringLiteral("d"), QStringLiteral("NSU-1"))),
               DatabaseException);
  // QVariantMap::insert replaces the value under an existing key, so "e" differs from "c" in its
  // provider while keeping NSU-1.
  QVariantMap outro = transacao(QStringLiteral("e"), QStringLiteral("NSU-1"));
  outro.insert(QStringLiteral("provider"), QStringLiteral("MERCADO_PAGO"));
  EXPECT_NO_THROW(db->insert(QStringLiteral("payment_transactions"), outro));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
