#pragma once

#include "core/database/models/database_type.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// Copies every table of one database into another (the migration wizard's copy). Each row
// is first made acceptable to the target table: its columns only, the required columns of
// the main tables filled from older names or defaults, unique logins, engine values.
class DatabaseMigrationService {
 public:
  static DatabaseMigrationService& instance();

  // One source row made ready for the target table. Reads and writes no database; throws
  // AppException when a value that must be a number is not one (the row then fails).
  QVariantMap sanitizeRowForTarget(const QString& table, const QVariantMap& sourceRow,
                                   const QSet<QString>& targetColumns, DatabaseType targetType);

  // Logins written so far in this copy, and the source's company; reset at each copy.
  void resetCopyState(const std::optional<QString>& sourceCompanyId = std::nullopt);

 private:
  DatabaseMigrationService() = default;
  void tornarLoginUnico(QVariantMap& row, const QVariantMap& sourceRow, DatabaseType targetType);

  QSet<QString> companyScopedLogins_;
  QSet<QString> globalLogins_;
  std::optional<QString> sourceCompanyId_;
};
