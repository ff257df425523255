#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// A supervisor's grant at the counter (table `supervisor_authorizations`).
struct AutorizacaoSupervisorModel {
  static constexpr int kValidadeSegundos = 300;

  QString id;
  QString solicitanteId;
  QString solicitanteNome;
  QString autorizadorId;
  QString autorizadorNome;
  QString permissaoCodigo;
  QString operacao;
  QString documentoId;  // null at grant time
  QString motivo;
  bool consumida = false;
  QDateTime criadoEm;
  QDateTime expiraEm;

  QVariantMap toMap() const;
};
