/*
 * Wraps the service in a lambda that looks up the singleton per call and forwards the caller's
 * executor.
 */
#include "services/sync_service/outbox_writer.h"

#include "services/sync_service/sync_service.h"

OutboxWriter outboxDoSyncService() {
  return [](DatabaseExecutor& tx, const QString& tabela, const QString& id, const QString& operacao,
            const QVariantMap& row) { SyncService::instance().adicionarOutbox(tx, tabela, id, operacao, row); };
}
