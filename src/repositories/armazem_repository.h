#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/armazem_model.h"
#include "models/transferencia_armazem_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// The answer of whether a warehouse may be inactivated.
struct PodeInativarArmazem {
  bool pode = false;
  std::optional<QString> motivo;  // shown to the user; none when allowed
  QString tipo;                   // PADRAO, COM_SALDO, VENDAS_ABERTAS; empty otherwise
  int produtosComSaldo = 0;       // for COM_SALDO
};

// The warehouses of the stores (`armazens`), their balances and the transfers between them.
// Every write is one transaction with its outbox row and audit row; balances move only
// through the one stock writer.
class ArmazemRepository {
 public:
  explicit ArmazemRepository(OutboxPort& outbox);  // the process-wide database
  ArmazemRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Not deleted; only active ones unless told otherwise; the default first, then by name.
  QList<ArmazemModel> listarPorFilial(const QString& filialId, bool somenteAtivos = true) const;
  std::optional<ArmazemModel> getById(const QString& id) const;
  // The store's active default; else its alphabetically first active warehouse.
  std::optional<ArmazemModel> getPadrao(const QString& filialId) const;
  // "ARM" and the greatest code of the store plus one, three digits at least.
  QString proximoCodigo(const QString& filialId) const;

  // A default clears the store's other defaults and becomes the store's default warehouse.
  ArmazemModel criar(const ArmazemModel& armazem) const;
  int atualizar(const ArmazemModel& armazem) const;
  PodeInativarArmazem podeInativar(const QString& id) const;
  // Throws AppException with the refusal of podeInativar.
  void inativar(const QString& id) const;
  void reativar(const QString& id) const;
  void definirPadrao(const QString& id, const QString& filialId) const;

  int contarTotalProdutos(const QString& armazemId) const;
  int contarProdutosComSaldo(const QString& armazemId) const;
  QList<QVariantMap> listarProdutosDoArmazem(const QString& armazemId) const;
  // Balances of the product in active warehouses (of one store, or all with an empty id).
  QList<QVariantMap> obterSaldosPorProduto(const QString& produtoId, const QString& filialId = {}) const;
  double obterSaldoArmazemProduto(const QString& armazemId, const QString& produtoId) const;

  // Moves each line from the origin's balance to the destination's, with its two ledger
  // rows and item row, all or nothing; the products' totals do not change.
  // Throws AppException with the refusal.
  TransferenciaArmazemModel executarTransferencia(const QString& armazemDestinoId, const QString& armazemOrigemId,
                                                  const QString& empresaId, const QString& filialDestinoId,
                                                  const QString& filialOrigemId,
                                                  const QList<TransferenciaArmazemItemModel>& itens,
                                                  const QString& observacao,
                                                  const std::optional<QString>& usuarioId = std::nullopt) const;

 private:
  std::shared_ptr<Database> db() const;
  bool ehPadraoDaFilial(DatabaseExecutor& db, const QString& armazemId) const;
  void enfileirar(DatabaseExecutor& tx, const QString& id, const QString& operacao) const;
  void repararPadrao(DatabaseExecutor& tx, const QString& filialId) const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
