#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"

class Database;
class DatabaseExecutor;

// The scale catalogue (manufacturers, models, communication profiles) and each terminal's
// scale configuration. The built-in catalogue of market scales comes with the scales
// feature; until then the lists hold what the tables hold.
class BalancaCatalogoRepository {
 public:
  BalancaCatalogoRepository();  // the process-wide database
  explicit BalancaCatalogoRepository(std::shared_ptr<Database> db);

  QList<BalancaFabricanteModel> obterFabricantes(bool apenasAtivos = true) const;
  QList<BalancaModeloModel> obterModelos(bool apenasAtivos = true, bool apenasAptosParaCaptura = false) const;
  QList<BalancaPerfilModel> obterPerfisPorModelo(const QString& modeloId, bool apenasAtivos = true) const;
  std::optional<TerminalBalancaConfigModel> obterConfiguracaoPorTerminal(const QString& terminalId) const;

  // Updates the terminal's row (keeping its id) or inserts one; through `executor` so that
  // it commits with the terminal row.
  static void salvarConfiguracaoTerminal(DatabaseExecutor& executor, const TerminalBalancaConfigModel& config);
  void salvarConfiguracaoTerminal(const TerminalBalancaConfigModel& config) const;
  // Stamps the last test on the terminal's row; nothing when it has none.
  void registrarResultadoTesteTerminal(const QString& resultado, const QString& terminalId) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> db_;
};
