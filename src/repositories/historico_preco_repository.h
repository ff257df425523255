#pragma once

#include <QString>
#include <QVariantMap>

class DatabaseExecutor;

// The sale-price history of products and the shelf-label pendency each change leaves.
class HistoricoPrecoRepository {
 public:
  // When `preco_venda_centavos` differs between the rows, writes one history row and one
  // PENDING label row through `executor`; failures propagate. Returns whether it wrote.
  static bool registrarSePrecoMudou(DatabaseExecutor& executor, const QVariantMap& novo, const QVariantMap& anterior,
                                    const QString& produtoId);
};
