#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "repositories/outbox_port.h"
#include "support/guarda_outbox.h"

// An outbox port for tests: keeps every entry queued and hands it to `aoEnfileirar` first
// (which may write it to a real outbox table, or throw to fail the caller's write). An armed
// outbox guard counts it as the write's entry.
class OutboxDeTeste : public OutboxPort {
 public:
  struct Entrada {
    QString entity;
    QString entityId;
    QString operation;
    QVariantMap row;
    int baseVersion = 1;
  };

  OutboxDeTeste() = default;
  explicit OutboxDeTeste(std::function<void(DatabaseExecutor&, const Entrada&)> aoEnfileirar)
      : aoEnfileirar(std::move(aoEnfileirar)) {}

  void adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId, const QString& operation,
                       const QVariantMap& row, int baseVersion) override {
    const Entrada e{entity, entityId, operation, row, baseVersion};
    if (aoEnfileirar) aoEnfileirar(tx, e);
    entradas << e;
    GuardaOutbox::anotarEntrada(entityId);
  }
  void adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity, const QString& entityId,
                               const QVariantMap& extras) override {
    adicionarOutbox(tx, entity, entityId, QStringLiteral("DELETE"), extras, versaoAtual);
  }

  std::function<void(DatabaseExecutor&, const Entrada&)> aoEnfileirar;
  QList<Entrada> entradas;
};
