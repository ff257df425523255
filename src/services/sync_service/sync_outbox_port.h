#pragma once

#include "repositories/outbox_port.h"

class SyncService;

// The outbox of the synchronisation service as repositories see it.
class SyncOutboxPort : public OutboxPort {
 public:
  SyncOutboxPort();  // the process-wide service
  explicit SyncOutboxPort(SyncService& service);

  void adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId, const QString& operation,
                       const QVariantMap& row, int baseVersion) override;
  void adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity, const QString& entityId,
                               const QVariantMap& extras) override;

  // One shared instance over the process-wide service.
  static SyncOutboxPort& padrao();

 private:
  SyncService* service_;
};
