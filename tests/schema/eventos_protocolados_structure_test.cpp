/*
 * Checks that the event tables hold xml_proc and that dfe_documento holds motivo_erro, both in a
 * new file and after a file without those columns is opened again. One file goes through three
 * steps: look at the structure, drop the columns and lower the recorded revision through a raw
 * connection, then reopen and look again. A row planted in the middle step shows that the upgrade
 * keeps data.
 */
#include "schema_fixture.h"

namespace {

using EventosProtocoladosStructureTest = SchemaTest;

const char* const kTabelasDeEventos[] = {"fiscal_documento_evento", "fiscal_inutilizacao", "cte_eventos",
                                         "mdfe_eventos", "manifestacao_destinatario_evento"};

bool temColuna(DatabaseExecutor& db, const char* tabela, const char* coluna) {
  for (const DbRow& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(tabela))))
    if (c.value(QStringLiteral("name")).toString() == QLatin1String(coluna)) return true;
  return false;
}

// Every table that keeps an event the authority registered keeps its processed form beside
// the sent message and the answer: on a new file, and on a file of the previous revision,
// which gets the column at its next open with its rows intact.
TEST_F(EventosProtocoladosStructureTest, TabelasDeEventosGuardamODocumentoProtocoladoEmArquivoNovoEAntigo) {
  startAfterOpens(2);
  {
    auto db = openAsNewProcess();
    for (const char* t : kTabelasDeEventos) EXPECT_TRUE(temColuna(*db, t, "xml_proc")) << t;
    EXPECT_TRUE(temColuna(*db, "dfe_documento", "motivo_erro"));
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const char* t : kTabelasDeEventos) {
      raw->execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN xml_proc").arg(QLatin1String(t)));
      // Shows that the drop took effect; without this, the checks after the reopen could pass with
      // no upgrade done.
      EXPECT_FALSE(temColuna(*raw, t, "xml_proc")) << t;
    }
    raw->execute(QStringLiteral("ALTER TABLE dfe_documento DROP COLUMN motivo_erro"));
    raw->execute(
        QStringLiteral("INSERT INTO fiscal_inutilizacao (id, empresa_id, ambiente, modelo, serie, "
                       "numero_inicial, numero_final, justificativa, criado_em) VALUES ('inut-1', 'e', "
                       "'HOMOLOGACAO', '65', '1', 5, 9, 'Numeracao pulada por falha', '2026-03-09')"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    for (const char* t : kTabelasDeEventos) EXPECT_TRUE(temColuna(*db, t, "xml_proc")) << t;
    EXPECT_TRUE(temColuna(*db, "dfe_documento", "motivo_erro"));
    // All conditions sit in one count: a lost row, a changed numero_final or a filled xml_proc
    // would each give 0 instead of 1.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM fiscal_inutilizacao WHERE id = 'inut-1' AND "
                                        "numero_final = 9 AND xml_proc IS NULL")),
              1);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

}  // namespace
