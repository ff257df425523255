#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// A range of numbers voided at the tax authority (`fiscal_inutilizacao`): written once, when
// the authority accepted the voiding, and sent to the central server.
struct FiscalInutilizacaoModel {
  QString id = UuidUtil::v7();
  QString empresaId;
  QString ambiente = QStringLiteral("HOMOLOGACAO");  // "PRODUCAO" or "HOMOLOGACAO"
  QString modelo = QStringLiteral("65");
  QString serie = QStringLiteral("1");
  qint64 numeroInicial = 0;
  qint64 numeroFinal = 0;
  QString justificativa;
  std::optional<QString> protocolo;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QDateTime> dataRecebimento;  // the authority's time of receipt
  std::optional<QString> xmlEnvio;           // the signed inutNFe
  std::optional<QString> xmlRetorno;         // the authority's answer
  std::optional<QString> xmlProc;            // procInutNFe: the request with the answer
  std::optional<QString> usuarioId;
  std::optional<QString> filialId;
  QDateTime criadoEm = QDateTime::currentDateTime();

  // A number column holding anything but a number fails with AppException.
  static FiscalInutilizacaoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;
};
