#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/cliente_model.h"

class Database;

// The default customer "Consumidor Final" of every sale without an identified customer:
// found, created or repaired with the company's address, cached, and guarded from changes.
class ClientePadraoService {
 public:
  static ClientePadraoService& instance();
  // Tests make their own over their database; absent: the process-wide one.
  explicit ClientePadraoService(std::shared_ptr<Database> database = {});

  // The stored default (cached unless forced); none when there is none or the read failed.
  std::optional<ClienteModel> getClientePadrao(bool forceRefresh = false);
  // Always a stored row: found, promoted, revived or created, then given the company's
  // address. Throws AppException when none can be stored.
  ClienteModel ensureClientePadrao();

  // Looks at the record only.
  static void assertNaoPadrao(const ClienteModel& cliente);
  // Against the cached default; throws with "excluído".
  void assertIdNaoPadrao(const QString& id);

  void limparCache();

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  Trava mutex_{"cliente_padrao_service:mutex_"};
  std::optional<ClienteModel> cache_;
};
