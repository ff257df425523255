#pragma once

#include "core/database/dialects/database_dialect.h"
#include "core/database/dialects/sql_text.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/models/database_configuration.h"
#include "core/utils/trava.h"

#include <QHash>
#include <QSet>

#include <functional>

class JuizEmMemoria;
#include <memory>
#include <mutex>

// One connection to a database engine. Statements come in the program's SQLite SQL with
// "?" placeholders and pass the engine dialect's translation. Access is serialised by a
// mutex; a transaction holds it for its whole callback.
class DatabaseConnection {
 public:
  explicit DatabaseConnection(DatabaseType type);
  virtual ~DatabaseConnection();
  DatabaseConnection(const DatabaseConnection&) = delete;
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;

  DatabaseType type() const { return type_; }
  const DatabaseDialect& dialect() const { return DatabaseDialect::forType(type_); }

  // Raises the driver's failure when the server cannot be reached or refuses the login.
  virtual void open(const DatabaseConfiguration& configuration) = 0;
  virtual void close() = 0;
  virtual bool isConnected() const = 0;

  void execute(const QString& sql, const QVariantList& args = {});
  DbRows rawQuery(const QString& sql, const QVariantList& args = {});
  // The inserted row id, or the affected-row count when the engine gives no id.
  qint64 rawInsert(const QString& sql, const QVariantList& args = {});
  int rawUpdate(const QString& sql, const QVariantList& args = {});

  DbRows query(const QString& table, const QueryOptions& options = {});
  qint64 insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict = ConflictAlgorithm::None);
  int update(const QString& table, const QVariantMap& values, const QString& where = {},
             const QVariantList& whereArgs = {});
  int remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});

  // Runs work in one transaction: commits when it returns, rolls back and rethrows when
  // it throws.
  void transaction(const std::function<void(DatabaseTransaction&)>& work);

  // The executor that runs statements on this connection outside any explicit transaction.
  DatabaseExecutor& executor();

  // Whether a transaction is open on this connection, as the engine tells it.
  bool transacaoAberta() const;

 protected:
  enum class Kind { Execute, Query, Insert, Update, Control };
  struct Result {
    DbRows rows;
    qint64 affected = 0;
    qint64 insertId = 0;
  };
  // Runs one statement already in the engine's SQL, with formatted arguments.
  virtual Result runEngine(const QString& sql, const QVariantList& args, Kind kind) = 0;
  virtual QString notConnectedMessage() const;

  virtual QString beginSql() const { return QStringLiteral("BEGIN"); }
  virtual QString commitSql() const { return QStringLiteral("COMMIT"); }
  virtual QString rollbackSql() const { return QStringLiteral("ROLLBACK"); }
  virtual QString savepointSql(const QString& name) const { return QStringLiteral("SAVEPOINT ") + name; }
  virtual QString releaseSql(const QString& name) const { return QStringLiteral("RELEASE SAVEPOINT ") + name; }
  virtual QString rollbackToSql(const QString& name) const { return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name; }
  // Engines with a native replace (MySQL's REPLACE) need no emulation.
  virtual bool nativeReplace() const { return false; }
  // Runs a text the write guard could not judge, sent as a read, where the server itself refuses
  // any write and any second statement, and leaves the session as it was (what the status
  // triggers read included); a write refused there is the guard's refusal. An engine that cannot
  // promise that refuses the text (the default).
  virtual Result runComoLeitura(const QString& sql, const QVariantList& args);

  // Opened here, or open as the engine's own state of the session says (a transaction the engine
  // ended under an open one here is refused by every later statement of it, never run on its own).
  bool inTransaction() const { return txDepth_ > 0 || engineInTransaction(); }
  // What the engine says of the session; one that cannot tell keeps to the transactions opened here.
  virtual bool engineInTransaction() const;
  // The engine ended the open transaction under its caller (a deadlock's rollback, a statement that
  // commits it): nothing more runs in it, and it rolls back.
  void perderTransacao(const QString& motivo);
  // Engine SQL with no arguments (transaction control).
  void runControl(const QString& sql);
  // Called by close(): forgets what was learned of the schema.
  void forgetSchema();
  // A new session (a reconnect) holds none of what this connection set on the last one.
  void forgetSession() { escopoEnviado_ = -1; }
  // What this session was last told of the thread's scope (-1: not known).
  int escopoEnviado() const { return escopoEnviado_; }

  mutable TravaDoBanco mutex_;

 private:
  friend class ConnectionExecutor;
  Result run(const QString& sql, const QVariantList& args, Kind kind);
  // The write guard's judgement of `sql`, on what SQLite's parse names of it (under the lock);
  // true when only the server can tell, running it as a read (runComoLeitura).
  bool julgar(const QString& sql, Kind kind);
  // The server catalogue's answer for a table's columns (PRAGMA table_info's shape), kept.
  DbRows colunasNoServidor(const QString& tabela);
  Result runReplace(const SqlText::InsertStatement& st, const QVariantList& args);
  QList<QStringList> uniqueKeys(const QString& table);
  // The dialect's text for a statement: the same statement recurs row after row (a copy, a
  // sale's lines), and its translation runs several regular expressions.
  QString traduzido(const QString& sql);
  void nested(const std::function<void(DatabaseTransaction&)>& work);
  // Refuses a statement of a transaction the engine no longer holds.
  void conferirTransacao();
  // Tells the server's status triggers whether an operation of the program is open on the calling
  // thread, only when that differs from what this session was last told.
  void sendScope();

  DatabaseType type_;
  int txDepth_ = 0;
  // why the open transaction can no longer be committed (empty while it can)
  QString perdida_;
  int savepointSeq_ = 0;
  QHash<QString, QList<QStringList>> keyCache_;
  QHash<QString, QString> traducoes_;
  // What the catalogue answered for a table's columns, and the tables seen to exist: a sale
  // asks both several times, and a server's catalogue is slow to ask (MariaDB above all).
  // A change of structure made through this connection forgets them.
  QHash<QString, DbRows> colunasCache_;
  QSet<QString> tabelasVistas_;
  int escopoEnviado_ = -1;  // -1: not known (a rollback undoes PostgreSQL's setting)
  std::unique_ptr<DatabaseTransaction> direct_;
  std::unique_ptr<JuizEmMemoria> juiz_;
};
