#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/empresa_model.h"

class Database;
class DatabaseExecutor;

// The company rows (`empresa`). The company's data is entered as settings; the rebuild
// turns them into the row, seeds its fiscal settings and copies the identity to the head office.
class EmpresaRepository {
 public:
  static inline const QString kIdPadrao = QStringLiteral("empresa-principal");

  EmpresaRepository();  // the process-wide database
  explicit EmpresaRepository(std::shared_ptr<Database> database);

  // The current company; built from the settings when the row is missing or out of date.
  std::optional<EmpresaModel> getEmpresaPrincipal() const;
  static std::optional<EmpresaModel> getEmpresaPrincipal(DatabaseExecutor& db);

  // Rebuilds the company row from the settings (read from the table when not given), on
  // the given executor (an open transaction) or the repository's database.
  EmpresaModel sincronizarDeConfiguracoes(const std::optional<QVariantMap>& configs = std::nullopt,
                                          DatabaseExecutor* executor = nullptr) const;

  // Writes an edited company; the CNPJ of a company already stored is never changed.
  void salvar(const EmpresaModel& empresa) const;
  // The same on the caller's executor (an open transaction).
  static void salvar(DatabaseExecutor& executor, const EmpresaModel& empresa);
  std::optional<EmpresaModel> getPorId(const QString& id) const;
  // The company with that id, else the current one.
  std::optional<EmpresaModel> obterPorId(const QString& id) const;
  QList<EmpresaModel> listarTodas() const;

  // Blank or a "TENANT-"/"TENANT_" placeholder: never a name or an id.
  static bool ehTenant(const QVariant& valor);
  // Lower case, without accents, inner blanks collapsed: how municipality names are compared.
  static QString nomeComparavel(const QString& nome);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
