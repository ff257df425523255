#include "schema_fixture.h"

namespace {

using MergeIndexesTest = SchemaTest;

QString plano(DatabaseExecutor& db, const QString& sql) {
  QStringList passos;
  for (const DbRow& r : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
    passos << r.value(QStringLiteral("detail")).toString();
  return passos.join(u'\n');
}

// What a merge of twins and the move of its references filter by: each found through an index,
// never by reading the whole table. Where a table has the column, on new files and on a file of
// the previous revision, which gets the indexes at its next open.
const char* const kFiltros[][2] = {
    {"clientes", "fundido_em_id"},        {"produtos", "fundido_em_id"}, {"vendas", "cliente_id"},
    {"contas_receber", "cliente_id"},     {"venda_itens", "produto_id"}, {"movimentacoes_estoque", "produto_id"},
    {"produto_embalagens", "produto_id"},
};

void confereIndices(DatabaseExecutor& db) {
  for (const auto& [tabela, coluna] : kFiltros) {
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 = 'b' WHERE %2 = 'a'").arg(QLatin1String(tabela), QLatin1String(coluna));
    const QString p = plano(db, sql);
    EXPECT_TRUE(p.contains(QStringLiteral("USING")) && p.contains(QStringLiteral("%1=?").arg(QLatin1String(coluna))))
        << sql.toStdString() << "\n"
        << p.toStdString();
  }
}

TEST_F(MergeIndexesTest, EveryColumnAMergeFiltersByIsIndexedOnNewAndOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    confereIndices(*db);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* nome : {"idx_clientes_fundido_em_id", "idx_produtos_fundido_em_id"})
      raw->execute(QStringLiteral("DROP INDEX %1").arg(QLatin1String(nome)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  confereIndices(*db);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
