#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

struct AberturaPortaSerial {
  std::optional<QString> erro;
  bool sucesso = false;
};

// One scale port at a time: open with the line settings, purge, write a request, one timed
// read, close. "SIMULADOR" (or "VIRTUAL") answers like a scale weighing 1,264 kg.
// Blocking; used on one thread at a time.
class PortaSerialBalanca {
 public:
  PortaSerialBalanca();
  ~PortaSerialBalanca();
  PortaSerialBalanca(const PortaSerialBalanca&) = delete;
  PortaSerialBalanca& operator=(const PortaSerialBalanca&) = delete;

  // Closes any port still held first. Never throws: a failure is its text.
  AberturaPortaSerial abrir(const QString& porta, int baudRate, int dataBits, const QString& paridade, int stopBits,
                            int timeoutMs);
  // One reply of at most 128 bytes: what arrives until 50 ms pass without a byte, or
  // nothing when `timeoutMs` (the opening's when 0 or less) ends first or the port is closed.
  QByteArray ler(int timeoutMs);
  bool escrever(const QByteArray& dados);
  void limparBuffers();
  void fechar();
  bool aberta() const;
  // A waiting read gives up at its next 50 ms slice when this turns on.
  void definirCancelamento(const std::atomic<bool>* cancelado) { cancelado_ = cancelado; }

  // Device paths keep their case; COM-style names and the simulator are compared in capitals.
  static QString normalizarNome(const QString& porta);
  static bool ehSimulador(const QString& portaNormalizada);
  static int dataBitsAplicados(int dataBits);              // 7..8
  static QSerialPort::Parity paridadeAplicada(const QString& paridade);  // odd words first: "IMPAR" holds "PAR"
  static int timeoutAbertura(int timeoutMs);               // 200..10000 ms

 private:
  bool cancelado() const { return cancelado_ && cancelado_->load(); }
  std::unique_ptr<QSerialPort> serial_;
  bool simulado_ = false;
  int timeoutMs_ = 1500;
  const std::atomic<bool>* cancelado_ = nullptr;
};
