#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/computador_model.h"
#include "platform/serial/portas_seriais.h"
#include "services/hardware/balanca/balanca_teste_tipos.h"

enum class BalancaPdvEtapa { comunicando, aguardandoPeso, verificandoEstabilidade, pesoCapturado, falha };

struct BalancaPdvCapturaProgresso {
  BalancaPdvEtapa etapa = BalancaPdvEtapa::comunicando;
  QString texto;
  bool emAndamento = true;
  QString detalhe;
};

// Reads the counter's weight from a terminal's scale: reports its steps and answers once,
// both on the caller's thread. The serial reader is the default; tests may hand in another.
class LeitorBalanca {
 public:
  using ProgressoPdv = std::function<void(const BalancaPdvCapturaProgresso&)>;
  virtual ~LeitorBalanca() = default;
  virtual void ler(const ComputadorModel& terminal, ProgressoPdv progresso,
                   std::function<void(BalancaLeituraResultado)> done) = 0;
  // Ends a pending reading (the port is closed); its answer may still arrive.
  virtual void cancelar() {}
};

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
  // The counter's weighing: one reading of the terminal's scale, answered on this thread.
  using ProgressoPdv = std::function<void(const BalancaPdvCapturaProgresso&)>;
  using Resposta = std::function<void(const BalancaLeituraResultado&)>;
  void capturarPesoComEtapas(const ComputadorModel& terminal, ProgressoPdv progresso, Resposta done);
  // The communication test on the current terminal's scale, on a worker; never fails to
  // answer. A successful test's reading becomes the last one.
  void testarComunicacao(Resposta done);
  // None puts the serial reader back.
  void definirLeitor(std::shared_ptr<LeitorBalanca> leitor);
  // Tests: forget the last reading and any reading in progress.
  void reiniciarParaTestes();

  // Ends the counter's reading at once, or asks the running test to stop and waits until it
  // has closed the port.
  void cancelarOperacao();
  bool ocupado() const { return ocupado_.load(); }
  static QList<PortaSerialInfo> listarPortasSeriaisDisponiveis();
  std::optional<BalancaLeituraResultado> ultimaLeitura() const;

 private:
  BalancaService();

  std::atomic<bool> ocupado_{false};
  std::atomic<bool> cancelar_{false};
  mutable Trava mutex_{"balanca_service:mutex_"};
  std::condition_variable_any livre_;
  std::optional<BalancaLeituraResultado> ultimaLeitura_;
  std::shared_ptr<LeitorBalanca> leitor_;
  bool leitorPadrao_ = true;
  std::atomic<bool> leituraEmCurso_{false};  // the counter's reading (set on the UI thread)
  quint64 geracao_ = 0;                      // a cancelled reading's late answer is dropped
};
