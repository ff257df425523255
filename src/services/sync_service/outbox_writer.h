#pragma once

#include "repositories/outbox_writer.h"

// The outbox writer of the process-wide synchronisation service.
OutboxWriter outboxDoSyncService();
