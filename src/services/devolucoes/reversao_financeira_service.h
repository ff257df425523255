#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/devolucao_venda_model.h"

class Database;

// Returns of sales with their stock, cash, receivable and payable effects. Least form
// until the returns feature lands: it records nothing and refuses with a clear message.
class ReversaoFinanceiraService {
 public:
  explicit ReversaoFinanceiraService(std::shared_ptr<Database> database = {});

  // Throws AppException: returns are not available yet.
  DevolucaoVendaModel processarDevolucao(const std::optional<QString>& autorizadorNome,
                                         const std::optional<QString>& caixaId, const DevolucaoVendaModel& devolucao,
                                         bool devolverAoCaixa);

 private:
  std::shared_ptr<Database> database_;
};
