/*
 * Runs the restaurant and goods receipt steps of the migrations on temporary databases and checks
 * the tables, columns, defaults and rows they leave. Two tests call a step directly and call it
 * again to compare fingerprints, as a repeated run must change nothing. The combo test goes
 * through a whole reopen instead: it ages a closed file on a raw connection and lets the next open
 * upgrade it.
 */
#include "schema_fixture.h"

#include "core/database/company_tables.h"

namespace {

using RestaurantStructureTest = SchemaTest;

// A new file does not know its company yet: it holds no area or table of a placeholder company
// (they would reach the server as everyone's); the company's own are made when its restaurant opens.
TEST_F(RestaurantStructureTest, ANewFileHasTheTablesButNoRowsOfAPlaceholderCompany) {
  auto db = openAsNewProcess();
  db->execute(
      QStringLiteral("INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) VALUES "
                     "('p', '1', 'Prato', 'x', 'x')"));
  // The product is inserted first, so the step has to add these columns to a table that already
  // holds a row. SQLite reports an error when asked to drop a column that is not there, hence the
  // check.
  for (const char* col : {"setor_producao", "tempo_preparo_minutos", "permite_complementos", "disponivel_cardapio"}) {
    if (hasColumn(*db, QStringLiteral("produtos"), QString::fromLatin1(col))) {
      db->execute(QStringLiteral("ALTER TABLE produtos DROP COLUMN %1").arg(QLatin1String(col)));
    }
  }
  DatabaseMigrations::garantirEstruturaRestaurante(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM restaurante_ambientes")), 0);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas")), 0);
  const auto p = db->rawQuery(QStringLiteral("SELECT * FROM produtos WHERE id = 'p'")).first();
  // The insert gave no kitchen data, so these values come from the step that adds the columns.
  EXPECT_EQ(p.value(QStringLiteral("setor_producao")).toString(), QStringLiteral("COZINHA"));
  EXPECT_EQ(p.value(QStringLiteral("tempo_preparo_minutos")).toInt(), 15);
  EXPECT_EQ(p.value(QStringLiteral("disponivel_cardapio")).toInt(), 1);
  // Counts tables by the prefix of their name, so a new table named restaurante_ something changes
  // this number and has to be counted in here.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE "
                                      "'restaurante_%'")),
            19);

  // the rows older versions seeded stay as they are, and what refers to them still finds them
  db->execute(
      QStringLiteral("INSERT INTO restaurante_ambientes (id, empresa_id, nome, ordem, ativo, criado_em) VALUES "
                     "('amb_salao_principal', 'empresa_padrao', 'Salão Principal', 1, 1, 'x')"));
  // The table names its area through ambiente_id, so the area is inserted first.
  db->execute(
      QStringLiteral("INSERT INTO restaurante_mesas (id, empresa_id, ambiente_id, numero, criado_em) VALUES "
                     "('mesa_1', 'empresa_padrao', 'amb_salao_principal', 1, 'x')"));
  // Taken after the old rows are in, so the comparison also shows that the second run neither
  // removes nor rewrites them.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaRestaurante(*db);
  EXPECT_EQ(fingerprint(*db), once);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas m JOIN restaurante_ambientes a ON "
                                      "a.id = m.ambiente_id WHERE m.id = 'mesa_1'")),
            1);
}

// The menu's combos are tables of a new file, and a file of the previous revision gets them
// at its next open, its restaurant rows kept.
TEST_F(RestaurantStructureTest, CombosReachOlderFiles) {
  {
    auto db = openAsNewProcess();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    for (const char* t : {"restaurante_combos", "restaurante_combo_itens"})
      EXPECT_TRUE(db->hasTable(QString::fromLatin1(t))) << t;
    db->close();
  }
  {
    auto raw = SqliteDatabase::open(path());
    // The items carry a combo_id, so they are dropped before the combos they point to.
    raw->execute(QStringLiteral("DROP TABLE restaurante_combo_itens"));
    raw->execute(QStringLiteral("DROP TABLE restaurante_combos"));
    // a table an older version seeded, in use
    raw->execute(
        QStringLiteral("INSERT INTO restaurante_mesas (id, empresa_id, ambiente_id, numero, status, criado_em) VALUES "
                       "('mesa_3', 'empresa_padrao', 'amb_salao_principal', 3, 'OCUPADA', 'x')"));
    // Without the two tables and with a lower number, the file looks like one of the previous
    // revision.
    raw->execute(QStringLiteral("UPDATE _estrutura_revisao SET revisao = ?"),
                 {DatabaseMigrations::kStructureRevision - 1});
    raw->close();
  }
  // No migration is called by hand after this open, so the tables and the revision checked below
  // must come from opening the file.
  auto db = openAsNewProcess();
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  for (const char* col : {"produto_id", "nome", "descricao", "preco_combo_centavos", "ativo"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("restaurante_combos"), QString::fromLatin1(col))) << col;
  for (const char* col :
       {"combo_id", "produto_id", "descricao_produto", "quantidade", "preco_original_centavos", "permite_substituicao"})
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("restaurante_combo_itens"), QString::fromLatin1(col))) << col;
  // The occupied table must outlive the upgrade with its status, not just its number.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM restaurante_mesas WHERE numero = 3 AND status = "
                                      "'OCUPADA'")),
            1);
  // one company's menu: the wipe for a new company empties it
  const QStringList daEmpresa = CompanyTables::tabelasDaEmpresa();
  // A table that holds a company's data but is absent from this list would not be seen as the
  // company's, so both combo tables have to be named in it.
  EXPECT_TRUE(daEmpresa.contains(QStringLiteral("restaurante_combos")));
  EXPECT_TRUE(daEmpresa.contains(QStringLiteral("restaurante_combo_itens")));
  db->close();
}

// Covers the columns that receiving goods needs on four tables, then the tie between a receipt and
// its divergences, then a repeated run.
TEST_F(RestaurantStructureTest, GoodsReceiptColumnsAndDivergences) {
  auto db = openAsNewProcess();
  DatabaseMigrations::garantirEstruturaEntradaMercadorias(*db);
  for (const char* col : {"quantidade_fisica", "custo_unitario_final_centavos", "pedido_compra_item_id"}) {
    EXPECT_TRUE(hasColumn(*db, QStringLiteral("pre_entrada_itens"), QString::fromLatin1(col))) << col;
  }
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("pre_entradas"), QStringLiteral("aprovado_em")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("contas_pagar"), QStringLiteral("juros_multa_centavos")));
  EXPECT_TRUE(hasColumn(*db, QStringLiteral("compra_configuracoes"), QStringLiteral("bipar_multiplicador_habilitado")));
  db->execute(
      QStringLiteral("INSERT INTO pre_entradas (id, empresa_id, chave_nfe, numero_nfe, data_emissao, criado_em, "
                     "atualizado_em) VALUES ('pe', 'e', 'k', '1', 'x', 'x', 'x')"));
  // processo_id holds the id of the receipt inserted just above; the delete below depends on that
  // link.
  db->execute(
      QStringLiteral("INSERT INTO entrada_processo_divergencias (id, processo_id, tipo, criado_em) VALUES "
                     "('d', 'pe', 'QTD', 'x')"));
  // Only the receipt is deleted by name. The count of 0 shows that its divergence goes with it and
  // is not left without a parent.
  db->execute(QStringLiteral("DELETE FROM pre_entradas WHERE id = 'pe'"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM entrada_processo_divergencias")), 0);
  // The receipt and its divergence are gone by now, so the fingerprint covers the structure and
  // the rows the file came with.
  const QByteArray once = fingerprint(*db);
  DatabaseMigrations::garantirEstruturaEntradaMercadorias(*db);
  EXPECT_EQ(fingerprint(*db), once);
}

}  // namespace
