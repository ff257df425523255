/*
 * Builds a database with the current structure, takes the chart's columns away by hand, and
 * reopens it to see them come back. The blocks of the test share one file at path(), so each
 * closes its connection before the next one opens, and their order matters. The middle block works
 * on a raw connection, which must not upgrade the file while it is being aged. One list of names
 * drives the drops and the presence checks, so a column added to it is covered in each stage.
 */
#include "schema_fixture.h"

namespace {

using PlanoContasStructureTest = SchemaTest;

const QStringList kColunasDoPlano = {QStringLiteral("classificacao"),      QStringLiteral("nivel"),
                                     QStringLiteral("tipo_conta"),         QStringLiteral("natureza_saldo"),
                                     QStringLiteral("permite_lancamento"), QStringLiteral("permite_subcontas"),
                                     QStringLiteral("padrao_sistema")};

// SQLite answers table_info with one row per column and with no rows for an unknown table, so a
// missing table shows up as an empty list, not as an error.
QStringList colunas(DatabaseExecutor& db) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("PRAGMA table_info(plano_contas)")))
    out << r.value(QStringLiteral("name")).toString();
  return out;
}

// The chart's level, kind, nature and flags are columns of a new file, and a file of the
// previous revision gets them at its next open with their defaults, its rows kept.
TEST_F(PlanoContasStructureTest, ChartColumnsOnNewAndOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    for (const QString& c : kColunasDoPlano) EXPECT_TRUE(colunas(*db).contains(c)) << c.toStdString();
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // Leaves 'antigo', inserted below, as the only row the reopened file has to carry over.
    raw->execute(QStringLiteral("DELETE FROM plano_contas"));
    for (const QString& c : kColunasDoPlano) raw->execute(QStringLiteral("ALTER TABLE plano_contas DROP COLUMN ") + c);
    raw->execute(QStringLiteral("INSERT INTO plano_contas (id, codigo, nome, criado_em) VALUES ('antigo', '5.3.1', "
                                "'Aluguel', '2026-01-01T00:00:00Z')"));
    // Records the file as one revision behind; the next open has to raise this number again.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    for (const QString& c : kColunasDoPlano) EXPECT_FALSE(colunas(*raw).contains(c)) << c.toStdString();
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const QString& c : kColunasDoPlano) EXPECT_TRUE(colunas(*db).contains(c)) << c.toStdString();
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    const DbRows r = db->rawQuery(QStringLiteral("SELECT * FROM plano_contas WHERE id = 'antigo'"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("nome")).toString(), QStringLiteral("Aluguel"));
    // The insert named none of these columns. The code '5.3.1' has three parts, yet the level is
    // 1: the value is the plain default and is not worked out from the code.
    EXPECT_EQ(r.first().value(QStringLiteral("nivel")).toInt(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("tipo_conta")).toString(), QStringLiteral("ANALITICA"));
    EXPECT_EQ(r.first().value(QStringLiteral("natureza_saldo")).toString(), QStringLiteral("DEVEDOR"));
    EXPECT_EQ(r.first().value(QStringLiteral("permite_lancamento")).toInt(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("padrao_sistema")).toInt(), 0);
    db->close();
  }
}

}  // namespace
