#pragma once

#include <QList>
#include <QString>

#include <optional>

// A serial port of this computer. On Linux the name is the device path ("/dev/ttyUSB0"),
// kept as the system gives it; "SIMULADOR" is the built-in simulated scale.
struct PortaSerialInfo {
  QString portaNome;
  std::optional<QString> nomeAmigavel;

  // "/dev/ttyUSB0 — FTDI USB Serial"; the port name and " — Porta Serial" without a name.
  QString nomeExibicao() const;
};

namespace PortasSeriais {

inline constexpr const char* kSimulador = "SIMULADOR";

// The ports the system lists, sorted by the number in their name, then "SIMULADOR". Never fails.
QList<PortaSerialInfo> listarPortasDisponiveis();
// Listed, or a device path that exists (pseudo-terminals and /dev/serial/by-id links are not listed).
bool portaExiste(const QString& porta);

}  // namespace PortasSeriais
