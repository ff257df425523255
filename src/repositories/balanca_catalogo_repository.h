#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/balanca_catalogo_models.h"

class Database;
class DatabaseExecutor;

// The scale catalogue (manufacturers, models, communication profiles) and each terminal's
// scale configuration. Deleting is logical (`excluido_em`). The reads of manufacturers and
// models put back the built-in rows that are gone once fewer than 6 live "fab-toledo"
// models remain.
class BalancaCatalogoRepository {
 public:
  BalancaCatalogoRepository();  // the process-wide database
  explicit BalancaCatalogoRepository(std::shared_ptr<Database> db);

  QList<BalancaFabricanteModel> obterFabricantes(bool apenasAtivos = true) const;
  QList<BalancaModeloModel> obterModelos(bool apenasAtivos = true, bool apenasAptosParaCaptura = false) const;
  QList<BalancaPerfilModel> obterPerfisPorModelo(const QString& modeloId, bool apenasAtivos = true) const;
  std::optional<TerminalBalancaConfigModel> obterConfiguracaoPorTerminal(const QString& terminalId) const;

  // The whole row by its id: inserted, or every column of the stored row set.
  void salvarFabricante(const BalancaFabricanteModel& fabricante) const;
  void salvarModelo(const BalancaModeloModel& modelo) const;
  // A default profile becomes its model's only default, in the same transaction.
  void salvarPerfil(const BalancaPerfilModel& perfil) const;
  void excluirFabricante(const QString& id) const;
  void excluirModelo(const QString& id) const;
  void excluirPerfil(const QString& id) const;

  enum class Tabela { fabricantes, modelos, perfis };
  // The row is stored and not deleted: the screens confirm a save by it.
  bool linhaViva(Tabela tabela, const QString& id) const;

  // Writes the missing built-in rows when fewer than 6 live "fab-toledo" models remain.
  // A failure is logged and the read goes on.
  void garantirCatalogoOficial() const;
  static void popularCatalogoPadroesMercado(DatabaseExecutor& db);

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
