/*
 * Pins down how statements written in SQLite's dialect are rewritten for PostgreSQL, MySQL and SQL
 * Server, and that SQLite gets them back untouched. The translation tests feed pairs of source and
 * expected text to one helper, which asks the dialect chosen by database type for its version. The
 * remaining tests cover the rest of the dialect's work: catalogue queries, column types,
 * identifier quoting, and the conversion of arguments and result rows. No connection is opened, so
 * they check the text and values produced and not whether a server accepts them.
 */
#include <gtest/gtest.h>

#include "core/database/dialects/database_dialect.h"

#include <QTimeZone>

namespace {

// One statement as the program writes it and the exact text the dialect must return, spacing
// included.
struct Case {
  const char* sqlite;
  const char* expected;
};

void expectTranslations(DatabaseType type, std::initializer_list<Case> cases) {
  const DatabaseDialect& d = DatabaseDialect::forType(type);
  for (const Case& c : cases) {
    // Compared as std::string so that a failure prints both statements as readable text; the
    // source is added because the expected text alone may not show which case failed. A mismatch
    // does not stop the remaining cases.
    EXPECT_EQ(d.translateSql(QString::fromUtf8(c.sqlite)).toStdString(), std::string(c.expected)) << "de: " << c.sqlite;
  }
}

}  // namespace

// Placeholders are numbered from left to right and a question mark inside a quoted literal is not
// counted, so the third one in the first case becomes $2. LIKE turns into ILIKE because
// PostgreSQL's LIKE is case-sensitive while SQLite's ignores ASCII case. The alias totalVendas
// gains quotes because PostgreSQL folds unquoted names to lower case, and a lookup by the original
// name would then miss; the lower-case alias total needs none. The column blobby shows that types
// are matched as whole words.
TEST(DialectTranslation, PostgreSQL) {
  expectTranslations(
      DatabaseType::postgresql,
      {
          {"SELECT * FROM t WHERE a = ? AND b = '?' AND c = ?", "SELECT * FROM t WHERE a = $1 AND b = '?' AND c = $2"},
          {"CREATE TABLE IF NOT EXISTS x (id INTEGER PRIMARY KEY AUTOINCREMENT, foto BLOB, v REAL, n INTEGER)",
           "CREATE TABLE IF NOT EXISTS x (id SERIAL PRIMARY KEY, foto BYTEA, v DOUBLE PRECISION, n BIGINT)"},
          {"CREATE TABLE y (id BIGINT PRIMARY KEY AUTOINCREMENT, blobby TEXT)",
           "CREATE TABLE y (id BIGSERIAL PRIMARY KEY, blobby TEXT)"},
          {"INSERT OR IGNORE INTO t (id, nome) VALUES (?, ?);",
           "INSERT INTO t (id, nome) VALUES ($1, $2) ON CONFLICT DO NOTHING;"},
          {"INSERT OR IGNORE INTO t (id) VALUES (?) ON CONFLICT (id) DO NOTHING",
           "INSERT INTO t (id) VALUES ($1) ON CONFLICT (id) DO NOTHING"},
          // never the silent DO NOTHING: the connection deletes the clashing rows first
          {"INSERT OR REPLACE INTO t (id, nome) VALUES (?, ?)", "INSERT INTO t (id, nome) VALUES ($1, $2)"},
          {"INSERT INTO t (id, nome) VALUES (?, ?) ON CONFLICT(id) DO UPDATE SET nome = excluded.nome",
           "INSERT INTO t (id, nome) VALUES ($1, $2) ON CONFLICT(id) DO UPDATE SET nome = excluded.nome"},
          {"SELECT IFNULL(SUM(v), 0), ifnull (x, '') FROM t", "SELECT COALESCE(SUM(v), 0), COALESCE(x, '') FROM t"},
          {"SELECT strftime('%Y-%m', data) AS mes FROM t",
           "SELECT TO_CHAR(CAST(data AS TIMESTAMP), 'YYYY-MM') AS mes FROM t"},
          {"SELECT strftime('%Y-%m-%d %H:%M:%S', 'now')", "SELECT TO_CHAR(NOW(), 'YYYY-MM-DD HH24:MI:SS')"},
          {"SELECT date('now'), datetime( \"now\" ), datetime('now')",
           "SELECT TO_CHAR(CURRENT_DATE, 'YYYY-MM-DD'), TO_CHAR(NOW(), 'YYYY-MM-DD HH24:MI:SS'), TO_CHAR(NOW(), "
           "'YYYY-MM-DD HH24:MI:SS')"},
          {"SELECT * FROM t WHERE nome LIKE ? AND x NOT like 'a LIKE b' AND y ILIKE 'b'",
           "SELECT * FROM t WHERE nome ILIKE $1 AND x NOT ILIKE 'a LIKE b' AND y ILIKE 'b'"},
          {"SELECT CAST(numero AS TEXT), CAST(d AS REAL) FROM t",
           "SELECT CAST(numero AS TEXT), CAST(d AS DOUBLE PRECISION) FROM t"},
          {"SELECT * FROM t LIMIT -1 OFFSET 5", "SELECT * FROM t LIMIT ALL OFFSET 5"},
          {"SELECT COUNT(*) AS totalVendas, x AS total FROM t",
           "SELECT COUNT(*) AS \"totalVendas\", x AS total FROM t"},
          {"ALTER TABLE t ADD COLUMN n INTEGER DEFAULT 0", "ALTER TABLE t ADD COLUMN n BIGINT DEFAULT 0"},
          {"SELECT name FROM sqlite_master WHERE type='table' AND name=?",
           "SELECT name FROM sqlite_master WHERE type='table' AND name=$1"},
      });
}

// MySQL cannot index a TEXT column without a prefix length, so columns in a primary key, a UNIQUE
// list or a reference become VARCHAR(255), while obs, which is in none of them, stays TEXT.
// Assigning id to itself leaves the existing row as it was. Minutes change from %M to %i, since %M
// is the month's name in DATE_FORMAT. An OFFSET needs a LIMIT here, so "no limit" is written as
// the largest unsigned 64-bit number.
TEST(DialectTranslation, MySql) {
  expectTranslations(
      DatabaseType::mysql,
      {
          {"SELECT * FROM t WHERE a = ? AND b = '?'", "SELECT * FROM t WHERE a = ? AND b = '?'"},
          {"CREATE TABLE IF NOT EXISTS x (id INTEGER PRIMARY KEY AUTOINCREMENT, foto BLOB, v REAL, n INTEGER)",
           "CREATE TABLE IF NOT EXISTS x (id BIGINT AUTO_INCREMENT PRIMARY KEY, foto LONGBLOB, v DOUBLE, n BIGINT)"},
          {"CREATE TABLE IF NOT EXISTS x (id TEXT PRIMARY KEY, a TEXT NOT NULL, b TEXT, obs TEXT, UNIQUE(a, b))",
           "CREATE TABLE IF NOT EXISTS x (id VARCHAR(255) PRIMARY KEY, a VARCHAR(255) NOT NULL, b VARCHAR(255), obs "
           "TEXT, UNIQUE(a, b))"},
          {"CREATE TABLE f (id TEXT PRIMARY KEY, x_id TEXT REFERENCES x(id))",
           "CREATE TABLE f (id VARCHAR(255) PRIMARY KEY, x_id VARCHAR(255) REFERENCES x(id))"},
          // never INSERT IGNORE: it would also swallow NOT NULL and foreign-key errors
          {"INSERT OR IGNORE INTO t (id, nome) VALUES (?, ?);",
           "INSERT INTO t (id, nome) VALUES (?, ?) ON DUPLICATE KEY UPDATE id = id;"},
          {"INSERT OR REPLACE INTO t (id, nome) VALUES (?, ?)", "REPLACE INTO t (id, nome) VALUES (?, ?)"},
          {"INSERT INTO t (id, nome, v) VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET nome = excluded.nome, v = "
           "excluded.v",
           "INSERT INTO t (id, nome, v) VALUES (?, ?, ?) ON DUPLICATE KEY UPDATE nome = VALUES(nome), v = VALUES(v)"},
          {"INSERT INTO t (id, nome) VALUES (?, ?) ON CONFLICT(id) DO NOTHING",
           "INSERT INTO t (id, nome) VALUES (?, ?) ON DUPLICATE KEY UPDATE id = id"},
          {"SELECT IFNULL(SUM(v), 0) FROM t", "SELECT IFNULL(SUM(v), 0) FROM t"},
          {"SELECT strftime('%Y-%m', data) AS mes, strftime('%H:%M:%S', 'now')",
           "SELECT DATE_FORMAT(data, '%Y-%m') AS mes, DATE_FORMAT(UTC_TIMESTAMP(), '%H:%i:%s')"},
          {"SELECT date('now'), datetime( \"now\" )",
           "SELECT DATE_FORMAT(UTC_TIMESTAMP(), '%Y-%m-%d'), DATE_FORMAT(UTC_TIMESTAMP(), '%Y-%m-%d %H:%i:%s')"},
          {"SELECT * FROM t WHERE nome LIKE ?", "SELECT * FROM t WHERE nome LIKE ?"},
          {"SELECT CAST(numero AS TEXT), CAST(c AS INTEGER), CAST(d AS REAL) FROM t",
           "SELECT CAST(numero AS CHAR), CAST(c AS SIGNED), CAST(d AS DOUBLE) FROM t"},
          {"SELECT * FROM t ORDER BY id LIMIT 10 OFFSET 20", "SELECT * FROM t ORDER BY id LIMIT 10 OFFSET 20"},
          {"SELECT * FROM t LIMIT -1 OFFSET 5", "SELECT * FROM t LIMIT 18446744073709551615 OFFSET 5"},
      });
}

// Creation is guarded by a catalogue lookup in place of IF NOT EXISTS. An ignored insert swallows
// errors 2601 and 2627 alone, the duplicate-key ones, and rethrows the rest. HOLDLOCK keeps the
// key range locked between MERGE's match test and its insert, so two sessions cannot both find the
// row absent. OFFSET and FETCH require an ORDER BY, hence ORDER BY (SELECT NULL) when the source
// has none, and a bare LIMIT gets OFFSET 0. Key text columns take NVARCHAR(255) because
// NVARCHAR(MAX) cannot be an index key.
TEST(DialectTranslation, SqlServer) {
  expectTranslations(
      DatabaseType::sqlServer,
      {
          {"SELECT * FROM t WHERE a = ? AND b = '?' AND c = ?",
           "SELECT * FROM t WHERE a = @P1 AND b = '?' AND c = @P2"},
          {"CREATE TABLE IF NOT EXISTS x (id INTEGER PRIMARY KEY AUTOINCREMENT, foto BLOB, v REAL, n INTEGER, ok "
           "BOOLEAN, obs TEXT)",
           "IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = 'x') CREATE TABLE x (id BIGINT IDENTITY(1,1) PRIMARY "
           "KEY, foto VARBINARY(MAX), v FLOAT, n BIGINT, ok BIT, obs NVARCHAR(MAX))"},
          {"CREATE TABLE IF NOT EXISTS x (id TEXT PRIMARY KEY, a TEXT, UNIQUE(a))",
           "IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = 'x') CREATE TABLE x (id NVARCHAR(255) PRIMARY KEY, a "
           "NVARCHAR(255), UNIQUE(a))"},
          {"CREATE INDEX IF NOT EXISTS idx_a ON t(a)",
           "IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = 'idx_a') CREATE INDEX idx_a ON t(a)"},
          {"ALTER TABLE t ADD COLUMN n INTEGER DEFAULT 0", "ALTER TABLE t ADD n BIGINT DEFAULT 0"},
          {"INSERT OR IGNORE INTO t (id, nome) VALUES (?, ?);",
           "BEGIN TRY INSERT INTO t (id, nome) VALUES (@P1, @P2); END TRY BEGIN CATCH IF ERROR_NUMBER() NOT IN (2601, "
           "2627) THROW; END CATCH"},
          {"INSERT OR REPLACE INTO t (id, nome) VALUES (?, ?)", "INSERT INTO t (id, nome) VALUES (@P1, @P2)"},
          {"INSERT INTO t (id, nome) VALUES (?, ?) ON CONFLICT(id) DO UPDATE SET nome = excluded.nome",
           "MERGE INTO t WITH (HOLDLOCK) AS target USING (SELECT @P1 AS id, @P2 AS nome) AS excluded ON (target.id = "
           "excluded.id) WHEN MATCHED THEN UPDATE SET nome = excluded.nome WHEN NOT MATCHED THEN INSERT (id, nome) "
           "VALUES (excluded.id, excluded.nome);"},
          {"SELECT IFNULL(SUM(v), 0) FROM t", "SELECT ISNULL(SUM(v), 0) FROM t"},
          {"SELECT strftime('%Y-%m', data) AS mes FROM t",
           "SELECT FORMAT(CAST(data AS DATETIME2), 'yyyy-MM') AS mes FROM t"},
          {"SELECT date('now'), datetime('now')",
           "SELECT CONVERT(NVARCHAR(10), GETUTCDATE(), 23), CONVERT(NVARCHAR(19), GETUTCDATE(), 120)"},
          {"SELECT CAST(numero AS TEXT), CAST(c AS INTEGER) FROM t",
           "SELECT CAST(numero AS NVARCHAR(MAX)), CAST(c AS BIGINT) FROM t"},
          {"SELECT * FROM t WHERE ativo = TRUE OR x = FALSE", "SELECT * FROM t WHERE ativo = 1 OR x = 0"},
          {"SELECT * FROM t ORDER BY id LIMIT 10 OFFSET 20",
           "SELECT * FROM t ORDER BY id OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY"},
          {"SELECT * FROM t LIMIT ?", "SELECT * FROM t ORDER BY (SELECT NULL) OFFSET 0 ROWS FETCH NEXT @P1 ROWS ONLY"},
          {"SELECT * FROM t LIMIT -1 OFFSET 5", "SELECT * FROM t ORDER BY (SELECT NULL) OFFSET 5 ROWS"},
      });
}

// The statement holds an OR REPLACE, which each of the other three dialects rewrites, plus a
// placeholder and a LIKE inside a comment; all must come back character for character.
TEST(DialectTranslation, SqliteIsUnchanged) {
  const QString sql = QStringLiteral("INSERT OR REPLACE INTO t (id) VALUES (?) -- LIKE ?");
  EXPECT_EQ(DatabaseDialect::forType(DatabaseType::sqlite).translateSql(sql), sql);
}

TEST(DialectCatalogue, TableNameIsBoundNotSpliced) {
  // The quote and parenthesis would close a string literal if the name were pasted into the query,
  // and DROP would then show up in its text.
  const QString hostile = QStringLiteral("x'); DROP TABLE produtos; --");
  for (DatabaseType t :
       {DatabaseType::sqlite, DatabaseType::postgresql, DatabaseType::mysql, DatabaseType::sqlServer}) {
    const DatabaseDialect& d = DatabaseDialect::forType(t);
    for (const DialectQuery& q : {d.getTableInfoQuery(hostile), d.getUniqueKeysQuery(hostile)}) {
      EXPECT_FALSE(q.sql.contains(QStringLiteral("DROP"))) << DatabaseTypes::code(t).toStdString();
      // Without this stop an empty argument list would let the loop below pass without checking
      // anything.
      ASSERT_FALSE(q.args.isEmpty()) << DatabaseTypes::code(t).toStdString();
      // A query may bind the name more than once; each argument must be the name exactly as given,
      // neither escaped nor shortened.
      for (const QVariant& a : q.args) EXPECT_EQ(a, QVariant(hostile)) << DatabaseTypes::code(t).toStdString();
    }
  }
}

TEST(DialectCatalogue, TypesAndQuoting) {
  struct TypeCase {
    const char* in;
    const char* pg;
    const char* my;
    const char* ms;
    const char* lite;
  };
  // The padded lower-case entry shows that case and surrounding spaces do not matter. Declared
  // sizes are not carried over: VARCHAR(20) becomes unbounded text, and NUMERIC(10,2) becomes a
  // fixed (15, 4) on the three servers and REAL on SQLite. DATETIME maps to a text type on all
  // four.
  const TypeCase cases[] = {
      {" integer ", "BIGINT", "BIGINT", "BIGINT", "INTEGER"},
      {"VARCHAR(20)", "TEXT", "LONGTEXT", "NVARCHAR(MAX)", "TEXT"},
      {"BLOB", "BYTEA", "LONGBLOB", "VARBINARY(MAX)", "BLOB"},
      {"NUMERIC(10,2)", "NUMERIC(15, 4)", "DECIMAL(15, 4)", "DECIMAL(15, 4)", "REAL"},
      {"REAL", "DOUBLE PRECISION", "DOUBLE", "FLOAT", "REAL"},
      {"BOOLEAN", "BOOLEAN", "TINYINT(1)", "BIT", "TEXT"},
      {"DATETIME", "TEXT", "LONGTEXT", "NVARCHAR(MAX)", "TEXT"},
  };
  for (const TypeCase& c : cases) {
    const QString in = QString::fromLatin1(c.in);
    EXPECT_EQ(DatabaseDialect::forType(DatabaseType::postgresql).mapDataType(in), QLatin1String(c.pg)) << c.in;
    EXPECT_EQ(DatabaseDialect::forType(DatabaseType::mysql).mapDataType(in), QLatin1String(c.my)) << c.in;
    EXPECT_EQ(DatabaseDialect::forType(DatabaseType::sqlServer).mapDataType(in), QLatin1String(c.ms)) << c.in;
    EXPECT_EQ(DatabaseDialect::forType(DatabaseType::sqlite).mapDataType(in), QLatin1String(c.lite)) << c.in;
  }
  const auto q = [](DatabaseType t, const char* n) {
    return DatabaseDialect::forType(t).quoteIdentifier(QString::fromUtf8(n)).toStdString();
  };
  // A quote inside the name is doubled, so it cannot end the identifier early.
  EXPECT_EQ(q(DatabaseType::postgresql, "a\"b"), "\"a\"\"b\"");
  // A name that arrives already quoted keeps a single pair.
  EXPECT_EQ(q(DatabaseType::postgresql, "\"ok\""), "\"ok\"");
  // The outer double quotes are removed even though MySQL quotes with backticks; only then is the
  // inner backtick doubled.
  EXPECT_EQ(q(DatabaseType::mysql, "\"a`b\""), "`a``b`");
  EXPECT_EQ(q(DatabaseType::mysql, "`ok`"), "`ok`");
  // Here inner brackets are dropped and not doubled, so a]b[ comes out as ab.
  EXPECT_EQ(q(DatabaseType::sqlServer, "\"a]b[\""), "[ab]");
  EXPECT_EQ(q(DatabaseType::sqlServer, "[ok]"), "[ok]");
}

TEST(DialectValues, ArgumentsAndRowsNormalised) {
  const DatabaseDialect& d = DatabaseDialect::forType(DatabaseType::postgresql);
  // One value of each kind a caller may bind; the checks below go by position, so a new value
  // belongs at the end.
  const QVariantList out =
      d.formatArguments({true, false, QDateTime(QDate(2024, 3, 1), QTime(10, 0), QTimeZone(-3 * 3600)), QVariant(), 5,
                         2.5, QByteArray("b")});
  EXPECT_EQ(out[0], QVariant(qlonglong(1)));
  EXPECT_EQ(out[1], QVariant(qlonglong(0)));
  // 10:00 at three hours behind UTC is 13:00 UTC, written with milliseconds and a Z so that stored
  // instants share one form.
  EXPECT_EQ(out[2].toString(), "2024-03-01T13:00:00.000Z");
  // A null stays an invalid QVariant and does not turn into zero or an empty string.
  EXPECT_FALSE(out[3].isValid());
  EXPECT_EQ(out[4].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(out[5].metaType().id(), QMetaType::Double);
  EXPECT_EQ(out[6].metaType().id(), QMetaType::QByteArray);
  // Rows get the same widening as arguments: signed and unsigned integers become 64-bit, float
  // becomes double and null stays null, so readers need not care which width a driver returned.
  const DbRow row = d.normalizeRow({{"i", int(3)}, {"u", uint(4)}, {"f", 1.5f}, {"n", QVariant()}});
  EXPECT_EQ(row["i"].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(row["u"].metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(row["f"].metaType().id(), QMetaType::Double);
  EXPECT_FALSE(row["n"].isValid());
}
