/*
 * Checks that adding a column through the database object, which may rebuild the table instead of
 * altering it, leaves a file just as SQLite's own ALTER TABLE would. One helper runs the same
 * statements either way on a fresh in-memory file and captures error, catalogue, columns and rows,
 * so a list of cases can compare the two captures; the rowid of the table's catalogue entry is
 * what gives a rebuild away. Other tests cover triggers, transactions, foreign keys, the parser,
 * and a whole first start done both ways. That last one turns static switches off and on, so its
 * steps must keep their order.
 */
#include "core/database/arquivo_novo.h"
#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/sqlite/sqlite_column_add.h"
#include "schema_fixture.h"

#include <sqlite3.h>

#include <QRegularExpression>

namespace {

// What one run leaves behind, in forms that compare as plain text. Two runs of a case must agree
// on every field but rowidDaTabela, which differs exactly when the table was recreated.
struct Resultado {
  QString erro;         // empty: the ALTER TABLE went through
  QStringList esquema;  // every entry of sqlite_master but the table's own rowid
  // The text colunasDe gives for the altered table, columns parted by '|'.
  QString colunas;
  // Counted by a query of its own, apart from conteudo; -1 if that query yields no value.
  qint64 linhas = 0;
  // Kept out of esquema because a recreation moves the entry; -1 when the catalogue has no such
  // table.
  qint64 rowidDaTabela = 0;
  QStringList conteudo;  // every table's rows: rowid (where there is one), each value's type and text
};

// Gives the columns in declaration order as "name type notnull default pk" groups. A table t (a
// TEXT) reads "a TEXT 0  0", with two spaces where the null default turns into empty text, and a
// table that does not exist reads as an empty text.
QString colunasDe(SqliteDatabase& db, const QString& tabela) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                   "pragma_table_info(?) ORDER BY cid"),
                                    {tabela})) {
    // One arg call with all five values replaces the marks in a single pass, so a default that
    // itself holds "%1" is not filled in again.
    out.append(QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("type")).toString(),
                        r.value(QStringLiteral("notnull")).toString(), r.value(QStringLiteral("dflt_value")).toString(),
                        r.value(QStringLiteral("pk")).toString()));
  }
  return out.join(QLatin1Char('|'));
}

// Reads every row of the file's own tables into one line each. The row (5, 'x') of t with b
// defaulting to 1 gives "t 5 integer:5 text:'x' integer:1", so a value that kept its look but
// changed its type, such as 1 into '1', still shows as a difference.
QStringList conteudoDe(SqliteDatabase& db) {
  QStringList out;
  // Names starting with sqlite are SQLite's own bookkeeping, such as the sequence table behind
  // AUTOINCREMENT, and stay out of the comparison.
  for (const DbRow& t : db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                   "LIKE 'sqlite_%' ORDER BY name"))) {
    const QString tabela = t.value(QStringLiteral("name")).toString();
    QStringList valores;
    for (const DbRow& c : db.rawQuery(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {tabela})) {
      const QString coluna = c.value(QStringLiteral("name")).toString();
      // quote gives the word NULL for a null. A bare null would turn the whole || chain into null
      // and hide the other values of the row.
      valores.append(QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(coluna));
    }
    // Without a column the SELECT below would have no expression to read.
    if (valores.isEmpty()) continue;
    const QString colunas = valores.join(QStringLiteral(" || ' ' || "));
    DbRows linhas;
    // A WITHOUT ROWID table has no rowid to select, so the first query fails for it and the second
    // one orders by the text of the line instead, which is just as repeatable.
    try {
      linhas =
          db.rawQuery(QStringLiteral("SELECT rowid || ' ' || %1 AS v FROM \"%2\" ORDER BY rowid").arg(colunas, tabela));
    } catch (const DatabaseException&) {
      linhas = db.rawQuery(QStringLiteral("SELECT %1 AS v FROM \"%2\" ORDER BY 1").arg(colunas, tabela));
    }
    // The table's name leads the line, so equal rows of two tables stay apart in the one list.
    for (const DbRow& l : linhas) out.append(tabela + QLatin1Char(' ') + l.value(QStringLiteral("v")).toString());
  }
  return out;
}

// The statements in a new in-memory file, then the ALTER TABLE: through the database object
// (which may recreate the table) or straight to SQLite.
Resultado aplicar(const QStringList& preparo, const QString& alter, const QString& tabela, bool peloObjeto) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  // SQLite leaves foreign keys off by default. With them on, dropping a referenced table also
  // deletes the rows that cascade from it, the loss one of the cases looks for.
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  for (const QString& sql : preparo) db->execute(sql);
  // a table made after it: a recreated table's entry lands past this one's
  db->execute(QStringLiteral("CREATE TABLE depois (x TEXT)"));
  Resultado r;
  if (peloObjeto) {
    try {
      db->execute(alter);
    } catch (const std::exception& e) {
      // Keeps what comes before " (SQL:", so the text compares with the bare message sqlite3_exec
      // gives; a message without that mark stays whole.
      r.erro = QString::fromUtf8(e.what()).section(QStringLiteral(" (SQL:"), 0, 0);
    }
  } else {
    char* err = nullptr;
    // The raw handle goes past the database object, so no recreation can take place. sqlite3_exec
    // runs the statements of a text in turn and stops at the first error with the earlier ones
    // done: of "b TEXT", "A TEXT" and "c TEXT" on a table that has a, only b is added.
    if (sqlite3_exec(db->handle(), alter.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
      r.erro = QString::fromUtf8(err);
    // The message comes from SQLite's allocator and must go back to it; without an error it is
    // null, which sqlite3_free accepts.
    sqlite3_free(err);
  }
  // Ordered by type and name and not by rowid, so the moved entry of a recreated table does not
  // disturb the list.
  for (const DbRow& row : db->rawQuery(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY "
                                                      "type, name")))
    r.esquema.append(
        QStringLiteral("%1 %2 %3: %4")
            .arg(row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("name")).toString(),
                 row.value(QStringLiteral("tbl_name")).toString(), row.value(QStringLiteral("sql")).toString()));
  r.colunas = colunasDe(*db, tabela);
  r.linhas = db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela)).value_or(-1);
  r.rowidDaTabela =
      db->firstIntValue(QStringLiteral("SELECT rowid FROM sqlite_master WHERE type = 'table' AND name = ?"), {tabela})
          .value_or(-1);
  r.conteudo = conteudoDe(*db);
  return r;
}

// One line of the comparison: what builds the starting file, the text to run on it and the path
// expected. The table's name is not a field of its own; the test reads it out of alter.
struct Caso {
  const char* nome;
  QStringList preparo;
  QString alter;
  bool recriada;  // whether the database object takes the recreation for it
};

// Whatever path the database object takes, the file ends exactly as SQLite's own ALTER TABLE
// leaves it: the same stored statements, columns, rows and error.
TEST(ColumnAddTest, AnAddedColumnLeavesTheFileAsSqlitesOwnAlterTable) {
  const auto preparo = preparoDoTeste();
  const QString pai = QStringLiteral("CREATE TABLE pai (id TEXT PRIMARY KEY)");
  const QList<Caso> casos = {
      {"plain table",
       {QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b INTEGER NOT NULL DEFAULT 0;"),
       true},
      {"laid out on lines, without COLUMN",
       {QStringLiteral("CREATE TABLE IF NOT EXISTS t (\n  id TEXT PRIMARY KEY,\n  a TEXT NOT NULL DEFAULT 'x'\n)")},
       QStringLiteral("alter table t add  b   REAL DEFAULT 1.5"),
       true},
      {"before the table constraints",
       {pai, QStringLiteral("CREATE TABLE t (a TEXT, b TEXT DEFAULT 'v, )', PRIMARY KEY (a, b), "
                            "FOREIGN KEY (a) REFERENCES pai(id))")},
       QStringLiteral("ALTER TABLE t ADD COLUMN c TEXT"),
       true},
      {"a named constraint",
       {QStringLiteral("CREATE TABLE t (a TEXT, constraint_x TEXT, CONSTRAINT u UNIQUE (a))")},
       QStringLiteral("ALTER TABLE t ADD COLUMN c TEXT CHECK (c <> '')"),
       true},
      {"comments and quoted names",
       {QStringLiteral("CREATE TABLE \"t\" (a TEXT, -- a, PRIMARY KEY\n \"b)\" TEXT /* ) , */\n)")},
       QStringLiteral("ALTER TABLE \"t\" ADD COLUMN c TEXT COLLATE NOCASE"),
       true},
      {"without rowid",
       {QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID")},
       QStringLiteral("ALTER TABLE t ADD COLUMN w TEXT"),
       true},
      {"its indexes and triggers",
       {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT UNIQUE)"),
        QStringLiteral("CREATE INDEX idx_t_a ON t (a DESC)"), QStringLiteral("CREATE TABLE log (x TEXT)"),
        QStringLiteral("CREATE TRIGGER trg_t AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.a); END"),
        QStringLiteral("CREATE VIEW v_t AS SELECT * FROM t")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       true},
      {"rows of every type, rowids with gaps",
       {QStringLiteral("CREATE TABLE t (a TEXT, n NUMERIC, r REAL, b BLOB, x)"),
        QStringLiteral("INSERT INTO t (rowid, a, n, r, b, x) VALUES (3, '007', '1.50', 2, x'00ff', 'texto'), (10, "
                       "NULL, 'abc', 1.5, 'como texto', 42), (11, 'z', 7, NULL, NULL, 2.5)"),
        QStringLiteral("CREATE INDEX idx_t_a ON t (a)"), QStringLiteral("CREATE TABLE log (x TEXT)"),
        QStringLiteral("CREATE TRIGGER trg_t AFTER INSERT ON T BEGIN INSERT INTO log VALUES (NEW.a); END")},
       QStringLiteral("ALTER TABLE t ADD COLUMN c TEXT NOT NULL DEFAULT 'd'"),
       true},
      {"rows under an integer primary key",
       {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)"),
        QStringLiteral("INSERT INTO t VALUES (5, 'x'), (9, 'y')")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b INTEGER DEFAULT 1"),
       true},
      {"rows of a table without rowid",
       {QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID"),
        QStringLiteral("INSERT INTO t VALUES ('b', 2), ('a', 1)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN w REAL DEFAULT 0.5"),
       true},
      {"rows referenced by other rows, deleted in cascade by a drop with the keys on",
       {pai, QStringLiteral("INSERT INTO pai VALUES ('p1'), ('p2')"),
        QStringLiteral("CREATE TABLE filho (id TEXT PRIMARY KEY, pai_id TEXT REFERENCES pai(id) ON DELETE CASCADE)"),
        QStringLiteral("INSERT INTO filho VALUES ('f1', 'p1'), ('f2', 'p2')")},
       QStringLiteral("ALTER TABLE pai ADD COLUMN nome TEXT"),
       true},
      {"rows against the new column's check",
       {QStringLiteral("CREATE TABLE t (a TEXT)"), QStringLiteral("INSERT INTO t VALUES ('1')")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b INTEGER DEFAULT 0 CHECK (b > 0)"),
       false},
      {"more rows than are worth copying",
       {QStringLiteral("CREATE TABLE t (a INTEGER)"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= %1) INSERT INTO "
                       "t SELECT i FROM n")
            .arg(SqliteDatabase::kMaxRowsCopied)},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       false},
      {"rows under a column named as the rowid",
       {QStringLiteral("CREATE TABLE t (oid TEXT, a TEXT)"), QStringLiteral("INSERT INTO t VALUES ('x', 'y')")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       false},
      {"rows beside a generated column",
       {QStringLiteral("CREATE TABLE t (a TEXT, g TEXT AS (a || '!'))"),
        QStringLiteral("INSERT INTO t (a) VALUES ('y')")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       false},
      {"a table that held rows once",
       {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT)"),
        QStringLiteral("INSERT INTO t (a) VALUES ('1')"), QStringLiteral("DELETE FROM t")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       false},
      {"a reference",
       {pai, QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN p TEXT REFERENCES pai(id)"),
       false},
      {"refused: not null without a default",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT NOT NULL"),
       false},
      {"refused: a time default",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT DEFAULT CURRENT_TIMESTAMP"),
       false},
      {"refused: a unique column",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT UNIQUE"),
       false},
      {"refused: a column already there",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN A INTEGER"),
       false},
      {"refused: a column already there, quoted, beside rows",
       {QStringLiteral("CREATE TABLE t (a TEXT)"), QStringLiteral("INSERT INTO t VALUES ('1')")},
       QStringLiteral("ALTER TABLE t ADD COLUMN \"A\" INTEGER"),
       false},
      {"several columns of one table in one text, beside rows",
       {QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, a TEXT, CHECK (a <> ''))"),
        QStringLiteral("INSERT INTO t VALUES ('1', 'x')"), QStringLiteral("CREATE INDEX idx_t_a ON t (a)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x;y'; alter table \"t\" add c INTEGER DEFAULT 2;\n"
                      "ALTER TABLE t ADD COLUMN d REAL;"),
       true},
      {"several columns, one already there: those before it are added",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT; ALTER TABLE t ADD COLUMN A TEXT; ALTER TABLE t ADD COLUMN c "
                      "TEXT;"),
       false},
      {"several columns, one name twice in other capitals",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT; ALTER TABLE t ADD COLUMN B INTEGER"),
       false},
      {"several columns, one that ALTER TABLE refuses",
       {QStringLiteral("CREATE TABLE t (a TEXT)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT; ALTER TABLE t ADD COLUMN c TEXT NOT NULL"),
       false},
      {"refused: a virtual table",
       {QStringLiteral("CREATE VIRTUAL TABLE t USING fts5(a)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Takes the word after the first TABLE, quoted or not, so both t and "t" give t. With several
    // statements in one text the first one names the table.
    static const QRegularExpression nomeDaTabela(QStringLiteral(R"(TABLE\s+"?(\w+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QString tabela = nomeDaTabela.match(c.alter).captured(1);
    // Each call builds a database of its own from the same statements, so the second run cannot
    // see anything the first one did.
    const Resultado sqlite = aplicar(c.preparo, c.alter, tabela, false);
    const Resultado nosso = aplicar(c.preparo, c.alter, tabela, true);
    EXPECT_EQ(nosso.erro, sqlite.erro);
    // Joined to one text with a line per entry, so a mismatch prints as a difference of lines.
    EXPECT_EQ(nosso.esquema.join(QLatin1Char('\n')).toStdString(),
              sqlite.esquema.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(nosso.colunas, sqlite.colunas);
    EXPECT_EQ(nosso.linhas, sqlite.linhas);
    EXPECT_EQ(nosso.conteudo.join(QLatin1Char('\n')).toStdString(),
              sqlite.conteudo.join(QLatin1Char('\n')).toStdString());
    // recreated, the table's entry is written anew at the end of the catalogue
    EXPECT_EQ(nosso.rowidDaTabela != sqlite.rowidDaTabela, c.recriada)
        << nosso.rowidDaTabela << " " << sqlite.rowidDaTabela;
  }
}

// The trigger made again still fires, the index still serves, and a foreign key into the
// recreated table still holds.
TEST(ColumnAddTest, ARecreatedTableKeepsItsTriggersIndexesAndReferences) {
  const auto preparo = preparoDoTeste();
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  db->execute(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, a TEXT)"));
  db->execute(QStringLiteral("CREATE TABLE filho (id TEXT PRIMARY KEY, t_id TEXT REFERENCES t(id))"));
  db->execute(QStringLiteral("CREATE UNIQUE INDEX idx_t_a ON t (a)"));
  db->execute(QStringLiteral("CREATE TABLE log (x TEXT)"));
  // NEW.b names a column the table does not have yet. SQLite resolves a trigger's body only when
  // it fires, so the creation passes and the insert further down depends on b having been added.
  db->execute(QStringLiteral("CREATE TRIGGER trg_t AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.b); END"));
  // The table is empty at this point, so what has to survive is the definitions around it: the
  // unique index, the trigger and the reference from filho.
  db->execute(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'novo'"));
  db->execute(QStringLiteral("INSERT INTO t (id, a) VALUES ('1', 'x')"));
  // The insert left b out, so this one value shows both that the trigger fired and that it saw the
  // new column's default.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT x FROM log")).value(0).value(QStringLiteral("x")).toString(),
            QStringLiteral("novo"));
  // The value 'x' is already in column a, so only the unique index can refuse this row.
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO t (id, a) VALUES ('2', 'x')")), DatabaseException);
  // No row of t has the id 'nenhum', so the foreign key must refuse it.
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO filho VALUES ('f', 'nenhum')")), DatabaseException);
  // The accepted counterpart: id '1' exists, so the reference resolves to the table as it is now
  // and does not simply refuse everything.
  db->execute(QStringLiteral("INSERT INTO filho VALUES ('f', '1')"));
}

// Inside a transaction the recreation is part of it: rolled back with it.
TEST(ColumnAddTest, ARecreationInsideATransactionRollsBackWithIt) {
  const auto preparo = preparoDoTeste();
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("CREATE TABLE t (a TEXT)"));
  // The callback throws after the ALTER TABLE has run, so the column exists when the rollback
  // begins, and the exception must still reach the caller as a runtime_error.
  EXPECT_THROW(db->transaction([](DatabaseTransaction& tx) {
    tx.execute(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"));
    throw std::runtime_error("desistiu");
  }),
               std::runtime_error);
  // Column b is gone again, whichever way it had been added.
  EXPECT_EQ(colunasDe(*db, QStringLiteral("t")), QStringLiteral("a TEXT 0  0"));
}

// The rows of a referenced table are copied only where the keys can be switched off around the
// drop, which would otherwise delete the referencing rows: between transactions, and inside one
// only when they are off already. The keys are on again afterwards.
TEST(ColumnAddTest, RowsAreCopiedOnlyWhereTheDropCannotCascade) {
  const auto preparo = preparoDoTeste();
  // Hides the file's wider Caso inside this test. The field chaves is both the foreign key setting
  // before the change and the one expected after it.
  struct Caso {
    const char* nome;
    bool emTransacao;
    bool chaves;
    bool recriada;
  };
  for (const Caso& c : {Caso{"between transactions", false, true, true}, Caso{"in a transaction", true, true, false},
                        Caso{"in a transaction, keys off", true, false, true}}) {
    SCOPED_TRACE(c.nome);
    auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
    db->execute(QStringLiteral("PRAGMA foreign_keys = %1").arg(c.chaves ? 1 : 0));
    db->execute(QStringLiteral("CREATE TABLE pai (id TEXT PRIMARY KEY)"));
    db->execute(QStringLiteral("CREATE TABLE filho (id TEXT, pai_id TEXT REFERENCES pai(id) ON DELETE CASCADE)"));
    db->execute(QStringLiteral("INSERT INTO pai VALUES ('p')"));
    db->execute(QStringLiteral("INSERT INTO filho VALUES ('f', 'p')"));
    // Finds the catalogue entry of pai. Since filho is created after it, a recreated pai cannot
    // come back to the rowid it had.
    const auto entrada = [&] {
      return db->firstIntValue(QStringLiteral("SELECT rowid FROM sqlite_master WHERE name = 'pai'")).value_or(-1);
    };
    const qint64 antes = entrada();
    const QString alter = QStringLiteral("ALTER TABLE pai ADD COLUMN nome TEXT DEFAULT 'n'");
    if (c.emTransacao) {
      db->transaction([&](DatabaseTransaction& tx) { tx.execute(alter); });
    } else {
      db->execute(alter);
    }
    EXPECT_EQ(entrada() != antes, c.recriada);
    // ON DELETE CASCADE would have taken this row along if pai had been dropped with the keys on.
    EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM filho")), 1);
    // The row that was there before reads the new column's default on either path.
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT nome FROM pai")).value(0).value(QStringLiteral("nome")).toString(),
              QStringLiteral("n"));
    EXPECT_EQ(db->firstIntValue(QStringLiteral("PRAGMA foreign_keys")), c.chaves ? 1 : 0);
  }
}

// A text is taken whole or not at all: parse gives the column definitions of one table, or nothing
// as soon as one statement does not fit.
TEST(ColumnAddTest, OnlyAddColumnStatementsOfOneTableAreTaken) {
  EXPECT_TRUE(SqliteColumnAdd::parse(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT;")));
  // the database object asks parse only about texts that start with ALTER: none it takes is left out
  for (const char* tomado : {"ALTER TABLE t ADD COLUMN b TEXT", " \n\t alter table t add b TEXT;",
                             "\vAlter Table \"t\" ADD COLUMN b TEXT; ALTER TABLE t ADD c TEXT"}) {
    // Both questions are put to the same text, because a text parse takes but startsWithAlter
    // turns down would never reach parse. Leading blanks, a vertical tab among them, and any
    // capitals must pass both.
    EXPECT_TRUE(SqliteColumnAdd::parse(QString::fromLatin1(tomado))) << tomado;
    EXPECT_TRUE(SqliteColumnAdd::startsWithAlter(QString::fromLatin1(tomado))) << tomado;
  }
  for (const char* outro : {"CREATE TABLE t (a)", "-- ALTER\nALTER TABLE t ADD b", "", "ALTE"})
    EXPECT_FALSE(SqliteColumnAdd::startsWithAlter(QString::fromLatin1(outro))) << outro;
  // The semicolon inside 'a;b' does not end a statement, and t and T are the same table to SQLite.
  const auto varias = SqliteColumnAdd::parse(
      QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'a;b'; ALTER TABLE T ADD c INTEGER DEFAULT 0;"));
  ASSERT_TRUE(varias);
  // Each definition comes without the COLUMN keyword and without the closing semicolon, in the
  // order of the text.
  EXPECT_EQ(varias->columnDefinitions,
            QStringList({QStringLiteral("b TEXT DEFAULT 'a;b'"), QStringLiteral("c INTEGER DEFAULT 0")}));
  // Each of these has one thing that does not fit: another kind of statement or another table
  // after a good start, a schema before the name, a trailing comment, a literal that never closes
  // and so swallows the DROP, a generated column, or no ALTER TABLE at all.
  for (const char* outro :
       {"ALTER TABLE t ADD COLUMN b TEXT; DROP TABLE x",
        "ALTER TABLE t ADD COLUMN b TEXT; ALTER TABLE u ADD COLUMN c TEXT", "ALTER TABLE main.t ADD COLUMN b TEXT",
        "ALTER TABLE t RENAME COLUMN a TO b", "ALTER TABLE t ADD COLUMN b TEXT -- nota",
        "ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'sem fim; DROP TABLE x", "ALTER TABLE t ADD COLUMN b AS (a || 'x')",
        "SELECT 'ALTER TABLE t ADD COLUMN b'", ";"}) {
    EXPECT_FALSE(SqliteColumnAdd::parse(QString::fromLatin1(outro))) << outro;
  }
}

// Lists the catalogue of a whole database in the same form as Resultado::esquema. The escaped
// underscore stands for itself, so only names that really start with sqlite_stat are left out.
QStringList estrutura(SqliteDatabase& db) {
  QStringList out;
  // the planner's statistics are SQLite's own, kept when the close's optimize finds them worth it
  for (const DbRow& row :
       db.rawQuery(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT "
                                  "LIKE 'sqlite\\_stat%' ESCAPE '\\' ORDER BY type, name")))
    out.append(QStringLiteral("%1 %2 %3: %4")
                   .arg(row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("name")).toString(),
                        row.value(QStringLiteral("tbl_name")).toString(), row.value(QStringLiteral("sql")).toString()));
  return out;
}

using ColumnAddPassTest = SchemaTest;

// Every row of every table, with the values a creation makes anew each time (ids, instants,
// password hashes) masked, sorted.
QStringList conteudoComparavel(SqliteDatabase& db) {
  // Three patterns: hyphenated hex ids, dates with an optional time, fraction and zone, and
  // argon2id hashes. The last stops before the quote that closes the value, so
  // text:'$argon2id$...' becomes text:'<v>' and the rest of the row is still compared.
  static const QRegularExpression volateis(
      QStringLiteral(R"([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})"
                     R"(|\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?)"
                     R"(|\$argon2id\$[^']*)"));
  QStringList out;
  for (QString linha : conteudoDe(db)) out.append(linha.replace(volateis, QStringLiteral("<v>")));
  // Sorted after the masking, because tables without rowid were read in the order of values that
  // are now hidden.
  out.sort();
  return out;
}

// A new installation's first start (one transaction for its structure work, foreign keys off
// meanwhile, empty and small tables recreated with their new columns, several columns at once)
// ends with the structure (every table's statement, so its columns in order with their types;
// indexes, triggers, views) and the rows that the work statement by statement, with foreign
// keys on and SQLite's own ALTER TABLE, gives.
TEST_F(ColumnAddPassTest, ANewFilesFirstStartEndsAsStatementByStatementWithSqlitesOwnAlterTable) {
  const QString primeira = dir_.filePath(QStringLiteral("primeira.db"));
  BancoModelo::usarCopia(primeira);  // the program's own first start, made once per build
  // The helper's database and the process's memory of checked files are dropped before the copy is
  // opened, so nothing left over from making it decides what this open does.
  DatabaseHelper::instance().close();
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto recriando = DatabaseHelper::openLocal(primeira);

  // Both switches are static and so hold for every database of the process. They are off only
  // while the comparison file is built, and must be on again before anything else is opened or
  // later tests would run without them.
  SqliteDatabase::setColumnAddByRecreation(false);
  ArquivoNovo::setEmUmaTransacao(false);
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto alterando = DatabaseHelper::openLocal(dir_.filePath(QStringLiteral("alterando.db")));
  // The process that creates a file leaves the column pass to a later one, so the pass is forced
  // here.
  DatabaseMigrations::ensureColumnsExist(*alterando, true);
  SqliteDatabase::setColumnAddByRecreation(true);
  ArquivoNovo::setEmUmaTransacao(true);
  // opened again, as the copy of the model is (the open's own indexes on the pass's columns)
  alterando->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
  alterando = DatabaseHelper::openLocal(dir_.filePath(QStringLiteral("alterando.db")));
  const QStringList esperado = estrutura(*alterando);
  const QStringList obtido = estrutura(*recriando);
  // Two empty or cut-off lists would agree with each other; the floor makes sure there is
  // something to compare.
  EXPECT_GT(esperado.size(), 500);
  // named one by one: a list this long prints nothing readable
  const QSet<QString> a(esperado.begin(), esperado.end()), b(obtido.begin(), obtido.end());
  for (const QString& falta : a - b) ADD_FAILURE() << "só com ALTER TABLE: " << falta.toStdString();
  for (const QString& sobra : b - a) ADD_FAILURE() << "só recriando: " << sobra.toStdString();
  const QStringList linhasEsperadas = conteudoComparavel(*alterando);
  const QStringList linhasObtidas = conteudoComparavel(*recriando);
  // The municipalities alone bring 5570 rows to a complete file.
  EXPECT_GT(linhasEsperadas.size(), 5000);
  const QSet<QString> c(linhasEsperadas.begin(), linhasEsperadas.end()), d(linhasObtidas.begin(), linhasObtidas.end());
  for (const QString& falta : c - d) ADD_FAILURE() << "linha só com ALTER TABLE: " << falta.left(300).toStdString();
  for (const QString& sobra : d - c) ADD_FAILURE() << "linha só recriando: " << sobra.left(300).toStdString();
  // The sets above drop repeated lines, and rows may well be equal once masked. The sizes show a
  // row too many or too few among them.
  EXPECT_EQ(linhasObtidas.size(), linhasEsperadas.size());
  // the base tables' later columns, added a run of one table's at once, are all there
  for (const BaseSchemaDdl::AddedColumn& col : BaseSchemaDdl::addedColumns()) {
    EXPECT_TRUE(DatabaseMigrations::_getTableColumns(*recriando, QString::fromLatin1(col.table))
                    .contains(QString::fromLatin1(col.column).toLower()))
        << col.table << "." << col.column;
  }
  // The first start switches the keys off for its structure work, so this shows that the opened
  // database has them back.
  EXPECT_EQ(recriando->firstIntValue(QStringLiteral("PRAGMA foreign_keys")), 1);
  DatabaseHelper::instance().close();
}

}  // namespace
