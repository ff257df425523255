/*
 * Takes a complete file back to the state before the mdfe tables, by dropping them and lowering
 * the recorded revision, and checks that the next open creates them again and records the current
 * revision.
 */
#include "schema_fixture.h"

namespace mdfe_estrutura_teste {

using MdfeStructureTest = SchemaTest;

// Used both for dropping and for checking, so a table added here is covered by both steps.
const char* const kTabelasMdfe[] = {"mdfe_eventos", "mdfe_condutores", "mdfe_documentos", "mdfe_descarregamentos",
                                    "mdfe"};

// A file of the previous revision, made before the manifest tables, gets them with every column
// the records write at its next open.
TEST_F(MdfeStructureTest, TabelasDoMdfeChegamAoArquivoAntigo) {
  {
    auto db = openAsNewProcess();
    // Forces the full pass, so the file is complete before it is taken back.
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t : kTabelasMdfe) raw->execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    // Without this the file would still claim the current revision although its tables are gone.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  for (const char* t : kTabelasMdfe) {
    // Fatal, since reading the columns of an absent table would prove nothing.
    ASSERT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QString::fromLatin1(t)).contains(QStringLiteral("sync_id")))
        << t;
  }
  const auto colunas = DatabaseMigrations::_getTableColumns(*db, QStringLiteral("mdfe"));
  for (const char* c : {"emitente_cnpj", "ufs_percurso_json", "protocolo_autorizacao", "xml_encerramento",
                        "municipio_encerramento_ibge", "deletado_em", "motivo_cancelamento"})
    EXPECT_TRUE(colunas.contains(QString::fromLatin1(c))) << c;
  EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("mdfe_eventos"))
                  .contains(QStringLiteral("tipo_evento_codigo")));
  db->close();
}

}  // namespace mdfe_estrutura_teste
