#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "models/cargo_model.h"

// The writers of access profiles. Each asks the right of the user logged in now before the
// repository writes, and drops the permission cache after.
class PerfisAcessoService {
 public:
  // A new profile asks ROLE_CREATE, a stored one ROLE_EDIT (and ROLE_DISABLE when its
  // active flag changes). Returns the profile's id.
  static QString salvar(const CargoModel& cargo, const std::optional<QSet<QString>>& permissoes = std::nullopt);
  static CargoModel duplicar(const QString& origemId, const QString& novoNome);
};
