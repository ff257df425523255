#pragma once

#include "core/database/interfaces/database_executor.h"
#include "core/database/local_database_check.h"
#include "core/database/nova_empresa_limpeza.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

class SqliteDatabase;

// The process-wide access point to the active database. Repositories borrow the database
// object for each call and never close it.
class DatabaseHelper {
 public:
  static DatabaseHelper& instance();

  // The active database object, opened on first use. On a configured server engine it is
  // the server's database object, or the local file when the server cannot be reached.
  // Throws LocalDatabaseUnavailable when the local file cannot be used; that answer is
  // kept (the file is not touched again) until retryOpen.
  std::shared_ptr<Database> database();

  // Why the local file was refused, while it stays refused.
  std::optional<LocalDatabaseUnavailable> openFailure();
  // Forgets the refusal and opens again.
  std::shared_ptr<Database> retryOpen();

  template <typename F>
  auto transaction(F&& work) {
    return database()->transaction(std::forward<F>(work));
  }

  // Closes the local database when one is open and forgets it.
  void close();
  // The local file's planner statistics brought up to date (SqliteDatabase::optimizeStatistics);
  // nothing when the local file is not open.
  void otimizarEstatisticas();
  // After the active engine changed: the next database() opens the saved configuration.
  void reopenAfterSwitch();

  // The local database file: pdv.db in the data folder.
  QString getDatabaseFilePath();

  // Copies the local database to the backups folder (or the given file) through SQLite's
  // online backup; returns the path written.
  QString backupLocalDatabase(const QString& destinationPath = {});

  // The schema version of the local file, or -1 when the local database is not in use.
  int localSchemaVersion();

  // Opens a local file with the full open sequence: the checks that refuse a damaged,
  // locked, unwritable, foreign or newer file before anything is written (throwing
  // LocalDatabaseUnavailable), a backup before an existing file's structure changes,
  // creation in one exclusive transaction at the current schema version, PRAGMAs, indexes,
  // the column pass, then the post-open guards and default data (their failures logged and
  // ignored). `created` tells whether this open made the schema of a new file.
  static std::shared_ptr<SqliteDatabase> openLocal(const QString& path, bool* created = nullptr);

  // Wipes the previous company's business data for a new company, in one transaction with
  // foreign keys off (NovaEmpresaLimpeza::limpar, over the tables of CompanyTables): stores
  // the given settings (values already in their stored form), updates the company row, makes
  // sure an administrator exists, then brings back the default rows (structure guards on
  // the local file, then the seeder). Throws when the wipe fails (nothing of it stays), and,
  // unless `descartarNaoEnviados`, when local changes were never acknowledged by the server.
  // `passosNovaEmpresa` runs inside the wipe's transaction (see NovaEmpresaLimpeza::limpar).
  // Over a registered company (`passe`) no administrator is seeded and the initial-password
  // file goes with the users it named.
  void limparDadosParaNovaEmpresa(const PasseDosDados& passe, const QVariantMap& configuracoes,
                                  bool descartarNaoEnviados = false,
                                  const NovaEmpresaLimpeza::PassosNovaEmpresa& passosNovaEmpresa = {});

  // Tests point the helper at their own file.
  void setDatabaseFilePathForTests(const QString& path);

 private:
  DatabaseHelper() = default;

  std::recursive_mutex mutex_;
  std::shared_ptr<Database> database_;
  std::shared_ptr<SqliteDatabase> local_;
  QString pathOverride_;
  std::optional<LocalDatabaseUnavailable> openFailure_;
};
