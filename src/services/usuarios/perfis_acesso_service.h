#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "models/cargo_model.h"
#include "services/auth/guarda_de_acesso.h"

// The writers of access profiles. Each asks the right of the user logged in now before the
// repository writes, and drops the permission cache after.
class PerfisAcessoService {
 public:
  // A new profile asks ROLE_CREATE, a stored one ROLE_EDIT (and ROLE_DISABLE when its
  // active flag changes). Returns the profile's id.
  static QString salvar(const CargoModel& cargo, const std::optional<QSet<QString>>& permissoes = std::nullopt);
  static CargoModel duplicar(const QString& origemId, const QString& novoNome);

  // Refuses (AppException "ACESSO_NEGADO") when the user of `quem`, not an administrator, would hand out a code
  // or a ceiling above their own, or change their own profile `perfilId` (empty: none of theirs).
  static void conferirConcessao(const GuardaDeAcesso::Resultado& quem, const QString& perfilId,
                                const QSet<QString>& antes, const QSet<QString>& depois,
                                const QVariantMap& parametrosAntes, const QVariantMap& parametrosDepois);
};
