#include "core/database/proxy/server_database_proxy.h"

ServerDatabaseProxy::ServerDatabaseProxy(std::shared_ptr<DatabaseConnection> connection, QString description)
    : connection_(std::move(connection)), description_(std::move(description)) {}

DbRows ServerDatabaseProxy::rawQuery(const QString& sql, const QVariantList& args) {
  return connection_->rawQuery(sql, args);
}

qint64 ServerDatabaseProxy::rawInsert(const QString& sql, const QVariantList& args) {
  return connection_->rawInsert(sql, args);
}

int ServerDatabaseProxy::rawUpdate(const QString& sql, const QVariantList& args) {
  return connection_->rawUpdate(sql, args);
}

void ServerDatabaseProxy::execute(const QString& sql, const QVariantList& args) { connection_->execute(sql, args); }

qint64 ServerDatabaseProxy::insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict) {
  // The SQLite forms built by the executor (INSERT OR REPLACE / OR IGNORE, ON CONFLICT(id)
  // DO UPDATE) are what the connection knows how to carry out on each engine.
  return connection_->insert(table, values, conflict);
}

void ServerDatabaseProxy::runInTransaction(const std::function<void(DatabaseTransaction&)>& work) {
  connection_->transaction(work);
}

QString ServerDatabaseProxy::path() const { return description_; }

bool ServerDatabaseProxy::isOpen() const { return connection_->isConnected(); }

void ServerDatabaseProxy::close() { connection_->close(); }
