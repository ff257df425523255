/*
 * Finds placeholders, calls, lists and INSERT parts in SQL text without a full parser. The
 * scanning loops ask skipQuoted at each position and jump over the stretch it measures, so
 * parentheses, commas and question marks inside don't count. matchingParen and splitTopLevel rest
 * on that, and rewriteCalls and parseInsert rest on those two. parseOnConflict reads the kind of
 * tail that parseInsert hands back.
 */
#include "core/database/dialects/sql_text.h"

#include <QRegularExpression>

namespace SqlText {

namespace {

// Length of the quoted stretch or comment starting at i (0 when none starts there).
int skipQuoted(const QString& s, int i) {
  const QChar c = s.at(i);
  const int n = s.size();
  auto until = [&](QChar close) {
    int j = i + 1;
    while (j < n) {
      if (s.at(j) == close) {
        // A doubled quote doesn't end the stretch, so 'it''s' measures 7; a bracketed name ends at
        // its first closing bracket.
        if (close != QLatin1Char(']') && j + 1 < n && s.at(j + 1) == close) {
          j += 2;  // doubled quote inside
          continue;
        }
        return j + 1 - i;
      }
      ++j;
    }
    // An unclosed quote runs to the end of the text, so the callers' loops still end.
    return n - i;
  };
  if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) return until(c);
  if (c == QLatin1Char('[')) return until(QLatin1Char(']'));
  if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
    // The newline is left out of the length and stays with the code, so words on both sides of the
    // comment remain separated.
    const int e = s.indexOf(QLatin1Char('\n'), i);
    return (e < 0 ? n : e) - i;
  }
  if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
    const int e = s.indexOf(QStringLiteral("*/"), i + 2);
    return (e < 0 ? n : e + 2) - i;
  }
  return 0;
}

// Meaningful only where skipQuoted has returned a length: a lone minus or slash is an operator,
// yet would pass this test. Double quotes, backticks and brackets give false, so mapCode treats
// them as code.
bool isLiteralOrComment(const QString& s, int i) {
  const QChar c = s.at(i);
  return c == QLatin1Char('\'') || c == QLatin1Char('-') || c == QLatin1Char('/');
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

QString replacePlaceholders(const QString& sql, const std::function<QString(int)>& make) {
  QString out;
  out.reserve(sql.size() + 16);
  int n = 0;
  for (int i = 0; i < sql.size();) {
    if (const int q = skipQuoted(sql, i)) {
      out += QStringView(sql).mid(i, q);
      i += q;
      continue;
    }
    if (sql.at(i) == QLatin1Char('?')) {
      out += make(++n);
    } else {
      out += sql.at(i);
    }
    ++i;
  }
  return out;
}

int countPlaceholders(const QString& sql) {
  int n = 0;
  // Runs the replacement for its callback alone and drops the text, so the count agrees with the
  // numbers replacePlaceholders hands out.
  replacePlaceholders(sql, [&](int) {
    ++n;
    return QString();
  });
  return n;
}

QString mapCode(const QString& sql, const std::function<QString(const QString&)>& rewrite) {
  QString out;
  QString code;
  for (int i = 0; i < sql.size();) {
    const int q = skipQuoted(sql, i);
    if (q && isLiteralOrComment(sql, i)) {
      // The code gathered so far must go out before the literal, or the output would lose its
      // order. The rewriter thus gets separate stretches, some of them empty, and can't match
      // across a literal.
      out += rewrite(code);
      code.clear();
      out += QStringView(sql).mid(i, q);
      i += q;
    } else if (q) {
      code += QStringView(sql).mid(i, q);
      i += q;
    } else {
      code += sql.at(i++);
    }
  }
  out += rewrite(code);
  return out;
}

// Expects an opening parenthesis at open, which brings depth to 1; the one that returns it to 0 is
// the match. For f(a, (b)) with open = 1 the result is 8.
int matchingParen(const QString& text, int open) {
  int depth = 0;
  for (int i = open; i < text.size();) {
    if (const int q = skipQuoted(text, i)) {
      i += q;
      continue;
    }
    const QChar c = text.at(i);
    if (c == QLatin1Char('(')) ++depth;
    if (c == QLatin1Char(')') && --depth == 0) return i;
    ++i;
  }
  return -1;
}

QStringList splitTopLevel(const QString& text, QChar sep) {
  QStringList parts;
  int depth = 0;
  int start = 0;
  for (int i = 0; i < text.size();) {
    if (const int q = skipQuoted(text, i)) {
      i += q;
      continue;
    }
    const QChar c = text.at(i);
    if (c == QLatin1Char('(')) ++depth;
    if (c == QLatin1Char(')')) --depth;
    if (c == sep && depth == 0) {
      parts << text.mid(start, i - start).trimmed();
      start = i + 1;
    }
    ++i;
  }
  const QString last = text.mid(start).trimmed();
  // Empty text gives an empty list, so f() has no arguments, while a trailing separator still adds
  // an empty last part.
  if (!last.isEmpty() || !parts.isEmpty()) parts << last;
  return parts;
}

QString rewriteCalls(const QString& sql, const QString& name,
                     const std::function<std::optional<QString>(const QStringList&)>& rewrite) {
  QString out;
  for (int i = 0; i < sql.size();) {
    if (const int q = skipQuoted(sql, i)) {
      out += QStringView(sql).mid(i, q);
      i += q;
      continue;
    }
    // Checking the characters on both sides keeps a name from matching inside a longer one, as
    // date would in update or date_x.
    const bool startsWord = i == 0 || !isWordChar(sql.at(i - 1));
    if (startsWord && QStringView(sql).mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
      int j = i + name.size();
      if (j < sql.size() && isWordChar(sql.at(j))) {
        out += sql.at(i++);
        continue;
      }
      while (j < sql.size() && sql.at(j).isSpace()) ++j;
      if (j < sql.size() && sql.at(j) == QLatin1Char('(')) {
        const int close = matchingParen(sql, j);
        if (close > j) {
          // inner calls first, so nested forms are rewritten too
          const QString inner = rewriteCalls(sql.mid(j + 1, close - j - 1), name, rewrite);
          // When rewrite declines, only the current character is copied and the scan goes on into
          // the parentheses, so nested calls still get their turn.
          if (auto r = rewrite(splitTopLevel(inner, QLatin1Char(',')))) {
            out += *r;
            i = close + 1;
            continue;
          }
        }
      }
    }
    out += sql.at(i++);
  }
  return out;
}

QString stripFinalSemicolon(const QString& sql, bool* had) {
  QString s = sql.trimmed();
  const bool semi = s.endsWith(QLatin1Char(';'));
  if (semi) s = s.left(s.size() - 1).trimmed();
  if (had) *had = semi;
  return s;
}

QString unquoteName(const QString& name) {
  const QString n = name.trimmed();
  // The length check keeps a lone quote character from counting as both opening and closing mark.
  if (n.size() >= 2 && ((n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"'))) ||
                        (n.startsWith(QLatin1Char('`')) && n.endsWith(QLatin1Char('`'))) ||
                        (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))))) {
    return n.mid(1, n.size() - 2);
  }
  return n;
}

// Works left to right with i on the next unread character: head, table, optional columns, tuples.
// A form that doesn't fit, such as INSERT ... SELECT, gives nullopt rather than a partial result.
std::optional<InsertStatement> parseInsert(const QString& sqlIn) {
  static const QRegularExpression head(
      QStringLiteral(R"(^\s*INSERT\s+(?:OR\s+(REPLACE|IGNORE|FAIL|ABORT|ROLLBACK)\s+)?INTO\s+)"),
      QRegularExpression::CaseInsensitiveOption);
  const QString sql = stripFinalSemicolon(sqlIn);
  const auto m = head.match(sql);
  if (!m.hasMatch()) return std::nullopt;
  InsertStatement st;
  st.orAction = m.captured(1).toUpper();
  int i = m.capturedEnd();
  // table name, possibly quoted
  int j = i;
  if (j < sql.size() && skipQuoted(sql, j)) {
    j += skipQuoted(sql, j);
  } else {
    while (j < sql.size() && (isWordChar(sql.at(j)) || sql.at(j) == QLatin1Char('.'))) ++j;
  }
  st.table = unquoteName(sql.mid(i, j - i));
  if (st.table.isEmpty()) return std::nullopt;
  i = j;
  while (i < sql.size() && sql.at(i).isSpace()) ++i;
  if (i < sql.size() && sql.at(i) == QLatin1Char('(')) {
    const int close = matchingParen(sql, i);
    if (close < 0) return std::nullopt;
    for (const QString& c : splitTopLevel(sql.mid(i + 1, close - i - 1), QLatin1Char(','))) {
      st.columns << unquoteName(c);
    }
    i = close + 1;
  }
  static const QRegularExpression values(QStringLiteral(R"(^\s*VALUES\s*)"), QRegularExpression::CaseInsensitiveOption);
  const auto vm = values.match(QStringView(sql).mid(i));
  if (!vm.hasMatch()) return std::nullopt;
  // The pattern ran on the text from i onwards, so its end is an offset to add.
  i += vm.capturedEnd();
  for (;;) {
    while (i < sql.size() && sql.at(i).isSpace()) ++i;
    if (i >= sql.size() || sql.at(i) != QLatin1Char('(')) return std::nullopt;
    const int close = matchingParen(sql, i);
    if (close < 0) return std::nullopt;
    st.rows << splitTopLevel(sql.mid(i + 1, close - i - 1), QLatin1Char(','));
    i = close + 1;
    while (i < sql.size() && sql.at(i).isSpace()) ++i;
    // A comma demands another tuple; anything else starts the tail. VALUES (1, 'a'), (2, 'b')
    // RETURNING id gives two rows and the tail RETURNING id.
    if (i < sql.size() && sql.at(i) == QLatin1Char(',')) {
      ++i;
      continue;
    }
    break;
  }
  st.tail = sql.mid(i).trimmed();
  return st;
}

std::optional<OnConflict> parseOnConflict(const QString& tail) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*ON\s+CONFLICT\s*(?:\(([^)]*)\))?\s*DO\s+(NOTHING|UPDATE\s+SET\s+)(.*)$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const auto m = re.match(tail);
  if (!m.hasMatch()) return std::nullopt;
  OnConflict oc;
  for (const QString& c : splitTopLevel(m.captured(1), QLatin1Char(','))) {
    if (!c.isEmpty()) oc.target << unquoteName(c);
  }
  oc.doNothing = m.captured(2).trimmed().compare(QLatin1String("NOTHING"), Qt::CaseInsensitive) == 0;
  QString rest = m.captured(3).trimmed();
  if (oc.doNothing) {
    oc.rest = rest;
    return oc;
  }
  static const QRegularExpression stop(QStringLiteral(R"(\s+(WHERE|RETURNING)\s)"),
                                       QRegularExpression::CaseInsensitiveOption);
  // For a = excluded.a WHERE b > 1 the assignments are a = excluded.a, and rest starts at WHERE.
  const auto sm = stop.match(rest);
  if (sm.hasMatch()) {
    oc.assignments = rest.left(sm.capturedStart()).trimmed();
    oc.rest = rest.mid(sm.capturedStart()).trimmed();
  } else {
    oc.assignments = rest;
  }
  return oc;
}

}  // namespace SqlText
