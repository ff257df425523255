#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A column added by recreating the table with it, in place of SQLite's ALTER TABLE ... ADD
// COLUMN. SQLite reloads the whole schema after each ALTER TABLE; on a new file the structure
// guards add about a thousand columns to some 250 tables, and each reload reads every table,
// index and trigger again. A CREATE TABLE reads only its own entry. The recreated table holds
// the very statement ALTER TABLE would have left and the same rows under the same rowids, so
// nothing tells the two apart (columns, their order and types, the stored SQL, the values);
// anything this cannot prove the same is left to ALTER TABLE.
namespace SqliteColumnAdd {

struct Request {
  QString table;
  // as written after ADD [COLUMN], without the trailing ';', in the order of the statements
  QStringList columnDefinitions;
};

// The table and column definitions of "ALTER TABLE t ADD [COLUMN] definition" statements, one
// or several in a row on the same table (several columns then cost one recreation); nullopt for
// any other text (another statement among them, another table, a schema-qualified or oddly
// quoted name, a comment, a definition ALTER TABLE might refuse: see acceptedByAlter).
std::optional<Request> parse(const QString& sql);

// Whether the text's first word, past any spaces, is ALTER: a cheap test before parse, for every
// other statement the database object runs (a text it turns away goes to SQLite as written).
bool startsWithAlter(const QString& sql);

// Whether ALTER TABLE accepts the definition on an empty table of any kind: no key, no
// reference, no generated or computed default, no NOT NULL without a default.
bool acceptedByAlter(const QString& columnDefinition);

// The name a column definition gives, unquoted; empty when it cannot be read.
QString columnName(const QString& columnDefinition);

// The CREATE TABLE statement SQLite's ALTER TABLE ... ADD COLUMN stores for `createSql`:
// ", " and the definition where the column list ends (before the first table constraint or
// the closing parenthesis); nullopt when the statement cannot be read that far.
std::optional<QString> withColumn(const QString& createSql, const QString& columnDefinition);

}  // namespace SqliteColumnAdd
