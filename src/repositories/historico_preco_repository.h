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

  // The one write of a product's sale price: every writer (the product form, the goods entry,
  // the spreadsheet import) sets it here, inside its own transaction, so each change leaves its
  // history and label rows with it. The write is conditional on the price read: a change made
  // meanwhile elsewhere is read again and becomes this change's old price. A product not found
  // or a price equal to the stored one writes nothing. Returns whether the price changed.
  static bool gravarPrecoVenda(DatabaseExecutor& executor, const QString& produtoId, qint64 novoCentavos);
};
