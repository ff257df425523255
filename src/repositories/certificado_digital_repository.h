#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/empresa_certificado_digital_model.h"

class Database;
class DatabaseExecutor;

// The companies' stored certificates (`empresa_certificado_digital`, one live row per company).
class CertificadoDigitalRepository {
 public:
  CertificadoDigitalRepository();  // the process-wide database
  explicit CertificadoDigitalRepository(std::shared_ptr<Database> db);
  explicit CertificadoDigitalRepository(DatabaseExecutor& executor);
  virtual ~CertificadoDigitalRepository();

  // The company's certificate not deleted, or none.
  virtual std::optional<EmpresaCertificadoDigitalModel> getPorEmpresaId(const QString& empresaId) const;

 private:
  DatabaseExecutor& exec() const;
  std::shared_ptr<Database> db_;
  DatabaseExecutor* executor_ = nullptr;
};
