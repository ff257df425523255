#include "core/database/sqlite/sqlite_column_add.h"
#include "schema_fixture.h"

#include <sqlite3.h>

namespace {

struct Resultado {
  QString erro;         // empty: the ALTER TABLE went through
  QStringList esquema;  // every entry of sqlite_master but the table's own rowid
  QString colunas;
  qint64 linhas = 0;
  qint64 rowidDaTabela = 0;
};

QString colunasDe(SqliteDatabase& db, const QString& tabela) {
  QStringList out;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                                   "pragma_table_info(?) ORDER BY cid"),
                                    {tabela})) {
    out.append(QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("type")).toString(),
                        r.value(QStringLiteral("notnull")).toString(), r.value(QStringLiteral("dflt_value")).toString(),
                        r.value(QStringLiteral("pk")).toString()));
  }
  return out.join(QLatin1Char('|'));
}

// The statements in a new in-memory file, then the ALTER TABLE: through the database object
// (which may recreate the table) or straight to SQLite.
Resultado aplicar(const QStringList& preparo, const QString& alter, const QString& tabela, bool peloObjeto) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  for (const QString& sql : preparo) db->execute(sql);
  // a table made after it: a recreated table's entry lands past this one's
  db->execute(QStringLiteral("CREATE TABLE depois (x TEXT)"));
  Resultado r;
  if (peloObjeto) {
    try {
      db->execute(alter);
    } catch (const std::exception& e) {
      r.erro = QString::fromUtf8(e.what()).section(QStringLiteral(" (SQL:"), 0, 0);
    }
  } else {
    char* err = nullptr;
    if (sqlite3_exec(db->handle(), alter.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
      r.erro = QString::fromUtf8(err);
    sqlite3_free(err);
  }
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
  return r;
}

struct Caso {
  const char* nome;
  QStringList preparo;
  QString alter;
  bool recriada;  // whether the database object takes the recreation for it
};

// Whatever path the database object takes, the file ends exactly as SQLite's own ALTER TABLE
// leaves it: the same stored statements, columns, rows and error.
TEST(ColumnAddTest, AnAddedColumnLeavesTheFileAsSqlitesOwnAlterTable) {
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
      {"a table holding a row",
       {QStringLiteral("CREATE TABLE t (a TEXT)"), QStringLiteral("INSERT INTO t VALUES ('1')")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'd'"),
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
      {"refused: a virtual table",
       {QStringLiteral("CREATE VIRTUAL TABLE t USING fts5(a)")},
       QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"),
       false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Resultado sqlite = aplicar(c.preparo, c.alter, QStringLiteral("t"), false);
    const Resultado nosso = aplicar(c.preparo, c.alter, QStringLiteral("t"), true);
    EXPECT_EQ(nosso.erro, sqlite.erro);
    EXPECT_EQ(nosso.esquema, sqlite.esquema);
    EXPECT_EQ(nosso.colunas, sqlite.colunas);
    EXPECT_EQ(nosso.linhas, sqlite.linhas);
    // recreated, the table's entry is written anew at the end of the catalogue
    EXPECT_EQ(nosso.rowidDaTabela != sqlite.rowidDaTabela, c.recriada)
        << nosso.rowidDaTabela << " " << sqlite.rowidDaTabela;
  }
}

// The trigger made again still fires, the index still serves, and a foreign key into the
// recreated table still holds.
TEST(ColumnAddTest, ARecreatedTableKeepsItsTriggersIndexesAndReferences) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  db->execute(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, a TEXT)"));
  db->execute(QStringLiteral("CREATE TABLE filho (id TEXT PRIMARY KEY, t_id TEXT REFERENCES t(id))"));
  db->execute(QStringLiteral("CREATE UNIQUE INDEX idx_t_a ON t (a)"));
  db->execute(QStringLiteral("CREATE TABLE log (x TEXT)"));
  db->execute(QStringLiteral("CREATE TRIGGER trg_t AFTER INSERT ON t BEGIN INSERT INTO log VALUES (NEW.b); END"));
  db->execute(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'novo'"));
  db->execute(QStringLiteral("INSERT INTO t (id, a) VALUES ('1', 'x')"));
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT x FROM log")).value(0).value(QStringLiteral("x")).toString(),
            QStringLiteral("novo"));
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO t (id, a) VALUES ('2', 'x')")), DatabaseException);
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO filho VALUES ('f', 'nenhum')")), DatabaseException);
  db->execute(QStringLiteral("INSERT INTO filho VALUES ('f', '1')"));
}

// Inside a transaction the recreation is part of it: rolled back with it.
TEST(ColumnAddTest, ARecreationInsideATransactionRollsBackWithIt) {
  auto db = SqliteDatabase::open(QStringLiteral(":memory:"));
  db->execute(QStringLiteral("CREATE TABLE t (a TEXT)"));
  EXPECT_THROW(db->transaction([](DatabaseTransaction& tx) {
    tx.execute(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"));
    throw std::runtime_error("desistiu");
  }),
               std::runtime_error);
  EXPECT_EQ(colunasDe(*db, QStringLiteral("t")), QStringLiteral("a TEXT 0  0"));
}

TEST(ColumnAddTest, OnlyALoneAddColumnStatementIsTaken) {
  EXPECT_TRUE(SqliteColumnAdd::parse(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT;")));
  for (const char* outro : {"ALTER TABLE t ADD COLUMN b TEXT; DROP TABLE x", "ALTER TABLE main.t ADD COLUMN b TEXT",
                            "ALTER TABLE t RENAME COLUMN a TO b", "ALTER TABLE t ADD COLUMN b TEXT -- nota",
                            "ALTER TABLE t ADD COLUMN b AS (a || 'x')", "SELECT 'ALTER TABLE t ADD COLUMN b'"}) {
    EXPECT_FALSE(SqliteColumnAdd::parse(QString::fromLatin1(outro))) << outro;
  }
}

QStringList estrutura(SqliteDatabase& db) {
  QStringList out;
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY "
                                                     "type, name")))
    out.append(QStringLiteral("%1 %2 %3: %4")
                   .arg(row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("name")).toString(),
                        row.value(QStringLiteral("tbl_name")).toString(), row.value(QStringLiteral("sql")).toString()));
  return out;
}

using ColumnAddPassTest = SchemaTest;

// A new file's whole column pass, where most columns reach empty tables, ends with the structure
// (every table's statement, so its columns in order with their types; indexes, triggers, views)
// and the seeded rows that SQLite's own ALTER TABLE gives.
TEST_F(ColumnAddPassTest, ANewFilesPassEndsAsWithSqlitesOwnAlterTable) {
  auto recriando = BancoModelo::abrirCriadoComColunas(dir_.filePath(QStringLiteral("recriando.db")));
  SqliteDatabase::setColumnAddByRecreation(false);
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto alterando = DatabaseHelper::openLocal(dir_.filePath(QStringLiteral("alterando.db")));
  DatabaseMigrations::ensureColumnsExist(*alterando, true);
  SqliteDatabase::setColumnAddByRecreation(true);
  // opened again, as the copy of the model is (the open's own indexes on the pass's columns)
  alterando->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
  alterando = DatabaseHelper::openLocal(dir_.filePath(QStringLiteral("alterando.db")));
  const QStringList esperado = estrutura(*alterando);
  const QStringList obtido = estrutura(*recriando);
  EXPECT_GT(esperado.size(), 500);
  // named one by one: a list this long prints nothing readable
  const QSet<QString> a(esperado.begin(), esperado.end()), b(obtido.begin(), obtido.end());
  for (const QString& falta : a - b) ADD_FAILURE() << "só com ALTER TABLE: " << falta.toStdString();
  for (const QString& sobra : b - a) ADD_FAILURE() << "só recriando: " << sobra.toStdString();
  for (const QString& tabela : tableNames(*alterando)) {
    const QString contar = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(tabela);
    EXPECT_EQ(count(*recriando, contar), count(*alterando, contar)) << tabela.toStdString();
  }
}

}  // namespace
