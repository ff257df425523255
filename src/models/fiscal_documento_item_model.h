#pragma once

#include <QString>

#include <optional>

// One item of a fiscal document, with the taxes the taxation computed for it. Amounts in
// centavos; rates in percent; quantities in the unit's own measure.
struct FiscalDocumentoItemModel {
  int numeroItem = 0;
  QString codigoProduto;
  std::optional<QString> codigoBarrasGtin;
  QString descricao;
  QString ncm;
  std::optional<QString> cest;
  QString cfop;
  QString unidadeComercial = QStringLiteral("UN");
  double quantidadeComercial = 0;
  qint64 valorUnitarioComercialCentavos = 0;
  qint64 valorTotalBrutoCentavos = 0;
  qint64 valorDescontoCentavos = 0;
  qint64 valorAcrescimoCentavos = 0;
  QString unidadeTributavel = QStringLiteral("UN");
  double quantidadeTributavel = 0;
  qint64 valorUnitarioTributavelCentavos = 0;

  QString origem = QStringLiteral("0");
  QString csosnCstIcms;  // CSOSN (Simples Nacional) or the ICMS CST
  qint64 valorBcIcmsCentavos = 0;
  double aliquotaIcms = 0;
  qint64 valorIcmsCentavos = 0;

  QString cstPis;
  qint64 valorBcPisCentavos = 0;
  double aliquotaPis = 0;
  qint64 valorPisCentavos = 0;

  QString cstCofins;
  qint64 valorBcCofinsCentavos = 0;
  double aliquotaCofins = 0;
  qint64 valorCofinsCentavos = 0;

  std::optional<QString> cclassTrib;
  std::optional<QString> cstIbscbs;
  double aliquotaIbs = 0;
  double aliquotaCbs = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;

  std::optional<QString> infAdProd;
};
