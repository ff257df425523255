#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/produto_fornecedor_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The links of products to their suppliers' codes (`produto_fornecedor`). Each write queues
// the rows it changed in its transaction; a removed link leaves as a removal.
class ProdutoFornecedorRepository {
 public:
  explicit ProdutoFornecedorRepository(OutboxPort& outbox);  // the process-wide database
  ProdutoFornecedorRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // The live link of the supplier under this code (trimmed), with the display columns.
  std::optional<ProdutoFornecedorModel> obterPorFornecedorECodigo(const QString& fornecedorId,
                                                                  const QString& codigo) const;
  // Live links of the supplier, by product description.
  QList<ProdutoFornecedorModel> getPorFornecedor(const QString& fornecedorId) const;
  // Live links, optionally matching the text in the product's description or codes, the
  // supplier's names or the supplier's code; by product description, preferred first.
  QList<ProdutoFornecedorModel> getTodos(const std::optional<QString>& busca = std::nullopt) const;

  // Replaces the row with the record's id (a removed one comes back); a preferred link
  // clears the flag on the product's other links, in the same transaction.
  bool salvar(const ProdutoFornecedorModel& vinculo) const;
  // Records that the supplier's code means this product: the supplier's link with the code
  // or for the product (live ones first, a removed one comes back) takes both, else a new
  // preferred link. A cost of 0 keeps the stored one. Runs on `txn` when given.
  void salvarOuAtualizarVinculo(const QString& codigo, const QString& fornecedorId, qint64 custoCentavos,
                                const QString& produtoId, double multiploEmbalagem,
                                DatabaseExecutor* txn = nullptr) const;
  bool remover(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  void salvarOuAtualizarEm(DatabaseExecutor& tx, const QString& codigo, const QString& fornecedorId,
                           qint64 custoCentavos, const QString& produtoId, double multiploEmbalagem) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
