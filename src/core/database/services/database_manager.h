#pragma once

#include "core/database/adapters/database_adapter.h"
#include "core/database/models/database_configuration.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <optional>

class ServerDatabaseProxy;

// The process-wide holder of the active engine's adapter and its database proxy.
class DatabaseManager : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DatabaseManager)

 public:
  static DatabaseManager& instance();

  // Opens the configuration (the saved one when none is given) once: callers arriving
  // while it opens wait for the same opening. Runs the migrations (a failure fails the
  // initialisation) and the default-data seeding (a failure is logged).
  void initialize(std::optional<DatabaseConfiguration> configuration = std::nullopt);
  // Opens the new configuration, migrates it when asked, and makes it active; on failure
  // the previous one (or the local file) is reopened and the error rethrown.
  void switchDatabase(const DatabaseConfiguration& configuration, bool runMigrations);
  void close();
  bool isConnected() const;

  // Throw "DatabaseManager não foi inicializado. Chame initialize() primeiro." without an adapter.
  std::shared_ptr<DatabaseConnection> connection() const;
  const DatabaseDialect& dialect() const;
  std::shared_ptr<ServerDatabaseProxy> database() const;

  // The active configuration, or the saved one, or the local SQLite file.
  DatabaseConfiguration currentConfiguration() const;

  // A new adapter for the engine, not opened, independent of the active database.
  static std::unique_ptr<DatabaseAdapter> createAdapterForType(DatabaseType type);

 signals:
  void configurationChanged(const DatabaseConfiguration& configuration);

 private:
  DatabaseManager() = default;
  void activate(std::unique_ptr<DatabaseAdapter> adapter);
  void openWithoutMigrations(const DatabaseConfiguration& configuration);

  mutable std::recursive_mutex mutex_;
  std::unique_ptr<DatabaseAdapter> adapter_;
  std::shared_ptr<ServerDatabaseProxy> proxy_;
  std::optional<DatabaseConfiguration> active_;
};
