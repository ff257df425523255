#pragma once

#include "core/database/adapters/database_connection.h"

#include <QHash>

struct st_mysql;
struct st_mysql_stmt;

// MySQL and MariaDB over MariaDB Connector/C, with prepared statements kept per text.
class MySqlConnection : public DatabaseConnection {
 public:
  MySqlConnection();
  ~MySqlConnection() override;

  void open(const DatabaseConfiguration& configuration) override;
  void close() override;
  bool isConnected() const override;

 protected:
  Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override;
  QString beginSql() const override { return QStringLiteral("START TRANSACTION"); }
  bool nativeReplace() const override { return true; }
  // The server's status flags of the last reply.
  bool engineInTransaction() const override;
  // In a READ ONLY transaction with the session's own default read only too (a change of structure
  // commits the transaction and starts another of the default); outside any transaction only: one
  // open cannot be made read only. After it the session is as the open left it (its settings, no
  // user variable of the text's, no lock of the text's), or the text is refused and the session
  // made again as the open makes it.
  Result runComoLeitura(const QString& sql, const QVariantList& args) override;

 private:
  Result runText(const QByteArray& sql, Kind kind);
  // `segunda`: the second run of a query whose kept statement was found to have changed shape
  Result runPrepared(const QByteArray& sql, const QVariantList& args, Kind kind, bool segunda = false);
  st_mysql_stmt* prepared(const QByteArray& sql);
  void dropStatements();
  [[noreturn]] void fail(const char* message, unsigned int code);
  // The open's settings of the session (quoting, UTC, isolation), sent on the open and after a reset.
  void ajustarSessao();
  // What the session's settings, user variables and locks are now, in one text; a lock the text
  // took is released by the asking.
  QString estadoDaSessao();
  // The session as a new one: the server forgets every setting, variable, lock and prepared statement.
  void refazerSessao();

  st_mysql* conn_ = nullptr;
  QHash<QByteArray, st_mysql_stmt*> statements_;
  // estadoDaSessao() right after the open
  QString estadoDaAbertura_;
};
