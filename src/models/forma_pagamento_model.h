#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/tipo_forma_pagamento.h"

// One way a customer can pay (a row of `formas_pagamento`): how it shows in the checkout,
// whether it gives change or needs a customer, the surcharge the customer pays, the fee the
// card operator keeps, the days until the money arrives and its fiscal payment-means code.
// Money rules work on integer centavos, rounding halves away from zero.
struct FormaPagamentoModel {
  QString id;  // empty on construction: a new UUID v7 is given by normalizado()
  QString nome;
  QString tipo = QStringLiteral("DINHEIRO");
  QString icone = QStringLiteral("payments");
  QString corHex = QStringLiteral("#16A34A");
  bool permiteTroco = false;
  bool exigeCliente = false;
  std::optional<QString> atalhoTeclado;
  QString tipoTaxa = QStringLiteral("NENHUMA");
  double taxaPercentual = 0;
  bool acrescimoAtivo = false;
  QString tipoAcrescimo = QStringLiteral("PERCENTUAL");
  double acrescimoValor = 0;
  bool taxaOperadoraAtiva = false;
  std::optional<QString> operadoraNome;
  std::optional<QString> modalidadeTaxa;
  QString tipoTaxaOperadora = QStringLiteral("PERCENTUAL");
  double taxaOperadoraValor = 0;
  int diasRecebimento = 1;
  std::optional<QString> taxasParcelamentoJson;
  bool usarVenda = true;
  bool usarCompra = true;
  QString codigoFiscalSefaz = QStringLiteral("01");
  std::optional<qint64> meioPagamentoSefazId;
  bool ativo = true;
  int ordem = 0;
  int version = 1;
  QDateTime criadoEm;
  std::optional<QDateTime> atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;

  // A method of that name and type with the defaults a new row gets (id, creation time,
  // fiscal code, days to receive, customer requirement).
  static FormaPagamentoModel nova(const QString& nome, const QString& tipo);
  // A local row or a server record (English keys accepted). Fails on an unreadable date
  // or a non-number where a number is required.
  static FormaPagamentoModel fromMap(const QVariantMap& map);
  // The 31 columns, in their order.
  QVariantMap toMap() const;
  FormaPagamentoModel copyWith(const std::optional<QDateTime>& atualizadoEm) const;

  static QColor parseColor(const QString& hex);
  QColor color() const { return parseColor(corHex); }
  // The glyph name (MaterialIcons) to draw for the method.
  QString iconData() const;
  static QString determinarCodigoFiscalSefaz(const QString& tipo);

  qint64 calcularAcrescimoCentavos(qint64 base) const;
  qint64 calcularBaseCoberta(qint64 valorPago) const;
  double obterTaxaOperadoraParaParcelas() const { return taxaOperadoraValor; }
  qint64 calcularTaxaOperadoraCentavos(qint64 valorPago) const;
  qint64 calcularValorLiquidoCentavos(qint64 valorPago) const;
};

// Halves away from zero, the rounding of every amount derived from a rate.
qint64 arredondarCentavos(double valor);
