#pragma once

#include <QList>

#include <memory>

#include "models/categoria_model.h"

class Database;
class OutboxPort;

// Categories with their audit events and outbox rows, each write in one transaction.
class CategoriaRepository {
 public:
  explicit CategoriaRepository(OutboxPort& outbox);  // the process-wide database
  CategoriaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Not deleted (inactive ones included), by name.
  QList<CategoriaModel> getAll() const;
  int insert(const CategoriaModel& categoria) const;
  int update(const CategoriaModel& categoria) const;
  int softDelete(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
