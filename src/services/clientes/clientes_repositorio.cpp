#include "services/clientes/clientes_repositorio.h"

#include "services/sync_service/sync_service.h"

ClienteRepository novoClienteRepository(std::shared_ptr<Database> database, const Clock* clock) {
  return ClienteRepository(
      std::move(database),
      [](DatabaseExecutor& tx, const ClienteOutboxPedido& p) {
        auto& sync = SyncService::instance();
        if (p.operacao == QLatin1String("DELETE"))
          sync.adicionarExclusaoOutbox(tx, p.versaoBase, QStringLiteral("clientes"), p.identidade, p.linha);
        else
          sync.adicionarOutbox(tx, QStringLiteral("clientes"), p.identidade, p.operacao, p.linha, p.versaoBase);
      },
      clock);
}
