/*
 * Checks that the tables in kTabelasCte exist with a sync_id in a newly opened file, and that they
 * come back when a file that has lost them is opened again. One database file passes through three
 * scopes: open it, strip it through a raw connection, then open it once more. Each scope closes
 * its connection before the next one opens the same path.
 */
#include "schema_fixture.h"

namespace cte_estrutura_teste {

using CteStructureTest = SchemaTest;

// The drop loop walks this order, so cte goes last, when none of the tables listed before it can
// still refer to it.
const char* const kTabelasCte[] = {"cte_eventos",   "cte_componentes_valor", "cte_carga_quantidades",
                                   "cte_documentos", "cte_participantes",     "cte"};

// A new file has the freight bill tables with their sync identity; a file of the previous
// revision, made before them, gets them at its next open.
TEST_F(CteStructureTest, TabelasDoCteEmArquivoNovoEAntigo) {
  {
    auto db = openAsNewProcess();
    for (const char* t : kTabelasCte) {
      EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
      EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(t)).contains(QStringLiteral("sync_id")))
          << t;
    }
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t : kTabelasCte) raw->execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    // An UPDATE changes only rows that exist, so a revision must be on record before this step.
    // One below the current number marks the file as older.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const char* t : kTabelasCte) EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    // the number of a series is unique per company, environment and model
    db->execute(QStringLiteral("INSERT INTO cte (id, empresa_id, numero, data_emissao, natureza_operacao, "
                               "municipio_inicio_ibge, municipio_inicio_nome, uf_inicio, municipio_fim_ibge, "
                               "municipio_fim_nome, uf_fim, chave_acesso, criado_em, atualizado_em) VALUES "
                               "('a', 'e', 7, 'x', 'n', '1', 'm', 'SP', '1', 'm', 'SP', 'k', 'x', 'x')"));
    // Only the id differs from the row above ('b' instead of 'a'), so the refusal comes from a
    // unique rule other than the primary key.
    EXPECT_ANY_THROW(db->execute(
        QStringLiteral("INSERT INTO cte (id, empresa_id, numero, data_emissao, natureza_operacao, "
                       "municipio_inicio_ibge, municipio_inicio_nome, uf_inicio, municipio_fim_ibge, "
                       "municipio_fim_nome, uf_fim, chave_acesso, criado_em, atualizado_em) VALUES "
                       "('b', 'e', 7, 'x', 'n', '1', 'm', 'SP', '1', 'm', 'SP', 'k', 'x', 'x')")));
    db->close();
  }
}

}  // namespace cte_estrutura_teste
