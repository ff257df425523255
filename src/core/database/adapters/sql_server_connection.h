/*
 * Supplies the SQL Server side of DatabaseConnection: the base's transaction hooks are answered
 * here with T-SQL text, while the connection itself hangs on one db-lib process handle.
 */
#pragma once

#include "core/database/adapters/database_connection.h"

struct tds_dblib_dbprocess;

// SQL Server over FreeTDS db-lib. Arguments are sent as parameters of sp_executesql.
class SqlServerConnection : public DatabaseConnection {
 public:
  SqlServerConnection();
  ~SqlServerConnection() override;

  void open(const DatabaseConfiguration& configuration) override;
  void close() override;
  bool isConnected() const override;

 protected:
  Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override;
  QString beginSql() const override { return QStringLiteral("BEGIN TRANSACTION"); }
  QString commitSql() const override { return QStringLiteral("COMMIT TRANSACTION"); }
  QString rollbackSql() const override { return QStringLiteral("ROLLBACK TRANSACTION"); }
  QString savepointSql(const QString& name) const override { return QStringLiteral("SAVE TRANSACTION ") + name; }
  // T-SQL has no statement that releases a savepoint, so the name is ignored and a null string is
  // returned; the savepoint simply lasts until the transaction ends.
  QString releaseSql(const QString&) const override { return {}; }
  QString rollbackToSql(const QString& name) const override { return QStringLiteral("ROLLBACK TRANSACTION ") + name; }

 private:
  tds_dblib_dbprocess* proc_ = nullptr;
};
