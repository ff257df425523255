#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// One DPS (declaration of a provided service), the document the national NFS-e is issued
// from: provider, taker, service codes, values and withholdings in centavos, series and
// number, status, the 45-character Id of `infDPS`, the signed XML and the last rejection.
// Table `nfse_dps`. Documents are kept in DocumentNormalizer's canonical form.
struct NfseDpsModel {
  QString id;      // empty: a new UUID v7 (completar)
  QString syncId;  // empty: the given id, else a separate UUID v7
  QString empresaId;
  std::optional<QString> filialId;
  std::optional<QString> ordemServicoId;
  QString serie = QStringLiteral("1");
  qint64 numero = 1;
  QDateTime dataEmissao = QDateTime::currentDateTime();
  QString competencia;  // yyyy-MM-dd
  QString ambiente = QStringLiteral("2");
  QString status = QStringLiteral("RASCUNHO");
  QString prestadorCnpjCpf;
  std::optional<QString> prestadorIm;
  QString prestadorRazao;
  QString prestadorMunicipioIbge;
  int prestadorOpSimpNac = 1;  // 1 not opting, 2 MEI, 3 ME/EPP
  std::optional<int> prestadorRegApTribSN;
  int prestadorRegEspTrib = 0;
  QString tomadorTipoPessoa = QStringLiteral("PF");  // "PF", "PJ" or "EXTERIOR"
  std::optional<QString> tomadorCnpjCpf;
  std::optional<QString> tomadorIdEstrangeiro;
  QString tomadorRazao;
  std::optional<QString> tomadorIm;
  std::optional<QString> tomadorCep;
  std::optional<QString> tomadorLogradouro;
  std::optional<QString> tomadorNumero;
  std::optional<QString> tomadorComplemento;
  std::optional<QString> tomadorBairro;
  std::optional<QString> tomadorMunicipioIbge;
  std::optional<QString> tomadorUf;
  QString tomadorPaisCodigo = QStringLiteral("1058");
  std::optional<QString> tomadorEmail;
  std::optional<QString> tomadorTelefone;
  std::optional<QString> intermediarioCnpjCpf;
  std::optional<QString> intermediarioRazao;
  QString municipioPrestacaoIbge;
  QString paisPrestacaoCodigo = QStringLiteral("1058");
  QString codigoTributacaoNacional;
  std::optional<QString> codigoTributacaoMunicipal;
  QString discriminacaoServico;
  std::optional<QString> nbsCodigo;
  qint64 valorServicoCentavos = 0;
  qint64 valorDescontoIncondicionadoCentavos = 0;
  qint64 valorDescontoCondicionadoCentavos = 0;
  qint64 valorDeducoesCentavos = 0;
  qint64 baseCalculoIssCentavos = 0;
  double aliquotaIss = 0.0;  // percent
  qint64 valorIssCentavos = 0;
  bool issRetido = false;
  int responsavelRetencao = 1;
  qint64 valorIssRetidoCentavos = 0;
  qint64 valorRetPisCentavos = 0;
  qint64 valorRetCofinsCentavos = 0;
  qint64 valorRetInssCentavos = 0;
  qint64 valorRetIrCentavos = 0;
  qint64 valorRetCsllCentavos = 0;
  std::optional<QString> cclassTrib;
  std::optional<QString> indOp;
  qint64 baseCalculoIbsCbsCentavos = 0;
  double aliquotaIbs = 0.0;
  qint64 valorIbsCentavos = 0;
  double aliquotaCbs = 0.0;
  qint64 valorCbsCentavos = 0;
  qint64 valorTotalTributosCentavos = 0;
  qint64 valorLiquidoCentavos = 0;
  QString dpsIdTag;  // empty: generated (completar)
  std::optional<QString> xmlDpsAssinado;
  std::optional<QString> erroCodigo;
  std::optional<QString> erroMensagem;
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  // The record as built: missing id, sync id and Id tag filled in, documents canonical.
  NfseDpsModel completado() const;

  // A malformed number column fails with AppException.
  static NfseDpsModel fromMap(const QVariantMap& row);
  // One key per column of `nfse_dps`.
  QVariantMap toMap() const;

  // The 45-character Id: "DPS" + municipality (7) + registration type (1: "2" for a 14-character
  // CNPJ, else "1") + CNPJ/CPF (14) + series (5) + number (15). The document keeps its letters
  // (lettered CNPJ); padding never truncates.
  static QString gerarIdTagOficial(const QString& municipio, const QString& cnpjCpf, qint64 numero,
                                   const QString& serie);
};
