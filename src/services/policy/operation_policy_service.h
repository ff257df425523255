#pragma once

#include <QString>

#include <optional>

#include "models/usuario_model.h"
#include "services/policy/operation_policy.h"

class DatabaseExecutor;

// Decides whether deleting, cancelling, reversing or inactivating one record may run, from
// the screen it was asked on and for the given user. Never writes; a refusal is a decision.
// A read that fails refuses the operation with the reason, never lets it through.
class OperationPolicyService {
 public:
  static OperationPolicyService& instance();

  // Without a user the rules run for a placeholder operator holding no permission.
  OperationPolicyDecision evaluate(const QString& entityId, EntityType type, OriginContext context,
                                   const std::optional<UsuarioModel>& currentUser = std::nullopt);
  OperationPolicyDecision evaluate(DatabaseExecutor& db, const QString& entityId, EntityType type,
                                   OriginContext context,
                                   const std::optional<UsuarioModel>& currentUser = std::nullopt);

 private:
  OperationPolicyService() = default;
};
