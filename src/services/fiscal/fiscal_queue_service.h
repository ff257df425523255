#pragma once

#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/utils/trava.h"
#include "models/fiscal_documento_model.h"

class Clock;
class Database;
class QTimer;
class TransmissaoFiscalPort;

// The current company's fiscal documents still waiting for the authority (contingency,
// waiting for transmission or consultation, communication error, processing
// undetermined), worked through every 30 seconds when the company's settings allow it and
// at once on request. Each document is consulted before it is sent again, so that one the
// authority already holds is recorded, not sent twice. Passes run on a worker, one at a time.
class FiscalQueueService : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FiscalQueueService)

 public:
  static FiscalQueueService& instance();
  ~FiscalQueueService() override;

  // Loads the list and (re)starts the 30-second timer. Not awaited by its caller.
  void iniciarFila();
  // Stops the timer; a pass running ends on its own.
  void pararFila();
  // Reloads the list; never fails (an error is logged and the list kept). Any thread. Every
  // road that leaves the queue work calls it; the timer also reads the database's set whenever
  // the list is empty, so work another terminal left is found as well.
  void recarregarPendencias();
  // One pass on a worker; `done` gets, on this object's thread, how many documents the pass
  // found authorised or got authorised (0 at once when a pass is running).
  void enviarPendenciasAgora(std::function<void(int)> done = {});
  // The same, blocking the calling thread (workers and tests). Errors outside single
  // documents reach the caller after the clean-up.
  int processarPendencias();

  QList<FiscalDocumentoModel> pendencias() const;
  int totalPendentes() const;
  bool processando() const { return processando_.load(); }

  // Tests: the clock of the next attempt times, the exchanges with the authority (null: the
  // emission service's) and the timer's period.
  void definirRelogio(const Clock* relogio);
  void definirTransmissao(TransmissaoFiscalPort* transmissao);
  void definirIntervaloTimerMs(int ms);

 signals:
  void changed();

 private:
  FiscalQueueService();
  void tick();
  int executarPassagem();
  static void cancelarNotasDeVendasDesfeitas(const std::shared_ptr<Database>& db);
  void notificar();
  TransmissaoFiscalPort& transmissao() const;

  mutable Trava mutex_{"fiscal_queue_service:mutex_"};
  QList<FiscalDocumentoModel> pendencias_;
  std::atomic<bool> processando_{false};
  QTimer* _timer = nullptr;
  int intervaloMs_ = 30000;
  const Clock* relogio_ = nullptr;
  TransmissaoFiscalPort* transmissao_ = nullptr;
};
