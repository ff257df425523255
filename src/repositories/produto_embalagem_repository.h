#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/produto_embalagem_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The packagings of a product (`produto_embalagens`). A packaging is current while
// `ativo` is 1; a retired one keeps its row with `deletado_em`. Every row a write touches is
// queued for the other terminals in the same transaction: the product's own entry does not
// carry its packagings.
class ProdutoEmbalagemRepository {
 public:
  ProdutoEmbalagemRepository();  // the process-wide database
  explicit ProdutoEmbalagemRepository(std::shared_ptr<Database> database);

  // Current packagings, smallest factor first.
  QList<ProdutoEmbalagemModel> getByProdutoId(const QString& produtoId) const;
  static QList<ProdutoEmbalagemModel> getByProdutoId(DatabaseExecutor& db, const QString& produtoId);
  // Current packagings of several products in one query, grouped by product id.
  static QHash<QString, QList<ProdutoEmbalagemModel>> getByProdutoIds(DatabaseExecutor& db, const QStringList& ids);
  std::optional<ProdutoEmbalagemModel> getByCodigoBarras(const QString& codigoBarras) const;
  static std::optional<ProdutoEmbalagemModel> getByCodigoBarras(DatabaseExecutor& db, const QString& codigoBarras);
  // A packaging without an id gets a new one.
  void insert(const ProdutoEmbalagemModel& embalagem, OutboxPort& outbox) const;
  int deleteByProdutoId(const QString& produtoId, OutboxPort& outbox) const;
  static int deleteByProdutoId(DatabaseExecutor& db, const QString& produtoId, OutboxPort& outbox);
  // Retires every packaging of the product, then brings back the given ones under their
  // own ids (a new id for one without); in one transaction (or the caller's).
  void salvarEmbalagens(const QString& produtoId, const QList<ProdutoEmbalagemModel>& embalagens,
                        OutboxPort& outbox) const;
  static void salvarEmbalagens(DatabaseExecutor& db, const QString& produtoId,
                               const QList<ProdutoEmbalagemModel>& embalagens, OutboxPort& outbox);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
