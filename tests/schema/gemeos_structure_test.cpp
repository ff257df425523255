#include "schema_fixture.h"

namespace {

using GemeosStructureTest = SchemaTest;

// A product or customer merged into its twin of another terminal names the one kept: a new file
// has the column on both tables, and a file of the previous revision gets it at its next open,
// its rows kept and pointing nowhere.
TEST_F(GemeosStructureTest, ProductsAndCustomersNameTheTwinTheyWereMergedIntoOnNewAndOlderFiles) {
  startAfterOpens(2);
  const QStringList tabelas{QStringLiteral("produtos"), QStringLiteral("clientes")};
  const QString coluna = QStringLiteral("fundido_em_id");
  {
    auto db = openAsNewProcess();
    for (const QString& t : tabelas) EXPECT_TRUE(hasColumn(*db, t, coluna)) << t.toStdString();
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const QString& t : tabelas) raw->execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(t, coluna));
    raw->execute(
        QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                       "VALUES ('p', '1', 'Arroz', 'x', 'x')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    for (const QString& t : tabelas) EXPECT_FALSE(hasColumn(*raw, t, coluna));
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const QString& t : tabelas) EXPECT_TRUE(hasColumn(*db, t, coluna)) << t.toStdString();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = 'p' AND fundido_em_id IS NULL")), 1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
