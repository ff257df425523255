/*
 * Writes and reads auditoria_fiscal rows, with AuditoriaFiscalModel doing the conversion both
 * ways. Writes end in the static registrar and reads in listarPorEntidades, so the insert and the
 * query each exist once.
 */
#include "core/audit/fiscal_audit_repository.h"

#include "core/database/database_helper.h"

// Only a reference is kept: the helper must outlive the repository.
FiscalAuditRepository::FiscalAuditRepository(DatabaseHelper& helper) : helper_(helper) {}

FiscalAuditRepository::FiscalAuditRepository() : helper_(DatabaseHelper::instance()) {}

void FiscalAuditRepository::registrar(const AuditoriaFiscalModel& registro) {
  registrar(*helper_.database(), registro);
}

void FiscalAuditRepository::registrar(DatabaseExecutor& executor, const AuditoriaFiscalModel& registro) {
  // Replacing by id makes writing the same record twice leave one row, provided its id was set
  // beforehand; toMap gives an empty id a new value.
  executor.insert(QStringLiteral("auditoria_fiscal"), registro.toMap(), ConflictAlgorithm::Replace);
}

QList<AuditoriaFiscalModel> FiscalAuditRepository::listarPorDocumento(const QString& documentoId,
                                                                      const QString& empresaId) {
  // A blank document id ends in an empty list without a query.
  return listarPorEntidades(empresaId, {documentoId}, 50);
}

QList<AuditoriaFiscalModel> FiscalAuditRepository::listarPorEntidades(const QString& empresaId,
                                                                      const QStringList& entidadeIds, int limite) {
  QStringList ids;
  for (const QString& id : entidadeIds) {
    // Trimming serves only the test; the id is searched for exactly as given.
    if (!id.trimmed().isEmpty()) ids.append(id);
  }
  // Without this the condition would become "IN ()", which many databases reject.
  if (ids.isEmpty()) return {};

  QueryOptions options;
  QStringList marks;
  // One mark per id, so the values are bound and not pasted into the SQL: three ids give "IN (?,
  // ?, ?)".
  for (qsizetype i = 0; i < ids.size(); ++i) marks.append(QStringLiteral("?"));
  options.where = QStringLiteral("empresa_id = ? AND entidade_id IN (%1)").arg(marks.join(QStringLiteral(", ")));
  // The company must come first, as its mark stands before those of the ids.
  options.whereArgs.append(empresaId);
  for (const QString& id : ids) options.whereArgs.append(id);
  // ids are time-ordered, so they settle rows written within the same millisecond
  options.orderBy = QStringLiteral("criado_em DESC, id DESC");
  // The limit covers all ids together, so one busy document can crowd out the others.
  options.limit = limite;

  QList<AuditoriaFiscalModel> out;
  for (const DbRow& row : helper_.database()->query(QStringLiteral("auditoria_fiscal"), options)) {
    out.append(AuditoriaFiscalModel::fromMap(row));
  }
  return out;
}
