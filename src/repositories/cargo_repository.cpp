#include "repositories/cargo_repository.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/uuid_util.h"

CargoRepository::CargoRepository() = default;
CargoRepository::CargoRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::shared_ptr<Database> CargoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QSet<QString> CargoRepository::getPermissionsForRole(DatabaseExecutor& db, const QString& roleId) {
  QSet<QString> out;
  for (const DbRow& r : db.rawQuery(
           QStringLiteral("SELECT permission_code FROM role_permissions WHERE role_id = ? AND allowed = 1"), {roleId}))
    out.insert(r.value(QStringLiteral("permission_code")).toString());
  return out;
}

QSet<QString> CargoRepository::getPermissionsForRole(const QString& roleId) const {
  return getPermissionsForRole(*db(), roleId);
}

int CargoRepository::getUsersCountForRole(const QString& roleId) const {
  return static_cast<int>(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM user_roles ur JOIN usuarios u ON "
                                                             "u.id = ur.user_id WHERE ur.role_id = ? AND "
                                                             "u.deletado_em IS NULL"),
                                              {roleId})
                              .value_or(0));
}

QList<CargoModel> CargoRepository::getAll(bool apenasAtivos) const {
  const QString sql =
      QStringLiteral("SELECT * FROM roles WHERE deletado_em IS NULL%1 ORDER BY is_system DESC, nome ASC")
          .arg(apenasAtivos ? QStringLiteral(" AND ativo = 1") : QString());
  QList<CargoModel> out;
  for (const DbRow& r : db()->rawQuery(sql)) {
    const QString id = r.value(QStringLiteral("id")).toString();
    out.append(CargoModel::fromMap(r, getPermissionsForRole(id), getUsersCountForRole(id)));
  }
  return out;
}

std::optional<CargoModel> CargoRepository::getById(const QString& id) const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT * FROM roles WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return CargoModel::fromMap(rows.first(), getPermissionsForRole(id), getUsersCountForRole(id));
}

QString CargoRepository::save(const CargoModel& cargo, const std::optional<QSet<QString>>& permissions) {
  const QSet<QString> codes = permissions.value_or(cargo.permissionCodes);
  db()->transaction([&](DatabaseTransaction& tx) {
    const bool existe =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM roles WHERE id = ?"), {cargo.id}).value_or(0) > 0;
    if (!existe) {
      tx.insert(QStringLiteral("roles"), cargo.toMap());
    } else {
      tx.update(QStringLiteral("roles"), cargo.copyWith(std::nullopt, QDateTime::currentDateTime()).toMap(),
                QStringLiteral("id = ?"), {cargo.id});
    }
    tx.remove(QStringLiteral("role_permissions"), QStringLiteral("role_id = ?"), {cargo.id});
    for (const QString& code : codes) {
      tx.insert(QStringLiteral("role_permissions"),
                {{QStringLiteral("role_id"), cargo.id},
                 {QStringLiteral("permission_code"), code},
                 {QStringLiteral("allowed"), 1}},
                ConflictAlgorithm::Replace);
    }
  });
  return cargo.id;
}

CargoModel CargoRepository::duplicateRole(const QString& sourceId, const QString& novoNome) {
  const auto origem = getById(sourceId);
  if (!origem) throw AppException(QStringLiteral("Perfil de origem não encontrado."));
  CargoModel copia;
  copia.id = QStringLiteral("role-") + UuidUtil::v7();
  copia.nome = novoNome.trimmed();
  copia.descricao = QStringLiteral("Cópia de ") + origem->nome + QStringLiteral(": ") + origem->descricao;
  copia.isSystem = false;
  copia.ativo = true;
  copia.parametros = origem->parametros;
  copia.permissionCodes = origem->permissionCodes;
  copia.criadoEm = QDateTime::currentDateTime();
  save(copia);
  return copia;
}
