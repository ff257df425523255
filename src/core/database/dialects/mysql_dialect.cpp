/*
 * Turns the program's SQLite SQL into MySQL's and reads table structure from information_schema.
 * translateSql passes the statement through a chain of text rewrites, each taking the previous
 * one's result: column types first, then the insert forms, dates, casts and limits. The order
 * matters, because several rules look for words that a broader rule would already have replaced.
 * Statements that are not inserts leave translateInsert unchanged.
 */
#include "core/database/dialects/mysql_dialect.h"

#include "core/database/dialects/server_type_map.h"
#include "core/database/dialects/sql_text.h"
#include "core/database/dialects/translation_steps.h"

#include <QRegularExpression>

using namespace TranslationSteps;

DatabaseType MySqlDialect::type() const { return DatabaseType::mysql; }

QString MySqlDialect::getListTablesQuery() const {
  return QStringLiteral(
      "SELECT table_name AS name FROM information_schema.tables WHERE table_schema = DATABASE() AND table_type = "
      "'BASE TABLE' ORDER BY table_name;");
}

// `table` is bound twice, first for the primary-key subquery and then for the column list, in the
// order the two ? stand. cid counts from 0 because ORDINAL_POSITION starts at 1. pk is the
// column's place in the primary key and 0 outside it: a key (a, b) gives 1 and 2.
DialectQuery MySqlDialect::getTableInfoQuery(const QString& table) const {
  return {
      QStringLiteral("SELECT c.ORDINAL_POSITION - 1 AS cid, c.COLUMN_NAME AS name, c.DATA_TYPE AS type, "
                     "CASE WHEN c.IS_NULLABLE = 'NO' THEN 1 ELSE 0 END AS `notnull`, c.COLUMN_DEFAULT AS dflt_value, "
                     "COALESCE((SELECT s.SEQ_IN_INDEX FROM information_schema.STATISTICS s WHERE s.TABLE_SCHEMA = "
                     "DATABASE() AND s.TABLE_NAME = ? AND s.INDEX_NAME = 'PRIMARY' AND s.COLUMN_NAME = "
                     "c.COLUMN_NAME), 0) AS pk FROM information_schema.COLUMNS c WHERE c.TABLE_SCHEMA = DATABASE() AND "
                     "c.TABLE_NAME = ? AND c.EXTRA NOT LIKE '%GENERATED%' ORDER BY c.ORDINAL_POSITION"),
      // a generated column (a partial key's condition) is the server's own, never written
      // the schema and table given as constants: matched against the outer row, the server
      // reads the statistics of every table of every database for each column
      {table, table}};
}

// The primary key comes along under the name PRIMARY, since its index is unique too. A key over
// two columns gives two rows with the same key_name and seq 1 and 2.
DialectQuery MySqlDialect::getUniqueKeysQuery(const QString& table) const {
  return {QStringLiteral("SELECT INDEX_NAME AS key_name, COLUMN_NAME AS column_name, SEQ_IN_INDEX AS seq "
                         "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                         "AND NON_UNIQUE = 0 ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
          {table}};
}

QString MySqlDialect::mapDataType(const QString& sqliteType) const {
  return ServerTypeMap::map(sqliteType, {"LONGTEXT", "LONGBLOB", "DECIMAL(15, 4)", "DOUBLE", "TINYINT(1)"});
}

// A name already in backquotes is returned as it is, so quoting twice does no harm. Otherwise
// SQLite's double quotes are dropped and inner backquotes doubled: "nome" becomes `nome`.
QString MySqlDialect::quoteIdentifier(const QString& name) const {
  if (name.size() >= 2 && name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`'))) return name;
  QString n = name;
  n.remove(QLatin1Char('"'));
  n.replace(QLatin1Char('`'), QStringLiteral("``"));
  return QLatin1Char('`') + n + QLatin1Char('`');
}

namespace {

// A no-op update on a duplicate key: skips only the duplicate, unlike INSERT IGNORE,
// which would also turn NOT NULL, foreign-key and truncation errors into warnings.
QString noOpOnDuplicate(const SqlText::InsertStatement& st) {
  // The clause has to name a column, so without a column list nothing is appended and a duplicate
  // raises its error. Columns (id, nome) give ON DUPLICATE KEY UPDATE id = id.
  if (st.columns.isEmpty()) return {};
  const QString c = st.columns.first();
  return QStringLiteral(" ON DUPLICATE KEY UPDATE %1 = %1").arg(c);
}

QString translateInsert(const QString& s) {
  auto st = SqlText::parseInsert(s);
  if (!st) return s;
  static const QRegularExpression head(QStringLiteral(R"(^(\s*)INSERT\s+OR\s+(\w+)\s+INTO\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
  bool semi = false;
  // The semicolon comes off so that a clause can be appended inside the statement; `end` puts it
  // back if there was one.
  QString body = SqlText::stripFinalSemicolon(s, &semi);
  const QString end = semi ? QStringLiteral(";") : QString();
  if (st->orAction == QLatin1String("REPLACE")) {
    // MySQL's REPLACE deletes the rows that clash on the primary key or any unique key
    // and inserts, in one statement: SQLite's semantics.
    body.replace(head, QStringLiteral("\\1REPLACE INTO"));
    return body + end;
  }
  if (!st->orAction.isEmpty()) body.replace(head, QStringLiteral("\\1INSERT INTO"));
  if (auto oc = SqlText::parseOnConflict(st->tail)) {
    // Cuts the ON CONFLICT clause by length, which works only while `tail` is the exact end of
    // `body`; the semicolon must already be gone.
    body = body.left(body.size() - st->tail.size()).trimmed();
    if (oc->doNothing) return body + noOpOnDuplicate(*st) + end;
    // SET nome = excluded.nome becomes nome = VALUES(nome), MySQL's name for the value the insert
    // tried to write. The conflict target is not carried over, as ON DUPLICATE KEY UPDATE names no
    // key.
    static const QRegularExpression excluded(QStringLiteral(R"(\bexcluded\.("?\w+"?))"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString sets = oc->assignments;
    sets.replace(excluded, QStringLiteral("VALUES(\\1)"));
    return body + QStringLiteral(" ON DUPLICATE KEY UPDATE ") + sets + end;
  }
  if (st->orAction == QLatin1String("IGNORE")) return body + noOpOnDuplicate(*st) + end;
  return body + end;
}

}  // namespace

QString MySqlDialect::translateSql(const QString& sql) const {
  QString s = sql;
  // The whole phrase goes before the bare word: the next rule consumes the AUTOINCREMENT that this
  // one looks for.
  s = replaceInCode(s, QStringLiteral(R"(\b(?:INTEGER|BIGINT)\s+PRIMARY\s+KEY\s+AUTOINCREMENT\b)"),
                    QStringLiteral("BIGINT AUTO_INCREMENT PRIMARY KEY"));
  s = replaceInCode(s, QStringLiteral(R"(\bAUTOINCREMENT\b)"), QStringLiteral("AUTO_INCREMENT"));
  s = replaceInCode(s, QStringLiteral(R"(\bBLOB\b)"), QStringLiteral("LONGBLOB"));
  if (isTableDdl(s)) {
    // a TEXT column cannot be a key on MySQL without a length
    s = retypeKeyTextColumns(s, QStringLiteral("VARCHAR(255)"));
    // Restricted to table DDL, so that an INTEGER inside a query's CAST is still there for the
    // SIGNED rule below.
    s = replaceInCode(s, QStringLiteral(R"(\bINTEGER\b)"), QStringLiteral("BIGINT"));
    s = replaceInCode(s, QStringLiteral(R"(\bREAL\b)"), QStringLiteral("DOUBLE"));
    // The lookahead spares DATETIME followed by a parenthesis, which is a function call. The
    // column is text because formatValue sends date-times as ISO text.
    s = replaceInCode(s, QStringLiteral(R"(\bDATETIME\b(?!\s*\())"), QStringLiteral("VARCHAR(64)"));
  }
  s = translateInsert(s);
  s = rewriteStrftime(
      s,
      [](QChar t) -> QString {
        switch (t.unicode()) {
          case 'Y':
            return QStringLiteral("%Y");
          case 'm':
            return QStringLiteral("%m");
          case 'd':
            return QStringLiteral("%d");
          case 'H':
            return QStringLiteral("%H");
          // In DATE_FORMAT %M is the month's name, so minutes need %i: '%H:%M' comes out as
          // '%H:%i'.
          case 'M':
            return QStringLiteral("%i");
          case 'S':
            return QStringLiteral("%s");
          case '%':
            return QStringLiteral("%%");
          default:
            return QString();
        }
      },
      QStringLiteral("UTC_TIMESTAMP()"),
      [](const QString& fmt, const QString& value) { return QStringLiteral("DATE_FORMAT(%1, '%2')").arg(value, fmt); });
  // Both replacements yield UTC text, not date values: ten characters for the date, nineteen with
  // the time.
  s = replaceAll(s, QString::fromLatin1(kDateNow), QStringLiteral("DATE_FORMAT(UTC_TIMESTAMP(), '%Y-%m-%d')"));
  s = replaceAll(s, QString::fromLatin1(kDateTimeNow),
                 QStringLiteral("DATE_FORMAT(UTC_TIMESTAMP(), '%Y-%m-%d %H:%i:%s')"));
  // MySQL's CAST accepts neither TEXT nor INTEGER as a target: CAST(x AS INTEGER) becomes CAST(x
  // AS SIGNED).
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+TEXT\s*\))"), QStringLiteral("AS CHAR)"));
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+INTEGER\s*\))"), QStringLiteral("AS SIGNED)"));
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+REAL\s*\))"), QStringLiteral("AS DOUBLE)"));
  // MySQL rejects a negative limit. 2^64 - 1 means every row and leaves a LIMIT in place for an
  // OFFSET that follows, which MySQL does not accept alone.
  s = replaceInCode(s, QStringLiteral(R"(\bLIMIT\s+-1\b)"), QStringLiteral("LIMIT 18446744073709551615"));
  return s;
}
