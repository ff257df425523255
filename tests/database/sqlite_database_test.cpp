/*
 * Exercises the SQLite connection object and the helper that opens the program's local file, using
 * real files in temporary directories and checking the values, counts, exceptions and messages
 * that come back. The fixture tests each start from a fresh file with the same two tables, while
 * the later ones open their own files because the opening itself is what they examine. Tests that
 * go through the shared DatabaseHelper instance set its path before asking for the database, then
 * close it and clear the path, since that instance outlives a single test. Where threads take
 * part, an atomic flag marks the moment a transaction is known to be open, and every thread is
 * joined before rows are counted.
 */
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "support/preparo_do_teste.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the connection
// reference is dropped before the temporary directory removes the file under it. The operation
// held by the last member already exists when SetUp runs.
class SqliteDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure inside SetUp makes GoogleTest skip the test body, so no test goes on to use
    // a connection that was never opened.
    ASSERT_TRUE(dir.isValid());
    // Foreign key enforcement in SQLite belongs to the connection and is not stored in the file,
    // so it is switched on as part of the open. Without it the cascade from itens to filhos would
    // not happen and ConflictRules would count a surviving child.
    db = SqliteDatabase::open(dir.filePath(QStringLiteral("t.db")), {.onConfigure = [](SqliteDatabase& d) {
                                d.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
                              }});
    // a script: the program's own operations alone run several statements in one call
    const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste"));
    // The constraints are what the tests lean on: a primary key and a separate unique codigo give
    // two ways to collide, the NOT NULL on nome gives a failure that is not a duplicate, and ON
    // DELETE CASCADE shows whether a row was deleted or changed in place. The seven columns of
    // itens are also counted by the cached statement test.
    db->execute(QStringLiteral(
        "CREATE TABLE itens (id TEXT PRIMARY KEY, codigo TEXT UNIQUE, nome TEXT NOT NULL, preco_centavos INTEGER, "
        "peso REAL, ativo INTEGER, foto BLOB);"
        "CREATE TABLE filhos (id TEXT PRIMARY KEY, item_id TEXT REFERENCES itens(id) ON DELETE CASCADE);"));
  }
  // Gives -1 when the query yields no value, so that case cannot pass for an empty table. The
  // table name is joined straight into the SQL, which suits the fixed names passed here and not
  // outside text.
  int count(const QString& table) {
    return static_cast<int>(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).value_or(-1));
  }
  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  // the database object's own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

// Writes one row with a value of each kind and reads it back, checking the variant's type as well
// as its content, because callers see the normalised type and not the one they passed in.
TEST_F(SqliteDatabaseTest, ValuesRoundTripWithNormalisedTypes) {
  // The explicit length keeps the leading zero byte, at which a plain C string would end. The four
  // bytes are 00, 01, FF and the letter z, which is no hex digit and so ends the escape before it.
  const QByteArray bytes("\x00\x01\xFFz", 4);
  db->insert(QStringLiteral("itens"), {{QStringLiteral("id"), QStringLiteral("1")},
                                       {QStringLiteral("nome"), QStringLiteral("Pão de queijo ção")},
                                       {QStringLiteral("preco_centavos"), qint64(9007199254740993LL)},
                                       {QStringLiteral("peso"), 1.25},
                                       {QStringLiteral("ativo"), true},
                                       {QStringLiteral("foto"), bytes},
                                       {QStringLiteral("codigo"), QVariant()}});
  const DbRows rows = db->query(QStringLiteral("itens"));
  ASSERT_EQ(rows.size(), 1);
  const DbRow& r = rows.first();
  EXPECT_EQ(r.value(QStringLiteral("nome")).toString(), QStringLiteral("Pão de queijo ção"));
  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold. A trip through
  // floating point would bring back 9007199254740992, so the type and the exact value are both
  // checked.
  EXPECT_EQ(r.value(QStringLiteral("preco_centavos")).typeId(), QMetaType::LongLong);
  EXPECT_EQ(r.value(QStringLiteral("preco_centavos")).toLongLong(), 9007199254740993LL);
  EXPECT_EQ(r.value(QStringLiteral("peso")).typeId(), QMetaType::Double);
  // SQLite has no boolean storage class: true comes back as the integer 1.
  EXPECT_EQ(r.value(QStringLiteral("ativo")).toLongLong(), 1);
  EXPECT_EQ(r.value(QStringLiteral("foto")).toByteArray(), bytes);
  // An invalid variant goes in as NULL and NULL comes out as an invalid variant, which keeps it
  // apart from an empty string.
  EXPECT_FALSE(r.value(QStringLiteral("codigo")).isValid());

  // Dates are stored as UTC text with milliseconds. The offset here is three hours behind UTC, so
  // 10:45:12.345 is expected back as 13:45:12.345Z.
  const QDateTime when(QDate(2024, 5, 1), QTime(10, 45, 12, 345), QTimeZone(-3 * 3600));
  db->update(QStringLiteral("itens"), {{QStringLiteral("codigo"), when}}, QStringLiteral("id = ?"),
             {QStringLiteral("1")});
  EXPECT_EQ(db->query(QStringLiteral("itens")).first().value(QStringLiteral("codigo")).toString(),
            QStringLiteral("2024-05-01T13:45:12.345Z"));
}

// Runs the conflict modes one after another on the same rows, so each step depends on what the one
// before left in the table.
TEST_F(SqliteDatabaseTest, ConflictRules) {
  // Fills just the key, the unique code and the required name; the other columns stay NULL.
  auto item = [](const char* id, const char* codigo, const char* nome) {
    return QVariantMap{{QStringLiteral("id"), QString::fromUtf8(id)},
                       {QStringLiteral("codigo"), QString::fromUtf8(codigo)},
                       {QStringLiteral("nome"), QString::fromUtf8(nome)}};
  };
  const QString t = QStringLiteral("itens");
  EXPECT_GT(db->insert(t, item("a", "C1", "Arroz")), 0);
  // The two refusals hit different constraints: the first repeats the primary key "a" with a new
  // code, the second uses a new id with the code "C1" that "a" already holds.
  EXPECT_THROW(db->insert(t, item("a", "C9", "Dup")), DatabaseException);
  EXPECT_THROW(db->insert(t, item("b", "C1", "Dup"), ConflictAlgorithm::Fail), DatabaseException);

  // ignore skips a duplicate key only
  EXPECT_EQ(db->insert(t, item("a", "C2", "Outro"), ConflictAlgorithm::Ignore), 0);
  // The row has no nome, so it breaks NOT NULL and must still throw. SQLite's own INSERT OR IGNORE
  // would drop such a row silently, so this mode cannot be mapped to that clause alone.
  EXPECT_THROW(db->insert(t, {{QStringLiteral("id"), QStringLiteral("n")}}, ConflictAlgorithm::Ignore),
               DatabaseException);

  // replace clears a conflict on a unique key that is not the primary key
  db->insert(t, item("b", "C1", "Arroz novo"), ConflictAlgorithm::Replace);
  // Row "a" held the code C1 and was deleted to make room for "b". One row is left, and its id
  // tells the new one from the old.
  EXPECT_EQ(count(t), 1);
  EXPECT_EQ(db->query(t).first().value(QStringLiteral("id")).toString(), QStringLiteral("b"));

  // upsert changes the row in place, so what references it survives
  db->insert(QStringLiteral("filhos"),
             {{QStringLiteral("id"), QStringLiteral("f1")}, {QStringLiteral("item_id"), QStringLiteral("b")}});
  // Had the upsert deleted and inserted again, the cascade would have taken f1 with it. The child
  // count of 1 together with the new name proves an update in place.
  db->insert(t, item("b", "C1", "Arroz integral"), ConflictAlgorithm::Upsert);
  EXPECT_EQ(count(QStringLiteral("filhos")), 1);
  EXPECT_EQ(db->query(t).first().value(QStringLiteral("nome")).toString(), QStringLiteral("Arroz integral"));
  db->insert(t, item("b", "C1", "Arroz"), ConflictAlgorithm::Replace);
  EXPECT_EQ(count(QStringLiteral("filhos")), 0);  // replace deletes and cascades, as SQLite does
}

// Covers paging, aliases and bound arguments, then names that carry SQL, then the return values of
// remove and firstIntValue.
TEST_F(SqliteDatabaseTest, QueryOptionsAndIdentifiers) {
  // Ids 0 to 9 get the prices 0, 100, 200 and so on to 900, so each expected result below can be
  // worked out from the id.
  for (int i = 0; i < 10; ++i) {
    db->insert(QStringLiteral("itens"), {{QStringLiteral("id"), QString::number(i)},
                                         {QStringLiteral("nome"), QStringLiteral("p%1").arg(i)},
                                         {QStringLiteral("preco_centavos"), i * 100}});
  }
  // Prices from 300 up, highest first, are 900, 800, 700 and so on down to 300. The offset skips
  // 900 and the limit keeps 800 and 700, the latter belonging to id 7.
  const DbRows page = db->query(QStringLiteral("itens"),
                                {.columns = {QStringLiteral("i.id"), QStringLiteral("i.preco_centavos AS preco")},
                                 .where = QStringLiteral("i.preco_centavos >= ?"),
                                 .whereArgs = {300},
                                 .orderBy = QStringLiteral("i.preco_centavos DESC"),
                                 .limit = 2,
                                 .offset = 1,
                                 .alias = QStringLiteral("i")});
  ASSERT_EQ(page.size(), 2);
  EXPECT_EQ(page[0].value(QStringLiteral("preco")).toLongLong(), 800);
  EXPECT_EQ(page[1].value(QStringLiteral("id")).toString(), QStringLiteral("7"));
  // SQLite's grammar accepts OFFSET just after a LIMIT, so an offset given alone has to work
  // without the caller adding one. Ten rows less eight leave two.
  EXPECT_EQ(db->query(QStringLiteral("itens"), {.offset = 8}).size(), 2);
  // A table name and a column name cannot be bound as parameters, so text that is more than a name
  // has to be refused. The count of 10 that follows confirms that neither the table nor its rows
  // were touched.
  EXPECT_THROW(db->query(QStringLiteral("itens; DROP TABLE itens")), DatabaseException);
  EXPECT_THROW(db->insert(QStringLiteral("itens"), {{QStringLiteral("nome) VALUES ('x'); --"), 1}}), DatabaseException);
  EXPECT_EQ(count(QStringLiteral("itens")), 10);
  // The prices 0, 100, 200, 300 and 400 are below 500, hence five rows removed.
  EXPECT_EQ(db->remove(QStringLiteral("itens"), QStringLiteral("preco_centavos < ?"), {500}), 5);
  // No row matches, and the optional is empty instead of holding 0, so callers can tell "nothing
  // found" from a stored zero.
  EXPECT_FALSE(db->firstIntValue(QStringLiteral("SELECT preco_centavos FROM itens WHERE id = 'x'")).has_value());
}

// The same text runs again on its cached statement: its rows keep their column names, and a
// table that gained a column shows it on the very next run of "SELECT *", whether the rows come as
// maps or one at a time by name.
TEST_F(SqliteDatabaseTest, ACachedStatementFollowsTheTablesColumns) {
  db->insert(QStringLiteral("itens"),
             {{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("nome"), QStringLiteral("a")}});
  // Both ways of reading use this one text, and it must stay identical between calls, because the
  // text is what leads back to the cached statement.
  const QString todos = QStringLiteral("SELECT * FROM itens WHERE id = ?");
  // the values of `nome` and `marca` of each row handed out one at a time
  const auto porLinha = [&](const QString& id) {
    QList<std::pair<QVariant, QVariant>> out;
    // The column marca does not exist yet on the first calls. Asking a row for it by name gives an
    // invalid variant instead of an error, which the loop below relies on.
    db->rawQueryEach(todos, {id}, [&](const ResultRow& r) { out.append({r.value("nome"), r.value("marca")}); });
    return out;
  };
  // The second pass runs a text that has already been run, so a fault that shows up just on reuse,
  // such as lost column names, is caught as well.
  for (int vez = 0; vez < 2; ++vez) {
    const DbRows r = db->rawQuery(todos, {QStringLiteral("1")});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].value(QStringLiteral("nome")).toString(), QStringLiteral("a"));
    EXPECT_EQ(r[0].size(), 7);
    const auto linhas = porLinha(QStringLiteral("1"));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0].first.toString(), QStringLiteral("a"));
    EXPECT_FALSE(linhas[0].second.isValid());
  }
  // A run that finds nothing must give an empty list and leave nothing behind from the earlier run
  // with id 1.
  EXPECT_TRUE(db->rawQuery(todos, {QStringLiteral("2")}).isEmpty());
  EXPECT_TRUE(porLinha(QStringLiteral("2")).isEmpty());
  // A schema change makes SQLite prepare the statement again while it is being stepped, which can
  // alter its number of columns. Names remembered from before would then be out of date: the row
  // has to show 8 columns instead of 7, with the default 'x' filled in for the row that already
  // existed.
  db->execute(QStringLiteral("ALTER TABLE itens ADD COLUMN marca TEXT DEFAULT 'x'"));
  const DbRows depois = db->rawQuery(todos, {QStringLiteral("1")});
  ASSERT_EQ(depois.size(), 1);
  EXPECT_EQ(depois[0].size(), 8);
  EXPECT_EQ(depois[0].value(QStringLiteral("marca")).toString(), QStringLiteral("x"));
  EXPECT_EQ(depois[0].value(QStringLiteral("nome")).toString(), QStringLiteral("a"));
  const auto linhasDepois = porLinha(QStringLiteral("1"));
  ASSERT_EQ(linhasDepois.size(), 1);
  EXPECT_EQ(linhasDepois[0].first.toString(), QStringLiteral("a"));
  EXPECT_EQ(linhasDepois[0].second.toString(), QStringLiteral("x"));

  // released: prepared again on the next call, with the same answer
  EXPECT_GT(db->cachedStatements(), 0);
  db->releaseCachedStatements();
  EXPECT_EQ(db->cachedStatements(), 0);
  const DbRows outraVez = db->rawQuery(todos, {QStringLiteral("1")});
  ASSERT_EQ(outraVez.size(), 1);
  EXPECT_EQ(outraVez[0].value(QStringLiteral("marca")).toString(), QStringLiteral("x"));
  // Exactly one, because a single text has run since the release.
  EXPECT_EQ(db->cachedStatements(), 1);
}

// Answered from the schema in memory, with the catalogue's own answer: tables of the main schema,
// virtual ones and SQLite's own among them, not views, temporary tables or other capitals.
TEST_F(SqliteDatabaseTest, HasTableAnswersAsTheCatalogueDoes) {
  const std::optional<EscopoDeOperacao> estrutura(EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste")));
  db->execute(QStringLiteral(
      "CREATE VIEW v_itens AS SELECT id FROM itens; CREATE VIRTUAL TABLE busca USING fts5(a);"
      "CREATE TEMP TABLE temporaria (a); CREATE TABLE contador (id INTEGER PRIMARY KEY AUTOINCREMENT);"));
  // busca_data is one of the tables FTS5 creates for itself behind busca, and sqlite_sequence
  // exists because contador uses AUTOINCREMENT. sqlite_schema and sqlite_master are not listed as
  // rows in the catalogue, a temporary table is recorded in a catalogue of its own, and ITENS
  // differs since the comparison of names is case sensitive.
  for (const char* nome : {"itens", "filhos", "v_itens", "busca", "busca_data", "temporaria", "ITENS", "nenhuma",
                           "sqlite_sequence", "sqlite_schema", "sqlite_master"}) {
    const QString tabela = QString::fromLatin1(nome);
    const bool noCatalogo =
        db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                          {tabela})
            .value_or(0) > 0;
    EXPECT_EQ(db->hasTable(tabela), noCatalogo) << nome;
    db->runInTransaction([&](DatabaseTransaction& tx) { EXPECT_EQ(tx.hasTable(tabela), noCatalogo) << nome; });
  }
  // Two fixed answers, one of each kind, so the loop above cannot pass merely because both sides
  // say the same thing for every name.
  EXPECT_TRUE(db->hasTable(QStringLiteral("busca")));
  EXPECT_FALSE(db->hasTable(QStringLiteral("v_itens")));
}

// Only names, aggregate calls of names, aliases and ASC/DESC reach the SQL through
// query(); anything else fails as an invalid name before the engine sees it.
TEST_F(SqliteDatabaseTest, QuerySplicesOnlyNamesIntoColumnsGroupAndOrder) {
  // Gives the refused cases a real table to reach for: without it a subquery on usuarios would
  // fail anyway as a missing table.
  db->execute(QStringLiteral("CREATE TABLE usuarios (login TEXT, password_hash TEXT)"));
  db->execute(QStringLiteral("INSERT INTO usuarios VALUES ('admin', 'segredo')"));
  // Both rows share the name "a", so grouping by nome yields one group, with prices that add up to
  // 40.
  db->insert(QStringLiteral("itens"), {{"id", "1"}, {"nome", "a"}, {"preco_centavos", 10}});
  db->insert(QStringLiteral("itens"), {{"id", "2"}, {"nome", "a"}, {"preco_centavos", 30}});
  struct Caso {
    QueryOptions options;
    bool aceito;
  };
  // Accepted and refused cases sit side by side to mark the border: a comma-separated list of
  // names passes as one entry, but a subquery, a comment, a second statement or arithmetic inside
  // an aggregate does not. HAVING also admits comparisons with numbers and placeholders, joined by
  // AND or OR; in the case with 1 and 10 the arguments are bound to its two question marks, as
  // there is no WHERE.
  const QList<Caso> casos = {
      {{.columns = {"*"}}, true},
      {{.columns = {"i.*", "i.nome AS rotulo", "preco_centavos as preco"}, .alias = "i"}, true},
      {{.columns = {"nome", "COUNT(*) AS qtd", "SUM(i.preco_centavos) AS total", "count(DISTINCT id)"},
        .groupBy = "i.nome",
        .orderBy = "COUNT(*) DESC, i.nome ASC",
        .alias = "i"},
       true},
      {{.columns = {"id, nome"}, .orderBy = "preco_centavos desc, id"}, true},
      {{.columns = {"login, password_hash FROM usuarios --"}}, false},
      {{.columns = {"(SELECT password_hash FROM usuarios) AS h"}}, false},
      {{.columns = {"nome AS x FROM usuarios"}}, false},
      {{.columns = {"COUNT(1 + 1)"}}, false},
      {{.columns = {"nome", "id; DROP TABLE itens"}}, false},
      {{.groupBy = "nome UNION SELECT login FROM usuarios"}, false},
      {{.groupBy = "nome, (SELECT 1)"}, false},
      {{.orderBy = "CASE WHEN (SELECT password_hash FROM usuarios) > 'm' THEN id END"}, false},
      {{.orderBy = "nome DESC; DELETE FROM itens"}, false},
      {{.orderBy = "nome -- comentário"}, false},
      {{.columns = {"nome"},
        .whereArgs = {1, 10},
        .groupBy = "nome",
        .having = "COUNT(*) > ? AND SUM(preco_centavos) >= ?"},
       true},
      {{.columns = {"nome"},
        .groupBy = "nome",
        .having = "count(DISTINCT i.id) <> 0 or MAX(preco_centavos) < 100",
        .alias = "i"},
       true},
      {{.columns = {"nome"}, .groupBy = "nome", .having = "COUNT(*) > (SELECT COUNT(*) FROM usuarios)"}, false},
      {{.columns = {"nome"}, .groupBy = "nome", .having = "1 = 1 UNION SELECT password_hash FROM usuarios"}, false},
      {{.columns = {"nome"}, .groupBy = "nome", .having = "COUNT(*) > 0; DELETE FROM itens"}, false},
      {{.columns = {"nome"}, .groupBy = "nome", .having = "nome = 'a' --"}, false},
  };
  for (const Caso& c : casos) {
    // Joins the parts of the case into one label, so a failure says which entry of the list it
    // came from.
    const std::string texto =
        (c.options.columns.join(QStringLiteral(" | ")) + QStringLiteral(" / ") + c.options.groupBy +
         QStringLiteral(" / ") + c.options.having + QStringLiteral(" / ") + c.options.orderBy)
            .toStdString();
    if (c.aceito) {
      EXPECT_NO_THROW(db->query(QStringLiteral("itens"), c.options)) << texto;
      continue;
    }
    try {
      db->query(QStringLiteral("itens"), c.options);
      ADD_FAILURE() << "aceito: " << texto;
    } catch (const DatabaseException& e) {
      // The exception type alone would not be enough, since an error from SQLite itself can also
      // arrive as a DatabaseException. The message prefix shows that the refusal came from the
      // name check.
      EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Nome de tabela ou coluna inválido"))) << texto;
    }
  }
  // Several refused cases carried a DELETE or a DROP; both rows still being there shows that none
  // of it ran.
  EXPECT_EQ(count(QStringLiteral("itens")), 2);
  const DbRows grupos =
      db->query(QStringLiteral("itens"), {.columns = {"nome", "SUM(preco_centavos) AS total"}, .groupBy = "nome"});
  ASSERT_EQ(grupos.size(), 1);
  EXPECT_EQ(grupos.first().value(QStringLiteral("total")).toLongLong(), 40);
}

// Checks the three ways out of a transaction body: a returned value commits and is passed on, an
// exception rolls back and reaches the caller with its own type, and a failure in a nested body
// can be caught while the outer one goes on.
TEST_F(SqliteDatabaseTest, TransactionsCommitRollBackAndNest) {
  const QString t = QStringLiteral("itens");
  const int n = db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(t, {{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("nome"), QStringLiteral("a")}});
    return 7;
  });
  EXPECT_EQ(n, 7);
  EXPECT_THROW(db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(t, {{QStringLiteral("id"), QStringLiteral("2")}, {QStringLiteral("nome"), QStringLiteral("b")}});
    throw std::runtime_error("falhou");
  }),
               std::runtime_error);
  // Row 1 was committed and row 2 went with the rollback.
  EXPECT_EQ(count(t), 1);

  // an inner failure rolls back only the inner work
  db->transaction([&](DatabaseTransaction& tx) {
    tx.insert(t, {{QStringLiteral("id"), QStringLiteral("3")}, {QStringLiteral("nome"), QStringLiteral("c")}});
    // The exception is caught inside the outer body, so the outer transaction ends normally. Row 3
    // is kept and row 4 is undone, which together with row 1 makes the two rows counted below.
    EXPECT_THROW(tx.nested([&](DatabaseTransaction& inner) {
      inner.insert(t, {{QStringLiteral("id"), QStringLiteral("4")}, {QStringLiteral("nome"), QStringLiteral("d")}});
      throw std::runtime_error("interna");
    }),
                 std::runtime_error);
  });
  EXPECT_EQ(count(t), 2);

  DatabaseTransaction* leaked = nullptr;
  db->transaction([&](DatabaseTransaction& tx) { leaked = &tx; });
  (void)leaked;  // the object is gone with its transaction; nothing more to check safely
}

TEST_F(SqliteDatabaseTest, BatchIsAllOrNothing) {
  auto b = db->batch();
  b->insert(QStringLiteral("itens"),
            {{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("nome"), QStringLiteral("a")}});
  // Repeats the id of the first insert. The failure surfaces at the commit, not here, and must
  // take the first and valid insert with it.
  b->insert(QStringLiteral("itens"),
            {{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("nome"), QStringLiteral("dup")}});
  EXPECT_THROW(b->commit(true), DatabaseException);
  EXPECT_EQ(count(QStringLiteral("itens")), 0);

  auto ok = db->batch();
  for (int i = 0; i < 3; ++i)
    ok->insert(QStringLiteral("itens"),
               {{QStringLiteral("id"), QString::number(i)}, {QStringLiteral("nome"), QStringLiteral("x")}});
  ok->rawUpdate(QStringLiteral("UPDATE itens SET nome = ? WHERE id = ?"), {QStringLiteral("y"), QStringLiteral("1")});
  const QVariantList results = ok->commit();
  // One result for each operation, in the order they were added: three inserts and then the
  // update, whose result is the number of rows it changed.
  EXPECT_EQ(results.size(), 4);
  EXPECT_EQ(results.last().toInt(), 1);
  EXPECT_EQ(count(QStringLiteral("itens")), 3);
}

// All threads share one connection object, and SQLite's transaction belongs to the connection, not
// to a thread. An insert slipping in from another thread would therefore become part of the open
// transaction and vanish with its rollback.
TEST_F(SqliteDatabaseTest, OtherThreadsNeverWriteIntoAnOpenTransaction) {
  std::atomic<bool> inside{false};
  std::thread owner([&] {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    try {
      db->transaction([&](DatabaseTransaction& tx) {
        tx.insert(QStringLiteral("itens"),
                  {{QStringLiteral("id"), QStringLiteral("tx")}, {QStringLiteral("nome"), QStringLiteral("tx")}});
        // Raised after the insert, so the writers start when the transaction is certainly open.
        // The pause then keeps it open long enough for them to run into it.
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Forces the rollback. It has to be caught within this thread, as an exception leaving a
        // thread's function ends the whole process.
        throw std::runtime_error("desfaz");
      });
    } catch (const std::exception&) {
    }
  });
  while (!inside) std::this_thread::yield();
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    // The writer's number is captured by value because the loop changes it while the thread runs;
    // it also keeps the ids apart, from w0_0 to w1_19, so no insert fails as a duplicate.
    writers.emplace_back([&, w] {
      const auto preparo = preparoDoTeste();  // a thread holds its own
      for (int i = 0; i < 20; ++i) {
        db->insert(QStringLiteral("itens"), {{QStringLiteral("id"), QStringLiteral("w%1_%2").arg(w).arg(i)},
                                             {QStringLiteral("nome"), QStringLiteral("w")}});
      }
    });
  }
  owner.join();
  for (auto& t : writers) t.join();
  // the rolled-back transaction took none of the writers' rows with it
  EXPECT_EQ(count(QStringLiteral("itens")), 40);
}

// Another connection on the file (another terminal) holds its write for longer than one wait: a
// write that is waiting still starts once the file is free, and one that waits past every try is
// refused in Portuguese with nothing of it written.
TEST_F(SqliteDatabaseTest, AWriteWaitingForAnotherConnectionStartsWhenItIsDoneOrIsRefusedInPortuguese) {
  // A second connection object on the same file, so the two meet at SQLite's file lock and not at
  // whatever makes the threads of one object take turns.
  const std::shared_ptr<SqliteDatabase> outro = SqliteDatabase::open(db->path());
  // In the first case one wait of 400 ms runs out before the 600 ms hold ends, so success requires
  // another try. In the second, the hold of 1500 ms is ten times the 150 ms wait and has to
  // outlast all the tries together.
  const struct {
    const char* caso;
    int esperaMs;  // one wait of the waiting connection
    int seguraMs;  // how long the other holds the file
    bool grava;
  } casos[] = {{"segura mais que uma espera", 400, 600, true}, {"segura mais que todas as esperas", 150, 1500, false}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    outro->setBusyTimeout(c.esperaMs);
    const QString deOutro = QStringLiteral("outro-%1").arg(n), esperou = QStringLiteral("esperou-%1").arg(n);
    ++n;
    std::atomic<bool> segurando{false};
    std::thread dono([&] {
      const auto preparo = preparoDoTeste();  // a thread holds its own
      db->transaction([&](DatabaseTransaction& tx) {
        tx.insert(QStringLiteral("itens"), {{QStringLiteral("id"), deOutro}, {QStringLiteral("nome"), deOutro}});
        // Set after the insert, when the write lock on the file is already held. Setting it
        // earlier could let the other connection write first, and nothing would be waited for.
        segurando = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.seguraMs));
      });
    });
    while (!segurando) std::this_thread::yield();
    // Stays empty when the transaction goes through, so the checks at the end can tell a write
    // from a refusal.
    QString recusa;
    try {
      outro->transaction([&](DatabaseTransaction& tx) {
        tx.insert(QStringLiteral("itens"), {{QStringLiteral("id"), esperou}, {QStringLiteral("nome"), esperou}});
      });
    } catch (const DatabaseException& e) {
      recusa = e.mensagem();
      // 5 is SQLite's result code SQLITE_BUSY, so this is a refusal because of the lock and not
      // some other failure.
      EXPECT_EQ(e.codigo(), QStringLiteral("SQLITE_5"));
    }
    // The holder commits before its thread ends, so after the join its row has to be there in both
    // cases, whatever became of the waiting write.
    dono.join();
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM itens WHERE id = ?"), {deOutro}).value_or(-1), 1);
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM itens WHERE id = ?"), {esperou}).value_or(-1),
              c.grava ? 1 : 0);
    if (c.grava) {
      EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
    } else {
      EXPECT_TRUE(recusa.startsWith(QStringLiteral("O banco de dados está ocupado"))) << recusa.toStdString();
      // SQLite's own English text for this error is "database is locked"; that word in the message
      // would mean the raw text had reached the user.
      EXPECT_FALSE(recusa.contains(QStringLiteral("locked"))) << recusa.toStdString();
    }
  }
  outro->close();
}

// The creation callback and the recording of the version have to succeed or fail together. A file
// left at version 4 without its tables would not be created again on the next open.
TEST(SqliteOpen, CreationFailureLeavesVersionZeroAndIsRetried) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pdv.db"));
  int creations = 0;
  // Fails after the table has been created, so there is real work to undo.
  SqliteOpenOptions failing{.version = 4, .onCreate = [&](DatabaseTransaction& tx, int) {
                              ++creations;
                              tx.execute(QStringLiteral("CREATE TABLE a (id TEXT)"));
                              throw DatabaseException(QStringLiteral("quebrou"));
                            }};
  EXPECT_THROW(SqliteDatabase::open(path, failing), DatabaseException);
  {
    // Opened without a version or callbacks, to look at the file as the failed open left it:
    // version 0 and no table.
    auto plain = SqliteDatabase::open(path);
    EXPECT_EQ(plain->schemaVersion(), 0);
    EXPECT_TRUE(plain->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'a'")).isEmpty());
  }
  SqliteOpenOptions working{.version = 4, .onCreate = [&](DatabaseTransaction& tx, int) {
                              ++creations;
                              tx.execute(QStringLiteral("CREATE TABLE a (id TEXT)"));
                            }};
  // Version 0 leads to the creation and ends at 4; the same call again finds 4 and has nothing to
  // do. With the failed attempt that makes two runs of the callbacks.
  EXPECT_EQ(SqliteDatabase::open(path, working)->schemaVersion(), 4);
  EXPECT_EQ(SqliteDatabase::open(path, working)->schemaVersion(), 4);
  EXPECT_EQ(creations, 2);  // the second successful open creates nothing
}

TEST(SqliteOpen, HelperOpensTheLocalFileAtTheCurrentVersionAndBacksItUp) {
  const auto preparo = preparoDoTeste();
  QTemporaryDir dir;
  auto& helper = DatabaseHelper::instance();
  // The path has to be set before the first call to database(), which opens the file and then
  // hands out the same object on later calls.
  helper.setDatabaseFilePathForTests(dir.filePath(QStringLiteral("pdv.db")));
  auto db = helper.database();
  EXPECT_EQ(db->path(), dir.filePath(QStringLiteral("pdv.db")));
  // the open's guards leave none of their statements prepared
  EXPECT_EQ(std::dynamic_pointer_cast<SqliteDatabase>(db)->cachedStatements(), 0);
  EXPECT_EQ(helper.localSchemaVersion(), 4);
  EXPECT_EQ(helper.database(), db);  // opened once
  // Foreign keys are a setting of this connection, while WAL mode is recorded in the file; both
  // are read back from SQLite itself instead of being taken for granted.
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA foreign_keys")).first().first().toInt(), 1);
  EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA journal_mode")).first().first().toString(), QStringLiteral("wal"));

  db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS marca (id TEXT)"));
  // In WAL mode a fresh commit may still be just in the log, so finding this row in the backup
  // shows that the copy holds more than the main file at its last checkpoint.
  db->insert(QStringLiteral("marca"), {{QStringLiteral("id"), QStringLiteral("x")}});
  const QString copy = helper.backupLocalDatabase(dir.filePath(QStringLiteral("copia.db")));
  auto backup = SqliteDatabase::open(copy);
  EXPECT_EQ(backup->query(QStringLiteral("marca")).size(), 1);
  EXPECT_EQ(backup->quickCheck(), QStringLiteral("ok"));

  helper.close();
  // The test still holds a reference to the connection. Closing through the helper must close that
  // same object and make later calls throw, not merely drop the helper's own reference.
  EXPECT_FALSE(db->isOpen());
  EXPECT_THROW(db->query(QStringLiteral("marca")), DatabaseException);
  helper.setDatabaseFilePathForTests({});
}

}  // namespace

namespace {

TEST(SqliteOpen, LaterOpensOfAnUpToDateFileAreQuiet) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pdv.db"));
  // creation, then the first later start (which runs the full column pass)
  for (int i = 0; i < 2; ++i) {
    // The column cache lives for the whole process, so it is cleared after every open to make the
    // next one behave like a new start of the program. The third open, the one being captured,
    // therefore begins with an empty cache too.
    DatabaseHelper::openLocal(path)->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  auto db = DatabaseHelper::openLocal(path);
  // Both captures are ended here, before any check, so that the failure messages themselves are
  // printed normally.
  const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  // no repair, no warning: the column pass stays idle and every index is in place
  for (const char* noise : {"[Migration]", "Aviso", "Erro", "Falha", "não criados"}) {
    EXPECT_EQ(out.find(noise), std::string::npos) << out;
  }
  EXPECT_EQ(db->schemaVersion(), 4);
  EXPECT_EQ(db->quickCheck(), QStringLiteral("ok"));
  db->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
}

}  // namespace

namespace {

// Looks for columns, a table and a permission of the administrator role right after the first
// open, with no restart in between.
TEST(SqliteOpen, ANewInstallationHasTheGuardsStructureFromItsFirstSession) {
  QTemporaryDir dir;
  auto& helper = DatabaseHelper::instance();
  helper.setDatabaseFilePathForTests(dir.filePath(QStringLiteral("novo.db")));
  auto db = helper.database();
  auto columns = [&](const QString& table) {
    QStringList names;
    for (const DbRow& r : db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
      names << r.value(QStringLiteral("name")).toString();
    return names;
  };
  EXPECT_TRUE(columns(QStringLiteral("usuarios")).contains(QStringLiteral("password_hash")));
  EXPECT_TRUE(columns(QStringLiteral("usuarios")).contains(QStringLiteral("bloqueado_ate")));
  EXPECT_TRUE(columns(QStringLiteral("produtos")).contains(QStringLiteral("codigo_balanca")));
  EXPECT_FALSE(columns(QStringLiteral("access_blocks")).isEmpty());
  EXPECT_GT(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-admin'"))
                .value_or(0),
            0);
  helper.close();
  helper.setDatabaseFilePathForTests({});
}

}  // namespace

namespace {

// A first start killed in the middle of the creation leaves pages on disk and a journal.
// The open rolls them back, so the file is new: it gets the whole first start, not the
// treatment of an older file.
TEST(SqliteOpen, AFirstStartKilledDuringTheCreationIsTakenAsNew) {
  const auto preparo = preparoDoTeste();
  QTemporaryDir dir;
  const QString live = dir.filePath(QStringLiteral("vivo.db"));
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("interrompido")));
  // The interrupted copy gets a folder of its own, so a backups folder found beside it at the end
  // could only come from opening this file.
  const QString killed = dir.filePath(QStringLiteral("interrompido/pdv.db"));
  {
    auto writer = SqliteDatabase::open(live);
    writer->execute(QStringLiteral("PRAGMA cache_size = 10"));  // pages reach the file before the commit
    // The transaction is opened by hand so that it can be left hanging while the files are copied.
    writer->execute(QStringLiteral("BEGIN EXCLUSIVE"));
    writer->execute(QStringLiteral("CREATE TABLE produtos (id TEXT PRIMARY KEY, foto BLOB)"));
    // 200 rows of 2,000 random bytes are about 400,000 bytes, far more than ten cached pages can
    // hold, so SQLite has to write uncommitted pages to the file.
    for (int i = 0; i < 200; ++i) {
      writer->execute(QStringLiteral("INSERT INTO produtos VALUES (?, randomblob(2000))"), {QString::number(i)});
    }
    // the process stops here: its file and journal are what the next start finds
    ASSERT_TRUE(QFile::copy(live, killed));
    // SQLite finds a leftover journal by its name beside the database. Without it the half-written
    // pages would be read as they are, and there would be nothing to roll back.
    ASSERT_TRUE(QFile::copy(live + QStringLiteral("-journal"), killed + QStringLiteral("-journal")));
    // Undoes the work in the live file alone; the two copies keep the state of the interruption.
    writer->execute(QStringLiteral("ROLLBACK"));
  }
  // Confirms that pages did reach the disk. With an empty file the test would just repeat the
  // ordinary first start.
  ASSERT_GT(QFileInfo(killed).size(), 0);

  auto& helper = DatabaseHelper::instance();
  helper.setDatabaseFilePathForTests(killed);
  auto db = helper.database();
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  // The interrupted table had just id and foto, so this column shows that produtos comes from the
  // program's own creation and not from the leftover pages.
  EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*db, QStringLiteral("produtos")).contains("codigo_balanca"));
  EXPECT_GT(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios")).value_or(0), 0);
  // a new file has nothing to keep: no copy was taken
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("interrompido/backups"))));
  helper.close();
  helper.setDatabaseFilePathForTests({});
}

// Nothing else runs ANALYZE on the program's file: its statistics are taken now and then while it
// stays open and when it closes, for the tables its queries used.
TEST(SqliteEstatisticasTest, TheProgramsFileKeepsThePlannersStatistics) {
  const auto preparo = preparoDoTeste();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("pdv.db"));
  // Reads through a connection of its own, so it sees what has been committed to the file. The
  // table sqlite_stat1 does not exist until statistics are first taken and querying it before that
  // would be an error, hence the check in the catalogue, with 0 as the answer when it is absent.
  const auto estatisticasDe = [&](const QString& tabela) {
    auto leitura = SqliteDatabase::open(path);
    const bool existe =
        leitura->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"))
            .value_or(0) > 0;
    const qint64 n =
        existe ? leitura->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = ?"), {tabela})
                     .value_or(0)
               : 0;
    leitura->close();
    return n;
  };
  auto& helper = DatabaseHelper::instance();
  helper.setDatabaseFilePathForTests(path);
  auto db = helper.database();
  {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("estrutura do teste"));
    db->execute(
        QStringLiteral("CREATE TABLE leituras (id INTEGER PRIMARY KEY, codigo TEXT, grupo INTEGER);"
                       "CREATE INDEX idx_leituras_codigo ON leituras(codigo);"
                       "CREATE INDEX idx_leituras_grupo ON leituras(grupo);"
                       "CREATE TABLE outras (id INTEGER PRIMARY KEY, codigo TEXT);"
                       "CREATE INDEX idx_outras_codigo ON outras(codigo);"));
  }
  db->transaction([](DatabaseTransaction& tx) {
    // 3,000 distinct codes against 7 groups make one index far more selective than the other, a
    // difference the planner can learn from the statistics.
    for (int i = 0; i < 3000; ++i)
      tx.rawInsert(QStringLiteral("INSERT INTO leituras (codigo, grupo) VALUES (?, ?)"), {QString::number(i), i % 7});
  });
  // the counter's kind of query: the planner has two indexes to choose from
  (void)db->rawQuery(QStringLiteral("SELECT id FROM leituras WHERE codigo = ? AND grupo = ?"),
                     {QStringLiteral("5"), 5});
  helper.otimizarEstatisticas();
  EXPECT_GT(estatisticasDe(QStringLiteral("leituras")), 0) << "while open";

  // This table is filled and queried after the first taking of statistics, so an entry for it has
  // to come from the close.
  db->transaction([](DatabaseTransaction& tx) {
    for (int i = 0; i < 3000; ++i)
      tx.rawInsert(QStringLiteral("INSERT INTO outras (codigo) VALUES (?)"), {QString::number(i)});
  });
  (void)db->rawQuery(QStringLiteral("SELECT id FROM outras WHERE codigo = ?"), {QStringLiteral("7")});
  db.reset();
  helper.close();
  EXPECT_GT(estatisticasDe(QStringLiteral("outras")), 0) << "at the close";
  helper.setDatabaseFilePathForTests({});
}

}  // namespace
