#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/nbs_model.h"

class Database;

// The NBS service codes (`nbs`), for the service screens' look-ups.
class NbsRepository {
 public:
  explicit NbsRepository(std::shared_ptr<Database> database = {});  // none: the process-wide database
  // Every code (inactive ones too) by code; a query is looked for in the code and the description.
  QList<NbsModel> listarTodos(const std::optional<QString>& query = std::nullopt) const;

 private:
  std::shared_ptr<Database> database_;
};
