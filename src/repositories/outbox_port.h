#pragma once

#include <QString>
#include <QVariantMap>

class DatabaseExecutor;

// Where repositories queue their changes for the central server, inside their own
// transaction. The synchronisation service answers it; repositories only see this.
class OutboxPort {
 public:
  virtual ~OutboxPort() = default;
  // A failure throws, so the caller's change rolls back with it.
  virtual void adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId,
                               const QString& operation, const QVariantMap& row, int baseVersion) = 0;
  virtual void adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity,
                                       const QString& entityId, const QVariantMap& extras) = 0;
};

// Queues nothing: for readers that never write and for measurements without a server.
class OutboxNulo : public OutboxPort {
 public:
  void adicionarOutbox(DatabaseExecutor&, const QString&, const QString&, const QString&, const QVariantMap&,
                       int) override {}
  void adicionarExclusaoOutbox(DatabaseExecutor&, int, const QString&, const QString&, const QVariantMap&) override {}
};
