/*
 * Fills the repository's dependency struct with the shared services and a few closures, then moves
 * it into a new repository; nothing is kept here between calls.
 */
#include "services/vendas/vendas_repositorio.h"

#include "services/devolucoes/reversao_financeira_service.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"

VendaRepository novoVendaRepository(std::shared_ptr<Database> database) {
  VendaRepository::Dependencias d;
  d.database = std::move(database);
  d.outbox = &SyncOutboxPort::padrao();
  d.terminalAtual = []() -> std::optional<VendaRepository::TerminalVenda> {
    const auto c = TerminalService::instance().computadorAtual();
    if (!c) return std::nullopt;
    return VendaRepository::TerminalVenda{c->id, c->nome};
  };
  d.recuperarItensVendas = [](const std::shared_ptr<Database>& db) {
    SyncBootstrapService::instance().reconciliarVendasEItensSeNecessario(db);
  };
  // Taken out before d is moved away at the end: the closure below keeps its own shared reference
  // to the database and a bare pointer to the outbox, and never reads d.
  auto db = d.database;
  OutboxPort* outbox = d.outbox;
  d.registrarDevolucao = [db, outbox](const DevolucaoVendaModel& dev) {
    ReversaoFinanceiraService(db, outbox)
        .processarDevolucao(dev.autorizadorNome, dev.caixaId, dev, dev.devolverAoCaixa);
  };
  return VendaRepository(std::move(d));
}
