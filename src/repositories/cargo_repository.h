#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "models/cargo_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// Access profiles (`roles`) and their codes (`role_permissions`).
class CargoRepository {
 public:
  CargoRepository();  // the process-wide database
  explicit CargoRepository(std::shared_ptr<Database> database);
  // With `outbox`, a save queues the profile's row in its transaction, so an edit of a profile
  // already sent reaches the other terminals.
  CargoRepository(std::shared_ptr<Database> database, OutboxPort* outbox);

  QList<CargoModel> getAll(bool apenasAtivos = false) const;
  std::optional<CargoModel> getById(const QString& id) const;
  QSet<QString> getPermissionsForRole(const QString& roleId) const;
  static QSet<QString> getPermissionsForRole(DatabaseExecutor& db, const QString& roleId);
  int getUsersCountForRole(const QString& roleId) const;
  // Users not deleted holding at least one profile.
  int contarUsuariosComPerfil() const;
  QString save(const CargoModel& cargo, const std::optional<QSet<QString>>& permissions = std::nullopt);
  CargoModel duplicateRole(const QString& sourceId, const QString& novoNome);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort* outbox_ = nullptr;
};
