#pragma once

#include <QObject>

#include <functional>
#include <memory>

class Database;

// The first (bootstrap) synchronisation of this installation. Here: only the check of
// whether it is still needed; the sync feature adds the driver and the diagnostic.
class SyncBootstrapService {
 public:
  static SyncBootstrapService& instance();

  // True when the current company and store never completed the initial synchronisation,
  // or when the check itself fails (so a broken database sends the user to the first
  // access screen instead of a half-working terminal).
  bool verificarNecessidadeBootstrap(const std::shared_ptr<Database>& db);
  // The same on a worker, over the active database; `done` runs on the context's thread.
  void verificarNecessidadeBootstrap(QObject* context, std::function<void(bool)> done);

  // Brings the sale lines (and payments) of the central server when `vendas` has rows and
  // `venda_itens` none. Least form until the synchronisation lands: logs and does nothing.
  // Never throws.
  void reconciliarVendasEItensSeNecessario(const std::shared_ptr<Database>& dbExecutor = {});

 private:
  SyncBootstrapService() = default;
};
