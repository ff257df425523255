/*
 * Reads categories and writes them together with their audit event and outbox row. Each write
 * opens one transaction and hands it to the table change, the audit service and the outbox, so the
 * three belong to the same unit of work. The row is prepared by AuditableRepositoryHelper first,
 * and those same values are then stored, logged and queued. A new step in a write must use `tx`,
 * not db(), to stay within that unit.
 */
#include "repositories/categoria_repository.h"

#include "core/audit/audit_service.h"
#include "core/audit/auditable_repository_helper.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/versao_lida.h"
#include "models/leitura_linha.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/outbox_port.h"

namespace {

const QString kTabelaCategorias = QStringLiteral("categorias");
const QString kEntidadeCategoria = QStringLiteral("categoria");

// The stored version if it is a whole number, otherwise 1: 3.0 gives 3, while 2.5, a missing value
// or a non-numeric one gives 1.
int versaoDaCategoria(const QVariantMap& row) {
  const QVariant v = row.value(QStringLiteral("version"));
  if (!LeituraLinha::ehNumero(v)) return 1;
  const double d = v.toDouble();
  return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<int>(d) : 1;
}

}  // namespace

CategoriaRepository::CategoriaRepository(OutboxPort& outbox) : outbox_(outbox) {}
CategoriaRepository::CategoriaRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

std::shared_ptr<Database> CategoriaRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

// The id gives categories of equal name a stable order.
QList<CategoriaModel> CategoriaRepository::getAll() const {
  QList<CategoriaModel> out;
  for (const DbRow& r :
       db()->rawQuery(QStringLiteral("SELECT * FROM categorias WHERE deletado_em IS NULL ORDER BY nome ASC, id ASC")))
    out.append(CategoriaModel::fromMap(r));
  return out;
}

int CategoriaRepository::insert(const CategoriaModel& categoria) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QVariantMap row = AuditableRepositoryHelper::applyAuditOnInsert(categoria.toMap());
    // Checked after the audit fields are added, so the limits apply to the complete row, and
    // before anything is written.
    LimitesRetaguarda::validarLinha(tx, kTabelaCategorias, row);
    const int r = static_cast<int>(tx.insert(kTabelaCategorias, row));
    AuditService::instance().logCreate(row, categoria.id, kEntidadeCategoria, &tx);
    outbox_.adicionarOutbox(tx, kTabelaCategorias, categoria.syncId, QStringLiteral("INSERT"), row, 1);
    return r;
  });
}

int CategoriaRepository::update(const CategoriaModel& categoria) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    // Read before the write: afterwards the old values needed by the audit event would be gone.
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM categorias WHERE id = ? LIMIT 1"), {categoria.id});
    QVariantMap row = AuditableRepositoryHelper::applyAuditOnUpdate(categoria.toMap(), categoria.version);
    LimitesRetaguarda::validarLinha(tx, kTabelaCategorias, row);
    // The version is the one the caller's model carries, not the one just read in `antes`. From a
    // model at version 3, gravar and the outbox receive 3 and the audit event 4.
    const int n = VersaoLida::gravar(tx, kTabelaCategorias, categoria.id, row, categoria.version);
    // Without an earlier row there is nothing to compare, so no update event is logged.
    if (!antes.isEmpty())
      AuditService::instance().logUpdate(row, antes.first(), categoria.id, kEntidadeCategoria, &tx,
                                         categoria.version + 1);
    outbox_.adicionarOutbox(tx, kTabelaCategorias, categoria.syncId, QStringLiteral("UPDATE"), row, categoria.version);
    return n;
  });
}

// Only the id is known here, so the version and sync_id come from the stored row, unlike in
// update, where the model brings them.
int CategoriaRepository::softDelete(const QString& id) const {
  static const QString kMotivo = QStringLiteral("Inativação de categoria");
  return db()->transaction([&](DatabaseTransaction& tx) {
    const DbRows antes = tx.rawQuery(QStringLiteral("SELECT * FROM categorias WHERE id = ? LIMIT 1"), {id});
    const int versao = antes.isEmpty() ? 1 : versaoDaCategoria(antes.first());
    QVariantMap valores = AuditableRepositoryHelper::buildSoftDeleteMap(kMotivo, versao);
    valores.insert(QStringLiteral("deletado_por"), QStringLiteral("Operador"));
    const int n = tx.update(kTabelaCategorias, valores, QStringLiteral("id = ?"), {id});
    AuditService::instance().logSoftDelete(antes.isEmpty() ? QVariantMap() : antes.first(), id, kEntidadeCategoria, &tx,
                                           kMotivo);
    QString syncId = antes.isEmpty() ? QString() : antes.first().value(QStringLiteral("sync_id")).toString();
    // A row without a sync_id, or no row at all, is queued under its id, so the outbox entry still
    // has a key.
    if (syncId.isEmpty()) syncId = id;
    // A copy made after the update: id and sync_id identify the row in the outbox and must not
    // join the columns written to the table.
    QVariantMap extras = valores;
    extras.insert(QStringLiteral("id"), id);
    extras.insert(QStringLiteral("sync_id"), syncId);
    outbox_.adicionarExclusaoOutbox(tx, versao, kTabelaCategorias, syncId, extras);
    return n;
  });
}
