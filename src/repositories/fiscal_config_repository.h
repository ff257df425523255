#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "models/empresa_fiscal_config_model.h"

class Database;
class DatabaseExecutor;

// The companies' fiscal settings (`empresa_fiscal_config`, one row per company).
class FiscalConfigRepository {
 public:
  FiscalConfigRepository();  // the process-wide database
  explicit FiscalConfigRepository(std::shared_ptr<Database> db);
  // Over a given executor (an open transaction, for instance).
  explicit FiscalConfigRepository(DatabaseExecutor& executor);

  std::optional<EmpresaFiscalConfigModel> getPorEmpresaId(const QString& empresaId) const;
  // The company's row, or its defaults (state from the company row, "SP" without one), saved.
  EmpresaFiscalConfigModel obterOuCriarPadrao(const QString& empresaId) const;
  // Update by company, else insert.
  void salvar(const EmpresaFiscalConfigModel& config) const;

  // The modules of the current company. False when it has no row; nullopt when the
  // current company or its row could not be read (callers keep what they had).
  std::optional<bool> emiteNfse() const;
  std::optional<bool> emiteCte() const;

 private:
  DatabaseExecutor& exec() const;
  std::optional<bool> flagDaEmpresaAtual(const QString& coluna) const;
  std::shared_ptr<Database> db_;
  DatabaseExecutor* executor_ = nullptr;
};
