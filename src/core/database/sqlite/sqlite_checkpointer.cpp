#include "core/database/sqlite/sqlite_checkpointer.h"

#include "core/database/interfaces/database_executor.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

void logLine(const QString& line) { std::fprintf(stderr, "[SqliteCheckpointer] %s\n", line.toUtf8().constData()); }

QString textOf(sqlite3* db) { return QString::fromUtf8(db ? sqlite3_errmsg(db) : "sem memória"); }

QString firstText(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  QString value;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return value;
}

// Whether the file's header says write-ahead log (its read and write versions, bytes 18 and 19,
// are 2); a header that cannot be read says no, and the commits copy the log themselves.
bool walNoCabecalho(sqlite3* db) {
  sqlite3_file* arquivo = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK || !arquivo ||
      !arquivo->pMethods)
    return false;
  unsigned char cabecalho[100] = {};
  if (arquivo->pMethods->xRead(arquivo, cabecalho, sizeof cabecalho, 0) != SQLITE_OK) return false;
  return cabecalho[18] == 2 && cabecalho[19] == 2;
}

// Rounds of passive copying after a wake-up while commits keep landing meanwhile: the log
// starts over only once a round finds nothing left behind.
constexpr int kCatchUpRounds = 8;

}  // namespace

SqliteCheckpointer::SqliteCheckpointer(const QString& path, const Settings& settings)
    : path_(path), settings_(settings) {
  // no CREATE: the file is one that is open already
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  const auto refuse = [this](const QString& why) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DatabaseException(QStringLiteral("Checkpoint em segundo plano indisponível para %1: %2").arg(path_, why));
  };
  if (rc != SQLITE_OK) refuse(textOf(db_));
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_wal_autocheckpoint(db_, 0);
  // its own close copies nothing: stop() says whether the log is flushed
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // a first read opens the log (the header alone: no schema to parse on the caller's thread)
  if (firstText(db_, "PRAGMA schema_version").isEmpty()) refuse(textOf(db_));
  lastCommit_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] {
    if (verify()) run();
  });
}

bool SqliteCheckpointer::verify() {
  // Nothing here reads the schema (about 5 ms on a large file, on a start that may have one
  // core): the journal mode comes from the file's header, as SQLite itself decides it when the
  // connection opens, and the synchronous level is left alone, since a checkpoint syncs the log
  // and the file the same way at NORMAL and at FULL.
  const bool wal = walNoCabecalho(db_);
  const qint64 pageSize = std::max<qint64>(512, firstText(db_, "PRAGMA page_size").toLongLong());
  std::lock_guard lock(mutex_);
  pageSize_ = pageSize;
  if (wal) return true;
  logLine(QStringLiteral("%1 não está em modo WAL: o registro é copiado por quem grava").arg(path_));
  // the committing connection copies the log itself from SQLite's own threshold on
  refused_ = true;
  return false;
}

SqliteCheckpointer::~SqliteCheckpointer() { stop(false); }

bool SqliteCheckpointer::afterCommit(int framesInLog) {
  std::lock_guard lock(mutex_);
  if (framesInLog < frames_) {  // a writer started the log over
    ++generation_;
    copied_ = 0;
  }
  frames_ = framesInLog;
  dirty_ = true;
  lastCommit_ = std::chrono::steady_clock::now();
  // past the ceiling the committing connection copies the log itself; the thread keeps out
  // of its way, or their checkpoints would keep failing each other and the log never restart
  const bool overCeiling = framesInLog >= (refused_ ? settings_.thresholdPages : settings_.ceilingPages);
  if (!overCeiling && !refused_ && pending_ == Step::none && framesInLog - copied_ >= settings_.thresholdPages) {
    pending_ = Step::passive;
    wake_.notify_one();
  }
  return overCeiling;
}

bool SqliteCheckpointer::overCeiling() const {
  std::lock_guard lock(mutex_);
  return frames_ >= settings_.ceilingPages;
}

int SqliteCheckpointer::checkpointsDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}

qint64 SqliteCheckpointer::logFileBytes() const { return QFileInfo(path_ + QStringLiteral("-wal")).size(); }

void SqliteCheckpointer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (pending_ == Step::none)
      wake_.wait_for(lock, settings_.quiet, [this] { return stopping_ || pending_ != Step::none; });
    if (stopping_) break;
    Step step = pending_;
    pending_ = Step::none;
    if (step == Step::none) {
      const qint64 limit = pageSize_ * settings_.thresholdPages;
      const bool idle = std::chrono::steady_clock::now() - lastCommit_ >= settings_.quiet;
      if (!idle || (!dirty_ && logFileBytes() <= limit)) continue;
      step = Step::quiet;
      dirty_ = false;
    }
    const int generation = generation_;
    lock.unlock();
    switch (step) {
      case Step::passive:
        for (int round = 0; round < kCatchUpRounds && !overCeiling(); ++round) {
          const auto [rc, log, copied] = checkpoint(SQLITE_CHECKPOINT_PASSIVE, generation);
          if (rc != SQLITE_OK || copied >= log) break;
        }
        break;
      case Step::quiet: {
        const auto [rc, log, copied] = checkpoint(SQLITE_CHECKPOINT_PASSIVE, generation);
        bool retry = rc != SQLITE_OK || copied < log;
        if (!retry && logFileBytes() > pageSize_ * settings_.thresholdPages) {
          // cut only when nobody is at it: a writer or a reader now means another quiet moment
          sqlite3_busy_timeout(db_, 0);
          retry = checkpoint(SQLITE_CHECKPOINT_TRUNCATE, generation).rc != SQLITE_OK;
        }
        if (retry) {
          lock.lock();
          dirty_ = true;
          lock.unlock();
        }
        break;
      }
      case Step::none:
        break;
    }
    lock.lock();
  }
}

SqliteCheckpointer::Result SqliteCheckpointer::checkpoint(int mode, int generation) {
  Result r;
  r.rc = sqlite3_wal_checkpoint_v2(db_, "main", mode, &r.log, &r.copied);
  std::lock_guard lock(mutex_);
  ++done_;
  if (r.rc == SQLITE_OK && generation == generation_) copied_ = std::max(copied_, r.copied);
  if (r.rc != SQLITE_OK && r.rc != SQLITE_BUSY && r.rc != SQLITE_LOCKED) {
    if (!failureLogged_) logLine(QStringLiteral("checkpoint de %1 falhou: %2").arg(path_, textOf(db_)));
    failureLogged_ = true;
  }
  return r;
}

void SqliteCheckpointer::stop(bool flush) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (!db_) return;
  if (flush) {
    sqlite3_busy_timeout(db_, 2000);
    int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // a reader still on the log: what can be copied is, and the log waits for the next open
    if (rc != SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) logLine(QStringLiteral("checkpoint final de %1 falhou: %2").arg(path_, textOf(db_)));
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}
