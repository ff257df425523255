#pragma once

#include "core/app_exception.h"

// A business rule refused the operation; the message is shown as it is.
class OperationPolicyViolationException : public AppException {
 public:
  explicit OperationPolicyViolationException(const QString& mensagem)
      : AppException(mensagem, QStringLiteral("OPERATION_POLICY")) {}
};
