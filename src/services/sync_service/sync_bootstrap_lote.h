#pragma once

// One bootstrap batch as the mappings see it (internal to the bootstrap service).

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "services/sync_service/sync_bootstrap_service.h"

struct SyncBootstrapService::Lote {
  DatabaseTransaction& tx;
  const QVariantList& itens;
  const QVariantMap& resumo;
  QString agora;  // the batch time, UTC ISO-8601, every default timestamp of the batch
  Database* db = nullptr;  // the database the batch is written to
};
