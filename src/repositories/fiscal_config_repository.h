#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include "models/empresa_fiscal_config_model.h"

class Database;
class DatabaseExecutor;

// The companies' fiscal settings (`empresa_fiscal_config`, one row per company). The NFC-e
// security code (CSC) is sealed with the installation's protection passphrase on every
// write and read back in clear; one that cannot be opened reads as not configured.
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

  // What the sealed CSC of a company is bound to (its column and company).
  static QByteArray contextoCsc(const QString& empresaId);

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
