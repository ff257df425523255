#pragma once

#include "core/app_exception.h"

// Failures of the fiscal document layer: the Portuguese message shown to the user and an
// optional code that callers branch on.
class FiscalException : public AppException {
 public:
  explicit FiscalException(const QString& mensagem, const QString& codigo = {}) : AppException(mensagem, codigo) {}

  // "FiscalException [CODE]: message" (no brackets without a code)
  QString toString() const {
    QString t = QStringLiteral("FiscalException");
    if (!codigo().isEmpty()) t += QStringLiteral(" [") + codigo() + QLatin1Char(']');
    return t + QStringLiteral(": ") + mensagem();
  }
};

// A document that its official schema refuses, raised by the emission before it is sent.
class FiscalXsdException : public FiscalException {
 public:
  explicit FiscalXsdException(const QString& mensagem, const QString& codigo = {})
      : FiscalException(mensagem, codigo) {}
};
