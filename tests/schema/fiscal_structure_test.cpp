#include "schema_fixture.h"

namespace {

using FiscalStructureTest = SchemaTest;

// A file from before the numbering series had their store, terminal and allocation, and
// before the natures of operation: its next open gives it both and keeps its counters.
TEST_F(FiscalStructureTest, OlderFileGetsTheSeriesColumnsAndTheNatures) {
  openAsNewProcess()->close();
  openAsNewProcess()->close();  // the first open of a new file records no revision
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE naturezas_operacao"));
    raw->execute(QStringLiteral("DROP TABLE fiscal_sequencia"));
    raw->execute(QStringLiteral(
        "CREATE TABLE fiscal_sequencia (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, ambiente TEXT NOT NULL, "
        "modelo TEXT NOT NULL, serie TEXT NOT NULL, ultimo_numero INTEGER NOT NULL DEFAULT 0, bloqueado INTEGER NOT "
        "NULL DEFAULT 0, atualizado_em TEXT NOT NULL, criado_em TEXT NOT NULL, UNIQUE (empresa_id, ambiente, modelo, "
        "serie))"));
    raw->execute(
        QStringLiteral("INSERT INTO fiscal_sequencia VALUES ('s1', 'emp', 'HOMOLOGACAO', '65', '01', 41, 0, "
                       "'2025-01-01T00:00:00', '2025-01-01T00:00:00')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"filial_id", "terminal_id", "tipo_alocacao", "observacao"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("fiscal_sequencia"), QString::fromLatin1(c))) << c;
  for (const char* c : {"deletado_em", "motivo_exclusao", "perfil_ibscbs_id"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("naturezas_operacao"), QString::fromLatin1(c))) << c;
  const DbRow s = db->rawQuery(QStringLiteral("SELECT * FROM fiscal_sequencia WHERE id = 's1'")).value(0);
  EXPECT_EQ(s.value(QStringLiteral("ultimo_numero")).toLongLong(), 41);
  EXPECT_EQ(s.value(QStringLiteral("tipo_alocacao")).toString(), QStringLiteral("EXCLUSIVA_TERMINAL"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao")), 32);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                                      "'idx_fiscal_seq_emp'")),
            1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

// A file whose natures kept no author of a logical delete: the next open adds the author and
// update columns and keeps the rows.
TEST_F(FiscalStructureTest, OlderNaturesTableGetsTheDeleteAuthorColumns) {
  openAsNewProcess()->close();
  openAsNewProcess()->close();
  {
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE naturezas_operacao"));
    raw->execute(QStringLiteral(
        "CREATE TABLE naturezas_operacao (id TEXT PRIMARY KEY, codigo TEXT, descricao TEXT NOT NULL, "
        "tipo_movimento TEXT NOT NULL DEFAULT 'SAIDA', cfop_padrao_estadual TEXT NOT NULL, cfop_padrao_interestadual "
        "TEXT NOT NULL, cfop_padrao_exterior TEXT, cfop_st_estadual TEXT, cfop_st_interestadual TEXT, finalidade "
        "TEXT NOT NULL DEFAULT '1', movimenta_estoque INTEGER NOT NULL DEFAULT 1, movimenta_financeiro INTEGER NOT "
        "NULL DEFAULT 1, operacao_fiscal INTEGER NOT NULL DEFAULT 1, permite_nfe INTEGER NOT NULL DEFAULT 1, "
        "permite_nfce INTEGER NOT NULL DEFAULT 1, padrao_venda INTEGER NOT NULL DEFAULT 0, padrao_nfce INTEGER NOT "
        "NULL DEFAULT 0, observacoes_fiscais TEXT, cfop_id INTEGER, ativo INTEGER NOT NULL DEFAULT 1, criado_em TEXT "
        "NOT NULL, deletado_em TEXT, motivo_exclusao TEXT, perfil_ibscbs_id TEXT)"));
    raw->execute(QStringLiteral(
        "INSERT INTO naturezas_operacao (id, codigo, descricao, cfop_padrao_estadual, cfop_padrao_interestadual, "
        "criado_em) VALUES ('nat-loja', 'LOJA-1', 'NATUREZA DA LOJA', '5102', '6102', '2025-01-01T00:00:00')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  for (const char* c : {"atualizado_em", "deletado_por", "atualizado_por"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("naturezas_operacao"), QString::fromLatin1(c))) << c;
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM naturezas_operacao WHERE id = 'nat-loja'")), 1);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
