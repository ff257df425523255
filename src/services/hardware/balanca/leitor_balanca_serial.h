#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/utils/trava.h"
#include "services/hardware/balanca/balanca_service.h"

// The counter's weighing over the terminal's serial port: up to four requests until the
// scale reports a stable weight, 200 ms apart while it still moves. Runs on a worker, so
// that the window keeps drawing; its steps and answer come back on the caller's thread.
class LeitorBalancaSerial : public LeitorBalanca {
 public:
  using Pausa = std::function<void(int ms)>;
  static constexpr int kTentativas = 4;
  static constexpr int kPausaInstavelMs = 200;

  // `pausar` waits between unstable readings (tests count the pauses instead of waiting).
  explicit LeitorBalancaSerial(Pausa pausar = {});
  ~LeitorBalancaSerial() override;

  void ler(const ComputadorModel& terminal, ProgressoPdv progresso,
           std::function<void(BalancaLeituraResultado)> done) override;
  // Stops the running reading at its next slice and waits until the port is closed.
  void cancelar() override;

  // The capture itself, blocking on this thread. Never throws.
  BalancaLeituraResultado capturar(const ComputadorModel& terminal, const ProgressoPdv& progresso,
                                   const std::atomic<bool>& cancelado);

 private:
  Pausa pausar_;
  Trava mutex_{"leitor_balanca_serial:mutex_"};
  std::condition_variable_any livre_;
  int emCurso_ = 0;
  std::shared_ptr<std::atomic<bool>> cancelado_;
};
