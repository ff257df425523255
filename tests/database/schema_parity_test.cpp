// The schema parity pass: its rules alone, and the alignment of real PostgreSQL and MariaDB
// databases of this test program with a small reference.
#include <gtest/gtest.h>

#include "core/database/adapters/sqlite_connection.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/services/schema_parity_sync.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// Builds one reference column. `padrao` is the default as SQL text, so a text default carries its
// own quotes ("'A'") and an absent one is nullopt, which is not the same as an empty string. The
// `chave` mark is not among the arguments; a test that needs it sets it afterwards.
ColunaEsquema col(const char* nome, const char* tipo, bool notNull = false, std::optional<QString> padrao = {},
                  bool pk = false) {
  return {QString::fromLatin1(nome), QString::fromLatin1(tipo), notNull, std::move(padrao), pk};
}

}  // namespace

TEST(SchemaParityRules, PortableDefaultsAndTypeFamilies) {
  // Each pair is the default as declared and what may be carried to another engine. A literal
  // survives, trimmed and without its outer parentheses: "(15)" becomes "15". NULL, a bare word, a
  // keyword or a function call gives nullopt, the same answer as having no default at all.
  const QList<QPair<std::optional<QString>, std::optional<QString>>> padroes = {
      {QStringLiteral("0"), QStringLiteral("0")},
      {QStringLiteral(" -1.50 "), QStringLiteral("-1.50")},
      {QStringLiteral("'O''Brien'"), QStringLiteral("'O''Brien'")},
      {QStringLiteral("(15)"), QStringLiteral("15")},
      {QStringLiteral("null"), std::nullopt},
      {QStringLiteral("CURRENT_TIMESTAMP"), std::nullopt},
      {QStringLiteral("(datetime('now'))"), std::nullopt},
      {QStringLiteral("NONE"), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // An absent input prints as "-" when an expectation fails, so it can be told from the text
  // "null".
  for (const auto& [in, out] : padroes)
    EXPECT_EQ(SchemaParitySync::padraoPortavel(in), out) << in.value_or("-").toStdString();

  // Families of the types declared in the reference: a length or precision does not change the
  // family, BOOLEAN counts as an integer, and a column declared without a type counts as text.
  for (const auto& [tipo, familia] : QList<QPair<const char*, const char*>>{{"INTEGER", "inteiro"},
                                                                            {"BOOLEAN", "inteiro"},
                                                                            {"REAL", "real"},
                                                                            {"DECIMAL(10,2)", "real"},
                                                                            {"BLOB", "binario"},
                                                                            {"", "texto"},
                                                                            {"TEXT", "texto"}})
    EXPECT_EQ(SchemaParitySync::familiaReferencia(QString::fromLatin1(tipo)), familia) << tipo;
  // Families of the type names a server reports. Here a boolean and a timestamp have families of
  // their own, "booleano" and "data", which none of the reference types above map to.
  for (const auto& [tipo, familia] : QList<QPair<const char*, const char*>>{{"boolean", "booleano"},
                                                                            {"bit", "booleano"},
                                                                            {"bigint", "inteiro"},
                                                                            {"double precision", "real"},
                                                                            {"numeric", "real"},
                                                                            {"bytea", "binario"},
                                                                            {"timestamp without time zone", "data"},
                                                                            {"character varying", "texto"},
                                                                            {"longtext", "texto"}})
    EXPECT_EQ(SchemaParitySync::familiaExterna(QString::fromLatin1(tipo)), familia) << tipo;
}

TEST(SchemaParityRules, CreatedTablesPerEngine) {
  // Four cases in one table: an integer key, NOT NULL without a default, NOT NULL with a literal
  // default, and NOT NULL with a default that does not carry over. Only `tipo` stays NOT NULL in
  // the statements below; `criado` loses CURRENT_TIMESTAMP and its NOT NULL along with it, leaving
  // a column that an insert may omit.
  const QList<ColunaEsquema> inteira = {col("id", "INTEGER", false, {}, true), col("nome", "TEXT", true),
                                        col("tipo", "TEXT", true, QStringLiteral("'A'")),
                                        col("criado", "TEXT", true, QStringLiteral("CURRENT_TIMESTAMP"))};
  // The whole statement is compared, so the clause order (DEFAULT before NOT NULL), the line
  // breaks and the indentation are fixed as well. A lone integer key becomes a column that numbers
  // itself.
  EXPECT_EQ(SchemaParitySync::sqlCriarTabela(DatabaseDialect::forType(DatabaseType::postgresql), "t", inteira),
            "CREATE TABLE \"t\" (\n  \"id\" BIGSERIAL PRIMARY KEY,\n  \"nome\" TEXT,\n  \"tipo\" TEXT DEFAULT 'A' NOT "
            "NULL,\n  \"criado\" TEXT\n)");
  EXPECT_EQ(
      SchemaParitySync::sqlCriarTabela(DatabaseDialect::forType(DatabaseType::mysql), "t", inteira),
      "CREATE TABLE `t` (\n  `id` BIGINT AUTO_INCREMENT PRIMARY KEY,\n  `nome` LONGTEXT,\n  `tipo` LONGTEXT DEFAULT "
      "'A' NOT NULL,\n  `criado` LONGTEXT\n)");
  // A text key cannot number itself. It gets a type of bounded length and NOT NULL, even though
  // the reference does not mark it so, and the key moves to a clause at the end of the table.
  const QList<ColunaEsquema> texto = {col("id", "TEXT", false, {}, true), col("n", "INTEGER", true, "0")};
  const QString ms = SchemaParitySync::sqlCriarTabela(DatabaseDialect::forType(DatabaseType::sqlServer), "t", texto);
  EXPECT_TRUE(ms.contains("[id] NVARCHAR(191) NOT NULL")) << ms.toStdString();
  EXPECT_TRUE(ms.contains("[n] BIGINT DEFAULT 0 NOT NULL")) << ms.toStdString();
  EXPECT_TRUE(ms.endsWith("PRIMARY KEY ([id])\n)")) << ms.toStdString();
  // With two key columns neither can carry PRIMARY KEY inline, so one closing clause names both in
  // column order. Only the end of the statement is checked, which leaves the definition of `a`
  // open.
  const QList<ColunaEsquema> composta = {col("a", "INTEGER", false, {}, true), col("b", "TEXT", false, {}, true)};
  EXPECT_TRUE(SchemaParitySync::sqlCriarTabela(DatabaseDialect::forType(DatabaseType::mysql), "t", composta)
                  .endsWith("`b` VARCHAR(191) NOT NULL,\n  PRIMARY KEY (`a`, `b`)\n)"));
}

TEST(SchemaParityRules, SqliteIsLeftAlone) {
  SqliteConnection c;
  DatabaseConfiguration cfg;
  cfg.type = DatabaseType::sqlite;
  cfg.database = QStringLiteral(":memory:");
  c.open(cfg);
  // An empty result means that the pass did not run, which differs from a report with nothing in
  // it. The query below then shows that no `_schema_paridade` table was left in the local
  // database.
  EXPECT_FALSE(SchemaParitySync::sincronizar(c, c.dialect()).has_value());
  EXPECT_TRUE(c.rawQuery("SELECT name FROM sqlite_master WHERE name = '_schema_paridade'").isEmpty());
}

// A server aligned once per program version must still receive what a later structure revision adds.
TEST(SchemaParityRules, TheVersionKeyFollowsTheStructureRevision) {
  // With a revision of 12 the key would have to end in " e12". The space before the "e" belongs to
  // the expected suffix.
  EXPECT_TRUE(
      SchemaParitySync::versaoPrograma().endsWith(QStringLiteral(" e%1").arg(DatabaseMigrations::kStructureRevision)));
}

TEST(SchemaParityRules, TheReferenceIsTheLocalSchemaWithItsGuards) {
  const EsquemaReferencia& ref = SchemaParitySync::esquemaReferencia();
  QHash<QString, QList<ColunaEsquema>> porTabela;
  // Starts as a null string, which sorts before any table name, so the first comparison holds. The
  // comparison is strict, so a table listed twice would fail too, and no insert into the hash
  // below can silently replace another.
  QString anterior;
  for (const auto& [tabela, colunas] : ref) {
    EXPECT_LT(anterior, tabela);  // SQLite's name order
    anterior = tabela;
    porTabela.insert(tabela, colunas);
  }
  // base tables, tables and columns of guards, nothing of SQLite's own
  for (const char* t : {"produtos", "vendas", "usuarios", "label_templates", "auth_sessions", "promocoes"})
    EXPECT_TRUE(porTabela.contains(QString::fromLatin1(t))) << t;
  // SQLite makes this table by itself once a table uses AUTOINCREMENT; a server has no use for it.
  EXPECT_FALSE(porTabela.contains("sqlite_sequence"));
  // An unknown table yields an empty list from the hash, so a missing table reads as a missing
  // column. The column name is compared with its case.
  const auto temColuna = [&](const char* t, const char* c) {
    for (const ColunaEsquema& x : porTabela.value(QString::fromLatin1(t)))
      if (x.nome == QLatin1String(c)) return true;
    return false;
  };
  EXPECT_TRUE(temColuna("produtos", "codigo_balanca"));
  EXPECT_TRUE(temColuna("venda_itens", "promocao_nome"));
}

// ---- on the servers -----------------------------------------------------------------

namespace {

// Runs each test once per engine, with the engine as the parameter. `preparo_` is a member so that
// the operation opens before SetUp and ends only when the fixture is destroyed, covering all the
// SQL the body runs.
class SchemaParityServerTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  // the engine's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Checks for the variable that holds the engine's host before the body tries to connect.
  void SetUp() override { BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam())); }
  bool pg() const { return GetParam() == DatabaseType::postgresql; }
};

// Gives the readable end of each test's name. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ between parameters.
std::string parityEngine(const ::testing::TestParamInfo<DatabaseType>& info) {
  return info.param == DatabaseType::postgresql ? "postgresql" : "mariadb";
}

}  // namespace

TEST_P(SchemaParityServerTest, AlignsTablesColumnsTypesAndNullsAndNotesWhatItLeaves) {
  // An empty database named after the tag and the process id, dropped after the last test. `fresh`
  // drops an existing database of that name first, so two tests sharing a tag would destroy each
  // other's tables.
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), "paridade"));
  const DatabaseDialect& d = c->dialect();
  // MariaDB cannot use an unbounded text column as a primary key, hence the VARCHAR. The choice
  // also decides the old type name in the expected report, "text" or "varchar".
  const QString texto = pg() ? "TEXT" : "VARCHAR(64)";
  // Nearly every column is a case of its own. `extra` and `extra_padrao` are absent from the
  // reference: the first would block any insert that does not know of it, while the second has a
  // default and can keep its NOT NULL.
  c->execute(
      QStringLiteral("CREATE TABLE par_cli (id %1 PRIMARY KEY, nome %1 NOT NULL, codigo %1, preco %1, obs %1, "
                     "peso BIGINT, qtd DOUBLE PRECISION, extra %1 NOT NULL, extra_padrao %1 NOT NULL DEFAULT "
                     "'x', situacao %1 NOT NULL, turno VARCHAR(32) NOT NULL DEFAULT 'PADRAO', minutos INT NOT NULL "
                     "DEFAULT 0, taxa NUMERIC(10,4))")
          .arg(texto));
  // The 'abc' in `obs` is the single value that stops that column's conversion; the NULL in the
  // next row is not counted. The decimal comma in `preco` is tried on PostgreSQL only.
  c->execute(pg() ? "INSERT INTO par_cli VALUES ('a', 'Ana', '12', '1,5', 'abc', 1, 2.5, 'e', 'x', 'A', 'T', 5, 1.25)"
                  : "INSERT INTO par_cli VALUES ('a', 'Ana', '12', '1.5', 'abc', 1, 2.5, 'e', 'x', 'A', 'T', 5, 1.25)");
  c->execute(pg() ? "INSERT INTO par_cli VALUES ('b', 'Bia', '-7', ' 2 ', NULL, 2, 3, 'e', 'x', 'A', 'T', 5, 1.25)"
                  : "INSERT INTO par_cli VALUES ('b', 'Bia', '-7', '2', NULL, 2, 3, 'e', 'x', 'A', 'T', 5, 1.25)");
  // a name with a quote: its primary key is read with the name bound, not spliced
  c->execute(QStringLiteral("CREATE TABLE %1 (id BIGINT PRIMARY KEY)").arg(d.quoteIdentifier("d'agua")));

  const QString longa = QStringLiteral("uma_coluna_de_nome_bem_comprido_%1");
  QList<ColunaEsquema> falha = {col("id", "TEXT", false, {}, true), col("n", "INTEGER", false, "'abc'")};
  // Six names of 33 characters make 198, enough to push the CREATE TABLE past the 160 characters
  // that its note in the report keeps. The text default on the integer column `n` is what makes
  // the server refuse the table.
  for (int i = 0; i < 6; ++i) falha << col(longa.arg(i).toLatin1().constData(), "TEXT");
  // The tables stand in name order and the report follows it, which the indexes into `pendencias`
  // below rely on. `CODIGO` is in capitals on purpose: it must match the server's `codigo` rather
  // than be added as a second column.
  const EsquemaReferencia ref = {
      {"d'agua", {col("id", "TEXT")}},
      {"par_cli",
       {col("id", "TEXT", false, {}, true), col("nome", "TEXT"), col("CODIGO", "INTEGER"), col("preco", "REAL"),
        col("obs", "INTEGER"), col("peso", "REAL"), col("qtd", "INTEGER"), col("situacao", "TEXT", true, "'ATIVO'"),
        col("novo", "TEXT", true, "'N'"), col("contagem", "INTEGER", true, "(3)"), col("turno", "TEXT"),
        col("minutos", "INTEGER"), col("taxa", "REAL")}},
      {"par_falha", falha},
      {"par_nova", {col("id", "INTEGER", false, {}, true), col("nome", "TEXT", true)}},
  };
  const RelatorioParidade r = SchemaParitySync::alinhar(*c, d, ref);

  EXPECT_EQ(r.tabelasCriadas, QStringList{"par_nova"});
  // Columns that are added bring their defaults with them, so they do not appear again in
  // `defaultsAdicionados`. The "(3)" loses its parentheses, and rows already stored receive 3.
  EXPECT_EQ(r.colunasAdicionadas, (QStringList{"par_cli.novo", "par_cli.contagem"}));
  // nullable in the program, so nullable on the server too, default or not (the default stays)
  EXPECT_EQ(r.notNullRemovidos, (QStringList{"par_cli.nome", "par_cli.turno", "par_cli.minutos", "par_cli.extra"}));
  // Only `situacao` existed without the default that the reference gives it. It remains NOT NULL,
  // as the reference asks, and so is missing from the list above.
  EXPECT_EQ(r.defaultsAdicionados, QStringList{"par_cli.situacao"});
  // Old types are spelled as the server's catalogue gives them, new ones as the dialect writes
  // them. `qtd` is in neither this list nor the pending one: a floating-point column is accepted
  // where the reference says INTEGER.
  QStringList tipos = {
      QStringLiteral("par_cli.CODIGO: %1 -> BIGINT").arg(pg() ? "text" : "varchar"),
      QStringLiteral("par_cli.preco: %1 -> %2").arg(pg() ? "text" : "varchar", pg() ? "DOUBLE PRECISION" : "DOUBLE"),
      // a fixed-point column would round the program's reals
      QStringLiteral("par_cli.taxa: %1 -> %2").arg(pg() ? "numeric" : "decimal", pg() ? "DOUBLE PRECISION" : "DOUBLE")};
  EXPECT_EQ(r.tiposAjustados, tipos);
  // Stops the test here if the count is off, since the lines below index the list.
  ASSERT_EQ(r.pendencias.size(), 4) << r.pendencias.join("\n").toStdString();
  // The reference does not mark this `id` as a key, so the message can only come from the key read
  // on the server. Its type is left alone despite the difference.
  EXPECT_EQ(r.pendencias[0], QStringLiteral("d'agua.id: tipo bigint (chave primária, não alterada)"));
  EXPECT_EQ(r.pendencias[1],
            QStringLiteral("par_cli.obs: 1 valores não numéricos impedem converter %1").arg(pg() ? "text" : "varchar"));
  // The opposite case to `qtd`: whole numbers where the program keeps reals. The difference is
  // reported, not converted.
  EXPECT_EQ(r.pendencias[2], QStringLiteral("par_cli.peso: bigint no banco, REAL no app"));
  EXPECT_TRUE(r.pendencias[3].startsWith(QStringLiteral("CREATE TABLE ") + d.quoteIdentifier("par_falha")));
  // The statement is cut at 160 characters, then come the ellipsis and the arrow that precedes the
  // rest of the note.
  EXPECT_EQ(r.pendencias[3].indexOf(QStringLiteral("… -> ")), 160) << r.pendencias[3].toStdString();

  // what changed on the server: converted values, comma read as a point, the new key numbering itself
  const DbRows rows = c->rawQuery("SELECT id, codigo, preco, novo, contagem FROM par_cli ORDER BY id");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].value("codigo").toLongLong(), 12);
  EXPECT_EQ(rows[1].value("codigo").toLongLong(), -7);
  EXPECT_DOUBLE_EQ(rows[0].value("preco").toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(rows[1].value("preco").toDouble(), 2.0);
  EXPECT_EQ(rows[0].value("contagem").toLongLong(), 3);
  c->execute("INSERT INTO par_cli (id) VALUES ('c')");  // nome and extra take NULL now; situacao its default
  const DbRow semValores = c->rawQuery("SELECT situacao, turno, minutos FROM par_cli WHERE id = 'c'").first();
  EXPECT_EQ(semValores.value("situacao").toString(), "ATIVO");
  EXPECT_EQ(semValores.value("turno").toString(), "PADRAO");
  EXPECT_EQ(semValores.value("minutos").toLongLong(), 0);
  // An explicit NULL is not replaced by the default, unlike the omitted columns of row 'c'. It is
  // accepted only because NOT NULL is gone.
  c->execute("INSERT INTO par_cli (id, turno, minutos) VALUES ('d', NULL, NULL)");
  EXPECT_TRUE(c->rawQuery("SELECT minutos FROM par_cli WHERE id = 'd'").first().value("minutos").isNull());
  // The former NUMERIC(10,4) would have stored 99284.2620. The exact comparison below is
  // deliberate, since a tolerance could hide that rounding.
  c->execute("UPDATE par_cli SET taxa = 99284.26199999997 WHERE id = 'd'");
  EXPECT_EQ(c->rawQuery("SELECT taxa FROM par_cli WHERE id = 'd'").first().value("taxa").toDouble(), 99284.26199999997);
  EXPECT_EQ(c->rawQuery("SELECT taxa FROM par_cli WHERE id = 'a'").first().value("taxa").toDouble(), 1.25);
  c->execute("INSERT INTO par_nova (nome) VALUES ('x')");
  EXPECT_EQ(c->rawQuery("SELECT id FROM par_nova").first().value("id").toLongLong(), 1);

  // the same reference once more: nothing left to do but what it declined before
  const RelatorioParidade again = SchemaParitySync::alinhar(*c, d, ref);
  // The changes of the first pass must not be repeated, while the four refusals are found again
  // because nothing about them has changed.
  EXPECT_TRUE(again.tabelasCriadas.isEmpty());
  EXPECT_TRUE(again.colunasAdicionadas.isEmpty());
  EXPECT_TRUE(again.tiposAjustados.isEmpty());
  EXPECT_EQ(again.pendencias.size(), 4);
  c->close();
}

// A server an older pass left without the file's defaults (MariaDB's text columns) or its unique
// keys: the pass gives the defaults, the rows stored NULL where the column says otherwise their
// value, and the keys; rows that already break a key are reported and kept.
TEST_P(SchemaParityServerTest, GivesTheDefaultsAndUniqueKeysAnOlderServerLacks) {
  auto c = ScratchDatabases::connect(ScratchDatabases::fresh(GetParam(), "paridade_padroes"));
  const DatabaseDialect& d = c->dialect();
  const QString texto = pg() ? "TEXT" : "LONGTEXT";
  // The key needs a bounded type on MariaDB, while the other text columns stay LONGTEXT there, the
  // kind whose missing defaults are under test.
  const QString chave = pg() ? "TEXT" : "VARCHAR(64)";
  c->execute(
      QStringLiteral("CREATE TABLE par_contas (id %1 PRIMARY KEY, natureza %2, tipo %2, nome %2)").arg(chave, texto));
  c->execute(
      "INSERT INTO par_contas (id, natureza, tipo, nome) VALUES ('c1', NULL, NULL, 'Caixa'), "
      "('c2', 'CREDORA', NULL, 'Banco')");
  // Left empty, so nothing stands in the way of its unique key. `lida` lacks the default 0 that
  // the reference gives it.
  c->execute(QStringLiteral("CREATE TABLE par_lidas (id %1 PRIMARY KEY, aviso %2, usuario %2, lida BIGINT)")
                 .arg(chave, texto));
  c->execute(QStringLiteral("CREATE TABLE par_dupla (id %1 PRIMARY KEY, codigo %2)").arg(chave, texto));
  // Two rows with the same `codigo`, which make a unique key on it impossible.
  c->execute("INSERT INTO par_dupla (id, codigo) VALUES ('d1', 'X'), ('d2', 'X')");
  const EsquemaReferencia ref = {
      {"par_contas",
       {col("id", "TEXT", false, {}, true), col("natureza", "TEXT", true, "'DEVEDOR'"),
        col("tipo", "TEXT", true, "'ANALITICA'"), col("nome", "TEXT")}},
      {"par_dupla", {col("id", "TEXT", false, {}, true), col("codigo", "TEXT")}},
      {"par_lidas",
       {col("id", "TEXT", false, {}, true), col("aviso", "TEXT"), col("usuario", "TEXT"),
        col("lida", "INTEGER", true, "0")}},
  };
  // key columns, as the reference marks the columns of a unique key
  EsquemaReferencia comChaves = ref;
  // Marks by name, in every table. The loop changes the copy only; `ref` keeps its columns
  // unmarked.
  for (auto& [tabela, colunas] : comChaves)
    for (ColunaEsquema& x : colunas) x.chave = x.nome == "aviso" || x.nome == "usuario" || x.nome == "codigo";
  // Not const, because the key pass below adds its results to this same report. It runs second, on
  // tables whose columns have already been aligned.
  RelatorioParidade r = SchemaParitySync::alinhar(*c, d, comChaves);
  const ChavesReferencia chaves = {{"par_lidas", {{"uq_par_lidas_aviso_usuario", {"aviso", "usuario"}}}},
                                   {"par_dupla", {{"uq_par_dupla_codigo", {"codigo"}}}}};
  SchemaParitySync::alinharChavesUnicas(*c, d, chaves, r);

  EXPECT_EQ(r.defaultsAdicionados, (QStringList{"par_contas.natureza", "par_contas.tipo", "par_lidas.lida"}));
  // A key that was made is reported by its table and columns, not by the index name; one that was
  // refused appears among the pending notes as its statement.
  EXPECT_EQ(r.chavesUnicasCriadas, QStringList{"par_lidas (aviso, usuario)"});
  ASSERT_EQ(r.pendencias.size(), 1) << r.pendencias.join("\n").toStdString();
  EXPECT_TRUE(r.pendencias[0].startsWith(QStringLiteral("CREATE UNIQUE INDEX"))) << r.pendencias[0].toStdString();
  // what was stored NULL takes the default; a value stays
  const DbRows contas = c->rawQuery("SELECT id, natureza, tipo FROM par_contas ORDER BY id");
  ASSERT_EQ(contas.size(), 2);
  EXPECT_EQ(contas[0].value("natureza").toString(), "DEVEDOR");
  EXPECT_EQ(contas[0].value("tipo").toString(), "ANALITICA");
  EXPECT_EQ(contas[1].value("natureza").toString(), "CREDORA");
  // a row written without them gets them, as on the local file
  c->execute("INSERT INTO par_contas (id, nome) VALUES ('c3', 'Nova')");
  // The insert names neither column, so the values read here come from the defaults now on the
  // server, not from the filling of old rows.
  const DbRow nova = c->rawQuery("SELECT natureza, tipo FROM par_contas WHERE id = 'c3'").first();
  EXPECT_EQ(nova.value("natureza").toString(), "DEVEDOR");
  EXPECT_EQ(nova.value("tipo").toString(), "ANALITICA");
  // the key holds: the upsert on it updates, a second plain insert is refused
  const QString marca = pg() ? "INSERT INTO par_lidas (id, aviso, usuario, lida) VALUES (?, 'n1', 'u1', 1) "
                               "ON CONFLICT (aviso, usuario) DO UPDATE SET lida = 1"
                             : "INSERT INTO par_lidas (id, aviso, usuario, lida) VALUES (?, 'n1', 'u1', 1) "
                               "ON DUPLICATE KEY UPDATE lida = 1";
  c->execute(marca, {"l1"});
  // The id differs from the first call, so only the pair ('n1', 'u1') can collide. The upsert
  // turns into an update and one row remains.
  c->execute(marca, {"l2"});
  EXPECT_EQ(c->rawQuery("SELECT COUNT(*) AS n FROM par_lidas").first().value("n").toLongLong(), 1);
  // 'l3' is a new primary key, which leaves the unique key as the only one that can refuse the
  // row.
  EXPECT_THROW(c->execute("INSERT INTO par_lidas (id, aviso, usuario) VALUES ('l3', 'n1', 'u1')"), DatabaseException);
  // Both duplicates are still there: the pass does not delete rows to make a key fit.
  EXPECT_EQ(c->rawQuery("SELECT COUNT(*) AS n FROM par_dupla").first().value("n").toLongLong(), 2);

  // once more: nothing left but the key the duplicates keep out
  RelatorioParidade again = SchemaParitySync::alinhar(*c, d, comChaves);
  SchemaParitySync::alinharChavesUnicas(*c, d, chaves, again);
  EXPECT_TRUE(again.defaultsAdicionados.isEmpty()) << again.defaultsAdicionados.join(",").toStdString();
  EXPECT_TRUE(again.chavesUnicasCriadas.isEmpty());
  // The refused key is tried again on each pass and gives the same single note while the
  // duplicates remain.
  EXPECT_EQ(again.pendencias.size(), 1);
  c->close();
}

// Runs each of the two server tests on both engines, four runs in all, with names ending in
// "/postgresql" or "/mariadb".
INSTANTIATE_TEST_SUITE_P(Servers, SchemaParityServerTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql), parityEngine);
