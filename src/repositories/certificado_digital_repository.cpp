/*
 * Finds a company's live certificate through whichever database source the object was built with.
 * Each read passes through exec(), which picks the source and has the fiscal tables ensured before
 * the query runs.
 */
#include "repositories/certificado_digital_repository.h"

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"

CertificadoDigitalRepository::CertificadoDigitalRepository() = default;
CertificadoDigitalRepository::CertificadoDigitalRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}
CertificadoDigitalRepository::CertificadoDigitalRepository(DatabaseExecutor& executor) : executor_(&executor) {}
CertificadoDigitalRepository::~CertificadoDigitalRepository() = default;

DatabaseExecutor& CertificadoDigitalRepository::exec() const {
  // A given executor comes first, then a given database, then the process-wide one. The executor
  // is held as a plain pointer, so its owner must outlive this object.
  DatabaseExecutor* e = executor_;
  if (!e) e = db_ ? db_.get() : DatabaseHelper::instance().database().get();
  DatabaseMigrations::garantirEstruturaFiscal(*e);
  return *e;
}

std::optional<EmpresaCertificadoDigitalModel> CertificadoDigitalRepository::getPorEmpresaId(
    const QString& empresaId) const {
  // If a company has several live rows, the latest updated one wins.
  const DbRows rows = exec().rawQuery(
      QStringLiteral("SELECT * FROM empresa_certificado_digital WHERE empresa_id = ? AND deletado_em IS "
                     "NULL ORDER BY atualizado_em DESC LIMIT 1"),
      {empresaId});
  if (rows.isEmpty()) return std::nullopt;
  return EmpresaCertificadoDigitalModel::fromMap(rows.first());
}
