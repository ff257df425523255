#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One payment of a sale (`venda_pagamentos`), with the card and PIX data of its electronic
// payment attempt when there was one.
struct VendaPagamentoModel {
  QString id = UuidUtil::v7();
  std::optional<QString> vendaId;
  std::optional<QString> formaPagamentoId;
  QString formaPagamentoNome = QStringLiteral("Dinheiro");
  // The method's kind as its registration says (`formas_pagamento.tipo`), read by whoever needs
  // it; never stored with the payment. Empty: not read, the name tells.
  QString formaPagamentoTipo;
  qint64 valorCentavos = 0;
  qint64 valorRecebidoCentavos = 0;
  qint64 trocoCentavos = 0;
  QDateTime dataHora = QDateTime::currentDateTime();
  qint64 acrescimoCentavos = 0;
  qint64 taxaOperadoraCentavos = 0;
  // absent: valorCentavos - taxaOperadoraCentavos (see valorLiquido())
  std::optional<qint64> valorLiquidoCentavos;
  std::optional<QString> operadoraNome;
  std::optional<qint64> diasRecebimento;
  std::optional<QDateTime> dataPrevistaRecebimento;
  int parcelas = 1;
  std::optional<QString> paymentTransactionId;
  std::optional<QString> provider;
  std::optional<QString> terminalId;
  std::optional<QString> cardBrand;
  std::optional<QString> nsu;
  std::optional<QString> authorizationCode;
  QString tipoIntegracao = QStringLiteral("2");
  std::optional<QString> cnpjCredenciadora;

  qint64 valorLiquido() const { return valorLiquidoCentavos.value_or(valorCentavos - taxaOperadoraCentavos); }

  static VendaPagamentoModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};
