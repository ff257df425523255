#pragma once

#include "core/database/adapters/database_connection.h"
#include "core/database/interfaces/database_executor.h"

#include <memory>

// The database object on a server engine: every operation goes to the engine's
// connection, which translates the program's SQLite SQL.
class ServerDatabaseProxy : public Database {
 public:
  ServerDatabaseProxy(std::shared_ptr<DatabaseConnection> connection, QString description);

  DbRows rawQuery(const QString& sql, const QVariantList& args = {}) override;
  qint64 rawInsert(const QString& sql, const QVariantList& args = {}) override;
  int rawUpdate(const QString& sql, const QVariantList& args = {}) override;
  void execute(const QString& sql, const QVariantList& args = {}) override;
  // Replace: deletes the rows clashing on the primary key or any unique key, then inserts
  // (MySQL: REPLACE). Ignore: skips a duplicate key only. Upsert: updates the row with the
  // same "id" in place.
  qint64 insert(const QString& table, const QVariantMap& values,
                ConflictAlgorithm conflict = ConflictAlgorithm::None) override;

  void runInTransaction(const std::function<void(DatabaseTransaction&)>& work) override;
  bool transacaoAberta() override { return connection_->transacaoAberta(); }
  QString path() const override;
  bool isOpen() const override;
  void close() override;

  DatabaseConnection& connection() const { return *connection_; }

 private:
  std::shared_ptr<DatabaseConnection> connection_;
  QString description_;
};
