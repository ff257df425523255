/*
 * Seeds three payables in a current file, sets the recorded revision back and reopens the file, so
 * that the open has to fill in the missing origins. The rows differ in two things, the wording of
 * observacao and whether origem_tipo is already set, and only the one with the note's wording and
 * no origin may change.
 */
#include "schema_fixture.h"

namespace {

using PayableOriginTest = SchemaTest;

// A file from before the note entry stored its payables' origin gets it at its next open, from the
// note the entry wrote; a payable made by hand keeps none, and one with its own origin keeps it.
TEST_F(PayableOriginTest, AnOlderFileGetsTheOriginOfItsNoteEntriesPayables) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    const auto conta = [&](const char* id, const QVariant& origem, const QString& observacao) {
      raw->insert(QStringLiteral("contas_pagar"), {{"id", id},
                                                   {"descricao", "Conta"},
                                                   {"valor_centavos", 5000},
                                                   {"data_emissao", "2026-12-01T00:00:00.000Z"},
                                                   {"data_vencimento", "2026-12-31T00:00:00.000Z"},
                                                   {"status", "PENDENTE"},
                                                   {"origem_tipo", origem},
                                                   {"observacao", observacao},
                                                   {"criado_em", "2026-12-01T00:00:00.000Z"}});
    };
    conta("da-nota", QVariant(),
          QStringLiteral("Gerado via Entrada de NF-e (35261200000000000000550010000000011000000010)"));
    conta("a-mao", QVariant(), QStringLiteral("Aluguel de dezembro"));
    // The wording matches a note entry too, so this row shows that an origin already set is not
    // overwritten.
    conta("do-pedido", QStringLiteral("RECEBIMENTO_PEDIDO_COMPRA"), QStringLiteral("Gerado via Entrada de NF-e (x)"));
    // Counted from the revision of this fill, not from the current one: however far
    // kStructureRevision moves on, the recorded number stays below the step under test.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kContasDeNotaComOrigem - 1});
    raw->close();
  }
  auto db = openAsNewProcess();
  const auto origem = [&](const char* id) {
    const DbRows r = db->rawQuery(QStringLiteral("SELECT origem_tipo FROM contas_pagar WHERE id = ?"), {id});
    // The "?" keeps a lost row apart from a row with no origin, which reads as an empty string and
    // is what "a-mao" expects.
    return r.isEmpty() ? QStringLiteral("?") : r.first().value(QStringLiteral("origem_tipo")).toString();
  };
  EXPECT_EQ(origem("da-nota"), QStringLiteral("ENTRADA_NFE"));
  EXPECT_EQ(origem("a-mao"), QString());
  EXPECT_EQ(origem("do-pedido"), QStringLiteral("RECEBIMENTO_PEDIDO_COMPRA"));
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  db->close();
}

}  // namespace
