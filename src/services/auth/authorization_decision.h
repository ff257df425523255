#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Where a permission request comes from; no rule reads it yet.
struct SecurityContext {
  QString origem;
};

// The answer of the permission check and of the point-of-sale decisions.
struct AuthorizationDecision {
  bool allowed = false;
  std::optional<double> currentLimit;
  bool requiresSupervisor = false;
  QVariantMap parameters;
  QString message;

  static AuthorizationDecision allow(std::optional<double> currentLimit = std::nullopt,
                                     const QVariantMap& parameters = {}) {
    return {true, currentLimit, false, parameters, QStringLiteral("Operação permitida.")};
  }
  static AuthorizationDecision deny(const QString& message, std::optional<double> currentLimit = std::nullopt,
                                    bool requiresSupervisor = false) {
    return {false, currentLimit, requiresSupervisor, {}, message};
  }
};
