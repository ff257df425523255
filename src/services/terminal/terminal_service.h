#pragma once

#include <QString>

#include <functional>
#include <optional>

// This installation's computer record, as far as the shell needs it.
struct ComputadorAtual {
  QString id;
  QString empresaId;
  QString filialId;
};

// The terminal of this installation. Least form: no computer record is identified yet
// (`computadorAtual` stays empty); the terminals feature completes it.
class TerminalService {
 public:
  static TerminalService& instance();
  void inicializar(std::function<void()> done);
  std::optional<ComputadorAtual> computadorAtual() const { return std::nullopt; }

 private:
  TerminalService() = default;
};
