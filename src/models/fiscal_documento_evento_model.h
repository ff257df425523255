#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/utils/uuid_util.h"

// One event registered for a fiscal document (`fiscal_documento_evento`): cancellation
// and correction letters. Read only here; the events are written where they are transmitted.
struct FiscalDocumentoEventoModel {
  QString id = UuidUtil::v7();
  QString documentoFiscalId;
  QString chaveAcesso;
  QString tipoEvento;
  qint64 sequenciaEvento = 1;
  QString descricaoEvento;
  QDateTime dataEvento = QDateTime::currentDateTime();
  std::optional<QString> justificativa;
  std::optional<QString> protocolo;
  std::optional<QString> cstat;
  std::optional<QString> xmotivo;
  std::optional<QString> xmlEnvio;
  std::optional<QString> xmlRetorno;
  std::optional<QString> xmlProc;  // procEventoNFe: the signed event with the registration
  QDateTime criadoEm = QDateTime::currentDateTime();

  // A number column holding anything but a number fails with AppException.
  static FiscalDocumentoEventoModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // The cancellation (110111, sequence 1) the authority registered, as kept with the document.
  static FiscalDocumentoEventoModel cancelamento(const QString& justificativa, const std::optional<QString>& protocolo,
                                                 const QString& cstat, const QString& xmotivo,
                                                 const std::optional<QDateTime>& dataRegistro,
                                                 const std::optional<QString>& xmlEnvio,
                                                 const std::optional<QString>& xmlRetorno,
                                                 const std::optional<QString>& xmlProc);
  // The correction letter (110110) number `sequencia` the authority registered; the correction's
  // text is kept as the event's justification.
  static FiscalDocumentoEventoModel cartaCorrecao(int sequencia, const QString& correcao,
                                                  const std::optional<QString>& protocolo, const QString& cstat,
                                                  const QString& xmotivo, const std::optional<QDateTime>& dataRegistro,
                                                  const std::optional<QString>& xmlEnvio,
                                                  const std::optional<QString>& xmlRetorno,
                                                  const std::optional<QString>& xmlProc);
};
