/*
 * Turns the program's SQLite SQL into T-SQL and reads table structure from INFORMATION_SCHEMA and
 * the sys catalogue. translateSql rewrites types and CREATE statements, then inserts, functions,
 * dates and casts; it numbers the placeholders near the end and converts a final LIMIT last.
 * Upserts become a MERGE, and inserts that ignore duplicates are wrapped in TRY/CATCH. INSERT OR
 * REPLACE leaves here as a plain insert and relies on the connection to delete the clashing rows
 * first.
 */
#include "core/database/dialects/sql_server_dialect.h"

#include "core/database/dialects/server_type_map.h"
#include "core/database/dialects/sql_text.h"
#include "core/database/dialects/translation_steps.h"

#include <QRegularExpression>

using namespace TranslationSteps;

DatabaseType SqlServerDialect::type() const { return DatabaseType::sqlServer; }

QString SqlServerDialect::getListTablesQuery() const {
  return QStringLiteral(
      "SELECT TABLE_NAME AS name FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME;");
}

// Same columns as the other dialects: cid from 0, and pk as the place in the primary key, 0
// outside it. For a key (a, b) the rows of a and b carry 1 and 2, the rest 0.
DialectQuery SqlServerDialect::getTableInfoQuery(const QString& table) const {
  return {
      QStringLiteral("SELECT c.ORDINAL_POSITION - 1 AS cid, c.COLUMN_NAME AS name, c.DATA_TYPE AS type, "
                     "CASE WHEN c.IS_NULLABLE = 'NO' THEN 1 ELSE 0 END AS [notnull], c.COLUMN_DEFAULT AS dflt_value, "
                     "COALESCE((SELECT k.ORDINAL_POSITION FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS t "
                     "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_NAME = t.CONSTRAINT_NAME "
                     "AND k.TABLE_SCHEMA = t.TABLE_SCHEMA WHERE t.CONSTRAINT_TYPE = 'PRIMARY KEY' "
                     "AND t.TABLE_NAME = c.TABLE_NAME AND t.TABLE_SCHEMA = c.TABLE_SCHEMA "
                     "AND k.COLUMN_NAME = c.COLUMN_NAME), 0) AS pk "
                     "FROM INFORMATION_SCHEMA.COLUMNS c WHERE c.TABLE_NAME = ? ORDER BY c.ORDINAL_POSITION"),
      {table}};
}

// OBJECT_ID gives NULL for a name it cannot resolve, and the comparison then matches no row.
// Filtered indexes are left out because they bind only the rows that meet their filter.
DialectQuery SqlServerDialect::getUniqueKeysQuery(const QString& table) const {
  return {QStringLiteral("SELECT i.name AS key_name, c.name AS column_name, ic.key_ordinal AS seq "
                         "FROM sys.indexes i JOIN sys.index_columns ic ON ic.object_id = i.object_id "
                         "AND ic.index_id = i.index_id JOIN sys.columns c ON c.object_id = ic.object_id "
                         "AND c.column_id = ic.column_id WHERE i.is_unique = 1 AND i.has_filter = 0 "
                         "AND i.object_id = OBJECT_ID(?) ORDER BY i.name, ic.key_ordinal"),
          {table}};
}

QString SqlServerDialect::mapDataType(const QString& sqliteType) const {
  return ServerTypeMap::map(sqliteType, {"NVARCHAR(MAX)", "VARBINARY(MAX)", "DECIMAL(15, 4)", "FLOAT", "BIT"});
}

// Brackets and double quotes are removed from the name, not escaped: "nome" becomes [nome]. A name
// already in brackets is returned as it is.
QString SqlServerDialect::quoteIdentifier(const QString& name) const {
  if (name.size() >= 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) return name;
  QString n = name;
  n.remove(QLatin1Char('"'));
  n.remove(QLatin1Char('['));
  n.remove(QLatin1Char(']'));
  return QLatin1Char('[') + n + QLatin1Char(']');
}

namespace {

// Doubles the single quotes, so d'agua becomes 'd''agua' and the literal does not end early.
QString sqlTextLiteral(const QString& v) {
  QString e = v;
  e.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + e + QLatin1Char('\'');
}

// Swallows only a duplicate key (2627: PRIMARY KEY/UNIQUE constraint, 2601: unique
// index); any other error is raised again.
QString ignoreDuplicate(const QString& insert) {
  // THROW without arguments is valid only inside a CATCH block and raises the caught error with
  // its own number. The semicolon is added here, so `insert` comes without one.
  return QStringLiteral("BEGIN TRY ") + insert +
         QStringLiteral("; END TRY BEGIN CATCH IF ERROR_NUMBER() NOT IN (2601, 2627) THROW; END CATCH");
}

QString translateInsertTds(const QString& s) {
  auto st = SqlText::parseInsert(s);
  if (!st) return s;
  static const QRegularExpression head(QStringLiteral(R"(^(\s*)INSERT\s+OR\s+(\w+)\s+INTO\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
  // Stripped first so that `tail` is the end of `body` when the conflict clause is cut off by
  // length below.
  QString body = SqlText::stripFinalSemicolon(s);
  if (!st->orAction.isEmpty()) body.replace(head, QStringLiteral("\\1INSERT INTO"));
  if (auto oc = SqlText::parseOnConflict(st->tail)) {
    body = body.left(body.size() - st->tail.size()).trimmed();
    // The MERGE pairs each named column with one row's value and matches on the target's columns,
    // so it needs a target, a column list and exactly one row.
    if (oc->doNothing || oc->target.isEmpty() || st->rows.size() != 1 || st->columns.isEmpty()) {
      return ignoreDuplicate(body);
    }
    // INSERT ... ON CONFLICT(k) DO UPDATE SET ... as a MERGE on the conflict target
    QStringList src;
    // Columns (id, nome) with values (?, ?) give the source row SELECT ? AS id, ? AS nome.
    // value(i) yields an empty string instead of failing when the row is shorter than the column
    // list.
    for (int i = 0; i < st->columns.size(); ++i)
      src << st->rows.first().value(i) + QStringLiteral(" AS ") + st->columns.at(i);
    QStringList on;
    for (const QString& k : oc->target) on << QStringLiteral("target.%1 = excluded.%1").arg(k);
    QStringList vals;
    for (const QString& c : st->columns) vals << QStringLiteral("excluded.") + c;
    // The source is named `excluded`, so assignments such as nome = excluded.nome work untouched.
    // HOLDLOCK keeps another session from inserting the same key between the match and the insert,
    // and T-SQL requires the final semicolon. All six texts go into one arg() call, so a %1 inside
    // a value is not taken for a marker.
    return QStringLiteral(
               "MERGE INTO %1 WITH (HOLDLOCK) AS target USING (SELECT %2) AS excluded ON (%3) "
               "WHEN MATCHED THEN UPDATE SET %4 WHEN NOT MATCHED THEN INSERT (%5) VALUES (%6);")
        .arg(st->table, src.join(QStringLiteral(", ")), on.join(QStringLiteral(" AND ")), oc->assignments,
             st->columns.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
  }
  if (st->orAction == QLatin1String("IGNORE")) return ignoreDuplicate(body);
  // OR REPLACE is carried out by the connection (delete the clashing rows, then insert);
  // as text it is a plain insert, which fails on a clash instead of keeping the old row.
  return st->orAction.isEmpty() ? s : body;
}

// "... LIMIT n [OFFSET m]" at the end of a statement as OFFSET/FETCH, which needs an ORDER BY.
QString translateLimit(const QString& s) {
  // Anchored at the end of the text, so a LIMIT inside a subquery does not match. Parameters are
  // recognised only as @P1, @P2 and so on, never as ?.
  static const QRegularExpression limit(
      QStringLiteral(R"(\s+LIMIT\s+(-?\d+|@P\d+)(?:\s+OFFSET\s+(\d+|@P\d+))?\s*;?\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = limit.match(s);
  if (!m.hasMatch()) return s;
  QString head = s.left(m.capturedStart());
  static const QRegularExpression orderBy(QStringLiteral(R"(\bORDER\s+BY\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
  bool ordered = false;
  // mapCode serves as a scan here and its result is dropped; going through it keeps an ORDER BY
  // inside a string literal from counting.
  SqlText::mapCode(head, [&](const QString& code) {
    if (orderBy.match(code).hasMatch()) ordered = true;
    return code;
  });
  // Ordering by a constant subquery satisfies the syntax without asking for any sort.
  if (!ordered) head += QStringLiteral(" ORDER BY (SELECT NULL)");
  // FETCH cannot stand without OFFSET, so a missing one becomes 0. LIMIT 10 OFFSET 20 turns into
  // OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY; LIMIT -1 gets no FETCH, which returns all remaining
  // rows.
  const QString offset = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
  head += QStringLiteral(" OFFSET %1 ROWS").arg(offset);
  if (m.captured(1) != QLatin1String("-1")) head += QStringLiteral(" FETCH NEXT %1 ROWS ONLY").arg(m.captured(1));
  return head;
}

}  // namespace

QString SqlServerDialect::translateSql(const QString& sql) const {
  QString s = sql;
  // Goes before the bare AUTOINCREMENT rule, which would otherwise take the word this phrase
  // needs.
  s = replaceInCode(s, QStringLiteral(R"(\b(?:INTEGER|BIGINT)\s+PRIMARY\s+KEY\s+AUTOINCREMENT\b)"),
                    QStringLiteral("BIGINT IDENTITY(1,1) PRIMARY KEY"));
  s = replaceInCode(s, QStringLiteral(R"(\bAUTOINCREMENT\b)"), QStringLiteral("IDENTITY(1,1)"));
  static const QRegularExpression createTable(
      QStringLiteral(R"(^\s*CREATE\s+TABLE\s+IF\s+NOT\s+EXISTS\s+([\w"\[\]`]+))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression createIndex(
      QStringLiteral(R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\s+IF\s+NOT\s+EXISTS\s+([\w"\[\]`]+))"),
      QRegularExpression::CaseInsensitiveOption);
  if (isTableDdl(s)) {
    // Key columns must get their length while they are still TEXT: the next rule turns the others
    // into NVARCHAR(MAX), which SQL Server does not accept in an index key.
    s = retypeKeyTextColumns(s, QStringLiteral("NVARCHAR(255)"));
    s = replaceInCode(s, QStringLiteral(R"(\bTEXT\b)"), QStringLiteral("NVARCHAR(MAX)"));
    s = replaceInCode(s, QStringLiteral(R"(\bBLOB\b)"), QStringLiteral("VARBINARY(MAX)"));
    s = replaceInCode(s, QStringLiteral(R"(\bINTEGER\b)"), QStringLiteral("BIGINT"));
    s = replaceInCode(s, QStringLiteral(R"(\bREAL\b)"), QStringLiteral("FLOAT"));
    s = replaceInCode(s, QStringLiteral(R"(\bBOOLEAN\b)"), QStringLiteral("BIT"));
    s = replaceInCode(s, QStringLiteral(R"(\bDATETIME\b(?!\s*\())"), QStringLiteral("NVARCHAR(64)"));
    // T-SQL adds a column with ALTER TABLE t ADD c, without the word COLUMN.
    s = replaceInCode(s, QStringLiteral(R"(\bADD\s+COLUMN\b)"), QStringLiteral("ADD"));
    if (const auto m = createTable.match(s); m.hasMatch()) {
      // The catalogue stores names without quotes, so the name is unquoted before the lookup. For
      // clientes the result starts with IF NOT EXISTS (SELECT * FROM sys.tables WHERE name =
      // 'clientes') CREATE TABLE clientes, and the rest of the statement follows as it was.
      const QString name = SqlText::unquoteName(m.captured(1));
      s = QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.tables WHERE name = %1) CREATE TABLE %2")
              .arg(sqlTextLiteral(name), name) +
          s.mid(m.capturedEnd());
    }
  } else if (const auto m = createIndex.match(s); m.hasMatch()) {
    const QString name = SqlText::unquoteName(m.captured(2));
    // The first capture includes the blank after UNIQUE, which is why %2INDEX has none: it gives
    // CREATE UNIQUE INDEX, or CREATE INDEX when the capture is empty.
    s = QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = %1) CREATE %2INDEX %3")
            .arg(sqlTextLiteral(name), m.captured(1).toUpper(), name) +
        s.mid(m.capturedEnd());
  }
  s = translateInsertTds(s);
  s = replaceInCode(s, QStringLiteral(R"(\bIFNULL\s*\()"), QStringLiteral("ISNULL("));
  s = rewriteStrftime(
      s,
      [](QChar t) -> QString {
        switch (t.unicode()) {
          case 'Y':
            return QStringLiteral("yyyy");
          case 'm':
            return QStringLiteral("MM");
          case 'd':
            return QStringLiteral("dd");
          case 'H':
            return QStringLiteral("HH");
          // FORMAT tells minutes from months by case alone, mm against MM, and HH is the 24-hour
          // clock.
          case 'M':
            return QStringLiteral("mm");
          case 'S':
            return QStringLiteral("ss");
          case '%':
            return QStringLiteral("%");
          default:
            return QString();
        }
      },
      QStringLiteral("GETUTCDATE()"),
      [](const QString& fmt, const QString& value) {
        // FORMAT works on dates and numbers, not on text, so a date stored as text is cast first.
        return QStringLiteral("FORMAT(CAST(%1 AS DATETIME2), '%2')").arg(value, fmt);
      });
  // Style 23 writes yyyy-mm-dd, ten characters, and style 120 adds hh:mi:ss, nineteen in all; the
  // NVARCHAR lengths match.
  s = replaceAll(s, QString::fromLatin1(kDateNow), QStringLiteral("CONVERT(NVARCHAR(10), GETUTCDATE(), 23)"));
  s = replaceAll(s, QString::fromLatin1(kDateTimeNow), QStringLiteral("CONVERT(NVARCHAR(19), GETUTCDATE(), 120)"));
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+TEXT\s*\))"), QStringLiteral("AS NVARCHAR(MAX))"));
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+INTEGER\s*\))"), QStringLiteral("AS BIGINT)"));
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+REAL\s*\))"), QStringLiteral("AS FLOAT)"));
  // T-SQL has no TRUE or FALSE literals; a BIT column takes 1 and 0.
  s = replaceInCode(s, QStringLiteral(R"(\bTRUE\b)"), QStringLiteral("1"));
  s = replaceInCode(s, QStringLiteral(R"(\bFALSE\b)"), QStringLiteral("0"));
  // Numbering comes after the insert rewrite, whose MERGE keeps the row's values ahead of the
  // assignments, so the ? still stand in the caller's order. It must precede translateLimit, which
  // puts the offset before the count: LIMIT ? OFFSET ? becomes OFFSET @P2 ROWS FETCH NEXT @P1 ROWS
  // ONLY, and the numbers keep each argument with its marker.
  s = SqlText::replacePlaceholders(s, [](int n) { return QStringLiteral("@P%1").arg(n); });
  s = translateLimit(s);
  return s;
}
