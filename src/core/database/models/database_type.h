#pragma once

#include <QString>

// The engines, in their stored index order.
enum class DatabaseType { sqlite = 0, postgresql = 1, mysql = 2, sqlServer = 3 };

namespace DatabaseTypes {
// "sqlite", "postgresql", "mysql", "sqlServer": the value's name (stored and logged).
QString code(DatabaseType type);
// "SQLite", "PostgreSQL", "MySQL", "SQL Server": shown in messages and log lines.
QString displayName(DatabaseType type);
// 0, 5432, 3306, 1433.
int defaultPort(DatabaseType type);
// From the stored name or index; SQLite for anything unknown.
DatabaseType fromCode(const QString& code);
}  // namespace DatabaseTypes
