#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/promocao_model.h"

class Clock;
class Database;
class DatabaseExecutor;
class OutboxPort;

// Promotions with their items and stores (`promocoes`, `promocao_itens`, `promocao_filiais`).
// Every write (save, cancel, archive) is one transaction with its audit row and the outbox
// entries of the rows it changed.
class PromocaoRepository {
 public:
  static constexpr const char* kMotivoItemRemovido = "Removido da promoção pelo operador";

  explicit PromocaoRepository(OutboxPort& outbox);  // the process-wide database and clock
  PromocaoRepository(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock = nullptr);

  // Promotions live at `instante` (invalid: now), highest priority first, each with its live
  // items (whose product exists) and store ids; those for chosen stores that do not name
  // `filialId` are left out when a store is given.
  QList<PromocaoModel> listarVigentes(const QDateTime& instante = {}, const QString& filialId = {}) const;
  // By id, archived ones included; through `executor` when given.
  std::optional<PromocaoModel> obterPorId(const QString& id, DatabaseExecutor* executor = nullptr) const;
  // Not archived, without items or stores. The filter ("TODAS" or empty: all) matches the
  // situation now or the stored status; the search looks in name and description.
  QList<PromocaoModel> listarTodas(const QString& filtroStatus, const QString& busca = {}) const;
  // One row per promotion and product that overlaps the period (keys `promocao_id`,
  // `promocao_nome`, `data_inicio`, `data_fim`, `prioridade`, `produto_id`, `produto_nome`).
  // No products: no rows and no query.
  QList<QVariantMap> verificarConflitos(const QDateTime& fim, const QDateTime& inicio, const QString& idEditado,
                                        const QStringList& produtoIds) const;
  std::optional<PromocaoModel> buscarPromocaoAtivaParaProduto(const QString& produtoId) const;

  // Writes the promotion, its items (a dropped one is soft-deleted with its reason) and
  // stores, raising the version, with its audit row and outbox entries. Returns it read back.
  PromocaoModel salvar(const PromocaoModel& promocao, const QStringList& filialIds,
                       const QList<PromocaoItemModel>& itens, const QString& usuario) const;
  // Cancels the promotion; false (nothing written) when there is none.
  bool alterarStatus(const QString& id, const QString& usuario) const;
  // Archives the promotion with its items and stores; false (nothing written) when there is none.
  bool softDelete(const QString& id, const QString& motivo, const QString& usuario) const;

 private:
  std::shared_ptr<Database> db() const;
  QDateTime agora() const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  const Clock* clock_;
};
