#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/computador_model.h"
#include "models/filial_model.h"

class Database;
class DatabaseExecutor;

// A warehouse as a store's details list it.
struct ArmazemDaFilial {
  QString id;
  QString nome;
  bool isPadrao = false;
};

// The stores (`filiais`), their default warehouse and their computers (`loja_computadores`).
// Computer rows are written without outbox or audit rows.
class FilialRepository {
 public:
  FilialRepository();  // the process-wide database
  explicit FilialRepository(std::shared_ptr<Database> database);

  QList<FilialModel> listarAtivas(const QString& empresaId = {}) const;
  QList<FilialModel> listarTodas(const QString& empresaId = {}) const;
  std::optional<FilialModel> getById(const QString& id) const;
  // The head office; without one, the oldest store. With a company given, only that
  // company's stores are answered.
  std::optional<FilialModel> getMatriz(const QString& empresaId = {}) const;
  // Inserts the store with its default warehouse and its computer "Caixa 01", all or nothing.
  void insert(const FilialModel& filial) const;
  int update(const FilialModel& filial) const;
  int contarArmazens(const QString& filialId) const;
  // Active, not deleted: the default warehouse first, then by name.
  QList<ArmazemDaFilial> listarArmazens(const QString& filialId) const;
  int contarComputadores(const QString& filialId) const;

  // --- computers ---
  // Insert or replace of the whole row.
  void adicionarComputador(const ComputadorModel& computador) const;
  // Stamps `atualizadoEm` with the current local time and writes the whole row by id.
  int atualizarComputador(const ComputadorModel& computador) const;
  // The same through a given executor (an open transaction).
  static int atualizarComputador(DatabaseExecutor& executor, const ComputadorModel& computador);
  // Sets the last communication and change times to now, the sync status always, and
  // each other value only when given.
  int atualizarTelemetria(const QString& id, const std::optional<QString>& sistemaOperacional,
                          const QString& syncStatus, const std::optional<QString>& versaoApp,
                          const std::optional<QString>& ipLocal = std::nullopt,
                          const std::optional<QString>& hostname = std::nullopt) const;
  // Writes the row only while no installation has claimed it (no device, no host name);
  // false when another computer got there first.
  bool reivindicarComputadorLivre(const ComputadorModel& computador) const;
  // Writes the row only while no installation has claimed it (no device yet; a host name
  // registered beforehand may be there); false when another computer got there first.
  bool reivindicarComputadorSemDispositivo(const ComputadorModel& computador) const;
  int inativarComputador(const QString& id) const;
  // Not deleted, by name; only active ones unless told otherwise.
  QList<ComputadorModel> listarComputadores(const QString& filialId, bool somenteAtivos = true) const;
  // Every row not deleted: active first, then by name.
  QList<ComputadorModel> listarTodosComputadores() const;
  std::optional<ComputadorModel> obterComputadorPorDeviceId(const QString& deviceId) const;
  std::optional<ComputadorModel> obterComputadorPorId(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
