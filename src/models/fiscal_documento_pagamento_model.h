#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One payment of a fiscal document (`fiscal_documento_pagamento`). The defaults are what
// a row without the column reads as.
struct FiscalDocumentoPagamentoModel {
  QString id = UuidUtil::v7();
  QString documentoFiscalId;
  std::optional<QString> formaPagamentoId;
  QString tPagSefaz = QStringLiteral("99");  // the payment-means code (tPag)
  QString descricaoForma = QStringLiteral("OUTROS");
  qint64 valorCentavos = 0;
  QString tipoIntegracao = QStringLiteral("2");  // "1" integrated, "2" not
  std::optional<QString> cnpjCredenciadora;
  std::optional<QString> bandeiraOperadora;  // card-brand code
  std::optional<QString> numeroAutorizacao;

  // A number column holding anything but a number fails with AppException.
  static FiscalDocumentoPagamentoModel fromMap(const QVariantMap& row);
  // The 10 columns, in the table's order.
  QVariantMap toMap() const;
};
