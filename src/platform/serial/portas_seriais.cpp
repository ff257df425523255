/*
 * Lists the serial ports Qt reports, ordered by number, with the simulated scale at the end. The
 * existence check builds that same list anew each time, so it sees devices plugged in since.
 */
#include "platform/serial/portas_seriais.h"

#include "core/utils/log.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

QString PortaSerialInfo::nomeExibicao() const {
  QString nome = nomeAmigavel.value_or(QString()).trimmed();
  // Some descriptions repeat the port: "USB Serial (COM3)" on COM3 becomes "COM3 — USB Serial".
  nome.remove(QStringLiteral("(") + portaNome + QStringLiteral(")"), Qt::CaseInsensitive);
  nome = nome.trimmed();
  if (nome.isEmpty()) return portaNome + QStringLiteral(" — Porta Serial");
  return portaNome + QStringLiteral(" — ") + nome;
}

namespace {

// Takes the first run of digits as a number, so "/dev/ttyUSB10" sorts after "/dev/ttyUSB2"; a name
// without digits counts as 0.
int numeroDaPorta(const QString& nome) {
  static const QRegularExpression digitos(QStringLiteral("(\\d+)"));
  const auto m = digitos.match(nome);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

namespace PortasSeriais {

QList<PortaSerialInfo> listarPortasDisponiveis() {
  QList<PortaSerialInfo> portas;
  try {
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
      PortaSerialInfo p;
      p.portaNome = info.systemLocation().isEmpty() ? info.portName() : info.systemLocation();
      const QString descricao = info.description().trimmed();
      if (!descricao.isEmpty()) p.nomeAmigavel = descricao;
      portas.append(p);
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SerialPort] Erro ao listar portas seriais: ") + QString::fromUtf8(e.what()));
  }
  // Stable, so ports with equal numbers, such as ttyS0 and ttyUSB0, keep the system's order.
  std::stable_sort(portas.begin(), portas.end(), [](const PortaSerialInfo& a, const PortaSerialInfo& b) {
    return numeroDaPorta(a.portaNome) < numeroDaPorta(b.portaNome);
  });
  // Added after the sort, since a name without digits would otherwise move to the front.
  portas.append({QString::fromLatin1(kSimulador), QStringLiteral("Simulador Integrado (Toledo Prix 3 — 1,264 kg)")});
  return portas;
}

bool portaExiste(const QString& porta) {
  for (const PortaSerialInfo& p : listarPortasDisponiveis()) {
    if (p.portaNome == porta) return true;
  }
  return porta.startsWith(QLatin1Char('/')) && QFileInfo::exists(porta);
}

}  // namespace PortasSeriais
