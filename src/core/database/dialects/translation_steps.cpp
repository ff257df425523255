/*
 * Holds the rewriting steps that turn SQLite statements into another server's SQL, with the
 * server's own parts passed in as patterns, callbacks or type names. Pattern replacement goes
 * through a per-thread cache of compiled expressions. The CREATE TABLE steps cut the column list
 * into items with createParts, find the key columns, and put the statement back together with new
 * types.
 */
#include "core/database/dialects/translation_steps.h"

#include "core/database/dialects/sql_text.h"

#include <QHash>
#include <QRegularExpression>

namespace TranslationSteps {

namespace {
// the dialects pass the same few patterns on every statement: compiled once per thread (copies share it)
QRegularExpression compilada(const QString& pattern) {
  // Being per thread, the cache needs no lock. Entries are never evicted, so patterns should come
  // from a fixed set, not be built from changing data.
  thread_local QHash<QString, QRegularExpression> cache;
  auto it = cache.find(pattern);
  if (it == cache.end())
    it = cache.insert(pattern, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
  return *it;
}
}  // namespace

QString replaceAll(const QString& sql, const QString& pattern, const QString& replacement) {
  QString s = sql;
  s.replace(compilada(pattern), replacement);
  return s;
}

QString replaceInCode(const QString& sql, const QString& pattern, const QString& replacement) {
  const QRegularExpression re = compilada(pattern);
  // The pattern runs on each stretch between literals and comments separately, so it can't match
  // across one, and ^ or $ would match at the stretch's ends. Double-quoted names are part of the
  // code here.
  return SqlText::mapCode(sql, [&](const QString& code) {
    QString c = code;
    c.replace(re, replacement);
    return c;
  });
}

bool isTableDdl(const QString& sql) {
  static const QRegularExpression re(QStringLiteral(R"(^\s*(CREATE\s+(TEMP\w*\s+)?TABLE|ALTER\s+TABLE)\b)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}

QString rewriteStrftime(const QString& sql, const std::function<QString(QChar)>& token, const QString& nowExpr,
                        const std::function<QString(const QString&, const QString&)>& build) {
  return SqlText::rewriteCalls(sql, QStringLiteral("strftime"), [&](const QStringList& args) -> std::optional<QString> {
    if (args.size() < 2) return std::nullopt;
    const QString f = args.at(0);
    // The format can be converted only when it is a literal; a column or expression leaves the
    // call as it is.
    if (f.size() < 2 || !f.startsWith(QLatin1Char('\'')) || !f.endsWith(QLatin1Char('\''))) {
      return std::nullopt;
    }
    const QString raw = f.mid(1, f.size() - 2);
    QString fmt;
    for (int i = 0; i < raw.size(); ++i) {
      if (raw.at(i) == QLatin1Char('%') && i + 1 < raw.size()) {
        const QString t = token(raw.at(++i));
        // A null string means the token has no counterpart and the whole call stays unchanged; an
        // empty but non-null one just drops the token. If token gives yyyy for Y and MM for m,
        // '%Y-%m' becomes yyyy-MM.
        if (t.isNull()) return std::nullopt;
        fmt += t;
      } else {
        fmt += raw.at(i);
      }
    }
    QString value = args.at(1);
    const QString bare = value.trimmed().toLower();
    if (bare == QLatin1String("'now'") || bare == QLatin1String("\"now\"")) value = nowExpr;
    return build(fmt, value);
  });
}

namespace {
struct CreateParts {
  int open = -1;
  int close = -1;
  QStringList items;
};

// Leaves items empty when the statement is no CREATE TABLE or its parentheses don't close, which
// callers take as nothing to do. The comma in DECIMAL(10,2) lies deeper, so it doesn't split the
// item.
CreateParts createParts(const QString& sql) {
  CreateParts p;
  static const QRegularExpression re(QStringLiteral(R"(^\s*CREATE\s+(TEMP\w*\s+)?TABLE\b)"),
                                     QRegularExpression::CaseInsensitiveOption);
  if (!re.match(sql).hasMatch()) return p;
  p.open = sql.indexOf(QLatin1Char('('));
  if (p.open < 0) return p;
  p.close = SqlText::matchingParen(sql, p.open);
  if (p.close < 0) return p;
  p.items = SqlText::splitTopLevel(sql.mid(p.open + 1, p.close - p.open - 1), QLatin1Char(','));
  return p;
}

// Lower case on both sides lets key names and column definitions match whatever their spelling or
// quoting.
QString firstWord(const QString& item) {
  const int sp = item.indexOf(QRegularExpression(QStringLiteral("\\s")));
  return SqlText::unquoteName(sp < 0 ? item : item.left(sp)).toLower();
}
}  // namespace

// Foreign key columns count as keys too, whether declared by REFERENCES or in a table constraint.
// A column may appear twice, which doesn't matter for the lookup in retypeKeyTextColumns.
QStringList keyColumnsOfCreateTable(const QString& sql) {
  const CreateParts p = createParts(sql);
  QStringList keys;
  static const QRegularExpression tableKey(
      QStringLiteral(R"(^(?:CONSTRAINT\s+\S+\s+)?(PRIMARY\s+KEY|UNIQUE|FOREIGN\s+KEY)\s*\()"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression colKey(QStringLiteral(R"(\b(PRIMARY\s+KEY|UNIQUE|REFERENCES)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
  for (const QString& item : p.items) {
    const auto m = tableKey.match(item);
    if (m.hasMatch()) {
      // The pattern ends with the parenthesis, so the last matched character is the one to pair.
      const int open = m.capturedEnd() - 1;
      const int close = SqlText::matchingParen(item, open);
      for (const QString& c : SqlText::splitTopLevel(item.mid(open + 1, close - open - 1), QLatin1Char(','))) {
        keys << firstWord(c);
      }
    } else if (colKey.match(item).hasMatch()) {
      keys << firstWord(item);
    }
  }
  return keys;
}

QString retypeKeyTextColumns(const QString& sql, const QString& keyType) {
  const CreateParts p = createParts(sql);
  if (p.items.isEmpty()) return sql;
  const QStringList keys = keyColumnsOfCreateTable(sql);
  if (keys.isEmpty()) return sql;
  static const QRegularExpression textType(QStringLiteral(R"(^(\S+)\s+TEXT\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
  QStringList items;
  for (const QString& item : p.items) {
    QString it = item;
    // With keyType VARCHAR(64), id TEXT PRIMARY KEY becomes id VARCHAR(64) PRIMARY KEY, while a
    // key column of another type stays as written.
    if (keys.contains(firstWord(item))) it.replace(textType, QStringLiteral("\\1 ") + keyType);
    items << it;
  }
  // The left part keeps the opening parenthesis and the right part starts at the closing one, so
  // table options after the list survive.
  return sql.left(p.open + 1) + items.join(QStringLiteral(", ")) + sql.mid(p.close);
}

}  // namespace TranslationSteps
