#pragma once

#include "core/database/interfaces/database_executor.h"
#include "core/database/models/database_type.h"

// A statement with its bound arguments.
struct DialectQuery {
  QString sql;
  QVariantList args;
};

// What differs between engines: catalogue queries, types, quoting, and the translation
// of the program's SQLite SQL into the engine's SQL.
class DatabaseDialect {
 public:
  virtual ~DatabaseDialect();

  virtual DatabaseType type() const = 0;
  // The base tables, as a column "name", ordered by name.
  virtual QString getListTablesQuery() const = 0;
  // The columns of a table (cid, name, type, notnull, dflt_value, pk) in ordinal order;
  // the table name is bound, never spliced. An unknown table yields no rows.
  virtual DialectQuery getTableInfoQuery(const QString& table) const = 0;
  // The primary key and unique keys of a table as rows (key_name, column_name, seq).
  virtual DialectQuery getUniqueKeysQuery(const QString& table) const = 0;
  virtual QString mapDataType(const QString& sqliteType) const = 0;
  virtual QString quoteIdentifier(const QString& name) const = 0;
  // SQLite SQL in, engine SQL out. Never fails: what it does not know passes unchanged.
  virtual QString translateSql(const QString& sql) const = 0;

  // Values the same on every engine: integers qlonglong, reals double, text QString,
  // bytes QByteArray, NULL an invalid QVariant.
  virtual DbRow normalizeRow(const DbRow& row) const;
  // Values as the engine takes them: bool as 1/0, dates as UTC ISO-8601 text.
  virtual QVariantList formatArguments(const QVariantList& args) const;

  static QVariant normalizeValue(const QVariant& v);
  static QVariant formatValue(const QVariant& v);

  // The constant dialect of an engine.
  static const DatabaseDialect& forType(DatabaseType type);
};
