#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/dfe_sincronizacao_model.h"

class Clock;
class Database;
class OutboxPort;

// The NSU cursor and lock row of each company and environment, and the history of runs.
// The state row stays on this database (it is not synchronised); history rows go to the
// outbox with their write.
class DfeSyncStateRepository {
 public:
  static constexpr int kLockSegundos = 300;

  DfeSyncStateRepository(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock& clock);

  DfeSincronizacaoEstadoModel getOuCriarEstado(const QString& ambiente, const QString& empresaId) const;
  std::optional<DfeSincronizacaoEstadoModel> getEstado(const QString& ambiente, const QString& empresaId) const;
  // One conditional update: taken when free, expired, or already held by this owner.
  bool tentarAdquirirLock(const QString& ambiente, const QString& empresaId, const QString& lockOwner) const;
  // Released unless another owner holds a live lock.
  void liberarLock(const QString& ambiente, const QString& empresaId, StatusDfeSync status,
                   const QString& lockOwner) const;
  // Cursor, last answer and status; the lock columns are left as they are on the row.
  void salvarEstado(const DfeSincronizacaoEstadoModel& estado) const;
  void salvarHistoricoSincronizacao(const DfeSincronizacaoModel& historico) const;

 private:
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  const Clock& clock_;
};
