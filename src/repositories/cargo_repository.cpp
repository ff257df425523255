/*
 * Reads and writes access profiles: the profile in `roles`, its granted codes in
 * `role_permissions` and its users through `user_roles`. Reads join the three into a CargoModel
 * with separate queries. Writes go through save, which duplicateRole also uses: one transaction
 * checks the codes, writes the profile, replaces its grants, records the audit event and, when an
 * outbox was given, queues the row. A failure at any of these steps leaves the stored profile as
 * it was.
 */
#include "repositories/cargo_repository.h"

#include "core/audit/audit_service.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/versao_lida.h"
#include "core/utils/uuid_util.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

CargoRepository::CargoRepository() = default;
CargoRepository::CargoRepository(std::shared_ptr<Database> database) : database_(std::move(database)) {}
// The outbox is optional: without one, save writes and audits but queues nothing. It is held as a
// plain pointer, so it must outlive the repository.
CargoRepository::CargoRepository(std::shared_ptr<Database> database, OutboxPort* outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> CargoRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// Takes the executor so that save can read the grants inside its own transaction. A row with
// `allowed` at 0 counts the same as no row.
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

// The join leaves out links to users that do not exist, and the filter leaves out deleted ones.
int CargoRepository::getUsersCountForRole(const QString& roleId) const {
  return static_cast<int>(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM user_roles ur JOIN usuarios u ON "
                                                             "u.id = ur.user_id WHERE ur.role_id = ? AND "
                                                             "u.deletado_em IS NULL"),
                                              {roleId})
                              .value_or(0));
}

// Counts people and not links: a user with two profiles counts once here but once in each
// profile's getUsersCountForRole, so the sum of those can be larger than this figure.
int CargoRepository::contarUsuariosComPerfil() const {
  return static_cast<int>(
      db()->firstIntValue(QStringLiteral("SELECT COUNT(DISTINCT ur.user_id) FROM user_roles ur JOIN "
                                         "usuarios u ON u.id = ur.user_id WHERE u.deletado_em IS NULL"))
          .value_or(0));
}

// System profiles come first, then the others, each group by name. Every profile costs two more
// queries, for its codes and its user count: ten profiles make 21 queries.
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

// A deleted profile is reported as not found, while an inactive one is still returned.
std::optional<CargoModel> CargoRepository::getById(const QString& id) const {
  const DbRows rows =
      db()->rawQuery(QStringLiteral("SELECT * FROM roles WHERE id = ? AND deletado_em IS NULL LIMIT 1"), {id});
  if (rows.isEmpty()) return std::nullopt;
  return CargoModel::fromMap(rows.first(), getPermissionsForRole(id), getUsersCountForRole(id));
}

// Creates or updates, depending on whether the id is already stored. The caller's model is not
// touched, so a generated id is known only from the return value.
QString CargoRepository::save(const CargoModel& entrada, const std::optional<QSet<QString>>& permissions) {
  CargoModel cargo = entrada;
  if (cargo.id.isEmpty()) cargo.id = UuidUtil::v7();
  // Passing no set keeps the codes of the model; passing an empty set is a real choice and removes
  // every grant.
  const QSet<QString> codes = permissions.value_or(cargo.permissionCodes);
  db()->transaction([&](DatabaseTransaction& tx) {
    LimitesRetaguarda::validarLinha(tx, QStringLiteral("roles"), cargo.toMap());
    // a grant of a code the catalogue lacks gives nothing: refused, never stored as an empty profile
    if (!codes.isEmpty()) {
      QSet<QString> catalogo;
      for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT code FROM permissions")))
        catalogo.insert(r.value(QStringLiteral("code")).toString());
      QStringList fora;
      // Collects all the unknown codes before refusing, so that one message names them all. They
      // are sorted because a QSet has no fixed order.
      for (const QString& code : codes) {
        if (!catalogo.contains(code)) fora << code;
      }
      if (!fora.isEmpty()) {
        fora.sort();
        throw AppException(
            QStringLiteral("O perfil \"%1\" não foi salvo: %2 fora do catálogo de permissões deste banco (%3).")
                .arg(cargo.nome,
                     fora.size() == 1 ? QStringLiteral("1 ação está")
                                      : QStringLiteral("%1 ações estão").arg(fora.size()),
                     fora.join(QStringLiteral(", "))),
            QStringLiteral("PERMISSAO_DESCONHECIDA"));
      }
    }
    // The old row and codes are read before anything is written, since the audit event compares
    // against them later. Deleted profiles are not filtered out, so the id of one counts as
    // existing and takes the update path.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM roles WHERE id = ?"), {cargo.id});
    const bool existe = !antes.isEmpty();
    const QSet<QString> codigosAntes = existe ? getPermissionsForRole(tx, cargo.id) : QSet<QString>();
    // On an update, the stamp compared is the one in `entrada`, as the form read it; the current
    // time goes only into the row being written. Comparing the new time would never match the
    // stored one.
    if (!existe) {
      tx.insert(QStringLiteral("roles"), cargo.toMap());
    } else {
      // over the copy the form read (its last change stands for a version); a profile removed
      // since stays removed
      VersaoLida::gravarSobreCarimbo(tx, QStringLiteral("roles"), cargo.id,
                                     cargo.copyWith(std::nullopt, QDateTime::currentDateTime()).toMap(),
                                     QStringLiteral("atualizado_em"), entrada.atualizadoEm);
    }
    // Grants are replaced whole. Going from {A, B} to {B, C} deletes both old rows and inserts B
    // and C, so a code left out is simply no longer there.
    tx.remove(QStringLiteral("role_permissions"), QStringLiteral("role_id = ?"), {cargo.id});
    for (const QString& code : codes) {
      tx.insert(QStringLiteral("role_permissions"),
                {{QStringLiteral("role_id"), cargo.id},
                 {QStringLiteral("permission_code"), code},
                 {QStringLiteral("allowed"), 1}},
                ConflictAlgorithm::Replace);
    }
    // a change of rights leaves its trace with the change itself
    auto ordenados = [](const QSet<QString>& set) {
      QStringList l(set.begin(), set.end());
      l.sort();
      return l;
    };
    // A new profile starts from an empty map, so each parameter it sets with a value shows up as a
    // change.
    const QVariantMap paramsAntes =
        existe ? CargoModel::parseObjetoJson(antes.first().value(QStringLiteral("parametros_json"))) : QVariantMap();
    QVariantMap limites;
    // The keys of both sides are joined so that a removed limit is noticed too. From {a: 10, b: 5}
    // to {a: 20}, the event gets a from 10 to 20 and b from 5 to empty; equal values are skipped.
    QStringList chaves = paramsAntes.keys() + cargo.parametros.keys();
    chaves.removeDuplicates();
    chaves.sort();
    for (const QString& k : chaves) {
      if (paramsAntes.value(k) == cargo.parametros.value(k)) continue;
      limites.insert(k, QVariantMap{{QStringLiteral("de"), paramsAntes.value(k)},
                                    {QStringLiteral("para"), cargo.parametros.value(k)}});
    }
    AuditEventOptions o;
    o.entidadeId = cargo.id;
    o.descricao =
        (existe ? QStringLiteral("Perfil de acesso alterado: ") : QStringLiteral("Perfil de acesso criado: ")) +
        cargo.nome;
    // The set differences give only what changed: from {A, B} to {B, C}, C is added and A removed.
    o.detalhes = AuditDetails{{QStringLiteral("perfil"), cargo.nome},
                              {QStringLiteral("ativo"), cargo.ativo},
                              {QStringLiteral("permissoes_adicionadas"), ordenados(codes - codigosAntes)},
                              {QStringLiteral("permissoes_removidas"), ordenados(codigosAntes - codes)},
                              {QStringLiteral("limites_alterados"), limites}};
    // The event is given this transaction as its executor, to be written along with the profile
    // and not on its own.
    o.executor = &tx;
    AuditService::instance().recordEvent(existe ? AuditAction::update : AuditAction::create, QStringLiteral("perfil"),
                                         existe ? QStringLiteral("perfil.atualizado") : QStringLiteral("perfil.criado"),
                                         o);
    if (outbox_) {
      // Read again after the write, so the entry holds the row as the database now has it and not
      // the model's view of it.
      const DbRows depois = tx.rawQuery(QStringLiteral("SELECT * FROM roles WHERE id = ?"), {cargo.id});
      if (!depois.isEmpty()) {
        // The entry is keyed by the row's `sync_id` when it has one, and by the local id
        // otherwise.
        const QString syncId = depois.first().value(QStringLiteral("sync_id")).toString();
        outbox_->adicionarOutbox(tx, QStringLiteral("roles"), syncId.isEmpty() ? cargo.id : syncId,
                                 existe ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), depois.first(), 1);
      }
    }
  });
  return cargo.id;
}

// Copies the parameters and codes of a profile that is not deleted; its users stay with the
// original. The copy is an ordinary active profile even when the source is a system or inactive
// one.
CargoModel CargoRepository::duplicateRole(const QString& sourceId, const QString& novoNome) {
  const auto origem = getById(sourceId);
  if (!origem) throw AppException(QStringLiteral("Perfil de origem não encontrado."));
  CargoModel copia;
  // The id is set here, so save keeps it, finds no such row and takes the insert path.
  copia.id = QStringLiteral("role-") + UuidUtil::v7();
  copia.nome = novoNome.trimmed();
  copia.descricao = QStringLiteral("Cópia de ") + origem->nome + QStringLiteral(": ") + origem->descricao;
  copia.isSystem = false;
  copia.ativo = true;
  copia.parametros = origem->parametros;
  copia.permissionCodes = origem->permissionCodes;
  copia.criadoEm = QDateTime::currentDateTime();
  // With no set passed, save uses the codes copied above. If the source holds a code the catalogue
  // lacks, save throws and no copy is stored.
  save(copia);
  return copia;
}
