#pragma once

#include <memory>
#include <optional>

class Database;

// The company's fiscal configuration. Least form: the fiscal configuration table is not
// built yet, so both flags are unknown (nullopt) and callers keep what they had; the
// fiscal-configuration feature completes it.
class FiscalConfigRepository {
 public:
  explicit FiscalConfigRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}
  std::optional<bool> emiteCte() const { return std::nullopt; }
  std::optional<bool> emiteNfse() const { return std::nullopt; }

 private:
  std::shared_ptr<Database> db_;
};
