#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include "models/fluxo_caixa_model.h"

class Database;

// The day-by-day cash flow of a period: past days and today move the running balance by
// what the cash book realised, later days by what the open titles forecast. Never writes.
class FluxoCaixaService {
 public:
  // An empty database means the process-wide one.
  explicit FluxoCaixaService(std::shared_ptr<Database> database = {});
  static FluxoCaixaService& instance();

  // Whole local days, both included; an empty or absent account means every account.
  // `agora` decides which days are past. A failing query fails the call.
  FluxoCaixaPeriodoModel calcularFluxoCaixa(const QDate& inicio, const QDate& fim,
                                            const std::optional<QString>& localContaId = std::nullopt,
                                            const QDateTime& agora = QDateTime::currentDateTime()) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
