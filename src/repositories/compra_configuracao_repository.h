#pragma once

#include <memory>

#include "models/compra_configuracao_model.h"

class Database;
class OutboxPort;

// The purchasing settings row ("padrao"), queued with each save.
class CompraConfiguracaoRepository {
 public:
  explicit CompraConfiguracaoRepository(OutboxPort& outbox);  // the process-wide database
  CompraConfiguracaoRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // The stored row; without one, a record of defaults is saved and returned.
  CompraConfiguracaoModel getConfiguracao() const;
  // Writes the record as given (its own update time), replacing the row.
  bool salvarConfiguracao(const CompraConfiguracaoModel& configuracao) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
