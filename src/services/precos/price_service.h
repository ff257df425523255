#pragma once

#include <QString>
#include <QVariantMap>

class DatabaseExecutor;

// Price history and shelf-label pendencies of products.
class PriceService {
 public:
  static PriceService& instance();

  // One history row and one pending label row when the sale price changed, through the
  // caller's executor; failures propagate.
  void registrarSePrecoMudou(const QVariantMap& novo, const QVariantMap& anterior, const QString& produtoId,
                             DatabaseExecutor& executor);

 private:
  PriceService() = default;
};
