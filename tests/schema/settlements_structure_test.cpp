#include "schema_fixture.h"

namespace {

using SettlementsStructureTest = SchemaTest;

// The settlements of titles: a new file has the table, and a file of the previous revision
// (which never had it) gets it at its next open, with the sync identity of a synchronised table.
TEST_F(SettlementsStructureTest, NewAndOlderFilesGetTheSettlementsTable) {
  const QString existe =
      QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'titulo_baixas'");
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(count(*db, existe), 1);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE titulo_baixas"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, existe), 1);
    const QSet<QString> colunas = DatabaseMigrations::_getTableColumns(*db, QStringLiteral("titulo_baixas"));
    for (const char* c : {"titulo_id", "valor_pago_centavos", "usuario_nome", "motivo_estorno", "sync_id"})
      EXPECT_TRUE(colunas.contains(QString::fromLatin1(c))) << c;
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
