#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/price_label_status.h"

class Clock;
class Database;
class DatabaseExecutor;

// Price history and shelf-label pendencies of products.
class PriceService {
 public:
  static PriceService& instance();
  // Over a given database (the process-wide one when null) and clock (the system's when null).
  explicit PriceService(std::shared_ptr<Database> database, const Clock* clock = nullptr);

  // One history row and one pending label row when the sale price changed, through the
  // caller's executor; failures propagate.
  void registrarSePrecoMudou(const QVariantMap& novo, const QVariantMap& anterior, const QString& produtoId,
                             DatabaseExecutor& executor);

  // Distinct active, not deleted products with a pending label.
  int contarPendentes() const;

  // Marks the pending labels of the products as sent (after a label job reached the
  // spooler); a batch or job id not given keeps the row's. No products: 0, no query.
  int atenderPendenciasPorProdutos(const QStringList& produtoIds, const std::optional<QString>& batchId = std::nullopt,
                                   const std::optional<QString>& jobId = std::nullopt) const;

 private:
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  const Clock* clock_;
};
