/*
 * Decides whether an ALTER TABLE text can be replaced by recreating the table, and builds the
 * CREATE TABLE text that recreation needs. SqliteDatabase::execute tests the first word with
 * startsWithAlter, then hands the text to parse, which splits it into statements and accepts it
 * only if every non-blank one adds a column to the same table. addColumnByRecreation then feeds
 * the stored CREATE statement through withColumn once per definition, each result being the input
 * of the next call. The scanning is textual and keeps no state between calls, so a form it does
 * not recognise ends in nullopt or false and the caller falls back to ALTER TABLE.
 */
#include "core/database/sqlite/sqlite_column_add.h"

#include <QRegularExpression>

namespace SqliteColumnAdd {

namespace {

bool isSpace(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
         c == QLatin1Char('\f');
}

// Past a comment starting at i (or i itself when none starts there); -1 when it never ends.
qsizetype pastComment(const QString& s, qsizetype i) {
  const qsizetype n = s.size();
  if (i + 1 < n && s[i] == QLatin1Char('-') && s[i + 1] == QLatin1Char('-')) {
    const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
    // An unfinished line comment simply ends with the text, whereas an unfinished block comment
    // gives -1.
    return end < 0 ? n : end + 1;
  }
  if (i + 1 < n && s[i] == QLatin1Char('/') && s[i + 1] == QLatin1Char('*')) {
    const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
    return end < 0 ? -1 : end + 2;
  }
  return i;
}

// The word starting at the first character past spaces and comments from i, upper-cased.
QString nextWord(const QString& s, qsizetype i) {
  const qsizetype n = s.size();
  while (i >= 0 && i < n) {
    if (isSpace(s[i])) {
      ++i;
      continue;
    }
    const qsizetype past = pastComment(s, i);
    if (past == i) break;
    i = past;
  }
  if (i < 0) return {};
  // A quoted name yields an empty word here, so a column called "check" in quotes is not mistaken
  // for a table constraint.
  qsizetype end = i;
  while (end < n && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_'))) ++end;
  return s.mid(i, end - i).toUpper();
}

}  // namespace

namespace {

// The statements of `sql`, split at the semicolons outside quotes; nullopt when a quote never
// ends or a comment appears (a comment may hide a semicolon or a statement).
std::optional<QStringList> statements(const QString& sql) {
  QStringList out;
  QString current;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      const qsizetype end = sql.indexOf(close, i + 1);
      if (end < 0) return std::nullopt;
      current += QStringView(sql).mid(i, end - i + 1);
      i = end;  // a doubled quote is two quoted parts side by side
      continue;
    }
    // Reached only outside quotes, so '--' inside a default text is kept; an unfinished block
    // comment gives -1, which also differs from i.
    if (pastComment(sql, i) != i) return std::nullopt;
    if (c == QLatin1Char(';')) {
      out.append(current);
      current.clear();
      continue;
    }
    current += c;
  }
  out.append(current);
  return out;
}

}  // namespace

std::optional<Request> parse(const QString& sql) {
  // Group 1 is a quoted table name, group 2 a bare one, group 3 the definition without surrounding
  // spaces. A name such as main.t fails because ADD must follow the identifier after whitespace.
  static const QRegularExpression alter(
      QStringLiteral(R"re(^\s*ALTER\s+TABLE\s+(?:"([A-Za-z_][A-Za-z0-9_]*)"|([A-Za-z_][A-Za-z0-9_]*))\s+ADD\s+)re"
                     R"re((?:COLUMN\s+)?(\S.*?)\s*$)re"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const std::optional<QStringList> parts = statements(sql);
  if (!parts) return std::nullopt;
  Request r;
  for (const QString& part : *parts) {
    if (part.trimmed().isEmpty()) continue;  // after the last ';'
    const QRegularExpressionMatch m = alter.match(part);
    if (!m.hasMatch()) return std::nullopt;
    const QString table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    // Table names are compared without regard to case, and the first spelling is the one returned.
    if (!r.table.isEmpty() && r.table.compare(table, Qt::CaseInsensitive) != 0) return std::nullopt;
    if (r.table.isEmpty()) r.table = table;
    const QString definition = m.captured(3);
    if (!acceptedByAlter(definition)) return std::nullopt;
    r.columnDefinitions.append(definition);
  }
  // A text of nothing but blanks and semicolons gets here with no definition.
  if (r.columnDefinitions.isEmpty()) return std::nullopt;
  return r;
}

bool startsWithAlter(const QString& sql) {
  qsizetype i = 0;
  while (i < sql.size() && (isSpace(sql[i]) || sql[i] == QLatin1Char('\v'))) ++i;
  // Only five characters are compared, so a longer word such as ALTERED passes too and is left for
  // parse to turn down.
  return QStringView(sql).mid(i, 5).compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0;
}

bool acceptedByAlter(const QString& columnDefinition) {
  // what ALTER TABLE ... ADD COLUMN refuses (or checks against the rows) and CREATE TABLE takes
  static const QRegularExpression refused(
      QStringLiteral(R"(\b(PRIMARY|UNIQUE|REFERENCES|GENERATED|AS|CURRENT_TIME|CURRENT_DATE|CURRENT_TIMESTAMP)\b)"
                     R"(|\bDEFAULT\s*\()"),
      QRegularExpression::CaseInsensitiveOption);
  // Whole words are matched anywhere, even inside a quoted default: DEFAULT 'sold as is' is
  // refused and merely takes the ALTER TABLE route, while a column named alias passes.
  if (refused.match(columnDefinition).hasMatch()) return false;
  static const QRegularExpression notNull(QStringLiteral(R"(\bNOT\s+NULL\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression nonNullDefault(QStringLiteral(R"(\bDEFAULT\s+(?!NULL\b)\S)"),
                                                 QRegularExpression::CaseInsensitiveOption);
  // "qty INTEGER NOT NULL DEFAULT 0" passes; with DEFAULT NULL, or no default, it is refused.
  if (notNull.match(columnDefinition).hasMatch() && !nonNullDefault.match(columnDefinition).hasMatch()) return false;
  return true;
}

QString columnName(const QString& columnDefinition) {
  const QString s = columnDefinition.trimmed();
  if (s.isEmpty()) return {};
  const QChar open = s[0];
  const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
  if (open == QLatin1Char('"') || open == QLatin1Char('`') || open == QLatin1Char('[')) {
    // a doubled quote stands for one (not inside brackets)
    QString name;
    // For "a""b" TEXT the loop returns a"b: the doubled quote adds one character and skips its
    // twin.
    for (qsizetype i = 1; i < s.size(); ++i) {
      if (s[i] != close) {
        name.append(s[i]);
      } else if (open != QLatin1Char('[') && i + 1 < s.size() && s[i + 1] == close) {
        name.append(close);
        ++i;
      } else {
        return name;
      }
    }
    // The closing quote never came; addColumnByRecreation gives up on an empty name.
    return {};
  }
  qsizetype end = 0;
  while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_') || s[end] == QLatin1Char('$')))
    ++end;
  return s.left(end);
}

std::optional<QString> withColumn(const QString& createSql, const QString& columnDefinition) {
  const QString& s = createSql;
  const qsizetype n = s.size();
  int depth = 0;
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
      // a quoted text or name; a doubled quote stays inside
      qsizetype j = i + 1;
      while (j < n) {
        if (s[j] == c) {
          if (j + 1 < n && s[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      if (j >= n) return std::nullopt;
      i = j + 1;
      continue;
    }
    if (c == QLatin1Char('[')) {
      const qsizetype end = s.indexOf(QLatin1Char(']'), i);
      if (end < 0) return std::nullopt;
      i = end + 1;
      continue;
    }
    const qsizetype past = pastComment(s, i);
    if (past < 0) return std::nullopt;
    if (past != i) {
      i = past;
      continue;
    }
    if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      // Depth returns to zero at the end of the column list, so i stays on that parenthesis and a
      // tail such as WITHOUT ROWID is kept. A stray ")" leaves depth at -1, rejected after the
      // loop.
      if (--depth <= 0) break;
    } else if (c == QLatin1Char(',') && depth == 1) {
      static const QStringList constraints = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                              QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                              QStringLiteral("FOREIGN")};
      // Only commas at depth 1 separate entries; the one in DECIMAL(10,2) is at depth 2. Adding "b
      // TEXT" to "CREATE TABLE t (a INT, UNIQUE(a))" cuts before the comma and gives "CREATE TABLE
      // t (a INT, b TEXT, UNIQUE(a))".
      if (constraints.contains(nextWord(s, i + 1)))
        return s.left(i) + QStringLiteral(", ") + columnDefinition + s.mid(i);
    }
    ++i;
  }
  if (i >= n || depth != 0) return std::nullopt;
  return s.left(i) + QStringLiteral(", ") + columnDefinition + s.mid(i);
}

}  // namespace SqliteColumnAdd
