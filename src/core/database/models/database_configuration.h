#pragma once

#include "core/database/models/database_type.h"

#include <QString>
#include <QVariantMap>

// Where the active database lives. For SQLite `database` is the file name ("pdv.db").
struct DatabaseConfiguration {
  DatabaseType type = DatabaseType::sqlite;
  QString host;
  int port = 0;
  QString database;
  QString username;
  QString password;

  // The built-in local configuration: the "pdv.db" file.
  static DatabaseConfiguration defaultSqlite();
  // The engine's defaults: 127.0.0.1, its default port, database "pdv", its usual user.
  static DatabaseConfiguration defaultFor(DatabaseType type);
  static QString defaultUser(DatabaseType type);

  // The port to connect to: the engine's default when below 1.
  int effectivePort() const;
  // "host:port/database", never the password.
  QString describe() const;

  // Fields without the password (it is stored apart, protected).
  QVariantMap toMap() const;
  static DatabaseConfiguration fromMap(const QVariantMap& map);

  bool operator==(const DatabaseConfiguration&) const = default;
};
