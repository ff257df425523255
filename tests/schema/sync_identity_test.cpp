/*
 * Checks three things: how tables gain a sync_id, how the entity registry resolves names and keeps
 * counts, and how an older file gets back the sync tables and columns it lacks. The databases of
 * the first two groups live in memory and are built by hand, so a table exists there just when the
 * test or the tested call creates it. The SyncVersoesBaseTest cases work on a real file and share
 * one path: bring it up to date and close it, take part of its structure away through a plain
 * connection, lower its recorded revision, open it again and look at the result.
 */
#include "core/database/sync_entity_registry.h"
#include "schema_fixture.h"

namespace {

using SyncIdentityTest = SchemaTest;

// Each table stands for one source of the value. clientes copies id (c1, c2), ncm has no id and
// takes codigo ('0101'), and produtos keeps the 'server-1' it already had instead of taking 'p1'.
// vale_pedagio has neither id nor codigo, so its rows stay NULL, although the column and its index
// are still made.
TEST_F(SyncIdentityTest, SynchronisedTablesGetAFilledIndexedSyncId) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT)"));
  db->execute(QStringLiteral("INSERT INTO clientes VALUES ('c1', 'A'), ('c2', 'B')"));
  db->execute(QStringLiteral("CREATE TABLE ncm (codigo TEXT, descricao TEXT)"));  // received from the server
  db->execute(QStringLiteral("INSERT INTO ncm VALUES ('0101', 'Cavalos')"));
  db->execute(QStringLiteral("CREATE TABLE vale_pedagio (numero TEXT)"));
  db->execute(QStringLiteral("INSERT INTO vale_pedagio VALUES ('1')"));
  db->execute(QStringLiteral("CREATE TABLE label_templates (id TEXT)"));  // local only
  db->execute(QStringLiteral("CREATE TABLE product_images (id TEXT)"));
  db->execute(QStringLiteral("CREATE TABLE \"order\" (id TEXT)"));  // unknown, and a keyword
  db->execute(QStringLiteral("CREATE TABLE produtos (id TEXT, sync_id TEXT)"));
  db->execute(QStringLiteral("INSERT INTO produtos VALUES ('p1', 'server-1')"));

  DatabaseMigrations::garantirIdentidadeGlobalSync(*db);

  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE sync_id = id")), 2);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM ncm WHERE sync_id = '0101'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM vale_pedagio WHERE sync_id IS NULL")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM produtos WHERE sync_id = 'server-1'")), 1);
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("product_images"), QStringLiteral("sync_id")));
  EXPECT_FALSE(hasColumn(*db, QStringLiteral("label_templates"), QStringLiteral("sync_id")));
  EXPECT_FALSE(hasColumn(*db, QStringLiteral("order"), QStringLiteral("sync_id")));
  // The index does not depend on there being values to fill in: vale_pedagio has a NULL and
  // product_images has no rows, yet both must have theirs.
  for (const char* idx : {"idx_clientes_sync_id", "idx_ncm_sync_id", "idx_vale_pedagio_sync_id", "idx_produtos_sync_id",
                          "idx_product_images_sync_id"}) {
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                    {QString::fromLatin1(idx)}),
              1)
        << idx;
  }
  // Nothing above creates sync_inconsistencias, so the call itself must have made it.
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_inconsistencias"), QStringLiteral("tipo_inconsistencia")));
  // The print is taken after the first pass, not before it: the second pass must find nothing left
  // to fill, add or index.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirIdentidadeGlobalSync(*db);
  EXPECT_EQ(fingerprint(*db), once);
}

// A lookup ignores case and outer spaces and accepts aliases, but what comes back carries the
// entity's main key: "  PAYMENT_TRANSACTIONS " gives pagamento_transacoes, and both empresas and
// tenants give empresa. label_templates is found here although its table gets no sync_id above:
// being registered does not by itself mean being synchronised.
TEST(SyncEntityRegistryTest, FindsEntitiesByAnyOfTheirNames) {
  SyncRegistry& r = SyncRegistry::instance();
  // An exact total, so adding or removing an entity has to change this number, and the matching
  // count by direction below if it has one of those three directions.
  EXPECT_EQ(r.entidadesSincronizaveis().size(), 138);
  struct Case {
    const char* name;
    const char* key;  // nullptr: nothing
  };
  for (const Case& c : {Case{"  PAYMENT_TRANSACTIONS ", "pagamento_transacoes"}, Case{"filiais", "filiais"},
                        Case{"empresas", "empresa"}, Case{"tenants", "empresa"}, Case{"CUSTOMERS", "clientes"},
                        Case{"roles", "perfis_usuario"}, Case{"label_templates", "etiqueta_modelos"},
                        Case{"terminals", nullptr}, Case{"", nullptr}, Case{"nada_disso", nullptr}}) {
    const auto def = r.obter(QString::fromLatin1(c.name));
    // The names without a match end here, since the optional is empty and the key comparison below
    // would have nothing to read.
    if (!c.key) {
      EXPECT_FALSE(def.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(def.has_value()) << c.name;
    EXPECT_EQ(def->key, QString::fromLatin1(c.key)) << c.name;
  }
  // Each comparison adds 0 or 1. The three totals make 19 + 12 + 11 = 42 of the 138 entities, so
  // the other 96 have a direction that is not counted here.
  int envio = 0, recebimento = 0, local = 0;
  for (const auto& d : r.entidadesSincronizaveis()) {
    envio += d.direction == SyncDirection::envio;
    recebimento += d.direction == SyncDirection::recebimento;
    local += d.direction == SyncDirection::somenteLocal;
    // The strategy has to follow from the direction alone; an entity given one of its own would
    // fail here.
    EXPECT_EQ(d.conflictStrategy, SyncRegistry::strategyFor(d.direction));
  }
  EXPECT_EQ(envio, 19);
  EXPECT_EQ(recebimento, 12);
  EXPECT_EQ(local, 11);
  // balances are derived from the ledger on each terminal
  EXPECT_EQ(r.obter(QStringLiteral("armazem_estoque_saldos"))->direction, SyncDirection::somenteLocal);
}

TEST(SyncEntityRegistryTest, CountsLocalPendingAndServerRows) {
  const auto preparo = preparoDoTeste();
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("CREATE TABLE clientes (id TEXT)"));
  db->execute(QStringLiteral("INSERT INTO clientes VALUES ('a'), ('b')"));
  db->execute(QStringLiteral("CREATE TABLE payment_transactions (id TEXT)"));
  db->execute(QStringLiteral("CREATE TABLE sync_outbox (entity TEXT, status TEXT)"));
  // Of the five clientes rows, one per status, just two count as pending. The payment row is
  // queued under the table name, which is an alias, and brings the total to 2 + 1 = 3.
  db->execute(
      QStringLiteral("INSERT INTO sync_outbox VALUES ('clientes', 'PENDING'), ('clientes', 'ERROR'), "
                     "('clientes', 'SENDING'), ('clientes', 'SYNCED'), ('clientes', 'CONFLICT'), "
                     "('payment_transactions', 'PENDING')"));
  // The registry is shared and not made for this test, so the counts written below outlive the
  // in-memory database they came from.
  SyncRegistry& r = SyncRegistry::instance();
  r.atualizarContagensLocais(*db);
  EXPECT_EQ(r.obter(QStringLiteral("clientes"))->localCount, 2);
  EXPECT_EQ(r.obter(QStringLiteral("clientes"))->pendingCount, 2);
  // This database has no produtos table; the count is then 0 and the update does not fail.
  EXPECT_EQ(r.obter(QStringLiteral("produtos"))->localCount, 0);
  EXPECT_EQ(r.totalPendencias(), 3);  // the payment entity counted once

  // Server counts may arrive as text or as numbers: "12" is read as 12 and 7 is taken as it is.
  // The one sent under filiais is read back below through another name, empresa_fiscal_config.
  r.atualizarContagensServidor({{QStringLiteral("filiais"), QStringLiteral("12")},
                                {QStringLiteral("clientes"), QStringLiteral("x")},
                                {QStringLiteral("produtos"), 7}});
  EXPECT_EQ(r.obter(QStringLiteral("empresa_fiscal_config"))->serverCount, 12);
  EXPECT_EQ(r.obter(QStringLiteral("produtos"))->serverCount, 7);
  EXPECT_EQ(r.obter(QStringLiteral("clientes"))->serverCount, 0);  // not a whole number: unchanged
  // The local count steps in for an entity the server did not mention. clientes already had 2
  // local rows in the call before, but was listed there with "x" and stayed at 0; absent from this
  // empty map, it goes from 0 to 2. produtos is absent too, but its 7 is not zero and stays.
  r.atualizarContagensServidor({});
  EXPECT_EQ(r.obter(QStringLiteral("clientes"))->serverCount, 2);  // zero takes the local count
  EXPECT_EQ(r.obter(QStringLiteral("produtos"))->serverCount, 7);
  r.atualizarContagensLocais(*SqliteDatabase::open(QStringLiteral(":memory:")));  // leave no counts behind
  r.atualizarContagensServidor({});
}

}  // namespace

namespace {

using SyncVersoesBaseTest = SchemaTest;

// The merge of a conflict needs the agreed rows and a place for the values that lost: a file of
// the previous revision gets both tables at its next open.
TEST_F(SyncVersoesBaseTest, AnOlderFileGetsTheAgreedRowsAndTheLostFieldsTables) {
  {
    // Starting from a complete file means that the next open has just the differences made by hand
    // below to repair.
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    // A plain open does not run the migrations, so what is dropped here stays dropped until the
    // next full open.
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE sync_versoes_base"));
    raw->execute(QStringLiteral("DROP TABLE sync_conflitos_campos"));
    // Without this the file would still claim the current revision while lacking the tables.
    // Counting down from the constant keeps it one step behind whatever the constant is: at 40,
    // the file would say 39.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* coluna : {"tabela", "registro_id", "versao", "dados", "atualizado_em", "anteriores"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_versoes_base"), QString::fromLatin1(coluna))) << coluna;
  for (const char* coluna : {"tabela", "registro_id", "campo", "valor_local", "valor_servidor", "criado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_conflitos_campos"), QString::fromLatin1(coluna))) << coluna;
  // The repair must also be recorded, or the file would still count as older at later opens.
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A form opened before a pull saves an edit made against the agreed row the pull replaced: a file
// whose agreed rows keep no earlier versions gets the column at its next open, its rows kept.
TEST_F(SyncVersoesBaseTest, AnOlderFileGetsTheEarlierAgreedRowsColumnAndKeepsItsAgreedRows) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE sync_versoes_base"));
    // The table is written out in its earlier form, with five columns and no anteriores. The
    // insert below names no columns and relies on exactly these five, in this order.
    raw->execute(
        QStringLiteral("CREATE TABLE sync_versoes_base (tabela TEXT NOT NULL, registro_id TEXT NOT NULL, "
                       "versao INTEGER, dados TEXT NOT NULL, atualizado_em TEXT NOT NULL, PRIMARY KEY "
                       "(tabela, registro_id))"));
    raw->execute(
        QStringLiteral("INSERT INTO sync_versoes_base VALUES ('clientes', 'c1', 2, '{\"nome\":\"Ana\"}', "
                       "'2026-01-01T00:00:00.000Z')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_versoes_base"), QStringLiteral("anteriores")));
  // Matching the version as well as the id shows that the row itself survived; a table dropped and
  // made anew would count 0.
  EXPECT_EQ(
      count(*db, QStringLiteral("SELECT COUNT(*) FROM sync_versoes_base WHERE registro_id = 'c1' AND versao = 2")), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// The listed clashes name their kind (a field, a twin, an account, a code, a revival): a file of the
// previous revision gets the column at its next open and keeps the rows it listed.
TEST_F(SyncVersoesBaseTest, AnOlderFileGetsTheClashKindColumnAndKeepsItsRows) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("ALTER TABLE sync_conflitos_campos DROP COLUMN tipo"));
    // Inserted after the column is gone, so the row is one that never had a tipo. Naming the
    // columns keeps the insert independent of their order in the table.
    raw->execute(
        QStringLiteral("INSERT INTO sync_conflitos_campos (id, tabela, registro_id, campo, valor_local, "
                       "valor_servidor, criado_em) VALUES ('k1', 'clientes', 'c1', 'nome', 'Ana', 'Ana Maria', "
                       "'2026-01-01T00:00:00.000Z')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_conflitos_campos"), QStringLiteral("tipo")));
  // Just the row's survival is checked, not the tipo it ends up with.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sync_conflitos_campos WHERE id = 'k1'")), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A note imported on two terminals is merged on the pull and the copy not kept recorded as merged:
// a file of the previous revision gets the table of merged copies at its next open.
TEST_F(SyncVersoesBaseTest, AnOlderFileGetsTheMergedCopiesTable) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Just this table goes; the rest of the file stays complete, so the open has to notice one
    // missing table by itself.
    raw->execute(QStringLiteral("DROP TABLE sync_fusoes"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* coluna : {"tabela", "registro_id", "fundido_em_id", "criado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_fusoes"), QString::fromLatin1(coluna))) << coluna;
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A product's merge records which rows it made name the one kept, so that a merge undone gives
// them back: a file of the previous revision gets that table at its next open.
TEST_F(SyncVersoesBaseTest, AnOlderFileGetsTheMergedReferencesTable) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE sync_fusoes_referencias"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  // The columns are checked one by one, so a table made again in a shorter form fails with the
  // name of the column it lacks.
  for (const char* coluna : {"tabela", "registro_id", "coluna", "original_id", "criado_em"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("sync_fusoes_referencias"), QString::fromLatin1(coluna))) << coluna;
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
