#pragma once

#include "core/database/adapters/database_connection.h"

struct pg_conn;

// PostgreSQL over libpq. Arguments travel as text parameters (bytes as binary bytea);
// a deadlock or serialisation failure outside a transaction is retried.
class PostgreSQLConnection : public DatabaseConnection {
 public:
  PostgreSQLConnection();
  ~PostgreSQLConnection() override;

  void open(const DatabaseConfiguration& configuration) override;
  void close() override;
  bool isConnected() const override;

 protected:
  Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override;

 private:
  Result runOnce(const QString& sql, const QVariantList& args);
  pg_conn* conn_ = nullptr;
};
