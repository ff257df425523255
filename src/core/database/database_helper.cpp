#include "core/database/database_helper.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"

#include "core/database/arquivo_novo.h"
#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/database_seeder.h"
#include "core/database/local_database_check.h"
#include "core/database/migrations/current_file_open.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/server_database_opener.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/owner_only.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {

void logLine(const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); }

QString errorOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

void runLogged(const QString& what, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[DatabaseHelper] Aviso ao executar %1: %2").arg(what, errorOf(e)));
  }
}

// Indexes the hot queries need (a server gets them from the parity pass's replay).
void ensurePerformanceIndexes(SqliteDatabase& db) {
  const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("índices de desempenho"));
  DatabaseMigrations::garantirIndicesDeDesempenho(db);
}

}  // namespace

DatabaseHelper& DatabaseHelper::instance() {
  static DatabaseHelper helper;
  return helper;
}

namespace {

QString timestamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")); }

// The copy taken before an existing file's structure changes; no copy, no change.
void backupBeforeStructureChange(SqliteDatabase& db) {
  const QString path = db.path();
  const QString folder = AppStorageService::backupsDirFor(QFileInfo(path).absolutePath());
  const QString dest = QDir(folder).filePath(QStringLiteral("pdv_%1_antes_atualizacao.db").arg(timestamp()));
  try {
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
      throw DatabaseException(QStringLiteral("não foi possível criar a pasta %1").arg(folder));
    }
    OwnerOnly::restrictFolder(folder);
    db.backupTo(dest);
    OwnerOnly::restrictFile(dest);
  } catch (const std::exception& e) {
    throw LocalDatabaseUnavailable(
        LocalDatabaseProblem::backupFailed, path,
        QStringLiteral("Não foi possível fazer a cópia de segurança antes de atualizar a estrutura do banco. Nada "
                       "foi alterado."),
        errorOf(e));
  }
  logLine(QStringLiteral("[DatabaseHelper] Cópia de segurança antes da atualização da estrutura: ") + dest);
}

}  // namespace

namespace {
// On a column the pass adds (a new file gets it with the forced pass): every scan at the
// counter may end on the scale code.
void criarIndiceCodigoBalanca(Database& db) {
  const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("índice do código de balança"));
  runLogged(QStringLiteral("índice do código de balança"), [&] {
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_produtos_codigo_balanca ON produtos (codigo_balanca)"));
  });
}
}  // namespace

namespace {
// The structure work on a file this process has just created, in one transaction: its
// thousand-odd statements commit once instead of one by one. Foreign keys stay off meanwhile
// (nothing refers to anything yet but the seeded rows, which this work itself writes), so a
// table already holding rows also takes a new column by being recreated with it, which only
// works with them off, and not by ALTER TABLE's reload of the whole schema; and a guard that
// rebuilds a table, which switches them off for it, finds them off inside the transaction.
std::atomic<bool> g_arquivoNovoEmUmaTransacao{true};

void emTransacaoDeArquivoNovo(SqliteDatabase& db, const std::function<void()>& trabalho) {
  if (!g_arquivoNovoEmUmaTransacao) return trabalho();
  // the switch is the program's own setting, as the work it surrounds
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("guardas do arquivo novo"));
  db.execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
  try {
    db.runInTransaction([&](DatabaseTransaction&) { trabalho(); });
  } catch (...) {
    db.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    throw;
  }
  db.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
}
}  // namespace

void ArquivoNovo::setEmUmaTransacao(bool enabled) { g_arquivoNovoEmUmaTransacao = enabled; }

std::shared_ptr<SqliteDatabase> DatabaseHelper::openLocal(const QString& path, bool* created) {
  if (created) *created = false;
  LocalDatabaseCheck::beforeOpen(path);
  bool madeNow = false;
  // an existing file at the current version and structure revision: its column pass already
  // ran every structure guard, which the open then leaves out
  bool estruturaAtual = false;
  SqliteOpenOptions options;
  options.version = DatabaseMigrations::kSchemaVersion;
  options.onInspect = [&estruturaAtual](SqliteDatabase& db) {
    const bool isNew = LocalDatabaseCheck::inspectOpened(db, DatabaseMigrations::kSchemaVersion);
    // accepted: ours from here on, and only the owner's (companions made later inherit the mode)
    OwnerOnly::restrictDatabaseFiles(db.path());
    if (isNew) return;
    estruturaAtual =
        db.schemaVersion() >= DatabaseMigrations::kSchemaVersion && DatabaseMigrations::structureIsCurrent(db);
    if (!estruturaAtual) backupBeforeStructureChange(db);
  };
  options.onConfigure = [](SqliteDatabase& db) { db.execute(QStringLiteral("PRAGMA foreign_keys = ON;")); };
  options.onCreate = [path, &madeNow](DatabaseTransaction& tx, int version) {
    if (!g_arquivoNovoEmUmaTransacao) {
      DatabaseMigrations::onCreate(tx, version, path);
      madeNow = true;
      return;
    }
    // the fiscal catalogues (the NCM table's ten thousand rows) need no user: they are written
    // while the initial passwords are derived, the NCM file read meanwhile on a worker
    CatalogoImportadorService::anteciparLeituraNcm();
    try {
      DatabaseMigrations::onCreate(tx, version, path, [](DatabaseExecutor& db) {
        runLogged(QStringLiteral("catálogos fiscais"), [&] { DatabaseSeeder::garantirCatalogosFiscais(db); });
      });
    } catch (...) {
      CatalogoImportadorService::descartarLeituraNcm();
      throw;
    }
    CatalogoImportadorService::descartarLeituraNcm();
    madeNow = true;
  };
  options.onUpgrade = [](DatabaseTransaction& tx, int from, int to) { DatabaseMigrations::onUpgrade(tx, from, to); };
  options.onOpen = [](SqliteDatabase& db) {
    for (const char* pragma :
         {"PRAGMA journal_mode = WAL;", "PRAGMA synchronous = NORMAL;", "PRAGMA cache_size = -64000;",
          "PRAGMA temp_store = MEMORY;", "PRAGMA mmap_size = 268435456;"}) {
      runLogged(QString::fromLatin1(pragma), [&] { db.rawQuery(QString::fromLatin1(pragma)); });
    }
    // the counter's commits (the draft after every scan) never pay for copying the log back
    runLogged(QStringLiteral("checkpoint em segundo plano"), [&] { db.startCheckpointer(); });
    OwnerOnly::restrictDatabaseFiles(db.path());
    ensurePerformanceIndexes(db);
    DatabaseMigrations::ensureColumnsExist(db);
    if (DatabaseMigrations::_getTableColumns(db, QStringLiteral("produtos")).contains(QStringLiteral("codigo_balanca")))
      criarIndiceCodigoBalanca(db);
  };
  std::shared_ptr<SqliteDatabase> db;
  try {
    db = SqliteDatabase::open(path, options);
  } catch (const LocalDatabaseUnavailable&) {
    throw;
  } catch (const DatabaseException& e) {
    throw LocalDatabaseCheck::classify(path, e);
  }
  if (created) *created = madeNow;
  const auto guardas = [&] {
    // what the opening repairs and seeds is the program's own work, whoever is logged in when a file is opened
    const EscopoDeOperacao abertura = EscopoDeOperacao::sistema(QStringLiteral("guardas da abertura do arquivo"));
    if (estruturaAtual) {
      runLogged(QStringLiteral("garantirDadosFiscaisDeArquivoAtual"),
                [&] { DatabaseMigrations::garantirDadosFiscaisDeArquivoAtual(*db); });
    } else {
      runLogged(QStringLiteral("garantirEstruturaFiscal"), [&] { DatabaseMigrations::garantirEstruturaFiscal(*db); });
    }
    // the column pass skips a file this process has just created; the audit writer needs its full
    // table (the guard also seeds the update settings and the audit rights, so it runs every time)
    runLogged(QStringLiteral("garantirEstruturaAuditoriaAvancada"),
              [&] { DatabaseMigrations::garantirEstruturaAuditoriaAvancada(*db); });
    if (!estruturaAtual) {
      runLogged(QStringLiteral("garantirEstruturaMonitorSessoes"),
                [&] { DatabaseMigrations::garantirEstruturaMonitorSessoes(*db); });
    }
    runLogged(QStringLiteral("reconciliarTotaisCaixasAbertos"),
              [&] { DatabaseMigrations::reconciliarTotaisCaixasAbertos(*db); });
    runLogged(QStringLiteral("garantirDadosPadroesObrigatorios"),
              [&] { DatabaseSeeder::garantirDadosPadroesObrigatorios(*db); });
    // a status check gone from the file (a damaged catalogue, a copy from elsewhere) is made again at
    // every open, not only when the structure revision changes
    runLogged(QStringLiteral("gatilhos de situação"), [&] { GatilhosMovimentos::garantir(*db); });
  };
  if (madeNow) {
    runLogged(QStringLiteral("guardas do arquivo novo"), [&] { emTransacaoDeArquivoNovo(*db, guardas); });
  } else {
    guardas();
  }
  return db;
}

std::shared_ptr<Database> DatabaseHelper::database() {
  // The connection's own lock is never taken under this one: a transaction running on another
  // thread holds it, and may be asking here itself (a repository made inside the transaction).
  std::shared_ptr<Database> atual;
  {
    std::lock_guard lock(mutex_);
    atual = database_;
  }
  if (atual && atual->isOpen()) return atual;
  std::lock_guard lock(mutex_);  // single flight: callers arriving meanwhile wait for this open
  if (database_ && database_ != atual) return database_;  // opened by another caller meanwhile

  if (pathOverride_.isEmpty() && ServerDatabaseOpener::activeEngine() != DatabaseType::sqlite) {
    try {
      database_ = ServerDatabaseOpener::openActive();
      return database_;
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[DatabaseHelper] PostgreSQL/Banco externo indisponível na partida (") + errorOf(e) +
              QStringLiteral("). Ativando fallback seguro para SQLite local."));
    }
  }
  // a refused file stays refused until someone asks again (the blocking screen's retry):
  // every caller in between gets the same answer at once, without touching the file
  if (openFailure_) throw *openFailure_;
  QString path;
  try {
    path = getDatabaseFilePath();
  } catch (const std::exception& e) {
    openFailure_.emplace(LocalDatabaseProblem::noPermission, AppStorageService::instance().currentBaseDir(),
                         QStringLiteral("Nenhuma pasta de dados pôde ser criada ou gravada."), errorOf(e));
    throw *openFailure_;
  }
  bool created = false;
  try {
    local_ = openLocal(path, &created);
    // the program's own file keeps the planner's statistics (nothing else ever runs ANALYZE)
    local_->setOptimizeOnClose(true);
  } catch (const LocalDatabaseUnavailable& e) {
    openFailure_ = e;
    logLine(QStringLiteral("[DatabaseHelper] Banco local recusado: ") + e.logText());
    throw;
  }
  // "new" is decided by the open itself, after it rolled back what an interrupted first
  // start left: such a file has bytes on disk and still gets the whole first start
  if (created) {
    // A new file gets the base tables only; the structure guards (security, branches,
    // labels...) live in the column pass, which would otherwise wait for the next start:
    // the first session of a new installation could not even log in.
    runLogged(QStringLiteral("ensureColumnsExist"), [&] {
      emTransacaoDeArquivoNovo(*local_, [&] { DatabaseMigrations::ensureColumnsExist(*local_, true); });
    });
    criarIndiceCodigoBalanca(*local_);
    runLogged(QStringLiteral("garantirDadosPadroesObrigatorios"),
              [&] { DatabaseSeeder::garantirDadosPadroesObrigatorios(*local_); });
  }
  // the guards' statements would otherwise stay prepared, with their memory, until pushed out
  local_->releaseCachedStatements();
  database_ = local_;
  return database_;
}

std::optional<LocalDatabaseUnavailable> DatabaseHelper::openFailure() {
  std::lock_guard lock(mutex_);
  return openFailure_;
}

std::shared_ptr<Database> DatabaseHelper::retryOpen() {
  std::lock_guard lock(mutex_);
  openFailure_.reset();
  return database();
}

void DatabaseHelper::close() {
  std::lock_guard lock(mutex_);
  if (!local_) return;
  local_->close();
  if (database_ == local_) database_.reset();
  local_.reset();
  DatabaseMigrations::resetColumnsEnsuredCache();
}

void DatabaseHelper::otimizarEstatisticas() {
  std::shared_ptr<SqliteDatabase> local;
  {
    std::lock_guard lock(mutex_);
    local = local_;
  }
  if (local) local->optimizeStatistics();
}

void DatabaseHelper::reopenAfterSwitch() {
  std::lock_guard lock(mutex_);
  if (local_) local_->close();
  local_.reset();
  database_.reset();
  openFailure_.reset();
  DatabaseMigrations::resetColumnsEnsuredCache();
}

QString DatabaseHelper::getDatabaseFilePath() {
  std::lock_guard lock(mutex_);
  if (!pathOverride_.isEmpty()) return pathOverride_;
  return QDir(AppStorageService::instance().getBaseDirPath()).filePath(AppStorageService::databaseFileName());
}

QString DatabaseHelper::backupLocalDatabase(const QString& destinationPath) {
  std::lock_guard lock(mutex_);
  database();
  if (!local_ || database_ != local_) {
    throw DatabaseException(QStringLiteral("O backup local só está disponível com o banco SQLite local em uso."));
  }
  QString dest = destinationPath;
  if (dest.isEmpty()) {
    dest =
        QDir(AppStorageService::instance().getBackupsDirPath()).filePath(QStringLiteral("pdv_%1.db").arg(timestamp()));
  }
  local_->backupTo(dest);
  OwnerOnly::restrictFile(dest);
  return dest;
}

int DatabaseHelper::localSchemaVersion() {
  std::lock_guard lock(mutex_);
  database();
  if (!local_ || database_ != local_) return -1;
  return local_->schemaVersion();
}

void DatabaseHelper::setDatabaseFilePathForTests(const QString& path) {
  close();
  std::lock_guard lock(mutex_);
  database_.reset();
  openFailure_.reset();
  pathOverride_ = path;
}
