#pragma once

#include "core/database/interfaces/database_executor.h"
#include "core/database/sqlite/sqlite_checkpointer.h"
#include "core/utils/trava.h"

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;
class SqliteDatabase;

// What happens while a file is opened, in this order.
struct SqliteOpenOptions {
  // Runs right after the file is opened, before anything may write to it; throwing here
  // refuses the file (the connection is closed, nothing written).
  std::function<void(SqliteDatabase&)> onInspect;
  // Runs next, before the version check (e.g. "PRAGMA foreign_keys = ON").
  std::function<void(SqliteDatabase&)> onConfigure;
  // Target schema version; 0 leaves user_version alone.
  int version = 0;
  // A file at version 0: creation, inside one exclusive transaction with the version change.
  std::function<void(DatabaseTransaction&, int version)> onCreate;
  // A file at an older version: upgrade, inside one exclusive transaction.
  std::function<void(DatabaseTransaction&, int oldVersion, int newVersion)> onUpgrade;
  // Runs last, outside any transaction (PRAGMAs, indexes, guards).
  std::function<void(SqliteDatabase&)> onOpen;
};

// The database object over one SQLite file (or ":memory:").
// One connection per object, shared by every thread: each call takes the connection's
// lock, and a transaction keeps it for the whole callback, so statements of other
// threads never land inside someone else's transaction.
class SqliteDatabase : public Database {
 public:
  using OpenOptions = SqliteOpenOptions;

  // How long a statement waits for another connection's lock, unless changed.
  static constexpr int kBusyTimeoutMs = 5000;
  // How many such waits a write transaction's start takes before it is refused.
  static constexpr int kTentativasDeInicio = 3;

  // Opens (creating the file when missing) and runs the open callbacks. Throws
  // DatabaseException with SQLite's message; on failure nothing stays open.
  static std::shared_ptr<SqliteDatabase> open(const QString& path, const OpenOptions& options = {});

  ~SqliteDatabase() override;
  Q_DISABLE_COPY_MOVE(SqliteDatabase)

  DbRows rawQuery(const QString& sql, const QVariantList& args = {}) override;
  void rawQueryEach(const QString& sql, const QVariantList& args,
                    const std::function<void(const ResultRow&)>& eachRow) override;
  qint64 rawInsert(const QString& sql, const QVariantList& args = {}) override;
  int rawUpdate(const QString& sql, const QVariantList& args = {}) override;
  // Without arguments the text may hold several statements.
  void execute(const QString& sql, const QVariantList& args = {}) override;

  void runInTransaction(const std::function<void(DatabaseTransaction&)>& work) override;
  bool transacaoAberta() override;
  // As runInTransaction, with BEGIN EXCLUSIVE (the creation of a new file uses it).
  void runInExclusiveTransaction(const std::function<void(DatabaseTransaction&)>& work);

  QString path() const override { return path_; }
  bool isOpen() const override;
  void close() override;

  // PRAGMA user_version.
  int schemaVersion();

  // How long a statement waits for another connection's lock before SQLITE_BUSY.
  void setBusyTimeout(int milliseconds);
  // Whether the engine could only open the file for reading (the system refused writing).
  bool isReadOnly() const;
  // Off: closing the last connection of a WAL file leaves the file as it is (no checkpoint).
  void setCheckpointOnClose(bool enabled);

  // From now on this connection's commits never copy the log back into the file: a thread
  // with a connection of its own does (see SqliteCheckpointer), stopped by close(). False,
  // and SQLite's own automatic checkpoint kept, for a file not in WAL mode or when the
  // thread's connection cannot be opened.
  bool startCheckpointer(const SqliteCheckpointerSettings& settings = {});
  // Back to SQLite's automatic checkpoint inside the commits, the log left as it is.
  void stopCheckpointer();
  // Checkpoints the thread has done (-1: none running).
  int backgroundCheckpoints() const;

  // Copies the whole database into a new file through SQLite's online backup, while
  // the database stays in use. Throws on failure; a partial file is removed.
  void backupTo(const QString& destinationPath);

  // "ok" when PRAGMA quick_check finds nothing wrong, else the first problem it reports.
  QString quickCheck();

  // Finalizes the cached statements and hands back the page cache's unused memory: after
  // one-off work such as the open's guards, whose hundred-odd statements never run again.
  void releaseCachedStatements();
  // Statements kept prepared.
  int cachedStatements() const;

  // The query planner's statistics brought up to date where this connection's queries would use
  // them (SQLite's PRAGMA optimize, bounded): SQLite advises it before closing a connection and
  // now and then on one that stays open. A failure is logged, never thrown.
  void optimizeStatistics();
  // On: close() runs optimizeStatistics first (the program's own file; off by default).
  void setOptimizeOnClose(bool enabled);

  // Off: ALTER TABLE ... ADD COLUMN always runs as SQLite's own, also on an empty table (tests
  // that compare the two; on by default).
  static void setColumnAddByRecreation(bool enabled);
  // A table holding more rows takes SQLite's own ALTER TABLE: past this, copying the rows twice
  // costs more than SQLite's reload of the schema.
  static constexpr int kMaxRowsCopied = 1000;

  // For benchmarks and tools that must reach SQLite directly.
  sqlite3* handle() const { return db_; }

 private:
  friend class SqliteTransaction;
  class Impl;
  SqliteDatabase(sqlite3* db, QString path);

  // What one statement changed, read as soon as it ran (the act's audit row may follow it).
  struct Efeito {
    int mudancas = 0;
    qint64 ultimoId = 0;
  };
  // One statement of the cache, judged by the write guard, stepped to its end under the lock; a
  // user's act writing outside a transaction runs it in one, beside its audit row.
  // `proprio`: a text of this object's own (its transactions' control), not judged.
  template <typename Linha>
  Efeito run(const QString& sql, const QVariantList& args, const Linha& aCadaLinha, bool proprio = false);
  void runTransaction(const char* begin, const std::function<void(DatabaseTransaction&)>& work);
  // ALTER TABLE ... ADD COLUMN, one or several in a row, done by recreating the table once (see
  // SqliteColumnAdd), its rows copied back when it holds up to kMaxRowsCopied; false, with
  // nothing changed, when that cannot be proved the same.
  bool addColumnByRecreation(const QString& table, const QStringList& columnDefinitions);

  sqlite3* db_ = nullptr;
  QString path_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<SqliteCheckpointer> checkpointer_;
  bool checkpointOnClose_ = true;
  bool optimizeOnClose_ = false;
  mutable TravaDoBanco mutex_;
  int transactionDepth_ = 0;
};
