#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// A transfer is complete the moment it is recorded.
enum class StatusTransferenciaArmazem { CONCLUIDA };

// The header of a transfer between two warehouses (`transferencias_armazem`).
struct TransferenciaArmazemModel {
  QString id;  // a new UUID v7 when empty
  QString empresaId;
  QString filialOrigemId;
  QString armazemOrigemId;
  QString filialDestinoId;
  QString armazemDestinoId;
  StatusTransferenciaArmazem status = StatusTransferenciaArmazem::CONCLUIDA;
  QString observacao;
  QString usuarioId;  // who made it; empty on transfers of older releases
  QDateTime criadoEm;
  QDateTime concluidoEm;

  // Local times, observation trimmed, no user.
  QVariantMap toMap() const;
};

// One requested line of a transfer.
struct TransferenciaArmazemItemModel {
  QString id;
  QString transferenciaId;
  QString produtoId;
  double quantidade = 0;
};
