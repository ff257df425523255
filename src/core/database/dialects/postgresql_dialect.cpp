/*
 * Turns the program's SQLite SQL into PostgreSQL's and reads table structure from the `public`
 * schema. translateSql first numbers the placeholders, then rewrites types, insert forms,
 * functions and dates, and last quotes mixed-case aliases. Each step works on the text the
 * previous one left, so a rule for a phrase stands before the rule for a single word in it. INSERT
 * OR REPLACE is only half done here: the connection has to delete the clashing rows itself.
 */
#include "core/database/dialects/postgresql_dialect.h"

#include "core/database/dialects/server_type_map.h"
#include "core/database/dialects/sql_text.h"
#include "core/database/dialects/translation_steps.h"

#include <QRegularExpression>

using namespace TranslationSteps;

DatabaseType PostgreSQLDialect::type() const { return DatabaseType::postgresql; }

QString PostgreSQLDialect::getListTablesQuery() const {
  return QStringLiteral(
      "SELECT table_name AS name FROM information_schema.tables WHERE table_schema = 'public' AND table_type = 'BASE "
      "TABLE' ORDER BY table_name;");
}

// cid is moved to start at 0, as information_schema counts columns from 1. pk comes from the
// constraint's own column order: 1 for the first key column, 2 for the second, and 0 when the
// subquery finds nothing.
DialectQuery PostgreSQLDialect::getTableInfoQuery(const QString& table) const {
  return {
      QStringLiteral("SELECT c.ordinal_position - 1 AS cid, c.column_name AS name, c.data_type AS type, "
                     "CASE WHEN c.is_nullable = 'NO' THEN 1 ELSE 0 END AS \"notnull\", c.column_default AS dflt_value, "
                     "COALESCE((SELECT k.ordinal_position FROM information_schema.table_constraints t "
                     "JOIN information_schema.key_column_usage k ON k.constraint_name = t.constraint_name "
                     "AND k.table_schema = t.table_schema AND k.table_name = t.table_name "
                     "WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_schema = c.table_schema "
                     "AND t.table_name = c.table_name AND k.column_name = c.column_name), 0) AS pk "
                     "FROM information_schema.columns c WHERE c.table_schema = 'public' AND c.table_name = ? "
                     "ORDER BY c.ordinal_position"),
      {table}};
}

// Reads pg_index because a key made with CREATE UNIQUE INDEX is no constraint and would not show
// in information_schema. Partial indexes (indpred set) are left out, since they bind just the rows
// that meet their condition. WITH ORDINALITY keeps the key's order: an indkey of 3 1 gives column
// 3 seq 1 and column 1 seq 2.
DialectQuery PostgreSQLDialect::getUniqueKeysQuery(const QString& table) const {
  return {QStringLiteral("SELECT ic.relname AS key_name, a.attname AS column_name, k.n AS seq "
                         "FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid "
                         "JOIN pg_class ic ON ic.oid = i.indexrelid "
                         "JOIN pg_namespace ns ON ns.oid = t.relnamespace "
                         "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, n) "
                         "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                         "WHERE i.indisunique AND i.indpred IS NULL AND ns.nspname = 'public' AND t.relname = ? "
                         "ORDER BY ic.relname, k.n"),
          {table}};
}

QString PostgreSQLDialect::mapDataType(const QString& sqliteType) const {
  return ServerTypeMap::map(sqliteType, {"TEXT", "BYTEA", "NUMERIC(15, 4)", "DOUBLE PRECISION", "BOOLEAN"});
}

// Inner double quotes are doubled, so a"b becomes "a""b"; a name already between double quotes is
// returned unchanged. Quoting also makes the case of the name count, as PostgreSQL folds only
// unquoted names.
QString PostgreSQLDialect::quoteIdentifier(const QString& name) const {
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) return name;
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QString PostgreSQLDialect::translateSql(const QString& sql) const {
  // Numbered before any rewrite, so each marker follows the caller's argument order: a = ? AND b =
  // ? becomes a = $1 AND b = $2. From here on a marker keeps its argument even if its text moves.
  QString s = SqlText::replacePlaceholders(sql, [](int n) { return QStringLiteral("$%1").arg(n); });
  s = replaceInCode(s, QStringLiteral(R"(\bBLOB\b)"), QStringLiteral("BYTEA"));
  s = replaceInCode(s, QStringLiteral(R"(\bBIGINT\s+PRIMARY\s+KEY\s+AUTOINCREMENT\b)"),
                    QStringLiteral("BIGSERIAL PRIMARY KEY"));
  s = replaceInCode(s, QStringLiteral(R"(\bINTEGER\s+PRIMARY\s+KEY\s+AUTOINCREMENT\b)"),
                    QStringLiteral("SERIAL PRIMARY KEY"));
  // Must follow the two phrase rules above, which need the word still in place. PostgreSQL has no
  // such keyword, so what is left of it is removed together with the blanks before it.
  s = replaceInCode(s, QStringLiteral(R"(\s*\bAUTOINCREMENT\b)"), QString());

  static const QRegularExpression orIgnore(QStringLiteral(R"(^(\s*)INSERT\s+OR\s+IGNORE\s+INTO\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression orReplace(QStringLiteral(R"(^(\s*)INSERT\s+OR\s+REPLACE\s+INTO\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression onConflict(QStringLiteral(R"(\bON\s+CONFLICT\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
  if (orIgnore.match(s).hasMatch()) {
    s.replace(orIgnore, QStringLiteral("\\1INSERT INTO"));
    // A statement takes one ON CONFLICT clause, so it is added only when the text has none.
    // Without a target it covers every unique key of the table, while other errors, such as a NULL
    // in a NOT NULL column, are still raised.
    if (!onConflict.match(s).hasMatch()) {
      bool semi = false;
      // The clause has to stand before the semicolon: INSERT OR IGNORE INTO t (id) VALUES ($1);
      // becomes INSERT INTO t (id) VALUES ($1) ON CONFLICT DO NOTHING;
      const QString body = SqlText::stripFinalSemicolon(s, &semi);
      s = body + QStringLiteral(" ON CONFLICT DO NOTHING") + (semi ? QStringLiteral(";") : QString());
    }
  } else if (orReplace.match(s).hasMatch()) {
    // A real replace needs the table's keys: the connection deletes the conflicting rows
    // before it inserts. The text alone becomes a plain insert, which fails on a conflict
    // rather than silently keeping the old row.
    s.replace(orReplace, QStringLiteral("\\1INSERT INTO"));
  }

  s = replaceInCode(s, QStringLiteral(R"(\bIFNULL\s*\()"), QStringLiteral("COALESCE("));
  s = rewriteStrftime(
      s,
      [](QChar t) -> QString {
        switch (t.unicode()) {
          case 'Y':
            return QStringLiteral("YYYY");
          case 'm':
            return QStringLiteral("MM");
          case 'd':
            return QStringLiteral("DD");
          case 'H':
            return QStringLiteral("HH24");
          // TO_CHAR reads MM as the month wherever it stands, so minutes must be MI.
          case 'M':
            return QStringLiteral("MI");
          case 'S':
            return QStringLiteral("SS");
          case '%':
            return QStringLiteral("%");
          default:
            return QString();
        }
      },
      QStringLiteral("NOW()"),
      [](const QString& fmt, const QString& value) {
        // TO_CHAR needs a timestamp and dates may be stored as text, hence the cast; NOW() already
        // is one. '%Y-%m' over a column `data` gives TO_CHAR(CAST(data AS TIMESTAMP), 'YYYY-MM').
        const QString v = value == QLatin1String("NOW()") ? value : QStringLiteral("CAST(%1 AS TIMESTAMP)").arg(value);
        // The two-argument arg() fills both markers in one pass, so a %1 or %2 inside the value is
        // not filled in again.
        return QStringLiteral("TO_CHAR(%1, '%2')").arg(v, fmt);
      });
  s = replaceAll(s, QString::fromLatin1(kDateNow), QStringLiteral("TO_CHAR(CURRENT_DATE, 'YYYY-MM-DD')"));
  s = replaceAll(s, QString::fromLatin1(kDateTimeNow), QStringLiteral("TO_CHAR(NOW(), 'YYYY-MM-DD HH24:MI:SS')"));
  // SQLite's LIKE ignores the case of ASCII letters and PostgreSQL's does not. The lookarounds
  // keep an existing ILIKE, and names that merely contain the word, as they are.
  s = replaceInCode(s, QStringLiteral(R"((?<![A-Za-z0-9_])LIKE(?![A-Za-z0-9_]))"), QStringLiteral("ILIKE"));

  // Beyond the textual rules: SQLite's INTEGER is 64-bit and its REAL a double, and
  // "LIMIT -1" means no limit; PostgreSQL needs each said explicitly.
  if (isTableDdl(s)) {
    s = replaceInCode(s, QStringLiteral(R"(\bINTEGER\b)"), QStringLiteral("BIGINT"));
    s = replaceInCode(s, QStringLiteral(R"(\bREAL\b)"), QStringLiteral("DOUBLE PRECISION"));
    s = replaceInCode(s, QStringLiteral(R"(\bDATETIME\b(?!\s*\())"), QStringLiteral("TEXT"));
  }
  // PostgreSQL's REAL has four bytes: 16777217 cast to it comes back as 16777216.
  s = replaceInCode(s, QStringLiteral(R"(\bAS\s+REAL\s*\))"), QStringLiteral("AS DOUBLE PRECISION)"));
  s = replaceInCode(s, QStringLiteral(R"(\bLIMIT\s+-1\b)"), QStringLiteral("LIMIT ALL"));
  // PostgreSQL folds unquoted names to lower case; an alias such as totalVendas must
  // come back as written, as it does on SQLite.
  static const QRegularExpression alias(QStringLiteral(R"(\bAS\s+([A-Za-z_][A-Za-z0-9_]*)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  s = SqlText::mapCode(s, [](const QString& code) {
    QString out;
    int last = 0;
    auto it = alias.globalMatch(code);
    while (it.hasNext()) {
      const auto m = it.next();
      const QString name = m.captured(1);
      // All-lower names survive the folding, and all-upper words are skipped because they may be a
      // cast's type: quoting the TIMESTAMP written above would break it. AS totalVendas becomes AS
      // "totalVendas", while AS total and AS TEXT stay.
      if (name != name.toLower() && name != name.toUpper()) {
        out += code.mid(last, m.capturedStart(1) - last) + QLatin1Char('"') + name + QLatin1Char('"');
        last = m.capturedEnd(1);
      }
    }
    // Adds the code after the last quoted alias; with none found, `last` is 0 and the whole piece
    // is returned unchanged.
    return out + code.mid(last);
  });
  return s;
}
