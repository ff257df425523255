#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "models/promocao_model.h"
#include "repositories/promocao_repository.h"

class Clock;
class Database;
class OutboxPort;

// The promotions live now in a store, from a cache of 30 seconds kept for one store at a
// time, and the promotion writes of the screens, each of which drops the cache.
class PromotionService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PromotionService)

 public:
  static constexpr int kCacheSegundos = 30;

  // The process-wide service (its database, the synchronisation's outbox, the system clock).
  static PromotionService& instance();
  PromotionService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock* clock = nullptr,
                   QObject* parent = nullptr);
  ~PromotionService() override;

  // The promotions live now in `filialId` (empty: any store), each with items and store
  // ids. A failed read is logged and answered with the cache of the same store, else an
  // empty list; it never throws.
  QList<PromocaoModel> getPromocoesVigentes(const QString& filialId = {});
  // Clears the cache and notifies.
  void invalidarCache();

  PromocaoModel salvarPromocao(const PromocaoModel& promocao, const QStringList& filialIds,
                               const QList<PromocaoItemModel>& itens, const QString& usuario);
  bool alterarStatus(const QString& id, const QString& usuario);
  bool excluirPromocao(const QString& id, const QString& motivo, const QString& usuario);

  // The repository the service writes through, for the screens' reads.
  const PromocaoRepository& repository() const { return repository_; }

 signals:
  void changed();

 private:
  PromocaoRepository repository_;
  const Clock* clock_;
  std::optional<QList<PromocaoModel>> cache_;
  QDateTime cacheEm_;
  QString cacheFilial_;
};
