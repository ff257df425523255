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

// The packagings of a product (`produto_embalagens`). A packaging is current while
// `ativo` is 1; a retired one keeps its row with `deletado_em`.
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
  void insert(const ProdutoEmbalagemModel& embalagem) const;
  int deleteByProdutoId(const QString& produtoId) const;
  static int deleteByProdutoId(DatabaseExecutor& db, const QString& produtoId);
  // Retires every packaging of the product, then brings back the given ones under their
  // own ids; in one transaction (or the caller's).
  void salvarEmbalagens(const QString& produtoId, const QList<ProdutoEmbalagemModel>& embalagens) const;
  static void salvarEmbalagens(DatabaseExecutor& db, const QString& produtoId,
                               const QList<ProdutoEmbalagemModel>& embalagens);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
