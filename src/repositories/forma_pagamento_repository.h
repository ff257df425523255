#pragma once

#include <memory>
#include <optional>

class Database;

// Payment methods. Least form: the one-time re-send to the other terminals needs the sync
// queue writer, so it reports unavailable (nullopt) and queues nothing; the checkout
// feature completes it.
class FormaPagamentoRepository {
 public:
  explicit FormaPagamentoRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}
  std::optional<int> reenviarTodasUmaVez();

 private:
  std::shared_ptr<Database> db_;
};
