#include "legacy_fixture.h"
#include "support/file_modes.h"

#include <QDir>

namespace {

// Before an existing file's structure changes, a copy of it goes to the backups folder;
// a rebuilt table keeps the columns the program does not know.
class StructureBackupTest : public LegacySchemaTest {
 protected:
  QStringList backups() const {
    return QDir(dir_.filePath(QStringLiteral("backups"))).entryList({QStringLiteral("*.db")}, QDir::Files);
  }
  QString backupPath(const QString& name) const { return dir_.filePath(QStringLiteral("backups/") + name); }
};

TEST_F(StructureBackupTest, AnOlderFileIsCopiedAsItWasBeforeTheUpgradeAndOnlyThen) {
  makeLegacyFile();
  EXPECT_TRUE(backups().isEmpty());  // its creation had nothing to keep
  QByteArray before;
  {
    auto raw = SqliteDatabase::open(path());
    before = fingerprint(*raw);
  }
  openAsNewProcess()->close();
  ASSERT_EQ(backups().size(), 1);
  {
    auto copy = SqliteDatabase::open(backupPath(backups().first()));
    EXPECT_EQ(copy->schemaVersion(), 3);
    EXPECT_EQ(fingerprint(*copy), before);
  }
  EXPECT_EQ(modeOf(backupPath(backups().first())), 0600);
  EXPECT_EQ(modeOf(dir_.filePath(QStringLiteral("backups"))), 0700);
  // up to date now: later starts change nothing and copy nothing
  openAsNewProcess()->close();
  EXPECT_EQ(backups().size(), 1);
}

TEST_F(StructureBackupTest, RebuildOfAnOldSalesTableKeepsColumnsItDoesNotKnow) {
  openAsNewProcess()->close();
  openAsNewProcess()->close();
  const QStringList earlier = backups();
  {
    // an older sales table: integer ids, and two columns of its own (one with an awkward name)
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral(
        "DROP TABLE vendas;"
        "CREATE TABLE vendas (id INTEGER PRIMARY KEY AUTOINCREMENT, caixa_id INTEGER, numero_venda TEXT NOT NULL, "
        "data_hora TEXT NOT NULL, subtotal_centavos INTEGER NOT NULL, total_centavos INTEGER NOT NULL, "
        "pontos_fidelidade INTEGER, \"Observação Interna\" VARCHAR(40), lixo BLOB);"
        "INSERT INTO vendas (numero_venda, data_hora, subtotal_centavos, total_centavos, pontos_fidelidade, "
        "\"Observação Interna\", lixo) VALUES ('V1', '2024-01-01', 1000, 1000, 12, 'cliente fiel', x'00ff'), "
        "('V2', '2024-01-02', 500, 450, NULL, 'troca', NULL);"
        "DROP TABLE _estrutura_revisao;"));  // a file from before the revision record
  }
  auto db = openAsNewProcess();
  const auto columns = db->rawQuery(QStringLiteral("PRAGMA table_info(vendas)"));
  QHash<QString, QString> types;
  for (const auto& c : columns) types.insert(c.value("name").toString(), c.value("type").toString());
  EXPECT_EQ(types.value(QStringLiteral("id")), QStringLiteral("TEXT"));
  EXPECT_EQ(types.value(QStringLiteral("pontos_fidelidade")), QStringLiteral("INTEGER"));
  EXPECT_EQ(types.value(QStringLiteral("Observação Interna")), QStringLiteral("VARCHAR(40)"));
  EXPECT_TRUE(types.contains(QStringLiteral("lixo")));
  EXPECT_TRUE(types.contains(QStringLiteral("sync_id")));  // the current form around them
  const auto rows = db->rawQuery(QStringLiteral(
      "SELECT id, typeof(id) AS t, pontos_fidelidade, \"Observação Interna\" AS obs, lixo, total_centavos FROM vendas "
      "ORDER BY numero_venda"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("id").toString(), QStringLiteral("1"));
  EXPECT_EQ(rows[0].value("t").toString(), QStringLiteral("text"));
  EXPECT_EQ(rows[0].value("pontos_fidelidade").toLongLong(), 12);
  EXPECT_EQ(rows[0].value("obs").toString(), QStringLiteral("cliente fiel"));
  EXPECT_EQ(rows[0].value("lixo").toByteArray(), QByteArray("\x00\xff", 2));
  EXPECT_TRUE(rows[1].value("pontos_fidelidade").isNull());
  EXPECT_EQ(rows[1].value("obs").toString(), QStringLiteral("troca"));
  EXPECT_EQ(rows[1].value("total_centavos").toLongLong(), 450);
  expectHealthy(*db);
  db->close();

  // the copy holds the table as it was
  QStringList taken = backups();
  for (const QString& name : earlier) taken.removeAll(name);
  ASSERT_EQ(taken.size(), 1);
  auto copy = SqliteDatabase::open(backupPath(taken.first()));
  EXPECT_EQ(copy->rawQuery(QStringLiteral("SELECT typeof(id) AS t FROM vendas LIMIT 1")).first().value("t").toString(),
            QStringLiteral("integer"));
  EXPECT_EQ(count(*copy, QStringLiteral("SELECT COUNT(*) FROM vendas WHERE pontos_fidelidade = 12")), 1);
}

// No copy, no change: a backups folder that cannot be written refuses the open.
TEST_F(StructureBackupTest, WithoutACopyTheOlderFileIsNotChanged) {
  makeLegacyFile();
  // a file where the backups folder should be
  QFile blocker(dir_.filePath(QStringLiteral("backups")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const auto before = snapshotFolder(dir_.path());
  DatabaseMigrations::resetColumnsEnsuredCache();
  try {
    DatabaseHelper::openLocal(path());
    ADD_FAILURE() << "a file that could not be copied was changed";
  } catch (const LocalDatabaseUnavailable& e) {
    EXPECT_EQ(e.problem(), LocalDatabaseProblem::backupFailed);
  }
  EXPECT_EQ(snapshotFolder(dir_.path()), before);
}

}  // namespace
