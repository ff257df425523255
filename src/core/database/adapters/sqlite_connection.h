#pragma once

#include "core/database/adapters/database_connection.h"

struct sqlite3;

// A SQLite file behind the connection interface, for the manager and the migration
// runner (the program's own local database object lives with DatabaseHelper).
class SqliteConnection : public DatabaseConnection {
 public:
  SqliteConnection();
  ~SqliteConnection() override;

  // configuration.database is the file path (":memory:" for memory).
  void open(const DatabaseConfiguration& configuration) override;
  // The file a configuration names: a bare name is the one in the data folder.
  static QString caminhoArquivo(const QString& database);
  void close() override;
  bool isConnected() const override;

 protected:
  Result runEngine(const QString& sql, const QVariantList& args, Kind kind) override;
  bool engineInTransaction() const override;

 private:
  sqlite3* db_ = nullptr;
};
