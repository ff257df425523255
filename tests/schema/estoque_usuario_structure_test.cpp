#include "schema_fixture.h"

namespace {

using EstoqueUsuarioStructureTest = SchemaTest;

// A stock movement records its user and a count the balance it found: a new file has the
// columns, and a file of the previous revision gets them at its next open with its movements
// kept and nothing in them.
TEST_F(EstoqueUsuarioStructureTest, StockLedgerHasItsUserOnNewAndOlderFiles) {
  startAfterOpens(2);
  const QStringList colunas{QStringLiteral("usuario_id"), QStringLiteral("saldo_anterior")};
  {
    auto db = openAsNewProcess();
    for (const QString& c : colunas)
      EXPECT_TRUE(hasColumn(*db, QStringLiteral("movimentacoes_estoque"), c)) << c.toStdString();
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const QString& c : colunas) raw->execute(QStringLiteral("ALTER TABLE movimentacoes_estoque DROP COLUMN ") + c);
    raw->execute(
        QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                       "VALUES ('p', '1', 'Arroz', 'x', 'x')"));
    raw->execute(
        QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, tipo, quantidade, motivo, "
                       "data_hora) VALUES ('m-1', 'p', 'ENTRADA', 3, 'Compra avulsa', '2026-01-02')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    for (const QString& c : colunas) EXPECT_FALSE(hasColumn(*raw, QStringLiteral("movimentacoes_estoque"), c));
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const QString& c : colunas)
      EXPECT_TRUE(hasColumn(*db, QStringLiteral("movimentacoes_estoque"), c)) << c.toStdString();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE id = 'm-1' AND "
                                        "quantidade = 3 AND usuario_id IS NULL AND saldo_anterior IS NULL")),
              1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
