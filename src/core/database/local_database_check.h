#pragma once

#include "core/database/interfaces/database_executor.h"

class SqliteDatabase;

// Why the local database file is not used.
enum class LocalDatabaseProblem {
  damaged,       // not a database, malformed or cut short
  inUse,         // another program holds it locked
  noPermission,  // the file or its folder cannot be written (or read)
  foreign,       // a database of another program
  newerVersion,  // written by a newer version of this program
  backupFailed,  // the copy before a structure change could not be made
  other,
};

// A local database file the program refuses. Nothing was written to it. `mensagem()` is
// the cause in Portuguese, for the screen; `detalhe()` the engine's own text, for the log.
class LocalDatabaseUnavailable : public DatabaseException {
 public:
  LocalDatabaseUnavailable(LocalDatabaseProblem problem, QString path, const QString& cause, QString detail = {});

  LocalDatabaseProblem problem() const { return problem_; }
  const QString& path() const { return path_; }
  const QString& detalhe() const { return detalhe_; }

  // One line for the error log: the cause, the file and the engine's text.
  QString logText() const;

 private:
  LocalDatabaseProblem problem_;
  QString path_;
  QString detalhe_;
};

// The checks the open of the local file runs before it may write anything.
namespace LocalDatabaseCheck {

// How long the open waits for another program's lock before calling the file in use.
inline constexpr int kLockWaitMs = 1000;

// On the bytes and the permissions, before the engine opens the file: something that is
// not a database, a file shorter than its header says, a file or folder that cannot be
// written. Throws LocalDatabaseUnavailable.
void beforeOpen(const QString& path);

// On the opened connection, before anything else runs on it: reads the file (rolling back
// what an interrupted writer left), checks the write lock, and for an existing file its
// version and its base tables. Answers whether the file is new (no schema at all).
// Throws LocalDatabaseUnavailable, leaving the file as it was.
bool inspectOpened(SqliteDatabase& db, int supportedVersion);

// The refusal an engine error of the open stands for (damaged, in use, no permission,
// else other).
LocalDatabaseUnavailable classify(const QString& path, const DatabaseException& error);

}  // namespace LocalDatabaseCheck
