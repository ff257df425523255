/*
 * Holds one serial port, or a simulated one that answers with a fixed frame, for request-and-reply
 * exchanges with a scale. Opening drops what was held before, then sets the simulator flag or
 * opens the device and applies the line settings. Reads, writes and purges act on what is held at
 * that moment. Reading waits for the first byte in short slices, checking the cancellation flag
 * between them, then collects the rest until the line goes quiet.
 */
#include "services/hardware/balanca/porta_serial_balanca.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {
constexpr int kLeituraMaxima = 128;
// Used twice: as the slice between cancellation checks while waiting for the first byte, and as
// the silence that ends a reply.
constexpr int kIntervaloEntreBytesMs = 50;
}  // namespace

PortaSerialBalanca::PortaSerialBalanca() = default;
PortaSerialBalanca::~PortaSerialBalanca() { fechar(); }

QString PortaSerialBalanca::normalizarNome(const QString& porta) {
  const QString t = porta.trimmed();
  return t.startsWith(QLatin1Char('/')) ? t : t.toUpper();
}

bool PortaSerialBalanca::ehSimulador(const QString& n) {
  return n == QLatin1String("SIMULADOR") || n == QLatin1String("VIRTUAL");
}

// Out-of-range settings move to the nearest limit: 5 becomes 7, 9 becomes 8.
int PortaSerialBalanca::dataBitsAplicados(int dataBits) { return std::clamp(dataBits, 7, 8); }

QSerialPort::Parity PortaSerialBalanca::paridadeAplicada(const QString& paridade) {
  const QString p = paridade.trimmed().toUpper();
  if (p.contains(QLatin1String("IMPAR")) || p == QLatin1String("ODD")) return QSerialPort::OddParity;
  if (p.contains(QLatin1String("PAR")) || p == QLatin1String("EVEN")) return QSerialPort::EvenParity;
  return QSerialPort::NoParity;
}

int PortaSerialBalanca::timeoutAbertura(int timeoutMs) { return std::clamp(timeoutMs, 200, 10000); }

bool PortaSerialBalanca::aberta() const { return simulado_ || (serial_ && serial_->isOpen()); }

AberturaPortaSerial PortaSerialBalanca::abrir(const QString& porta, int baudRate, int dataBits,
                                              const QString& paridade, int stopBits, int timeoutMs) {
  const QString nome = normalizarNome(porta);
  // This also clears the simulator flag, which would otherwise keep answering in place of a real
  // device opened next.
  fechar();
  if (ehSimulador(nome)) {
    simulado_ = true;
    return {std::nullopt, true};
  }
  serial_ = std::make_unique<QSerialPort>();
  serial_->setPortName(nome);
  timeoutMs_ = timeoutAbertura(timeoutMs);
  if (!serial_->open(QIODevice::ReadWrite)) {
    // The error belongs to the port object, so it is read before the object is destroyed.
    const auto erro = serial_->error();
    serial_.reset();
    // For a device path, a missing file counts as not found whatever error code the open gave.
    if (erro == QSerialPort::DeviceNotFoundError || (nome.startsWith(QLatin1Char('/')) && !QFileInfo::exists(nome))) {
      return {QStringLiteral("Porta %1 não encontrada no sistema. Verifique se o cabo está conectado.").arg(nome),
              false};
    }
    if (erro == QSerialPort::PermissionError) {
      return {QStringLiteral("Porta %1 ocupada e travada por outro aplicativo. Feche o outro programa ou selecione a "
                             "porta \"SIMULADOR\".")
                  .arg(nome),
              false};
    }
    return {QStringLiteral("Não foi possível abrir a porta %1 (erro %2).").arg(nome).arg(static_cast<int>(erro)),
            false};
  }
  // Applied with the port already open, so a setting the driver refuses shows up here; the first
  // refusal skips the rest and the port is given up.
  const bool ok = serial_->setBaudRate(baudRate) &&
                  serial_->setDataBits(dataBitsAplicados(dataBits) == 7 ? QSerialPort::Data7 : QSerialPort::Data8) &&
                  serial_->setParity(paridadeAplicada(paridade)) &&
                  serial_->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                  serial_->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    serial_->close();
    serial_.reset();
    return {QStringLiteral("Falha ao aplicar velocidade/paridade na porta %1.").arg(nome), false};
  }
  serial_->setDataTerminalReady(true);
  serial_->setRequestToSend(true);
  serial_->clear();
  return {std::nullopt, true};
}

QByteArray PortaSerialBalanca::ler(int timeoutMs) {
  if (simulado_) {
    QThread::msleep(120);
    // The literal is split because a hex escape swallows the hex digits after it: joined, \x02 and
    // 01264 would be read as one escape.
    return QByteArray("\x02"
                      "01264"
                      "\x03");
  }
  if (!serial_ || !serial_->isOpen()) return {};
  const int limite = timeoutMs > 0 ? timeoutMs : timeoutMs_;
  QElapsedTimer relogio;
  relogio.start();
  QByteArray dados;
  // short slices, so that a cancellation is seen while waiting
  while (dados.isEmpty() && relogio.elapsed() < limite) {
    if (cancelado()) return {};
    // With a limit of 120 ms the slices are about 50, 50 and 20. The floor of 1 matters because
    // time passes between the checks, and a negative wait would mean no time limit.
    const int fatia = static_cast<int>(std::min<qint64>(kIntervaloEntreBytesMs, limite - relogio.elapsed()));
    if (serial_->waitForReadyRead(std::max(fatia, 1))) dados += serial_->read(kLeituraMaxima);
    if (serial_->error() == QSerialPort::ResourceError) return {};
  }
  // Once a byte has arrived the overall limit no longer counts. Asking for just the remaining room
  // keeps the total within 128 bytes.
  while (!dados.isEmpty() && dados.size() < kLeituraMaxima && serial_->waitForReadyRead(kIntervaloEntreBytesMs))
    dados += serial_->read(kLeituraMaxima - dados.size());
  return dados;
}

bool PortaSerialBalanca::escrever(const QByteArray& dados) {
  if (simulado_) return true;
  if (!serial_ || !serial_->isOpen()) return false;
  // Succeeds when the port accepted the full length and bytes went out within one second.
  return serial_->write(dados) == dados.size() && serial_->waitForBytesWritten(1000);
}

void PortaSerialBalanca::limparBuffers() {
  if (serial_ && serial_->isOpen()) serial_->clear();
}

void PortaSerialBalanca::fechar() {
  simulado_ = false;
  if (serial_) {
    if (serial_->isOpen()) serial_->close();
    serial_.reset();
  }
}
