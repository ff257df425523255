#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/policy/operation_dependency.h"

// The screen from which an operation is asked.
enum class OriginContext {
  SALE_DETAILS,
  CUSTOMER_DETAILS,
  SUPPLIER_DETAILS,
  PRODUCT_DETAILS,
  PURCHASE_ENTRY_DETAILS,
  TRANSPORT_REGISTER,  // the transport register and trip screens
};

QString toString(OriginContext v);

// Whether an operation on one record may run, and if not, why and what to do instead.
struct OperationPolicyDecision {
  bool canDelete = false;
  bool canCancel = false;
  bool canReverse = false;
  bool canInactivate = false;
  std::optional<QString> reason;
  EntityType entityType = EntityType::SALE;
  QString entityId;
  std::optional<EntityType> originEntityType;
  std::optional<QString> originEntityId;
  std::optional<QString> originLabel;
  std::optional<QString> requiredPermission;
  QStringList dependencies;
  QList<EntityOperationAction> allowedActions;
  std::optional<EntityOperationAction> recommendedAction;
  QString message;
};
