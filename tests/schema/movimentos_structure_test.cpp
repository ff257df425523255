#include "schema_fixture.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/movimentos_status.h"

namespace movimentos_estrutura_teste {

using MovimentosStructureTest = SchemaTest;

QStringList gatilhos(DatabaseExecutor& db) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(QStringLiteral(
           "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg_mov_%' ORDER BY name")))
    out << r.value(QStringLiteral("name")).toString();
  return out;
}

// A new file has a trigger on every status column of the moves table; a file of the previous
// revision, made before them (or with one written from an older table of moves), gets them at
// its next open.
TEST_F(MovimentosStructureTest, TheStatusTriggersInANewAndAnOlderFile) {
  QStringList esperados;
  for (const MovimentosStatus::Coluna& c : MovimentosStatus::colunas())
    esperados << GatilhosMovimentos::nomeGatilho(c.tabela, c.coluna);
  esperados.sort();
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    EXPECT_EQ(gatilhos(*db), esperados);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    for (const QString& g : esperados) raw->execute(QStringLiteral("DROP TRIGGER %1").arg(g));
    // one left behind as an older program wrote it, allowing a move no longer in the table
    raw->execute(
        QStringLiteral("CREATE TRIGGER trg_mov_caixas_status BEFORE UPDATE OF status ON caixas FOR EACH ROW "
                       "WHEN 0 BEGIN SELECT 1; END"));
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  {
    auto db = openAsNewProcess();
    EXPECT_EQ(gatilhos(*db), esperados);
    EXPECT_EQ(
        db->rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'trg_mov_caixas_status'"))
            .value(0)
            .value(QStringLiteral("sql"))
            .toString(),
        GatilhosMovimentos::gatilho(DatabaseType::sqlite, QStringLiteral("caixas"), QStringLiteral("status")).last());
    EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
    db->close();
  }
}

// A file at the current revision whose status triggers are gone (a damaged catalogue, a copy from
// elsewhere) gets them back at its next open, without waiting for a new revision.
TEST_F(MovimentosStructureTest, AStatusTriggerGoneFromACurrentFileIsMadeAgainAtItsNextOpen) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    const EscopoDeOperacao estrago = EscopoDeOperacao::sistema(QStringLiteral("estrago do teste"));
    raw->execute(QStringLiteral("DROP TRIGGER trg_mov_contas_pagar_status"));
    raw->execute(QStringLiteral("DROP TRIGGER trg_mov_caixas_status"));
    ASSERT_EQ(DatabaseMigrations::recordedStructureRevision(*raw), DatabaseMigrations::kStructureRevision);
    raw->close();
  }
  auto db = openAsNewProcess();
  const QStringList feitos = gatilhos(*db);
  EXPECT_TRUE(feitos.contains(QStringLiteral("trg_mov_contas_pagar_status"))) << feitos.join(u',').toStdString();
  EXPECT_TRUE(feitos.contains(QStringLiteral("trg_mov_caixas_status"))) << feitos.join(u',').toStdString();
  db->close();
}

// A file of the previous revision, whose fiscal document trigger refuses the voiding of a note
// the authority rejected, takes the move at its next open.
TEST_F(MovimentosStructureTest, AnOlderFileVoidsARejectedNote) {
  const QString nome =
      GatilhosMovimentos::nomeGatilho(QStringLiteral("fiscal_documento"), QStringLiteral("status_fiscal"));
  const QString atual = GatilhosMovimentos::gatilho(DatabaseType::sqlite, QStringLiteral("fiscal_documento"),
                                                    QStringLiteral("status_fiscal"))
                            .last();
  ASSERT_TRUE(atual.contains(QStringLiteral("'REJEITADO>INUTILIZADO'")));
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    QString antigo = atual;
    for (const char* de :
         {"RASCUNHO", "EM_PREPARACAO", "VALIDANDO", "GERADO", "REJEITADO", "REJEITADA", "ERRO_CONFIGURACAO"})
      antigo.remove(QStringLiteral(", '%1>INUTILIZADO'").arg(QLatin1String(de)));
    ASSERT_FALSE(antigo.contains(QStringLiteral(">INUTILIZADO'")));
    raw->execute(QStringLiteral("DROP TRIGGER %1").arg(nome));
    raw->execute(antigo);
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome})
                .value(0)
                .value(QStringLiteral("sql"))
                .toString(),
            atual);
  db->close();
}

// A file of the previous revision, whose cancellation-run trigger refuses completing a run that
// waited only for the authority, takes the move at its next open.
TEST_F(MovimentosStructureTest, AnOlderFileCompletesARunThatWaitedForTheAuthority) {
  const QString nome = GatilhosMovimentos::nomeGatilho(QStringLiteral("sale_cancellations"), QStringLiteral("status"));
  const QString atual =
      GatilhosMovimentos::gatilho(DatabaseType::sqlite, QStringLiteral("sale_cancellations"), QStringLiteral("status"))
          .last();
  const QString movimento = QStringLiteral(", 'REQUIRES_FISCAL_ACTION>COMPLETED'");
  ASSERT_TRUE(atual.contains(movimento));
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    QString antigo = atual;
    antigo.remove(movimento);
    raw->execute(QStringLiteral("DROP TRIGGER %1").arg(nome));
    raw->execute(antigo);
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {nome})
                .value(0)
                .value(QStringLiteral("sql"))
                .toString(),
            atual);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace movimentos_estrutura_teste
