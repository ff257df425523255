/*
 * Reads users with their access data and saves them together with their relation tables. Each read
 * selects rows from `usuarios` and passes them through hydrate, which adds profiles, scopes,
 * exceptions and the computed permissions. insert and update run in one transaction: field bounds,
 * uniqueness, the row, its relations, then audit and outbox. The checks throw, which abandons the
 * whole save. A row without a company belongs to the default company, and the company filters and
 * checks here follow that rule.
 */
#include "repositories/usuario_repository.h"

#include <QRegularExpression>
#include <QSet>

#include "core/app_exception.h"
#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/versao_lida.h"
#include "core/utils/document_normalizer.h"
#include "repositories/cargo_repository.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

namespace {

// `empresa_id` = C, or C is the default company and the row has none
const QString kCondicaoEmpresa =
    QStringLiteral("(empresa_id = ? OR (? = 'empresa-principal' AND (empresa_id IS NULL OR empresa_id = '')))");

// Lets the checks compare a user without a company as one of the default company.
QString empresaOuPadrao(const QString& e) { return e.isEmpty() ? UsuarioRepository::kEmpresaPadrao : e; }

}  // namespace

UsuarioRepository::UsuarioRepository() = default;
UsuarioRepository::UsuarioRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}
UsuarioRepository::UsuarioRepository(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Reads the row back through the caller's transaction, so it must follow the write it reports.
// Without an outbox, or when the id matches no row, nothing is queued.
void UsuarioRepository::enfileirar(DatabaseExecutor& tx, const QString& id, const QString& operacao) const {
  if (!outbox_) return;
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return;
  const QVariantMap& linha = r.first();
  const QString syncId = linha.value(QStringLiteral("sync_id")).toString();
  // The entry is keyed by `sync_id`, or by the id while that is empty. A null, zero or unreadable
  // version is sent as 1.
  outbox_->adicionarOutbox(tx, QStringLiteral("usuarios"), syncId.isEmpty() ? id : syncId, operacao, linha,
                           qMax(1, linha.value(QStringLiteral("version")).toInt()));
}

std::shared_ptr<Database> UsuarioRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Everything is read through the executor received, so inside a transaction it would see that
// transaction's own writes. A soft-deleted profile drops out of the list even while its link row
// remains.
UsuarioModel UsuarioRepository::hydrate(DatabaseExecutor& db, const QVariantMap& row) const {
  const QString userId = row.value(QStringLiteral("id")).toString();
  QList<CargoModel> roles;
  QSet<QString> roleCodes;
  QVariantMap params;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT r.* FROM roles r JOIN user_roles ur ON ur.role_id = r.id "
                                                   "WHERE ur.user_id = ? AND r.deletado_em IS NULL"),
                                    {userId})) {
    const CargoModel c = CargoModel::fromMap(r, CargoRepository::getPermissionsForRole(db, r.value("id").toString()));
    roles.append(c);
    // An inactive profile stays in the user's list, so it can still be shown and saved back, but
    // contributes no codes or parameters.
    if (!c.ativo) continue;
    roleCodes |= c.permissionCodes;
    // Parameters merge by key: when two active profiles set the same one, the value of the profile
    // read later replaces the earlier.
    for (auto it = c.parametros.constBegin(); it != c.parametros.constEnd(); ++it) params.insert(it.key(), it.value());
  }
  QList<UsuarioPermissaoExcecaoModel> overrides;
  // An exception whose effect is not DENY counts as a grant. Both sets go to compute apart from
  // the profile codes, which leaves the precedence between them to it.
  QSet<QString> grants, denies;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT * FROM user_permission_overrides WHERE user_id = ?"), {userId})) {
    const auto e = UsuarioPermissaoExcecaoModel::fromMap(r);
    overrides.append(e);
    (e.effect == OverrideEffect::DENY ? denies : grants).insert(e.permissionCode);
  }
  QList<UserScopeModel> scopes;
  for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT * FROM user_scopes WHERE user_id = ?"), {userId}))
    scopes.append(UserScopeModel::fromMap(r));
  return UsuarioModel::fromMap(row, roles, scopes, overrides,
                               PermissoesEfetivasModel::compute(roleCodes, grants, denies, params));
}

// An empty company lists the users of every company. Each row is hydrated on its own, so the cost
// grows with the list: 10 users with 2 profiles each take 1 + 10 x 3 selects plus 20 permission
// look-ups.
QList<UsuarioModel> UsuarioRepository::getAll(const QString& empresaId) const {
  auto d = db();
  DbRows rows;
  if (empresaId.isEmpty()) {
    rows = d->rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE deletado_em IS NULL ORDER BY nome ASC"));
  } else {
    // The company is bound twice because the condition has two placeholders: one compares the
    // column, the other tests for the default company.
    rows = d->rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE deletado_em IS NULL AND %1 ORDER BY nome ASC")
                           .arg(kCondicaoEmpresa),
                       {empresaId, empresaId});
  }
  QList<UsuarioModel> out;
  for (const DbRow& r : rows) out.append(hydrate(*d, r));
  return out;
}

// A soft-deleted user reads as absent.
std::optional<UsuarioModel> UsuarioRepository::getById(const QString& id) const {
  auto d = db();
  const DbRows rows =
      d->rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return hydrate(*d, rows.first());
}

// Spaces and case are put aside on both sides, so " Maria " finds "maria". Several users may come
// back, since a login has to be unique within its company and not across companies.
QList<UsuarioModel> UsuarioRepository::getCandidatesByLogin(const QString& login) const {
  auto d = db();
  QList<UsuarioModel> out;
  for (const DbRow& r : d->rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE deletado_em IS NULL AND "
                                                   "LOWER(TRIM(login)) = ? ORDER BY nome ASC"),
                                    {login.trimmed().toLower()}))
    out.append(hydrate(*d, r));
  return out;
}

// With the same login in several companies this takes the first by name, whatever its company;
// getByLoginNoContextoEmpresa is the look-up that weighs the company.
std::optional<UsuarioModel> UsuarioRepository::getByLogin(const QString& login) const {
  const auto all = getCandidatesByLogin(login);
  if (all.isEmpty()) return std::nullopt;
  return all.first();
}

// Searches in two steps: first among the companies the caller accepts, then in any company. The
// second step sets the flag, so the caller can tell a user of this company from one found
// elsewhere.
std::optional<UsuarioModel> UsuarioRepository::getByLoginNoContextoEmpresa(const QString& documento,
                                                                           const QString& empresaId,
                                                                           const QString& login,
                                                                           const QString& tenantId,
                                                                           bool* deOutraEmpresa) const {
  // Cleared first, so the flag is defined on every return, including when no user is found.
  if (deOutraEmpresa) *deOutraEmpresa = false;
  auto d = db();
  const QString l = login.trimmed().toLower();
  QStringList ids;
  // Blank and repeated identifiers are skipped. Company "A", tenant "A" and document "123" leave
  // two entries, "A" and "123".
  auto add = [&ids](const QString& v) {
    if (!v.isEmpty() && !ids.contains(v)) ids.append(v);
  };
  add(empresaId.trimmed());
  if (!tenantId.trimmed().isEmpty()) add(tenantId.trimmed());
  add(DocumentNormalizer::normalizeCpfCnpj(documento));

  // With no usable identifier the first step is skipped, and a match is then reported as from
  // another company.
  if (!ids.isEmpty()) {
    QStringList marks;
    // The login goes first because its placeholder precedes the IN list; two identifiers give `IN
    // (?,?)` and three arguments.
    QVariantList args{l};
    for (const QString& id : ids) {
      marks.append(QStringLiteral("?"));
      args.append(id);
    }
    QString cond = QStringLiteral("empresa_id IN (%1)").arg(marks.join(u','));
    // When the default company is among those accepted, rows with no company are accepted too.
    if (ids.contains(kEmpresaPadrao)) cond = QStringLiteral("(%1 OR empresa_id IS NULL OR empresa_id = '')").arg(cond);
    const DbRows rows = d->rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE deletado_em IS NULL AND "
                                                   "LOWER(TRIM(login)) = ? AND %1 LIMIT 1")
                                        .arg(cond),
                                    args);
    if (!rows.isEmpty()) return hydrate(*d, rows.first());
  }
  // Reached when no accepted company has the login; the row is returned unchanged, with its own
  // company.
  const DbRows any = d->rawQuery(
      QStringLiteral("SELECT * FROM usuarios WHERE deletado_em IS NULL AND LOWER(TRIM(login)) = ? LIMIT 1"), {l});
  if (any.isEmpty()) return std::nullopt;
  if (deOutraEmpresa) *deOutraEmpresa = true;
  return hydrate(*d, any.first());
}

// Works on the executor received, so the caller can place the move in its own transaction.
void UsuarioRepository::moverParaEmpresa(DatabaseExecutor& db, const QString& id, const QString& empresaId) {
  db.update(QStringLiteral("usuarios"), {{QStringLiteral("empresa_id"), empresaId}}, QStringLiteral("id = ?"), {id});
}

// Compares login and e-mail within the user's company, trimmed and in lower case. Soft-deleted
// users are not counted, so their login and e-mail can be used again. It runs on the save's
// transaction, and the first conflict throws.
void UsuarioRepository::verificarUnicidade(DatabaseExecutor& d, const UsuarioModel& u, bool update) const {
  const QString c = empresaOuPadrao(u.empresaId);
  const QString login = u.login.trimmed().toLower();
  // On an update the user's own row would match its own login, so it is left out; on an insert
  // there is no such row yet.
  const QString exclusao = update ? QStringLiteral(" AND id <> ?") : QString();
  // The order follows the placeholders: text, company twice, then the id that the exclusion adds
  // at the end.
  QVariantList args{login, c, c};
  if (update) args.append(u.id);
  const qint64 n = d.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE deletado_em IS NULL AND "
                                                  "LOWER(TRIM(login)) = ? AND %1%2")
                                       .arg(kCondicaoEmpresa, exclusao),
                                   args)
                       .value_or(0);
  if (n > 0) {
    throw AppException((update ? QStringLiteral("Já existe outro usuário com o login \"")
                               : QStringLiteral("Já existe um usuário com o login \"")) +
                       login + QStringLiteral("\" nesta empresa."));
  }
  const QString email = u.email.trimmed().toLower();
  // The e-mail is optional: several users may have none without counting as duplicates.
  if (email.isEmpty()) return;
  QVariantList eargs{email, c, c};
  if (update) eargs.append(u.id);
  const qint64 e = d.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE deletado_em IS NULL AND "
                                                  "LOWER(TRIM(email)) = ? AND %1%2")
                                       .arg(kCondicaoEmpresa, exclusao),
                                   eargs)
                       .value_or(0);
  if (e > 0) {
    throw AppException((update ? QStringLiteral("Já existe outro usuário cadastrado com o e-mail \"")
                               : QStringLiteral("Já existe um usuário cadastrado com o e-mail \"")) +
                       email + QStringLiteral("\" nesta empresa."));
  }
}

// The result is a constant 1, since a failed check leaves by exception rather than through the
// return value.
int UsuarioRepository::insert(const UsuarioModel& usuario) {
  auto d = db();
  d->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap row = AuditableRepositoryHelper::applyAuditOnInsert(usuario.toMap());
    // bounded before the look-ups: a text a server cannot take is named by its field, not by the engine
    LimitesRetaguarda::validarLinha(tx, QStringLiteral("usuarios"), row);
    verificarUnicidade(tx, usuario, false);
    tx.insert(QStringLiteral("usuarios"), row);
    // Comes after the row is inserted, still in the same transaction: a profile or branch refused
    // here also undoes the new user.
    syncUserRelations(tx, usuario);
    AuditService::instance().logCreate(row, usuario.id, QStringLiteral("usuario"), &tx);
    enfileirar(tx, usuario.id, QStringLiteral("INSERT"));
  });
  return 1;
}

// Returns what the versioned write reports. The permission to deactivate, the uniqueness and the
// relations are settled in the same transaction as the row.
int UsuarioRepository::update(const UsuarioModel& usuario) {
  auto d = db();
  int changed = 0;
  d->transaction([&](DatabaseTransaction& tx) {
    UsuarioModel novo = usuario;
    novo.atualizadoEm = QDateTime::currentDateTime();
    // The audit fields are built from the version the form read, the same one the write below is
    // checked against.
    QVariantMap row = AuditableRepositoryHelper::applyAuditOnUpdate(novo.toMap(), usuario.version);
    // stamps the login and the removal keep, never the form's to put back
    for (const char* c : {"ultimo_acesso", "bloqueado_ate", "criado_em", "deletado_em", "deletado_por"})
      row.remove(QLatin1String(c));
    // bounded before the look-ups: a text a server cannot take is named by its field, not by the engine
    LimitesRetaguarda::validarLinha(tx, QStringLiteral("usuarios"), row);
    // Checked before the write, while the user still counts as active in the table; afterwards the
    // search for remaining administrators would no longer find them.
    if (!usuario.ativo) verificarUltimoAdministrador(tx, usuario.id, usuario.empresaId);
    verificarUnicidade(tx, usuario, true);
    // The state before the write, kept so the audit can record what changed.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM usuarios WHERE id = ? LIMIT 1"), {usuario.id});
    // over the version the form read; a user deleted since is not brought back
    changed = VersaoLida::gravar(tx, QStringLiteral("usuarios"), usuario.id, row, usuario.version);
    syncUserRelations(tx, usuario);
    // No entry is queued when the write reports no changed row.
    if (changed > 0) enfileirar(tx, usuario.id, QStringLiteral("UPDATE"));
    if (!antes.isEmpty()) {
      AuditService::instance().logUpdate(row, antes.first(), usuario.id, QStringLiteral("usuario"), &tx,
                                         row.value(QStringLiteral("version")).toInt());
    }
  });
  return changed;
}

// Replaces the user's profiles, scopes and exceptions by removing them and inserting those of the
// model. What the model lacks is therefore lost, so callers must pass the complete lists. A
// refusal in the middle relies on the caller's transaction to restore the removed rows.
void UsuarioRepository::syncUserRelations(DatabaseExecutor& tx, const UsuarioModel& u) const {
  const QString c = empresaOuPadrao(u.empresaId);
  // Ownership of a profile can be checked only where `roles` has the company column; without it
  // the links are written directly.
  const bool rolesTemEmpresa =
      DatabaseMigrations::_getTableColumns(tx, QStringLiteral("roles")).contains(QStringLiteral("empresa_id"));
  tx.remove(QStringLiteral("user_roles"), QStringLiteral("user_id = ?"), {u.id});
  for (const QString& roleId : u.roleIds()) {
    if (rolesTemEmpresa) {
      const DbRows r = tx.rawQuery(
          QStringLiteral("SELECT empresa_id, is_system FROM roles WHERE id = ? AND deletado_em IS NULL LIMIT 1"),
          {roleId});
      if (!r.isEmpty()) {
        const QString dona = r.first().value(QStringLiteral("empresa_id")).toString();
        const bool sistema = r.first().value(QStringLiteral("is_system")).toInt() == 1;
        // For a user of company A, a profile of company B is refused, while a system profile or
        // one with no company is accepted.
        if (!sistema && !dona.isEmpty() && dona != c) {
          throw OperationPolicyViolationException(
              QStringLiteral("Tentativa de atribuir perfil de acesso pertencente a outra empresa."));
        }
      }
    }
    // Replace lets a link that collides with a stored one overwrite it instead of failing the
    // save.
    tx.insert(QStringLiteral("user_roles"), {{QStringLiteral("user_id"), u.id}, {QStringLiteral("role_id"), roleId}},
              ConflictAlgorithm::Replace);
  }

  tx.remove(QStringLiteral("user_scopes"), QStringLiteral("user_id = ?"), {u.id});
  for (UserScopeModel s : u.scopes) {
    // Branch scopes are checked against the user's company; scopes of other types are stored
    // without this look-up.
    if (s.scopeType == ScopeType::FILIAL) {
      const DbRows f =
          tx.rawQuery(QStringLiteral("SELECT empresa_id FROM filiais WHERE id = ? AND deletado_em IS NULL LIMIT 1"),
                      {s.scopeValue});
      if (!f.isEmpty()) {
        const QString dona = f.first().value(QStringLiteral("empresa_id")).toString();
        // Stricter than for profiles: a branch with no company belongs to the default company, so
        // users of other companies cannot receive it.
        const bool aceita = dona == c || (c == kEmpresaPadrao && dona.isEmpty());
        if (!aceita) {
          throw OperationPolicyViolationException(QStringLiteral(
              "Não é permitido atribuir uma filial de outra empresa (Tentativa de vínculo cruzado bloqueada)."));
        }
      }
    }
    // The loop works on a copy, so the owner can be set to the saved user whatever the model
    // carried.
    s.userId = u.id;
    tx.insert(QStringLiteral("user_scopes"), s.toMap(), ConflictAlgorithm::Replace);
  }

  tx.remove(QStringLiteral("user_permission_overrides"), QStringLiteral("user_id = ?"), {u.id});
  for (UsuarioPermissaoExcecaoModel e : u.overrides) {
    e.userId = u.id;
    tx.insert(QStringLiteral("user_permission_overrides"), e.toMap(), ConflictAlgorithm::Replace);
  }
}

// Collects the active administrators and throws when the user is the sole one. With {u1, u2},
// deactivating u1 passes; with {u1} it is refused; with {u2}, u1 is not among them and passes.
void UsuarioRepository::verificarUltimoAdministrador(DatabaseExecutor& d, const QString& userId,
                                                     const QString& empresaId) const {
  // An administrator is known by the flag or by the profile. The LEFT JOIN keeps flagged users who
  // have no profile, and DISTINCT folds those who have several.
  QString sql = QStringLiteral(
      "SELECT DISTINCT u.id FROM usuarios u LEFT JOIN user_roles ur ON ur.user_id = u.id "
      "WHERE u.ativo = 1 AND u.deletado_em IS NULL AND (u.is_admin = 1 OR ur.role_id = 'role-admin')");
  QVariantList args;
  // Without a company the administrators of all companies are counted together. The condition is
  // the shared company rule, written with the alias of the join.
  if (!empresaId.isEmpty()) {
    sql += QStringLiteral(
        " AND (u.empresa_id = ? OR (? = 'empresa-principal' AND (u.empresa_id IS NULL OR "
        "u.empresa_id = '')))");
    args << empresaId << empresaId;
  }
  QSet<QString> ids;
  for (const DbRow& r : d.rawQuery(sql, args)) ids.insert(r.value(QStringLiteral("id")).toString());
  if (ids.contains(userId) && ids.size() == 1) {
    throw OperationPolicyViolationException(
        QStringLiteral("Não é permitido inativar ou remover o último Administrador ativo desta empresa. Crie ou "
                       "promova outro administrador antes de desativar este usuário."));
  }
}

void UsuarioRepository::updateFoto(const QString& id, const QString& fotoPath) {
  db()->transaction([&](DatabaseTransaction& tx) {
    // A null path clears the column to NULL, while an empty but non-null one is stored as text.
    const int n =
        tx.update(QStringLiteral("usuarios"),
                  {{QStringLiteral("foto_path"), fotoPath.isNull() ? QVariant() : QVariant(fotoPath)},
                   {QStringLiteral("atualizado_em"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}},
                  QStringLiteral("id = ?"), {id});
    // An unknown id touches no row and queues nothing.
    if (n > 0) enfileirar(tx, id, QStringLiteral("UPDATE"));
  });
}

// Expects the hash already computed and stores it as given. Both password columns change in one
// statement, so a reader sees the old pair or the new one, not a mix.
void UsuarioRepository::updateSenha(const QString& id, const QString& passwordHash) {
  db()->update(QStringLiteral("usuarios"),
               {{QStringLiteral("password_hash"), passwordHash}, {QStringLiteral("senha"), QStringLiteral("")}},
               QStringLiteral("id = ?"), {id});
}
