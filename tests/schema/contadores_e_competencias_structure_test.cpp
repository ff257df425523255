#include "schema_fixture.h"

namespace {

using ContadoresECompetenciasStructureTest = SchemaTest;

// The document counters and the recurring months already made: a new file has both tables,
// and a file of the previous revision gets each at its next open.
TEST_F(ContadoresECompetenciasStructureTest, NewAndOlderFilesGetTheCounterAndTheMonthsTables) {
  const QString existe = QStringLiteral(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
      "('numeracao_documentos', 'despesas_recorrentes_competencias')");
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(count(*db, existe), 2);
    db->close();
  }
  for (const char* tabela : {"numeracao_documentos", "despesas_recorrentes_competencias"}) {
    SCOPED_TRACE(tabela);
    {
      auto raw = SqliteDatabase::open(path());
      raw->execute(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(tabela)));
      raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                   {DatabaseMigrations::kStructureRevision - 1});
      raw->close();
    }
    auto db = openAsNewProcess();
    EXPECT_EQ(count(*db, existe), 2);
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    // the month's key refuses a second row of one rule and month
    if (QLatin1String(tabela) == QLatin1String("despesas_recorrentes_competencias")) {
      const QString inserir = QStringLiteral(
          "INSERT INTO despesas_recorrentes_competencias (despesa_recorrente_id, competencia, conta_pagar_id, "
          "criado_em) VALUES ('regra', '2026-12', ?, '2026-12-01T00:00:00Z') ON CONFLICT DO NOTHING");
      EXPECT_EQ(db->rawUpdate(inserir, {QStringLiteral("a")}), 1);
      EXPECT_EQ(db->rawUpdate(inserir, {QStringLiteral("b")}), 0);
    }
    db->close();
  }
}

}  // namespace
