/*
 * Runs SQL text against one SQLite handle and turns the result into DbRow maps. open resolves the
 * path, prepares a new handle and stores it in db_ only as its last step, so a failed open never
 * leaves a half-prepared handle there. runEngine binds, steps and reads each statement on that
 * handle until close drops it.
 */
#include "core/database/adapters/sqlite_connection.h"

#include "core/database/sqlite/sqlite_movimentos.h"
#include "core/database/sqlite/sqlite_texto_dobrado.h"
#include "core/storage/app_storage_service.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

SqliteConnection::SqliteConnection() : DatabaseConnection(DatabaseType::sqlite) {}

SqliteConnection::~SqliteConnection() { close(); }

QString SqliteConnection::caminhoArquivo(const QString& database) {
  // An empty name becomes pdv.db. With a data folder /dados, "loja.db" gives /dados/loja.db, and
  // an absolute path stays as it is.
  QString file = database.isEmpty() ? QStringLiteral("pdv.db") : database;
  // a bare file name means the one in the data folder, where the helper opens it too
  if (file != QLatin1String(":memory:") && QFileInfo(file).isRelative())
    file = QDir(AppStorageService::instance().getBaseDirPath()).filePath(file);
  return file;
}

void SqliteConnection::open(const DatabaseConfiguration& c) {
  std::lock_guard lock(mutex_);
  // close locks mutex_ again on the same thread, so this call needs a recursive mutex.
  if (db_) close();
  sqlite3* db = nullptr;
  const QByteArray path = caminhoArquivo(c.database).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when the open fails; it holds the message and must
    // still be closed. The text is copied first, because closing frees it. A null handle means
    // memory ran out.
    const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : "sem memória");
    sqlite3_close(db);
    throw DatabaseException(msg);
  }
  sqlite3_busy_timeout(db, 5000);
  // Foreign key enforcement is a setting of the connection, not of the file, so it is repeated at
  // every open.
  sqlite3_exec(db, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
  SqliteTextoDobrado::registrar(db);
  SqliteMovimentos::registrar(db);
  db_ = db;
}

void SqliteConnection::close() {
  std::lock_guard lock(mutex_);
  // The v2 close accepts a handle with unfinished statements and frees it once they are finalized,
  // where the plain close would refuse.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  forgetSchema();
}

bool SqliteConnection::isConnected() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

bool SqliteConnection::engineInTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

DatabaseConnection::Result SqliteConnection::runEngine(const QString& sql, const QVariantList& args, Kind kind) {
  if (!db_) throw DatabaseException(notConnectedMessage());
  const QByteArray text = sql.toUtf8();
  const char* tail = text.constData();
  const char* end = text.constData() + text.size();
  Result r;
  // Counts across all statements of the text: if the first has two parameters and the second one,
  // they take arguments 0, 1 and then 2. Arguments past the end of the list bind as NULL.
  int argPos = 0;
  // several statements may come in one text (schema scripts)
  while (tail < end) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, tail, int(end - tail), &st, &tail) != SQLITE_OK) {
      throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(db_)), QString::number(sqlite3_extended_errcode(db_)));
    }
    // Blank text or a comment compiles to no statement, but tail has already moved past it, so the
    // loop still advances.
    if (!st) continue;
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i, ++argPos) {
      const QVariant a = args.value(argPos);
      if (!a.isValid() || a.isNull()) {
        sqlite3_bind_null(st, i);
      } else if (a.metaType().id() == QMetaType::LongLong) {
        sqlite3_bind_int64(st, i, a.toLongLong());
      } else if (a.metaType().id() == QMetaType::Double) {
        sqlite3_bind_double(st, i, a.toDouble());
      } else if (a.metaType().id() == QMetaType::QByteArray) {
        const QByteArray b = a.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must do because b is destroyed
        // before the statement is stepped.
        sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
      } else {
        const QByteArray s = a.toString().toUtf8();
        sqlite3_bind_text64(st, i, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      }
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      DbRow row;
      const int cols = sqlite3_column_count(st);
      for (int c = 0; c < cols; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER:
            row.insert(name, qlonglong(sqlite3_column_int64(st, c)));
            break;
          case SQLITE_FLOAT:
            row.insert(name, sqlite3_column_double(st, c));
            break;
          case SQLITE_BLOB:
            row.insert(name,
                       QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
            break;
          case SQLITE_NULL:
            row.insert(name, QVariant());
            break;
          default:
            row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                               sqlite3_column_bytes(st, c)));
        }
      }
      r.rows << row;
    }
    if (rc != SQLITE_DONE) {
      const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
      const int code = sqlite3_extended_errcode(db_);
      sqlite3_finalize(st);
      throw DatabaseException(msg, QString::number(code));
    }
    sqlite3_finalize(st);
    r.affected = sqlite3_changes(db_);
    // SQLite keeps the last rowid from earlier inserts, so an insert that changed nothing reports
    // 0 instead of an old id. With several statements the last one's values remain.
    r.insertId = (kind == Kind::Insert && r.affected > 0) ? sqlite3_last_insert_rowid(db_) : 0;
  }
  return r;
}
