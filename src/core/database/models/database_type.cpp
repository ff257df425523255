/*
 * Maps each database engine to its stored name, its display name and its default port, and reads a
 * stored name or index back into an engine. SQLite is the fallback throughout.
 */
#include "core/database/models/database_type.h"

namespace DatabaseTypes {

// These texts are stored, so changing one means that fromCode must still accept the old spelling.
QString code(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral("postgresql");
    case DatabaseType::mysql:
      return QStringLiteral("mysql");
    case DatabaseType::sqlServer:
      return QStringLiteral("sqlServer");
    case DatabaseType::sqlite:
      break;
  }
  return QStringLiteral("sqlite");
}

QString displayName(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return QStringLiteral("PostgreSQL");
    case DatabaseType::mysql:
      return QStringLiteral("MySQL");
    case DatabaseType::sqlServer:
      return QStringLiteral("SQL Server");
    case DatabaseType::sqlite:
      break;
  }
  return QStringLiteral("SQLite");
}

// Zero stands for "no port", as SQLite opens a file.
int defaultPort(DatabaseType type) {
  switch (type) {
    case DatabaseType::postgresql:
      return 5432;
    case DatabaseType::mysql:
      return 3306;
    case DatabaseType::sqlServer:
      return 1433;
    case DatabaseType::sqlite:
      break;
  }
  return 0;
}

// Lowering the text lets "sqlServer" from code() match "sqlserver" here. Both "0" and an empty
// text end in the SQLite fallback.
DatabaseType fromCode(const QString& raw) {
  const QString c = raw.trimmed().toLower();
  if (c == QLatin1String("postgresql") || c == QLatin1String("1")) return DatabaseType::postgresql;
  if (c == QLatin1String("mysql") || c == QLatin1String("2")) return DatabaseType::mysql;
  if (c == QLatin1String("sqlserver") || c == QLatin1String("3")) return DatabaseType::sqlServer;
  return DatabaseType::sqlite;
}

}  // namespace DatabaseTypes
