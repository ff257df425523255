/*
 * Opens a terminal's database and wires two payment services over it. An empty settings path
 * selects the local file; otherwise the configuration found there selects a server. The database,
 * the clock and the struct's own queue travel to the hub in one context. The tracking service and
 * the hub each hold a plain pointer to the other, so they are built and torn down in a fixed
 * order.
 */
#pragma once

#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "scratch_databases.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"

// The database a terminal opens: the file, or the server its settings folder names.
inline std::shared_ptr<Database> abrirBancoDoTerminal(const QString& arquivo, const QString& servidor) {
  if (servidor.isEmpty()) return SqliteDatabase::open(arquivo);
  DatabaseConfigurationStore::setSettingsPathForTests(servidor);
  const std::optional<DatabaseConfiguration> c = DatabaseConfigurationStore::load();
  // With no configuration to load the result is a null pointer, which the caller has to check.
  if (!c) return {};
  return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(*c), c->describe());
}

// One terminal's payment services over its own database object.
struct TerminalDePagamento {
  OutboxDeTeste fila;
  std::unique_ptr<PagamentoAcompanhamentoService> acomp;
  std::unique_ptr<PagamentoHubService> hub;

  // `intervaloMs`: the tracking's own pace, when the test sets one.
  TerminalDePagamento(const std::shared_ptr<Database>& db, Clock* relogio, const QString& dispositivo,
                      int limiteRequisicaoMs, std::optional<int> intervaloMs = std::nullopt) {
    PagamentoProvedorContexto ctx;
    ctx.database = db;
    ctx.outbox = &fila;
    ctx.clock = relogio;
    ctx.limiteRequisicaoMs = limiteRequisicaoMs;
    acomp = std::make_unique<PagamentoAcompanhamentoService>(nullptr, relogio);
    if (intervaloMs) acomp->setIntervaloMs(*intervaloMs);
    PagamentoHubService::Dependencias d;
    d.contexto = ctx;
    d.acompanhamento = acomp.get();
    d.deviceId = [dispositivo] { return dispositivo; };
    hub = std::make_unique<PagamentoHubService>(d);
    acomp->usarHub(hub.get());
  }
  ~TerminalDePagamento() {
    acomp->dispose();
    // Waits for the whole process's global pool, so that its running tasks finish while both
    // services still exist.
    QThreadPool::globalInstance()->waitForDone();
    hub.reset();
    acomp.reset();
  }
  // The hub's context holds the address of this object's `fila`, so the object must stay where it
  // was built.
  TerminalDePagamento(const TerminalDePagamento&) = delete;
  TerminalDePagamento& operator=(const TerminalDePagamento&) = delete;
};
