#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/usuario_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// `usuarios` and the user's relation tables. Every user returned is hydrated: profiles
// with their codes, scopes, exceptions and effective permissions.
class UsuarioRepository {
 public:
  static inline const QString kEmpresaPadrao = QStringLiteral("empresa-principal");

  UsuarioRepository();  // the process-wide database
  explicit UsuarioRepository(std::shared_ptr<Database> database);
  // With `outbox`, each save and photo change queues the user's row in its transaction, so an
  // edit of a user already sent reaches the other terminals.
  UsuarioRepository(std::shared_ptr<Database> database, OutboxPort* outbox);

  QList<UsuarioModel> getAll(const QString& empresaId = {}) const;
  std::optional<UsuarioModel> getById(const QString& id) const;
  QList<UsuarioModel> getCandidatesByLogin(const QString& login) const;
  std::optional<UsuarioModel> getByLogin(const QString& login) const;
  // Only reads. A login found outside the accepted companies comes back as stored (its own
  // company, its own active flag) with `deOutraEmpresa` set; the login moves it once the
  // password has been accepted (moverParaEmpresa).
  std::optional<UsuarioModel> getByLoginNoContextoEmpresa(const QString& documento, const QString& empresaId,
                                                          const QString& login, const QString& tenantId = {},
                                                          bool* deOutraEmpresa = nullptr) const;
  // The user's row into company `empresaId` (nothing else changes).
  static void moverParaEmpresa(DatabaseExecutor& db, const QString& id, const QString& empresaId);
  int insert(const UsuarioModel& usuario);
  int update(const UsuarioModel& usuario);
  void updateFoto(const QString& id, const QString& fotoPath);
  // Only the stored password columns (the upgrade of a weak form).
  void updateSenha(const QString& id, const QString& passwordHash);
  // The database written, for a caller that writes its own rows in the same transaction.
  std::shared_ptr<Database> database() const { return db(); }

 private:
  std::shared_ptr<Database> db() const;
  UsuarioModel hydrate(DatabaseExecutor& db, const QVariantMap& row) const;
  void syncUserRelations(DatabaseExecutor& tx, const UsuarioModel& u) const;
  void verificarUltimoAdministrador(DatabaseExecutor& db, const QString& userId, const QString& empresaId) const;
  void verificarUnicidade(DatabaseExecutor& db, const UsuarioModel& u, bool update) const;
  void enfileirar(DatabaseExecutor& tx, const QString& id, const QString& operacao) const;

  std::shared_ptr<Database> database_;
  OutboxPort* outbox_ = nullptr;
};
