#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/computador_model.h"

enum class BalancaStatus {
  estavel,
  instavel,
  zerado,
  negativo,
  sobrecarga,
  dadosInvalidos,
  semResposta,
  portaEmUso,
  portaNaoEncontrada,
  erroComunicacao,
  desconectada,
};

// One reading of the checkout scale.
struct BalancaLeituraResultado {
  BalancaStatus status = BalancaStatus::dadosInvalidos;
  std::optional<double> pesoKg;
  QString mensagem;
  QDateTime horario = QDateTime::currentDateTime();

  // "0,755 kg", or "-- kg" without a weight.
  QString pesoFormatado() const;
  // "HH:mm:ss" of the reading.
  QString horarioFormatado() const;
  bool pesoValido() const { return status == BalancaStatus::estavel && pesoKg && *pesoKg > 0; }
};

enum class BalancaPdvEtapa { comunicando, aguardandoPeso, verificandoEstabilidade, pesoCapturado, falha };

struct BalancaPdvCapturaProgresso {
  BalancaPdvEtapa etapa = BalancaPdvEtapa::comunicando;
  QString texto;
  bool emAndamento = true;
  QString detalhe;
};

// Reads the scale of a terminal and answers once, on the caller's thread. The serial
// port and the protocols come with the scales feature; tests hand in a double.
class LeitorBalanca {
 public:
  virtual ~LeitorBalanca() = default;
  virtual void ler(const ComputadorModel& terminal, std::function<void(BalancaLeituraResultado)> done) = 0;
  // Ends a pending reading (the port is closed); its answer may still arrive.
  virtual void cancelar() {}
};

// The process-wide scale service: at most one reading at a time, and the last reading
// held for the counter's badge. Without a reader it reports the reading unavailable.
class BalancaService {
 public:
  static BalancaService& instance();

  using Progresso = std::function<void(const BalancaPdvCapturaProgresso&)>;
  using Resposta = std::function<void(const BalancaLeituraResultado&)>;

  void capturarPesoComEtapas(const ComputadorModel& terminal, Progresso progresso, Resposta done);
  // The communication test on the current terminal's scale; never fails to answer.
  void testarComunicacao(Resposta done);
  void cancelarOperacao();

  std::optional<BalancaLeituraResultado> ultimaLeitura() const { return ultima_; }
  bool ocupado() const { return ocupado_; }

  void definirLeitor(std::shared_ptr<LeitorBalanca> leitor);
  // Tests: forget the last reading and any reading in progress.
  void reiniciarParaTestes();

 private:
  BalancaService() = default;
  void ler(const ComputadorModel& terminal, bool teste, Progresso progresso, Resposta done);

  std::shared_ptr<LeitorBalanca> leitor_;
  std::optional<BalancaLeituraResultado> ultima_;
  bool ocupado_ = false;
  quint64 geracao_ = 0;  // a cancelled reading's late answer is dropped
};
