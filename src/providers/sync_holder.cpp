/*
 * Relays the sync service's change signal as its own and passes requests for a full
 * synchronization straight on.
 */
#include "providers/sync_holder.h"

#include "services/sync_service/sync_service.h"

SyncHolder::SyncHolder(SyncService& service, QObject* parent) : AppStateHolder(parent), service_(service) {
  connect(&service_, &SyncService::changed, this, &AppStateHolder::changed);
}

void SyncHolder::sincronizarCompleto() { service_.sincronizarCompleto(); }
