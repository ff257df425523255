#include "schema_fixture.h"

namespace {

using GemeosStructureTest = SchemaTest;

// A product or customer merged into its twin of another terminal names the one kept, and a
// product tells whether its internal code was the one the program proposed: a new file has the
// columns, and a file of the previous revision gets them at its next open, its rows kept,
// pointing nowhere, their codes taken as typed.
TEST_F(GemeosStructureTest, ProductsAndCustomersNameTheTwinTheyWereMergedIntoOnNewAndOlderFiles) {
  startAfterOpens(2);
  const QList<QPair<QString, QString>> colunas{{QStringLiteral("produtos"), QStringLiteral("fundido_em_id")},
                                               {QStringLiteral("clientes"), QStringLiteral("fundido_em_id")},
                                               {QStringLiteral("produtos"), QStringLiteral("codigo_interno_gerado")}};
  {
    auto db = openAsNewProcess();
    for (const auto& [t, c] : colunas) EXPECT_TRUE(hasColumn(*db, t, c)) << t.toStdString() << "." << c.toStdString();
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const auto& [t, c] : colunas) {
      // the previous revision had no index on these columns either
      for (const DbRow& i : raw->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                         "tbl_name = ? AND sql LIKE ?"),
                                          {t, QStringLiteral("%") + c + QStringLiteral("%")}))
        raw->execute(QStringLiteral("DROP INDEX %1").arg(i.value(QStringLiteral("name")).toString()));
      raw->execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(t, c));
    }
    raw->execute(
        QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                       "VALUES ('p', '1', 'Arroz', 'x', 'x')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    for (const auto& [t, c] : colunas) EXPECT_FALSE(hasColumn(*raw, t, c));
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const auto& [t, c] : colunas) EXPECT_TRUE(hasColumn(*db, t, c)) << t.toStdString() << "." << c.toStdString();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = 'p' AND fundido_em_id IS NULL AND "
                                        "codigo_interno_gerado = 0")),
              1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
