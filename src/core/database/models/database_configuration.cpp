/*
 * Supplies the default settings for each engine, fills in the port when none is set, and turns a
 * configuration into a map and back. Engine names and ports come from DatabaseTypes, so the stored
 * form and the defaults follow its tables.
 */
#include "core/database/models/database_configuration.h"

DatabaseConfiguration DatabaseConfiguration::defaultSqlite() {
  DatabaseConfiguration c;
  c.type = DatabaseType::sqlite;
  c.database = QStringLiteral("pdv.db");
  return c;
}

QString DatabaseConfiguration::defaultUser(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral("postgres");
    case DatabaseType::mysql:
      return QStringLiteral("root");
    case DatabaseType::sqlServer:
      return QStringLiteral("sa");
    case DatabaseType::sqlite:
      break;
  }
  // SQLite has no login, so its user is empty.
  return {};
}

// The password stays empty for the caller to fill in.
DatabaseConfiguration DatabaseConfiguration::defaultFor(DatabaseType type) {
  if (type == DatabaseType::sqlite) return defaultSqlite();
  DatabaseConfiguration c;
  c.type = type;
  c.host = QStringLiteral("127.0.0.1");
  c.port = DatabaseTypes::defaultPort(type);
  c.database = QStringLiteral("pdv");
  c.username = defaultUser(type);
  return c;
}

// Zero and negative ports mean "not set"; for SQLite the result is still 0.
int DatabaseConfiguration::effectivePort() const { return port < 1 ? DatabaseTypes::defaultPort(type) : port; }

QString DatabaseConfiguration::describe() const {
  if (type == DatabaseType::sqlite) return database;
  return QStringLiteral("%1:%2/%3").arg(host).arg(effectivePort()).arg(database);
}

// Keeps the port as set, not the effective one, so an unset port still follows the engine's
// default after reloading.
QVariantMap DatabaseConfiguration::toMap() const {
  return {{QStringLiteral("type"), DatabaseTypes::code(type)},
          {QStringLiteral("host"), host},
          {QStringLiteral("port"), port},
          {QStringLiteral("database"), database},
          {QStringLiteral("username"), username}};
}

// Missing keys give empty texts, port 0 and SQLite. A password is taken if the map has one,
// although toMap does not write it.
DatabaseConfiguration DatabaseConfiguration::fromMap(const QVariantMap& m) {
  DatabaseConfiguration c;
  c.type = DatabaseTypes::fromCode(m.value(QStringLiteral("type")).toString());
  c.host = m.value(QStringLiteral("host")).toString();
  c.port = m.value(QStringLiteral("port")).toInt();
  c.database = m.value(QStringLiteral("database")).toString();
  c.username = m.value(QStringLiteral("username")).toString();
  c.password = m.value(QStringLiteral("password")).toString();
  return c;
}
