#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Small scanners over SQLite-flavoured SQL text used by the dialects. They know about
// quoted text ('...'), quoted names ("...", `...`, [...]) and comments, so nothing
// inside a literal is ever rewritten.
namespace SqlText {

// Replaces each "?" outside quotes and comments by make(n), n counting from 1.
QString replacePlaceholders(const QString& sql, const std::function<QString(int)>& make);

// Number of "?" outside quotes and comments.
int countPlaceholders(const QString& sql);

// Applies rewrite to every stretch of text outside single-quoted literals and comments.
QString mapCode(const QString& sql, const std::function<QString(const QString&)>& rewrite);

// Splits on sep at parenthesis depth 0, outside quotes; parts are trimmed.
QStringList splitTopLevel(const QString& text, QChar sep);

// Index of the parenthesis closing the one at open, or -1.
int matchingParen(const QString& text, int open);

// Rewrites every call name(args...) (name matched case-insensitively, as a whole word,
// outside literals); rewrite gets the top-level arguments and returns the new text, or
// nullopt to leave that call as it is.
QString rewriteCalls(const QString& sql, const QString& name,
                     const std::function<std::optional<QString>(const QStringList&)>& rewrite);

// Removes a final ";" and the blanks around it.
QString stripFinalSemicolon(const QString& sql, bool* had = nullptr);

// "INSERT [OR x] INTO table [(cols)] VALUES (...)[, (...)] [tail]".
struct InsertStatement {
  QString orAction;  // "", "REPLACE", "IGNORE", "FAIL", "ABORT", "ROLLBACK" (upper case)
  QString table;
  QStringList columns;
  QList<QStringList> rows;  // the value expressions of each tuple
  QString tail;             // what follows the last tuple (ON CONFLICT ..., RETURNING ...)
};
std::optional<InsertStatement> parseInsert(const QString& sql);

// "ON CONFLICT [(target)] DO NOTHING | DO UPDATE SET assignments [WHERE ...]".
struct OnConflict {
  QStringList target;
  bool doNothing = true;
  QString assignments;  // "a = excluded.a, b = excluded.b"
  QString rest;         // what follows (RETURNING ...)
};
std::optional<OnConflict> parseOnConflict(const QString& tail);

// Unquotes a name written as "x", `x` or [x].
QString unquoteName(const QString& name);

}  // namespace SqlText
