/*
 * Checks that seeding fills in the default rows a database lacks, such as states, cities, payment
 * methods, the default customer and fiscal codes, without touching what is already complete. Most
 * tests open a file that creation has already seeded, delete or alter rows in SQL, run the seeder
 * and count what came back. Fingerprints taken before and after a repeated run show that it writes
 * nothing more. One test uses hand-made older tables in memory, and the last reads the payment
 * method list without a database.
 */
#include "core/database/database_seeder.h"
#include "schema_fixture.h"

namespace {

using SeederTest = SchemaTest;

TEST_F(SeederTest, SecondRunWritesNothing) {
  auto db = openAsNewProcess();
  // The hash includes the stored dates, so even rewriting a row with the same content and a new
  // timestamp would show up as a difference.
  const QByteArray before = fingerprint(*db);
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  EXPECT_EQ(fingerprint(*db), before);
}

TEST_F(SeederTest, EmptyTablesGetEveryGroupOnce) {
  openAsNewProcess()->close();
  auto db = openAsNewProcess();  // after the full column pass: every column there
  for (const char* table : {"municipios", "categorias", "clientes", "formas_pagamento", "locais_conta", "plano_contas",
                            "estados", "cidades"}) {
    db->execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
  }
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db, QStringLiteral("empresa-x"));
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM categorias")), 9);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM formas_pagamento WHERE empresa_id = 'empresa-x'")), 7);
  // Position 5 is the fifth method of the standard list, whose order numbers start at 1. The
  // accented name also checks that the text survives the trip through the database.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT nome FROM formas_pagamento WHERE ordem = 5"))
                .first()
                .value(QStringLiteral("nome")),
            QStringLiteral("Vale Alimentação"));
  EXPECT_EQ(
      count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND empresa_id = 'empresa-x'")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE empresa_id = 'empresa-x'")), 3);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE empresa_id = 'empresa-x'")), 6);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM estados")), 27);
  // In an emptied table the state takes its IBGE code as id, 35 for SP. A file from creation can
  // number its states differently, as the Acre test below relies on.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT id FROM estados WHERE sigla = 'SP'")), 35);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades")), 686);
  const QByteArray before = fingerprint(*db);
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db, QStringLiteral("empresa-x"));
  EXPECT_EQ(fingerprint(*db), before);
  expectHealthy(*db);
}

TEST_F(SeederTest, PartialMunicipalitiesGetOnlyTheMissingOnes) {
  auto db = openAsNewProcess();
  // keep 50, among them one of the names that two states share
  db->execute(QStringLiteral("DELETE FROM cidades WHERE id > 50 AND NOT (estado_sigla = 'RJ' AND nome = 'Valença')"));
  // The surviving row is the RJ one. A seeder matching cities by name alone would take the other
  // state's Valença as present and end one short of 686.
  ASSERT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades WHERE nome = 'Valença'")), 1);
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades")), 686);
  // Grouping by state and name gives as many groups as there are rows, so no pair was inserted
  // twice.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM cidades GROUP BY estado_sigla, nome)")),
            686);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cidades WHERE nome = 'Valença'")), 2);
}

TEST_F(SeederTest, FiscalCataloguesComeBackBelowTenActiveCfop) {
  auto db = openAsNewProcess();
  const qint64 todos = count(*db, QStringLiteral("SELECT COUNT(*) FROM cfop"));
  ASSERT_GT(todos, 10);
  // The two cases sit on either side of the limit: with 10 active codes nothing is restored, with
  // 9 the whole set becomes active again.
  const struct {
    int ativos;
    qint64 depois;
  } casos[] = {{10, 10}, {9, todos}};
  for (const auto& c : casos) {
    // The CASE writes the flag on all rows, not just the chosen ones, so each round starts from an
    // exact number of active codes whatever the round before left.
    db->rawUpdate(
        QStringLiteral("UPDATE cfop SET ativo = CASE WHEN id IN (SELECT id FROM cfop ORDER BY codigo LIMIT ?) "
                       "THEN 1 ELSE 0 END"),
        {c.ativos});
    DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM cfop WHERE ativo = 1")), c.depois) << c.ativos;
  }
}

TEST_F(SeederTest, MissingStateIsAddedEvenWhenItsCodeIsAnotherRowsId) {
  auto db = openAsNewProcess();
  // Acre's IBGE code is 12, the id another unit got at creation
  db->execute(QStringLiteral("DELETE FROM municipios; DELETE FROM estados WHERE sigla = 'AC'"));
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  // Deleting Acre leaves 26 states. Inserting it under id 12 would collide with the row already
  // there, so reaching 27 means it was added under another id.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM estados")), 27);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM estados WHERE sigla = 'AC'")), 1);
}

TEST_F(SeederTest, DefaultCustomerCases) {
  auto db = openAsNewProcess();
  const QString fixed = QString::fromLatin1(DatabaseSeeder::kClientePadraoId);
  const QString agora = QStringLiteral("2024-01-01T00:00:00.000Z");

  // only a deleted default row: it comes back
  db->rawUpdate(QStringLiteral("UPDATE clientes SET deletado_em = ?, ativo = 0 WHERE id = ?"), {agora, fixed});
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  auto row =
      db->rawQuery(QStringLiteral("SELECT deletado_em, ativo, is_padrao FROM clientes WHERE id = ?"), {fixed}).first();
  EXPECT_TRUE(row.value(QStringLiteral("deletado_em")).isNull());
  EXPECT_EQ(row.value(QStringLiteral("ativo")).toInt(), 1);
  EXPECT_EQ(row.value(QStringLiteral("is_padrao")).toInt(), 1);
  // The deleted row was revived in place; inserting a second default beside it would give 2.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes")), 1);

  // no default, two customers named after it: the older one is promoted, nothing inserted
  db->execute(QStringLiteral("DELETE FROM clientes"));
  db->insert(QStringLiteral("clientes"),
             {{"id", "novo"}, {"nome", "Consumidor Final (loja)"}, {"criado_em", "2024-02-01"}});
  // The older customer is inserted last and inactive, so neither insertion order nor the active
  // flag can explain its being chosen over the newer one.
  db->insert(QStringLiteral("clientes"),
             {{"id", "velho"}, {"nome", "Consumidor Final"}, {"ativo", 0}, {"criado_em", "2023-01-01"}});
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes")), 2);
  row = db->rawQuery(QStringLiteral("SELECT id, ativo FROM clientes WHERE is_padrao = 1")).first();
  EXPECT_EQ(row.value(QStringLiteral("id")).toString(), QStringLiteral("velho"));
  // Promotion also reactivates the customer, which was stored with ativo 0.
  EXPECT_EQ(row.value(QStringLiteral("ativo")).toInt(), 1);

  // a deleted row still holding the default flag does not block a new default
  db->execute(QStringLiteral("DELETE FROM clientes"));
  db->insert(QStringLiteral("clientes"),
             {{"id", "antigo"}, {"nome", "Cliente"}, {"is_padrao", 1}, {"deletado_em", agora}, {"criado_em", agora}});
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  // The new default is looked up by the fixed id, so the flag left on the deleted row cannot
  // satisfy the count.
  EXPECT_EQ(
      count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL AND id = ?"),
            {fixed}),
      1);
}

TEST_F(SeederTest, InactiveGroupsAndOlderLayouts) {
  // A direct open in memory skips the helper, so the test creates its own tables. The seeder must
  // adapt its inserts to the columns it finds and cope with the groups whose tables are not
  // created here.
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  // the oldest layouts: no indicador_ie/empresa_id on customers, no ativo/regiao on states
  db->execute(QStringLiteral(
      "CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT NOT NULL, is_padrao INTEGER NOT NULL DEFAULT 0, "
      "tipo_pessoa TEXT, "
      "limite_credito_centavos INTEGER, saldo_devedor_centavos INTEGER, ativo INTEGER, version INTEGER, criado_em "
      "TEXT, "
      "atualizado_em TEXT, deletado_em TEXT);"
      "CREATE TABLE estados (id INTEGER PRIMARY KEY, sigla TEXT NOT NULL UNIQUE, nome TEXT NOT NULL, codigo_ibge TEXT);"
      "CREATE TABLE formas_pagamento (id TEXT PRIMARY KEY, nome TEXT, tipo TEXT, icone TEXT, cor_hex TEXT, "
      "permite_troco INTEGER, "
      "ativo INTEGER, ordem INTEGER, version INTEGER, criado_em TEXT);"
      "INSERT INTO formas_pagamento (id, nome, ativo) VALUES ('01a0e796-f71d-7051-a6a2-cfab197d8c54', 'Dinheiro', "
      "0);"));
  DatabaseSeeder::garantirDadosPadroesObrigatorios(*db);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1")), 1);
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM estados")), 27);
  // the inactive method keeps its row; the six absent ones are added without the removed columns
  EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM formas_pagamento")), 7);
  // The existing method is inactive, not absent, so it must be neither switched on nor added
  // again: 1 kept plus 6 new gives the 7 above.
  EXPECT_EQ(count(*db, QStringLiteral("SELECT ativo FROM formas_pagamento WHERE nome = 'Dinheiro'")), 0);
}

TEST(SeederDataTest, StandardPaymentMethods) {
  // The argument is the creation date to stamp on the rows; a recognisable letter shows that it is
  // passed through unchanged.
  const auto rows = DatabaseSeeder::formasPagamentoPadrao(QStringLiteral("T"));
  ASSERT_EQ(rows.size(), 7);
  int troco = 0;
  for (int i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].value(QStringLiteral("ordem")).toInt(), i + 1);
    EXPECT_EQ(rows[i].value(QStringLiteral("criado_em")).toString(), QStringLiteral("T"));
    // The list leaves the company out, which suits older tables without that column, like the one
    // in the test above.
    EXPECT_FALSE(rows[i].contains(QStringLiteral("empresa_id")));
    troco += rows[i].value(QStringLiteral("permite_troco")).toInt();
  }
  // Adding up the flags shows that a single method allows change to be given.
  EXPECT_EQ(troco, 1);
  EXPECT_EQ(rows[5].value(QStringLiteral("nome")).toString(), QStringLiteral("Fiado / Crédito Loja"));
}

}  // namespace
