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

// An older file's merge pointers, written as the survivor's identity arrived, are brought to the
// form the merge compares them in (its index then serves the look-up); a row not merged keeps none.
TEST_F(MergeIndexesTest, AnOlderFilesMergePointersTakeTheFormTheyAreComparedIn) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  struct Caso {
    const char* tabela;
    const char* id;
    QVariant gravado;
    QVariant esperado;
  };
  const QList<Caso> casos = {
      {"clientes", "c-maiusculo", QStringLiteral("0191A3B4-C5D6-7E8F-9A0B-C1D2E3F4A5B6"),
       QStringLiteral("0191a3b4-c5d6-7e8f-9a0b-c1d2e3f4a5b6")},
      {"clientes", "c-espacos", QStringLiteral("  cli-Sobrevivente "), QStringLiteral("cli-sobrevivente")},
      {"clientes", "c-vivo", QVariant(), QVariant()},
      {"clientes", "c-em-branco", QStringLiteral("   "), QVariant()},
      {"produtos", "p-maiusculo", QStringLiteral("PROD-Mantido"), QStringLiteral("prod-mantido")},
      {"produtos", "p-ja-normal", QStringLiteral("prod-mantido"), QStringLiteral("prod-mantido")},
      {"produtos", "p-vivo", QVariant(), QVariant()},
  };
  {
    auto raw = SqliteDatabase::open(path());
    for (const Caso& c : casos) {
      const bool produto = QLatin1String(c.tabela) == QLatin1String("produtos");
      QVariantMap linha{{"id", c.id},
                        {"fundido_em_id", c.gravado},
                        {"criado_em", "2026-12-01T00:00:00.000Z"},
                        {"atualizado_em", "2026-12-01T00:00:00.000Z"}};
      if (produto) {
        linha.insert("codigo_interno", c.id);
        linha.insert("descricao", c.id);
      } else {
        linha.insert("nome", c.id);
      }
      raw->insert(QString::fromLatin1(c.tabela), linha);
    }
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kPonteirosDeFusaoNormalizados - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const Caso& c : casos) {
    const DbRows r = db->rawQuery(QStringLiteral("SELECT fundido_em_id FROM %1 WHERE id = ?").arg(c.tabela), {c.id});
    ASSERT_EQ(r.size(), 1) << c.id;
    EXPECT_EQ(r.first().value("fundido_em_id"), c.esperado) << c.id;
  }
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
