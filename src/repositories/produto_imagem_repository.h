#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "models/produto_imagem_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The rows of `product_images`. Each write queues its synchronisation entry through the
// same transaction, so a row and its outbox entry are written together or not at all.
class ProdutoImagemRepository {
 public:
  // A failure to queue throws and rolls the write back.
  ProdutoImagemRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // A primary image takes the primary mark from the product's other images.
  void insert(const ProdutoImagemModel& imagem) const;
  // Not deleted; the primary first, then the newest.
  QList<ProdutoImagemModel> getByProductId(const QString& productId) const;
  // Marks every image of the product deleted (files stay on disk) and queues a DELETE each.
  void softDeleteByProductId(const QString& productId) const;

 private:
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
