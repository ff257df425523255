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

  // The base of an edit whose writer leaves the version to the outbox step: the version the row
  // was written with (1 when it has none). The step raises it in the same transaction.
  static int versaoDaLinha(const QVariantMap& row) {
    bool ok = false;
    const double d = row.value(QStringLiteral("version")).toDouble(&ok);
    return ok && d >= 1 && d == static_cast<double>(static_cast<int>(d)) ? static_cast<int>(d) : 1;
  }
};

// Queues nothing: for readers that never write and for measurements without a server.
class OutboxNulo : public OutboxPort {
 public:
  void adicionarOutbox(DatabaseExecutor&, const QString&, const QString&, const QString&, const QVariantMap&,
                       int) override {}
  void adicionarExclusaoOutbox(DatabaseExecutor&, int, const QString&, const QString&, const QVariantMap&) override {}
};
