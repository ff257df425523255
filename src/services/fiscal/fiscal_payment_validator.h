#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/fiscal_documento_pagamento_model.h"

struct FiscalPaymentValidationResult {
  bool valido = true;
  QStringList erros;  // in the order found

  QString mensagemConsolidada() const { return erros.join(QLatin1Char('\n')); }
};

// Checks a document's payment group against its total and change. Never throws; stateless.
class FiscalPaymentValidator {
 public:
  static FiscalPaymentValidator& instance();

  // The layout tolerates a difference of up to 2 centavos between net paid and total.
  static constexpr qint64 kToleranciaCentavos = 2;

  FiscalPaymentValidationResult validar(const QList<FiscalDocumentoPagamentoModel>& pagamentos,
                                        qint64 valorTotalCentavos, qint64 valorTrocoCentavos) const;

 private:
  FiscalPaymentValidator() = default;
};
