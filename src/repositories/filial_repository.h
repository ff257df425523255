#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/filial_model.h"

class Database;
class DatabaseExecutor;

// The stores (`filiais`) and their default warehouse and first computer.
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
  int contarComputadores(const QString& filialId) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
