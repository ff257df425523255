#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "models/computador_model.h"
#include "services/hardware/balanca/balanca_teste_tipos.h"

// The scale of this computer. One scale operation (a counter weighing or a test) at a time
// for the whole process; the test runs blocking on the caller's thread (a worker), and
// reports each step through `onProgresso` from that thread.
class BalancaService {
 public:
  static BalancaService& instance();

  using Progresso = std::function<void(const BalancaProgressoTeste&)>;
  // Uses the record's scale port and serial parameters (the form hands a copy with its
  // unsaved values). Never throws: every failure is an outcome with its kind.
  BalancaProgressoTeste testarComunicacaoComEtapas(const std::optional<ComputadorModel>& terminal,
                                                   const Progresso& onProgresso = {});
  // Asks the running test to stop and waits until it has closed the port.
  void cancelarOperacao();
  bool ocupado() const { return ocupado_.load(); }
  std::optional<BalancaLeituraResultado> ultimaLeitura() const;

 private:
  BalancaService() = default;

  std::atomic<bool> ocupado_{false};
  std::atomic<bool> cancelar_{false};
  mutable std::mutex mutex_;
  std::condition_variable livre_;
  std::optional<BalancaLeituraResultado> ultimaLeitura_;
};
