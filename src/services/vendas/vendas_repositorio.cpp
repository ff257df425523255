#include "services/vendas/vendas_repositorio.h"

#include "services/sync/sync_bootstrap_service.h"
#include "services/sync_service/outbox_writer.h"
#include "services/terminal/terminal_service.h"

VendaRepository novoVendaRepository(std::shared_ptr<Database> database) {
  VendaRepository::Dependencias d;
  d.database = std::move(database);
  d.outbox = outboxDoSyncService();
  d.terminalAtual = []() -> std::optional<VendaRepository::TerminalVenda> {
    const auto c = TerminalService::instance().computadorAtual();
    if (!c) return std::nullopt;
    return VendaRepository::TerminalVenda{c->id, c->nome};
  };
  d.recuperarItensVendas = [](const std::shared_ptr<Database>& db) {
    SyncBootstrapService::instance().reconciliarVendasEItensSeNecessario(db);
  };
  return VendaRepository(std::move(d));
}
