#pragma once

#include <optional>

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
  // the document it was given for (null: any of its kind); once spent, the one it was spent on
  QString documentoId;
  QString motivo;
  // what the supervisor released, in the unit of the limit asked (reais or percent); none for a
  // release of an act without an amount
  std::optional<double> valorAutorizado;
  bool consumida = false;
  QDateTime criadoEm;
  QDateTime expiraEm;

  QVariantMap toMap() const;
};

// What a release is asked for: the document it may be spent on and the amount it covers, bounded
// by the supervisor's own limit `parametroChave` (empty ones: not named).
struct AlvoDaLiberacao {
  QString documentoId;
  std::optional<double> valor;
  QString parametroChave;
};
