#include "services/clientes/clientes_repositorio.h"

#include "services/sync_service/sync_outbox_port.h"

ClienteRepository novoClienteRepository(std::shared_ptr<Database> database, const Clock* clock) {
  return ClienteRepository(std::move(database), SyncOutboxPort::padrao(), clock);
}
