#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One item of a fiscal document (`fiscal_documento_item`), with the taxes the taxation
// computed for it. Amounts in centavos; rates in percent; quantities in the unit's own
// measure. The defaults are what a row without the column reads as.
struct FiscalDocumentoItemModel {
  QString id = UuidUtil::v7();
  QString documentoFiscalId;
  qint64 numeroItem = 1;
  std::optional<QString> produtoId;
  QString codigoProduto;
  std::optional<QString> codigoBarrasGtin;
  QString descricao;
  QString ncm;
  std::optional<QString> cest;
  QString cfop;
  QString unidadeComercial = QStringLiteral("UN");
  double quantidadeComercial = 1.0;
  qint64 valorUnitarioComercialCentavos = 0;
  qint64 valorTotalBrutoCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorAcrescimoCentavos = 0;
  QString unidadeTributavel = QStringLiteral("UN");
  double quantidadeTributavel = 1.0;
  qint64 valorUnitarioTributavelCentavos = 0;
  QString origem = QStringLiteral("0");
  QString csosnCstIcms;  // CSOSN (Simples Nacional) or the ICMS CST
  std::optional<QString> modalidadeBcIcms;
  qint64 valorBcIcmsCentavos = 0;
  double aliquotaIcms = 0.0;
  qint64 valorIcmsCentavos = 0;
  QString cstPis;
  qint64 valorBcPisCentavos = 0;
  double aliquotaPis = 0.0;
  qint64 valorPisCentavos = 0;
  QString cstCofins;
  qint64 valorBcCofinsCentavos = 0;
  double aliquotaCofins = 0.0;
  qint64 valorCofinsCentavos = 0;
  std::optional<QString> cclassTrib;
  std::optional<QString> cstIbscbs;
  double aliquotaIbs = 0.0;
  qint64 valorIbsCentavos = 0;
  double aliquotaCbs = 0.0;
  qint64 valorCbsCentavos = 0;
  std::optional<QString> infAdProd;

  // A number column holding anything but a number fails with AppException.
  static FiscalDocumentoItemModel fromMap(const QVariantMap& row);
  // The 40 columns, in the table's order.
  QVariantMap toMap() const;
  // The same columns as a list of names and this item's values in that order: a note's 990 rows
  // written without a map each.
  static const QStringList& colunas();
  QVariantList valores() const;
};
