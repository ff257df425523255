#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "core/app_exception.h"
#include "core/database/interfaces/result_row.h"

// One row: column name (or alias) -> value. NULL is an invalid QVariant. Integers come
// back as qlonglong, reals as double, text as QString, blobs as QByteArray, on every engine.
using DbRow = QVariantMap;
using DbRows = QList<QVariantMap>;

// What insert does when the row conflicts with a primary or unique key.
enum class ConflictAlgorithm {
  None,     // the violation is an error
  Replace,  // the conflicting rows are removed and the new row written
  Ignore,   // a duplicate key is skipped (result 0); any other error still fails
  Fail,     // as None, named for callers that say so
  Upsert,   // update the existing row in place (referencing rows survive), else insert
};

// An engine's error, with the engine's own message; a status trigger's refusal becomes its
// Portuguese text here, the one place every engine's error passes (code "MOVIMENTO_RECUSADO").
class DatabaseException : public AppException {
 public:
  explicit DatabaseException(const QString& message, const QString& code = {});
};

struct QueryOptions {
  QStringList columns;  // empty: all columns
  QString where;        // SQLite SQL with "?" placeholders
  QVariantList whereArgs;
  QString groupBy;
  QString having;
  QString orderBy;
  std::optional<int> limit;
  std::optional<int> offset;
  bool distinct = false;
  QString alias;  // table alias usable in where/orderBy/columns ("p" -> FROM produtos p)
};

class DatabaseBatch;

// The operations every repository uses, written once in SQLite SQL with "?" placeholders.
// Implemented by the database object of each engine and by the object a transaction
// callback receives, so a repository function can take either.
// Values bound: null, integers, reals, text, bytes; bool is written as 1/0; QDateTime as
// UTC ISO-8601 text.
class DatabaseExecutor {
 public:
  virtual ~DatabaseExecutor() = default;

  virtual DbRows rawQuery(const QString& sql, const QVariantList& args = {}) = 0;
  // The rows of rawQuery one at a time, for a caller that turns each straight into a record: an
  // engine may hand them out without building a map per row. `eachRow` must not use this
  // executor.
  virtual void rawQueryEach(const QString& sql, const QVariantList& args,
                            const std::function<void(const ResultRow&)>& eachRow);
  // Returns the id of the inserted row (0 when none was written).
  virtual qint64 rawInsert(const QString& sql, const QVariantList& args = {}) = 0;
  // Returns the number of rows changed.
  virtual int rawUpdate(const QString& sql, const QVariantList& args = {}) = 0;
  virtual int rawDelete(const QString& sql, const QVariantList& args = {}) { return rawUpdate(sql, args); }
  virtual void execute(const QString& sql, const QVariantList& args = {}) = 0;

  virtual DbRows query(const QString& table, const QueryOptions& options = {});
  virtual qint64 insert(const QString& table, const QVariantMap& values,
                        ConflictAlgorithm conflict = ConflictAlgorithm::None);
  virtual int update(const QString& table, const QVariantMap& values, const QString& where = {},
                     const QVariantList& whereArgs = {});
  // SQL "DELETE FROM table [WHERE where]"; no where deletes every row.
  virtual int remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});

  // Collects statements to run together; see DatabaseBatch.
  virtual std::unique_ptr<DatabaseBatch> batch();

  // The first column of the first row as an integer, or nullopt when there is no row or it is NULL.
  std::optional<qint64> firstIntValue(const QString& sql, const QVariantList& args = {});

  // Whether a transaction is open on the engine this executor runs on, as the engine tells it: a
  // change of structure waits for the database's opening instead of running inside one.
  virtual bool transacaoAberta() { return false; }

  // Whether a table of that name exists, read from the catalogue (`sqlite_master`, a view on the
  // server engines) so that asking never fails a statement inside a server transaction.
  bool hasTable(const QString& table);
};

// Statements collected and run in order by commit(), all in one transaction of the
// executor they came from (or inside the running transaction). A failing statement
// fails the commit and nothing of the batch stays written.
class DatabaseBatch {
 public:
  explicit DatabaseBatch(DatabaseExecutor& target) : target_(target) {}
  virtual ~DatabaseBatch() = default;

  void insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict = ConflictAlgorithm::None);
  void update(const QString& table, const QVariantMap& values, const QString& where = {},
              const QVariantList& whereArgs = {});
  void remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});
  void rawInsert(const QString& sql, const QVariantList& args = {});
  void rawUpdate(const QString& sql, const QVariantList& args = {});
  void execute(const QString& sql, const QVariantList& args = {});
  int size() const { return static_cast<int>(ops_.size()); }

  // Runs the statements; with noResult the per-statement results are not kept.
  virtual QVariantList commit(bool noResult = false);

 protected:
  DatabaseExecutor& target_;
  std::vector<std::function<QVariant(DatabaseExecutor&)>> ops_;
};

class Database;

// The executor a transaction callback receives; everything done through it commits or
// rolls back together.
class DatabaseTransaction : public DatabaseExecutor {
 public:
  // A transaction inside this one (a savepoint): rolls back alone when its callback throws.
  virtual void nested(const std::function<void(DatabaseTransaction&)>& work) = 0;
  bool transacaoAberta() override { return true; }
};

// The database object: the one process-wide handle of the active database.
class Database : public DatabaseExecutor {
 public:
  // Runs work inside one transaction; commits when it returns, rolls back and rethrows
  // when it throws. Other threads wait while it runs.
  virtual void runInTransaction(const std::function<void(DatabaseTransaction&)>& work) = 0;

  template <typename F>
  auto transaction(F&& work) -> decltype(work(std::declval<DatabaseTransaction&>())) {
    using R = decltype(work(std::declval<DatabaseTransaction&>()));
    if constexpr (std::is_void_v<R>) {
      runInTransaction([&](DatabaseTransaction& tx) { work(tx); });
    } else {
      std::optional<R> result;
      runInTransaction([&](DatabaseTransaction& tx) { result.emplace(work(tx)); });
      return std::move(*result);
    }
  }

  // The path given when it was opened (":memory:" for an in-memory database); for a
  // server engine a description of the connection without the password.
  virtual QString path() const = 0;
  virtual bool isOpen() const = 0;
  virtual void close() = 0;
};
