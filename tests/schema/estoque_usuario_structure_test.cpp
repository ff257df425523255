#include "schema_fixture.h"

namespace {

using EstoqueUsuarioStructureTest = SchemaTest;

// A stock movement records its user: a new file has the column, and a file of the previous
// revision gets it at its next open with its movements kept and no user on them.
TEST_F(EstoqueUsuarioStructureTest, StockLedgerHasItsUserOnNewAndOlderFiles) {
  startAfterOpens(2);
  {
    auto db = openAsNewProcess();
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("movimentacoes_estoque"), QStringLiteral("usuario_id")));
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("ALTER TABLE movimentacoes_estoque DROP COLUMN usuario_id"));
    raw->execute(
        QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) "
                       "VALUES ('p', '1', 'Arroz', 'x', 'x')"));
    raw->execute(
        QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, tipo, quantidade, motivo, "
                       "data_hora) VALUES ('m-1', 'p', 'ENTRADA', 3, 'Compra avulsa', '2026-01-02')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    EXPECT_FALSE(hasColumn(*raw, QStringLiteral("movimentacoes_estoque"), QStringLiteral("usuario_id")));
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("movimentacoes_estoque"), QStringLiteral("usuario_id")));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE id = 'm-1' AND "
                                        "quantidade = 3 AND usuario_id IS NULL")),
              1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
