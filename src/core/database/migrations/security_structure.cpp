/*
 * Creates the tables of profiles, permissions, overrides, scopes, audit and supervisor releases,
 * then fills in the permission catalogue, the built-in roles and the administrators' links. The
 * steps meet only in the database, so their order matters: the codes go in first, because the role
 * seeding reads them back from the permissions table, and the links come last, because they need
 * the role-admin row. The work can be repeated on a filled database. Grants and links are only
 * added, while retired codes are deleted and the built-in roles' texts are put back.
 */
#include "core/database/migrations/database_migrations.h"

#include <QHash>
#include <QSet>

#include <vector>

#include "core/database/migrations/schema_support.h"
#include "core/database/migrations/security_catalog.h"

namespace DatabaseMigrations {

namespace {

// Meant for ALTER TABLE ... ADD COLUMN, which has no IF NOT EXISTS in SQLite: from the second run
// on, the column is there, the statement fails and the guard must go on. Any other std::exception
// is dropped as well, so a statement that has to succeed belongs in db.execute.
void tryExecuteSecurity(DatabaseExecutor& db, const QString& sql) {
  try {
    db.execute(sql);
  } catch (const std::exception&) {
  }
}

// The query has to return a column under the name given in coluna. Repeated values collapse into
// one, and a NULL enters the set as an empty string.
QSet<QString> textosDe(DatabaseExecutor& db, const QString& sql, const QString& coluna) {
  QSet<QString> out;
  for (const DbRow& row : db.rawQuery(sql)) out.insert(row.value(coluna).toString());
  return out;
}

// Reads what is there first and writes only what lacks: a server runs this at every open.
void seedPermissionsCatalog(DatabaseExecutor& db) {
  const QSet<QString> existentes = textosDe(db, QStringLiteral("SELECT code FROM permissions"), QStringLiteral("code"));
  QHash<QString, int> positions;
  QVariantList retirados;
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions()) {
    const QString modulo = QString::fromUtf8(p.modulo);
    const int position = positions.value(modulo, 0);
    // Counted before both skips below, so a retired or already stored code still takes up its
    // place. With three codes in one module and the second retired, the third gets position 2, not
    // 1, on a new database as on an old one.
    positions.insert(modulo, position + 1);
    const QString code = QString::fromUtf8(p.code);
    if (p.retirado) {
      retirados << code;
      continue;
    }
    // A stored row is left as it is, so a name, description or position changed in the catalogue
    // reaches only databases that lack the code.
    if (existentes.contains(code)) continue;
    db.insert(QStringLiteral("permissions"),
              {{QStringLiteral("id"), QStringLiteral("perm-") + code},
               {QStringLiteral("code"), code},
               {QStringLiteral("modulo"), modulo},
               {QStringLiteral("nome"), QString::fromUtf8(p.nome)},
               {QStringLiteral("descricao"), QString::fromUtf8(p.descricao)},
               {QStringLiteral("is_critical"), p.critical},
               {QStringLiteral("ordem"), SecurityCatalog::ordemOf(p.modulo, position)}},
              ConflictAlgorithm::Ignore);
  }
  if (retirados.isEmpty()) return;
  // what nothing checks leaves the database, so no profile offers or grants it
  QStringList marcas;
  // One placeholder for each retired code: three codes give "?,?,?", and the same list of values
  // is bound to each of the three deletes.
  for (qsizetype i = 0; i < retirados.size(); ++i) marcas << QStringLiteral("?");
  const QString lista = marcas.join(u',');
  db.execute(QStringLiteral("DELETE FROM permissions WHERE code IN (%1)").arg(lista), retirados);
  // Grants and overrides hold the code as plain text with no foreign key to permissions, so
  // deleting the catalogue row does not take them along and each table needs its own delete.
  db.execute(QStringLiteral("DELETE FROM role_permissions WHERE permission_code IN (%1)").arg(lista), retirados);
  db.execute(QStringLiteral("DELETE FROM user_permission_overrides WHERE permission_code IN (%1)").arg(lista),
             retirados);
}

// Built-in roles get their texts and limits back at every run; grants are only added, to every
// built-in role when `concederAosExistentes`, else to those this run creates and to the one that
// holds every code.
void seedDefaultRoles(DatabaseExecutor& db, bool concederAosExistentes) {
  const QString agora = SchemaSupport::agoraIsoUtc();
  QStringList allCodes;
  // Read from the table and not from the catalogue, so codes another pass has seeded count too. A
  // code inserted after this point is not granted by this run.
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT code FROM permissions"))) {
    allCodes.append(row.value(QStringLiteral("code")).toString());
  }
  QHash<QString, DbRow> papeis;
  for (const DbRow& row :
       db.rawQuery(QStringLiteral("SELECT id, nome, descricao, is_system, parametros_json FROM roles")))
    papeis.insert(row.value(QStringLiteral("id")).toString(), row);
  // Each pair becomes one key with a line break between role and code, so that "a" with "bc" and
  // "ab" with "c" stay apart. The query does not look at allowed: a row with allowed = 0 also
  // counts as present and keeps its 0.
  QSet<QString> concedidos;
  for (const DbRow& row : db.rawQuery(QStringLiteral("SELECT role_id, permission_code FROM role_permissions")))
    concedidos.insert(row.value(QStringLiteral("role_id")).toString() + u'\n' +
                      row.value(QStringLiteral("permission_code")).toString());
  // A NULL column reads as an empty text and so equals an empty text in the catalogue; the
  // difference alone does not cause an update.
  const auto texto = [](const DbRow& row, const char* coluna) {
    const QVariant v = row.value(QString::fromLatin1(coluna));
    return v.isNull() ? QString() : v.toString();
  };
  for (const SecurityCatalog::DefaultRole& role : SecurityCatalog::defaultRoles()) {
    const QString id = QString::fromUtf8(role.id);
    const QVariantMap values{{QStringLiteral("id"), id},
                             {QStringLiteral("nome"), QString::fromUtf8(role.nome)},
                             {QStringLiteral("descricao"), QString::fromUtf8(role.descricao)},
                             {QStringLiteral("ativo"), 1},
                             {QStringLiteral("is_system"), 1},
                             {QStringLiteral("parametros_json"), QString::fromUtf8(role.parametrosJson)},
                             {QStringLiteral("criado_em"), agora},
                             {QStringLiteral("atualizado_em"), agora}};
    const auto atual = papeis.constFind(id);
    bool criado = false;
    if (atual == papeis.cend()) {
      // A result of 0 is taken as no row written, and the role is then treated below as one that
      // was already there.
      criado = db.insert(QStringLiteral("roles"), values, ConflictAlgorithm::Ignore) != 0;
    } else if (texto(*atual, "nome") != values.value(QStringLiteral("nome")).toString() ||
               texto(*atual, "descricao") != values.value(QStringLiteral("descricao")).toString() ||
               atual->value(QStringLiteral("is_system")).toInt() != 1 ||
               texto(*atual, "parametros_json") != values.value(QStringLiteral("parametros_json")).toString()) {
      // Reached only when a text, the limits or the system mark differ, so an unchanged role costs
      // no write. The ativo column is left out on purpose of the comparison and the update: a
      // built-in role that was switched off stays off.
      db.update(QStringLiteral("roles"),
                {{QStringLiteral("nome"), values.value(QStringLiteral("nome"))},
                 {QStringLiteral("descricao"), values.value(QStringLiteral("descricao"))},
                 {QStringLiteral("is_system"), 1},
                 {QStringLiteral("parametros_json"), values.value(QStringLiteral("parametros_json"))},
                 {QStringLiteral("atualizado_em"), agora}},
                QStringLiteral("id = ?"), {id});
    }
    // Leaving an existing role alone keeps a grant that was removed from it from coming back at
    // the next run. The role with every code goes on regardless, since codes seeded since the last
    // run must reach it.
    if (!criado && !concederAosExistentes && !role.allPermissions) continue;
    for (const QString& code : role.allPermissions ? allCodes : role.codes) {
      if (concedidos.contains(id + u'\n' + code)) continue;
      db.insert(
          QStringLiteral("role_permissions"),
          {{QStringLiteral("role_id"), id}, {QStringLiteral("permission_code"), code}, {QStringLiteral("allowed"), 1}},
          ConflictAlgorithm::Ignore);
    }
  }
  try {
    // Comes after the loop so that a role-admin row written there is already found.
    vincularAdministradores(db);
  } catch (const std::exception&) {
    // an older users table without is_admin: the links wait for a later run
  }
}

}  // namespace

// Writes the role row alone, without limits or grants, and needs the roles table to exist. If the
// id is taken, Ignore leaves the stored row untouched.
void garantirPerfilAdministrador(DatabaseExecutor& db, const QString& criadoEm) {
  db.insert(QStringLiteral("roles"),
            {{QStringLiteral("id"), QStringLiteral("role-admin")},
             {QStringLiteral("nome"), QStringLiteral("Administrador")},
             {QStringLiteral("descricao"), QStringLiteral("Acesso irrestrito a todos os recursos e módulos")},
             {QStringLiteral("ativo"), 1},
             {QStringLiteral("is_system"), 1},
             {QStringLiteral("criado_em"), criadoEm}},
            ConflictAlgorithm::Ignore);
}

// Links to role-admin each user marked is_admin, or whose login is "admin", that has no such link
// yet; with usuarioId, only that user is considered. Links are never removed here, so clearing
// is_admin does not undo one.
void vincularAdministradores(DatabaseExecutor& db, const std::optional<QString>& usuarioId) {
  // the profile itself comes with the structure; without it there is nothing to link to yet
  if (db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM roles WHERE id = ?"), {QStringLiteral("role-admin")})
          .value_or(0) == 0)
    return;
  // The parentheses around the OR are needed: AND binds tighter, so without them users with
  // is_admin = 1 would come back even when already linked, and whatever id is asked for below.
  QString sql = QStringLiteral(
      "SELECT u.id FROM usuarios u WHERE (u.is_admin = 1 OR u.login = ?) AND NOT EXISTS (SELECT 1 "
      "FROM user_roles ur WHERE ur.user_id = u.id AND ur.role_id = ?)");
  // The values follow the order of the placeholders: login, role, then the optional user id, whose
  // condition is therefore appended at the end.
  QVariantList args{QStringLiteral("admin"), QStringLiteral("role-admin")};
  if (usuarioId) {
    sql += QStringLiteral(" AND u.id = ?");
    args << *usuarioId;
  }
  for (const DbRow& row : db.rawQuery(sql, args)) {
    const QString userId = row.value(QStringLiteral("id")).toString();
    if (userId.isEmpty()) continue;
    db.insert(QStringLiteral("user_roles"),
              {{QStringLiteral("user_id"), userId}, {QStringLiteral("role_id"), QStringLiteral("role-admin")}},
              ConflictAlgorithm::Ignore);
  }
}

// Each CREATE uses IF NOT EXISTS, which leaves an existing table as it is. A column added to one
// of these texts later therefore needs its own ALTER for older databases, as valor_autorizado has
// below.
void garantirEstruturaSegurancaEPerfis(DatabaseExecutor& db) {
  // SQLite adds a NOT NULL column only with a default that is not null, hence the DEFAULT 0 on the
  // failed login count. One statement per column lets the rest be added when some exist.
  for (const char* column :
       {"email TEXT", "telefone TEXT", "password_hash TEXT", "ultimo_acesso TEXT",
        "tentativas_login_falhas INTEGER NOT NULL DEFAULT 0", "bloqueado_ate TEXT", "foto_path TEXT"}) {
    tryExecuteSecurity(db, QStringLiteral("ALTER TABLE usuarios ADD COLUMN %1;").arg(QLatin1String(column)));
  }

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS roles (
  id TEXT PRIMARY KEY,
  nome TEXT NOT NULL,
  descricao TEXT,
  ativo INTEGER NOT NULL DEFAULT 1,
  is_system INTEGER NOT NULL DEFAULT 0,
  parametros_json TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT,
  deletado_em TEXT
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_roles_ativo ON roles(ativo)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS permissions (
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  modulo TEXT NOT NULL,
  nome TEXT NOT NULL,
  descricao TEXT,
  is_critical INTEGER NOT NULL DEFAULT 0,
  ordem INTEGER NOT NULL DEFAULT 0
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_permissions_code ON permissions(code)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_permissions_modulo ON permissions(modulo)"));

  // The key over both columns allows one row per role and code, and that is the conflict the
  // Ignore of the role seeding relies on.
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS role_permissions (
  role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE RESTRICT,
  permission_code TEXT NOT NULL,
  allowed INTEGER NOT NULL DEFAULT 1,
  parametros_json TEXT,
  PRIMARY KEY (role_id, permission_code)
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rp_role ON role_permissions(role_id)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS user_roles (
  user_id TEXT NOT NULL REFERENCES usuarios(id) ON DELETE RESTRICT,
  role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE RESTRICT,
  PRIMARY KEY (user_id, role_id)
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ur_user ON user_roles(user_id)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS user_permission_overrides (
  user_id TEXT NOT NULL REFERENCES usuarios(id) ON DELETE RESTRICT,
  permission_code TEXT NOT NULL,
  effect TEXT NOT NULL,
  motivo TEXT,
  concedido_por TEXT,
  concedido_em TEXT NOT NULL,
  PRIMARY KEY (user_id, permission_code)
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_upo_user ON user_permission_overrides(user_id)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS user_scopes (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES usuarios(id) ON DELETE RESTRICT,
  scope_type TEXT NOT NULL,
  scope_value TEXT NOT NULL,
  permitido INTEGER NOT NULL DEFAULT 1,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_us_user ON user_scopes(user_id)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS audit_logs (
  id TEXT PRIMARY KEY,
  evento TEXT NOT NULL,
  usuario_id TEXT,
  usuario_nome TEXT,
  empresa_id TEXT,
  filial_id TEXT,
  terminal_id TEXT,
  entidade_tipo TEXT,
  entidade_id TEXT,
  detalhes_json TEXT,
  motivo TEXT,
  criado_em TEXT NOT NULL
))"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_evento ON audit_logs(evento)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_usuario ON audit_logs(usuario_id)"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_criado ON audit_logs(criado_em)"));

  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS supervisor_authorizations (
  id TEXT PRIMARY KEY,
  solicitante_id TEXT NOT NULL,
  solicitante_nome TEXT NOT NULL,
  autorizador_id TEXT NOT NULL,
  autorizador_nome TEXT NOT NULL,
  permissao_codigo TEXT NOT NULL,
  operacao TEXT NOT NULL,
  documento_id TEXT,
  motivo TEXT,
  consumida INTEGER NOT NULL DEFAULT 0,
  criado_em TEXT NOT NULL,
  expira_em TEXT NOT NULL,
  valor_autorizado REAL
))"));
  // the amount a release covers, stored with it since its structure revision
  tryExecuteSecurity(db, QStringLiteral("ALTER TABLE supervisor_authorizations ADD COLUMN valor_autorizado REAL;"));
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sup_auth_doc ON supervisor_authorizations(documento_id)"));

  // With true, listed grants missing from existing built-in roles are added again whenever this
  // guard runs.
  semearCatalogoDeSeguranca(db, true);
}

void semearCatalogoDeSeguranca(DatabaseExecutor& db, bool concederAosExistentes) {
  seedPermissionsCatalog(db);
  seedDefaultRoles(db, concederAosExistentes);
}

void semearPerfisDoServidor(DatabaseExecutor& db, bool concederAosExistentes) {
  seedPermissionsCatalog(db);
  // the codes the file's other guards seed beside the catalogue (warehouses, adjustments, audit,
  // cash shifts, notices): only those missing, before the profiles, so the one that holds every
  // code gets them too
  const QSet<QString> existentes = textosDe(db, QStringLiteral("SELECT code FROM permissions"), QStringLiteral("code"));
  for (const auto* seeds :
       {&SecurityCatalog::warehouseSeeds(), &SecurityCatalog::stockAdjustmentSeeds(), &SecurityCatalog::auditSeeds(),
        &SecurityCatalog::cashShiftSeeds(), &SecurityCatalog::notificationSeeds()}) {
    // The stored codes were read after the catalogue pass, so for a code named both there and in a
    // seed list the catalogue's row stands.
    std::vector<SecurityCatalog::PermissionSeed> faltam;
    for (const SecurityCatalog::PermissionSeed& p : *seeds)
      if (!existentes.contains(QString::fromUtf8(p.code))) faltam.push_back(p);
    if (!faltam.empty()) SchemaSupport::seedPermissions(db, faltam);
  }
  seedDefaultRoles(db, concederAosExistentes);
}

}  // namespace DatabaseMigrations
