#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/nfse_model.h"

class Database;

// The LC 116 service list (`lista_servicos_lc116`, seeded by the fiscal structure guard).
class ListaServicoRepository {
 public:
  explicit ListaServicoRepository(std::shared_ptr<Database> database = {});
  // Every item (inactive ones too) by sub-item; a query filters code, sub-item and description.
  QList<ListaServicoModel> listarTodos(const std::optional<QString>& query = std::nullopt) const;

 private:
  std::shared_ptr<Database> database_;
};
