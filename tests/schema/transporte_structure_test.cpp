/*
 * Checks that the transport tables exist with the needed columns both in a new file and in one
 * that lost them. One list of names drives the existence checks and the drops, and one helper
 * compares columns for both files, so the two are held to the same structure.
 */
#include "schema_fixture.h"

namespace transporte_estrutura_teste {

using TransporteStructureTest = SchemaTest;

// A table added here is checked for existence and dropped in the older file, but its columns are
// compared just if it is also listed in esperarColunas. Four of these twelve are not:
// viagem_motoristas, viagem_documentos, ciot_operacoes and viagens_numeracao.
const char* const kTabelas[] = {"viagem_motoristas", "viagem_documentos", "ciot_operacoes", "viagens_numeracao",
                                "viagens",           "rota_percurso",     "rotas",          "veiculos",
                                "motoristas",        "seguradora_apolices", "seguradoras",  "transportadoras"};

// The columns every register deletion writes, and the ones the audit guard adds.
void esperarColunas(DatabaseExecutor& db) {
  const QList<QPair<const char*, QStringList>> esperadas = {
      {"transportadoras", {"version", "atualizado_por", "deletado_em", "deletado_por", "motivo_exclusao", "sync_id"}},
      {"motoristas", {"version", "atualizado_por", "deletado_em", "deletado_por", "motivo_exclusao", "sync_id"}},
      {"veiculos", {"version", "atualizado_por", "deletado_em", "uf_licenciamento", "tipo_classificacao", "tara_kg"}},
      {"rotas", {"version", "atualizado_por", "deletado_em", "deletado_por", "motivo_exclusao", "sync_id"}},
      {"rota_percurso", {"deletado_em", "deletado_por", "motivo_exclusao", "ativo", "atualizado_em", "atualizado_por"}},
      {"seguradoras", {"version", "atualizado_por", "deletado_em", "deletado_por", "motivo_exclusao"}},
      {"seguradora_apolices", {"averbacoes", "deletado_em", "deletado_por", "motivo_exclusao", "ativo"}},
      {"viagens", {"deletado_em", "motivo_cancelamento", "sync_id"}},
  };
  for (const auto& [tabela, colunas] : esperadas) {
    // The test is for presence alone: further columns in the table do no harm, and neither order
    // nor type is compared.
    const QSet<QString> tem = DatabaseMigrations::_getTableColumns(db, QString::fromLatin1(tabela));
    for (const QString& c : colunas) EXPECT_TRUE(tem.contains(c)) << tabela << "." << c.toStdString();
  }
}

// A new file has the transport tables with the columns their deletions write; a file of the
// previous revision, made before them, gets them at its next open.
TEST_F(TransporteStructureTest, TabelasDoTransporteEmArquivoNovoEAntigo) {
  {
    auto db = openAsNewProcess();
    for (const char* t : kTabelas) EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    esperarColunas(*db);
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // With foreign keys enforced, SQLite deletes a table's rows before dropping it, which can fail
    // or cascade through rows that refer to them. The setting belongs to this connection and is
    // not stored in the file.
    raw->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const char* t : kTabelas) raw->execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const char* t : kTabelas) EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    esperarColunas(*db);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace transporte_estrutura_teste
