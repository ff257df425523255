/*
 * Declares the SQL Server form of the DatabaseDialect interface; the queries about one table
 * return a DialectQuery, the table listing and the translation plain text.
 */
#pragma once

#include "core/database/dialects/database_dialect.h"

class SqlServerDialect : public DatabaseDialect {
 public:
  DatabaseType type() const override;
  QString getListTablesQuery() const override;
  DialectQuery getTableInfoQuery(const QString& table) const override;
  DialectQuery getUniqueKeysQuery(const QString& table) const override;
  QString mapDataType(const QString& sqliteType) const override;
  QString quoteIdentifier(const QString& name) const override;
  QString translateSql(const QString& sql) const override;
};
