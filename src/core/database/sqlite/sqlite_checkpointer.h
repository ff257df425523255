#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

struct SqliteCheckpointerSettings {
  // Frames not yet copied into the file that wake a passive checkpoint (SQLite's own default).
  int thresholdPages = 1000;
  // Frames past which the committing connection copies the log itself, as SQLite would: a
  // stream of commits that never pauses could keep the thread from ever catching up.
  int ceilingPages = 8000;
  // No commit for this long: the log is caught up and, when larger than the threshold, cut.
  std::chrono::milliseconds quiet{2000};
};

// Copies a WAL file's log back into the database on a connection and a thread of its own,
// so that no commit of the program's connections pays for a checkpoint. The committing
// connection reports its log size through afterCommit(); stop() ends the thread.
class SqliteCheckpointer {
 public:
  using Settings = SqliteCheckpointerSettings;

  // Opens its own connection to `path` (a file in WAL mode) and starts the thread. Throws
  // DatabaseException when the file cannot be opened or read. The thread checks the journal
  // mode; on a file not in WAL mode it ends, and afterCommit() asks the committing
  // connection to copy the log from the threshold on, as SQLite's own checkpoint would.
  SqliteCheckpointer(const QString& path, const Settings& settings);
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // From the committing thread (the connection's WAL hook): never waits on a checkpoint.
  // True when the log is past the ceiling and the caller is to copy it itself.
  bool afterCommit(int framesInLog);

  // Ends the thread. With `flush`, the whole log is copied and the log file cut to zero
  // first (waiting a while for readers and writers); without it the log is left as it is.
  void stop(bool flush);

  // Checkpoints done by the thread so far, of any kind.
  int checkpointsDone() const;

 private:
  enum class Step { none, passive, quiet };
  struct Result {
    int rc = 0;
    int log = -1;     // frames in the log
    int copied = -1;  // of them, in the file
  };
  bool verify();
  void run();
  Result checkpoint(int mode, int generation);
  bool overCeiling() const;
  qint64 logFileBytes() const;

  QString path_;
  Settings settings_;
  sqlite3* db_ = nullptr;
  qint64 pageSize_ = 4096;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  Step pending_ = Step::none;
  int frames_ = 0;       // the log's size at the last commit
  int copied_ = 0;       // frames known to be in the file already
  int generation_ = 0;   // bumped each time the log starts over
  bool dirty_ = false;   // commits since the last quiet pass
  std::chrono::steady_clock::time_point lastCommit_;
  int done_ = 0;
  bool failureLogged_ = false;
  bool refused_ = false;  // not in WAL mode: the thread has ended
  std::thread thread_;
};
