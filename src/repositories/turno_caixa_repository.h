#pragma once

#include <QList>

#include <memory>

#include "models/turno_caixa_model.h"

class Database;

// The shift definitions, read only.
class TurnoCaixaRepository {
 public:
  explicit TurnoCaixaRepository(std::shared_ptr<Database> database = {});
  // Not deleted, by start time then name; inactive ones included.
  QList<TurnoCaixaModel> getAll() const;

 private:
  std::shared_ptr<Database> database_;
};
