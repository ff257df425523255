#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "services/fiscal/dfe_manifesto_background_service.h"

class Clock;
class Database;
class OutboxPort;
enum class StatusDfeSync;

struct DfeCooldown {
  bool emCooldown = false;
  int minutosRestantes = 0;
  std::optional<QString> motivo;
  std::optional<QDateTime> proximaConsultaLiberadaEm;
};

// One synchronisation of a company with the national DF-e distribution: guarded in memory
// and by the lock row, under the protection interval, recovering once from a cursor the
// national base does not know (589), storing documents, cursor, history and audit.
// Blocking, for a worker thread.
class DfeSyncService {
 public:
  static constexpr int kIntervaloProtecaoMinutos = 60;
  // Answers asked one after the other in a run while the base holds more (50 documents each).
  static constexpr int kMaximoLotesPorExecucao = 10;
  // Documents that could not be read, asked for again (consNSU) at the start of a run.
  static constexpr int kMaximoRepeticoesPorExecucao = 3;

  static DfeSyncService& instance();
  // Tests make their own over their database, outbox and clock.
  DfeSyncService(std::shared_ptr<Database> database, OutboxPort& outbox, const Clock& clock);

  // A user's query from the screen: asks the entry's right of the user logged in, held while it writes.
  DfeSyncResultado executarSincronizacao(const QString& empresaId, bool ignorarCooldown = false,
                                         const QString& usuarioNome = QStringLiteral("Sistema"));
  // The background worker's query: the program's own, whoever is logged in.
  DfeSyncResultado sincronizarEmSegundoPlano(const QString& empresaId, const QString& usuarioNome);
  // Reads the stored state only: the protection interval is judged without writing.
  DfeCooldown verificarCooldownConsumoIndevido(const QString& ambiente, const QString& empresaId) const;

 private:
  std::shared_ptr<Database> db() const;
  DfeSyncResultado executar(const QString& empresaId, bool ignorarCooldown, const QString& usuarioNome);
  void liberarLockComErro(const QString& empresaId, const QString& ambiente, const QString& owner,
                          StatusDfeSync status) const;

  std::shared_ptr<Database> database_;
  OutboxPort* outbox_;
  const Clock* clock_;
  Trava mutex_{"dfe_sync_service:mutex_"};
  QSet<QString> emAndamento_;
};
