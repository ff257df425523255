#pragma once

#include <QString>

#include "services/policy/operation_dependency.h"

class DatabaseExecutor;

// What hangs on a sale, a title, a goods-receipt entry or a purchase order before it is
// cancelled. Reads only. A read that fails throws OperationPolicyViolationException with
// the reason for the user: a dependency that could not be checked never counts as absent.
class OperationDependencyService {
 public:
  static OperationDependencyService& instance();

  // Reads through the database object of DatabaseHelper.
  OperationDependencyGraph analyzeDependencies(const QString& entityId, EntityType type);
  // Reads through `db` (the caller's transaction, for instance).
  OperationDependencyGraph analyzeDependencies(DatabaseExecutor& db, const QString& entityId, EntityType type);

 private:
  OperationDependencyService() = default;
};
