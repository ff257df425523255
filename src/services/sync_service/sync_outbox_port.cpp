/*
 * Forwards each outbox write, arguments unchanged and on the caller's executor, to a SyncService
 * held by pointer; the port keeps no queue or transaction of its own.
 */
#include "services/sync_service/sync_outbox_port.h"

#include "services/sync_service/sync_service.h"

SyncOutboxPort::SyncOutboxPort() : service_(&SyncService::instance()) {}
// The service is borrowed, not owned, so it must outlive this port.
SyncOutboxPort::SyncOutboxPort(SyncService& service) : service_(&service) {}

void SyncOutboxPort::adicionarOutbox(DatabaseExecutor& tx, const QString& entity, const QString& entityId,
                                     const QString& operation, const QVariantMap& row, int baseVersion) {
  service_->adicionarOutbox(tx, entity, entityId, operation, row, baseVersion);
}

void SyncOutboxPort::adicionarExclusaoOutbox(DatabaseExecutor& tx, int versaoAtual, const QString& entity,
                                             const QString& entityId, const QVariantMap& extras) {
  service_->adicionarExclusaoOutbox(tx, versaoAtual, entity, entityId, extras);
}

SyncOutboxPort& SyncOutboxPort::padrao() {
  // Built on the first call, which is when SyncService::instance() is reached through the default
  // constructor.
  static SyncOutboxPort port;
  return port;
}
