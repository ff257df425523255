#include "schema_fixture.h"

namespace {

using SalesLinesIndexTest = SchemaTest;

qint64 indicesDasLinhasPorVenda(DatabaseExecutor& db) {
  qint64 n = 0;
  for (const DbRow& idx : db.rawQuery(QStringLiteral("PRAGMA index_list(venda_itens)"))) {
    const QString nome = idx.value(QStringLiteral("name")).toString();
    const DbRows colunas = db.rawQuery(QStringLiteral("PRAGMA index_info(\"%1\")").arg(nome));
    if (colunas.size() == 1 && colunas.first().value(QStringLiteral("name")).toString() == QLatin1String("venda_id"))
      ++n;
  }
  return n;
}

// The sale's lines by sale were indexed twice: every line written paid for both. A new file
// has one such index, and a file of the previous revision that still holds the copy loses it
// at its next open.
TEST_F(SalesLinesIndexTest, SaleLinesHaveOneIndexBySaleOnNewAndOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(indicesDasLinhasPorVenda(*db), 1);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("CREATE INDEX idx_venda_itens_venda_id ON venda_itens(venda_id)"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    EXPECT_EQ(indicesDasLinhasPorVenda(*raw), 2);
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(indicesDasLinhasPorVenda(*db), 1);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_venda_itens_venda'")), 1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

// The sales were indexed by session twice, alone and with the status: the pair answers every read
// of a session's sales, so a new file has only the pair and an older one loses the single index.
TEST_F(SalesLinesIndexTest, TheSessionOnlySalesIndexLeavesNewAndOlderFiles) {
  const QString consulta =
      QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_vendas_caixa'");
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    EXPECT_EQ(count(*raw, consulta), 0);
    raw->execute(QStringLiteral("CREATE INDEX idx_vendas_caixa ON vendas(caixa_id)"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(count(*db, consulta), 0);
  // a session's sales are still found through an index, never by reading every sale
  for (const char* sql : {"SELECT COUNT(*) FROM vendas WHERE caixa_id = 'c1'",
                          "SELECT id, total_centavos FROM vendas WHERE caixa_id = 'c1'",
                          "SELECT SUM(total_centavos) FROM vendas WHERE caixa_id = 'c1' AND status = 'FINALIZADA'"}) {
    QStringList passos;
    for (const DbRow& r : db->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql)))
      passos << r.value(QStringLiteral("detail")).toString();
    const QString plano = passos.join('\n');
    EXPECT_TRUE(plano.contains(QStringLiteral("SEARCH vendas USING")) && plano.contains(QStringLiteral("caixa_id=?")))
        << sql << "\n"
        << plano.toStdString();
  }
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
