#pragma once

#include <QString>

#include <optional>

// One payment of a fiscal document.
struct FiscalDocumentoPagamentoModel {
  QString tPagSefaz = QStringLiteral("01");  // the payment-means code
  QString descricaoForma = QStringLiteral("OUTROS");
  qint64 valorCentavos = 0;
  QString tipoIntegracao;  // "1" integrated, otherwise not
  std::optional<QString> cnpjCredenciadora;
  std::optional<QString> bandeiraOperadora;  // card-brand code
  std::optional<QString> numeroAutorizacao;
};
