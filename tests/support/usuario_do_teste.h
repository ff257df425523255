#pragma once

#include <QSet>
#include <QString>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "models/cargo_model.h"
#include "models/usuario_model.h"
#include "repositories/usuario_repository.h"

// The user a screen test logs in, stored as the guarded writers read it at the action: a profile
// holding `codigos` (an administrator needs none). Call it with the model handed to the provider,
// and the database the writers under test read when it is not the process-wide one.
inline void gravarUsuarioDoTeste(UsuarioModel u, const QSet<QString>& codigos,
                                 std::shared_ptr<Database> db = DatabaseHelper::instance().database()) {
  const QString roleId = QStringLiteral("role-teste-") + u.id;
  // the test's own preparation, whoever it logged in before
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  db->insert(QStringLiteral("roles"),
             {{QStringLiteral("id"), roleId},
              {QStringLiteral("nome"), QStringLiteral("Perfil do teste ") + u.login},
              {QStringLiteral("ativo"), 1},
              {QStringLiteral("is_system"), 0},
              {QStringLiteral("parametros_json"), QStringLiteral("{}")},
              {QStringLiteral("criado_em"), QStringLiteral("2024-01-01T00:00:00.000Z")}},
             ConflictAlgorithm::Upsert);
  db->execute(QStringLiteral("DELETE FROM role_permissions WHERE role_id = ?"), {roleId});
  for (const QString& c : codigos)
    db->insert(
        QStringLiteral("role_permissions"),
        {{QStringLiteral("role_id"), roleId}, {QStringLiteral("permission_code"), c}, {QStringLiteral("allowed"), 1}});
  u.roles = {CargoModel::fromMap({{QStringLiteral("id"), roleId}})};
  if (UsuarioRepository(db).getById(u.id)) return;
  UsuarioRepository(db).insert(u);
}
