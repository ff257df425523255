/*
 * Runs SQL on one db-lib session, as a plain batch when there are no arguments and through
 * sp_executesql when there are. Errors take a side road: the library's callbacks leave their text
 * in a per-thread variable, and fail() turns it into a DatabaseException. That variable therefore
 * has to be cleared before a statement starts and looked at again once its results are read. Each
 * result set is read to its end, as the session takes no new command while results are pending.
 */
#include "core/database/adapters/sql_server_connection.h"

#include "platform/carga_tardia/carga_tardia.h"

#include <sybdb.h>
#include <sybfront.h>

#include <mutex>
#include <vector>

namespace {

// db-lib reports errors through process-wide callbacks; the message of the failing call
// is kept per thread and thrown by the caller.
thread_local QString lastError;

// INT_CANCEL makes the db-lib call that failed return FAIL to its caller, which then throws; an
// exception must not be thrown from here through the library's C frames.
int errHandler(DBPROCESS*, int, int, int, char* dberrstr, char* oserrstr) {
  lastError = QString::fromUtf8(dberrstr ? dberrstr : "erro do SQL Server");
  if (oserrstr && *oserrstr) lastError += QStringLiteral(" (") + QString::fromUtf8(oserrstr) + QLatin1Char(')');
  return INT_CANCEL;
}

int msgHandler(DBPROCESS*, DBINT, int, int severity, char* msgtext, char*, char*, int) {
  // Severity 10 and below is informational, such as the notice of a changed database after dbuse.
  // Storing it would make runEngine throw after a successful statement.
  if (severity > 10) lastError = QString::fromUtf8(msgtext ? msgtext : "erro do SQL Server");
  return 0;
}

// The handlers belong to the whole process, so they are installed once, however many connections
// open and from whichever threads.
void initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    dbinit();
    dberrhandle(errHandler);
    dbmsghandle(msgHandler);
  });
}

// The message is copied before the clear because fallback may be a reference to lastError itself,
// as in the last check of runEngine.
[[noreturn]] void fail(const QString& fallback) {
  const QString msg = lastError.isEmpty() ? fallback : lastError;
  lastError.clear();
  throw DatabaseException(msg);
}

// Columns count from 1 here, as everywhere in db-lib. A null pointer with length 0 is SQL NULL and
// gives an invalid QVariant.
QVariant decodeTds(DBPROCESS* p, int col) {
  BYTE* data = dbdata(p, col);
  const DBINT len = dbdatlen(p, col);
  if (!data && len == 0) return QVariant();
  const int type = dbcoltype(p, col);
  switch (type) {
    case SYBINT1:
    case SYBINT2:
    case SYBINT4:
    case SYBINT8:
    case SYBBIT: {
      // Widened to 64 bits whatever the column's size, so TINYINT, INT and BIT all arrive as the
      // same type, BIT as 0 or 1.
      DBBIGINT v = 0;
      dbconvert(p, type, data, len, SYBINT8, reinterpret_cast<BYTE*>(&v), sizeof v);
      return QVariant(qlonglong(v));
    }
    case SYBFLT8:
    case SYBREAL:
    case SYBDECIMAL:
    case SYBNUMERIC:
    case SYBMONEY:
    case SYBMONEY4: {
      DBFLT8 v = 0;
      dbconvert(p, type, data, len, SYBFLT8, reinterpret_cast<BYTE*>(&v), sizeof v);
      return QVariant(double(v));
    }
    case SYBBINARY:
    case SYBVARBINARY:
    case SYBIMAGE:
      // The bytes are copied, since dbdata points into the row buffer, which the next dbnextrow
      // overwrites.
      return QByteArray(reinterpret_cast<const char*>(data), len);
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
      return QString::fromUtf8(reinterpret_cast<const char*>(data), len);
    default: {
      QByteArray buf(256, '\0');
      // Types without a case of their own, dates among them, are converted to text in a 256-byte
      // buffer. dbconvert returns a negative length when it cannot convert, which gives an empty
      // text.
      const DBINT n = dbconvert(p, type, data, len, SYBCHAR, reinterpret_cast<BYTE*>(buf.data()), buf.size());
      return QString::fromUtf8(buf.constData(), n > 0 ? n : 0).trimmed();
    }
  }
}

}  // namespace

SqlServerConnection::SqlServerConnection() : DatabaseConnection(DatabaseType::sqlServer) {}

SqlServerConnection::~SqlServerConnection() { close(); }

void SqlServerConnection::open(const DatabaseConfiguration& c) {
  std::lock_guard lock(mutex_);
  if (proc_) close();
  initLibrary();
  lastError.clear();
  LOGINREC* login = dblogin();
  if (!login) fail(CargaTardia::comFalha("sybdb", QStringLiteral("SQL Server: não foi possível preparar o login.")));
  const QByteArray user = (c.username.isEmpty() ? DatabaseConfiguration::defaultUser(c.type) : c.username).toUtf8();
  const QByteArray password = c.password.toUtf8();
  DBSETLUSER(login, user.constData());
  DBSETLPWD(login, password.constData());
  DBSETLAPP(login, "balcora");
  DBSETLCHARSET(login, "UTF-8");
  dbsetlversion(login, DBVERSION_74);
  // Seconds to wait for a login; db-lib keeps this for the whole process, not for the one login.
  dbsetlogintime(5);
  const QByteArray server = QStringLiteral("%1:%2")
                                .arg(c.host.isEmpty() ? QStringLiteral("127.0.0.1") : c.host)
                                .arg(c.effectivePort())
                                .toUtf8();
  DBPROCESS* proc = dbopen(login, server.constData());
  // Freed before the result is looked at, so the login record is released whether or not the
  // connection was made.
  dbloginfree(login);
  if (!proc) fail(QStringLiteral("SQL Server: não foi possível conectar a %1.").arg(QString::fromUtf8(server)));
  if (!c.database.isEmpty() && dbuse(proc, c.database.toUtf8().constData()) != SUCCEED) {
    // proc_ is not set yet, so close() would not reach this handle; it has to be closed before
    // fail() throws.
    dbclose(proc);
    fail(QStringLiteral("SQL Server: banco %1 indisponível.").arg(c.database));
  }
  proc_ = proc;
}

// May be called repeatedly; the null pointer makes later calls skip dbclose and makes runEngine
// report that there is no connection.
void SqlServerConnection::close() {
  std::lock_guard lock(mutex_);
  if (proc_) dbclose(proc_);
  proc_ = nullptr;
  forgetSchema();
}

bool SqlServerConnection::isConnected() const {
  std::lock_guard lock(mutex_);
  return proc_ && !dbdead(proc_);
}

DatabaseConnection::Result SqlServerConnection::runEngine(const QString& sql, const QVariantList& args, Kind) {
  if (!proc_) throw DatabaseException(notConnectedMessage());
  // A message left by an earlier call would otherwise be thrown by the check at the end, although
  // this statement succeeded.
  lastError.clear();
  const QByteArray text = sql.toUtf8();
  if (args.isEmpty()) {
    if (dbcmd(proc_, text.constData()) != SUCCEED || dbsqlexec(proc_) != SUCCEED)
      fail(QStringLiteral("SQL Server: falha na instrução."));
  } else {
    // sp_executesql @stmt, N'@P1 ..., @P2 ...', @P1 = ..., @P2 = ...
    const int n = static_cast<int>(args.size());
    QStringList decl;
    // The RPC keeps pointers to the values until it is sent. These vectors get their full size
    // here and outlive dbrpcsend, so the addresses passed to dbrpcparam stay valid.
    std::vector<QByteArray> buffers(n);
    std::vector<DBBIGINT> ints(n);
    std::vector<DBFLT8> reals(n);
    std::vector<int> types(n);
    for (int i = 0; i < n; ++i) {
      const QVariant& a = args.at(i);
      const QString name = QStringLiteral("@P%1").arg(i + 1);
      if (!a.isValid() || a.isNull()) {
        // A null has no type of its own to declare, so it goes as text with a null pointer and
        // length 0, which the server receives as NULL.
        decl << name + QStringLiteral(" NVARCHAR(MAX)");
        types[i] = SYBVARCHAR;
        continue;
      }
      switch (a.metaType().id()) {
        case QMetaType::LongLong:
          ints[i] = a.toLongLong();
          types[i] = SYBINT8;
          decl << name + QStringLiteral(" BIGINT");
          break;
        case QMetaType::Double:
          reals[i] = a.toDouble();
          types[i] = SYBFLT8;
          decl << name + QStringLiteral(" FLOAT");
          break;
        case QMetaType::QByteArray:
          buffers[i] = a.toByteArray();
          types[i] = SYBVARBINARY;
          decl << name + QStringLiteral(" VARBINARY(MAX)");
          break;
        default:
          buffers[i] = a.toString().toUtf8();
          types[i] = SYBVARCHAR;
          decl << name + QStringLiteral(" NVARCHAR(MAX)");
      }
    }
    // Arguments 7 and ab give @P1 BIGINT, @P2 NVARCHAR(MAX). The statement has to refer to its
    // arguments by these names, numbered from 1 in list order.
    QByteArray declText = decl.join(QStringLiteral(", ")).toUtf8();
    QByteArray stmt = text;
    if (dbrpcinit(proc_, const_cast<char*>("sp_executesql"), 0) != SUCCEED ||
        dbrpcparam(proc_, const_cast<char*>("@stmt"), 0, SYBVARCHAR, -1, DBINT(stmt.size()),
                   reinterpret_cast<BYTE*>(stmt.data())) != SUCCEED ||
        dbrpcparam(proc_, const_cast<char*>("@params"), 0, SYBVARCHAR, -1, DBINT(declText.size()),
                   reinterpret_cast<BYTE*>(declText.data())) != SUCCEED) {
      fail(QStringLiteral("SQL Server: falha ao preparar a instrução."));
    }
    std::vector<QByteArray> names(n);
    for (int i = 0; i < n; ++i) {
      names[i] = QStringLiteral("@P%1").arg(i + 1).toUtf8();
      const QVariant& a = args.at(i);
      BYTE* value = nullptr;
      DBINT len = 0;
      if (!a.isValid() || a.isNull()) {
        len = 0;
      } else if (types[i] == SYBINT8) {
        value = reinterpret_cast<BYTE*>(&ints[i]);
        // -1 tells db-lib that the type has a fixed size; text and bytes must give their length in
        // bytes instead.
        len = -1;
      } else if (types[i] == SYBFLT8) {
        value = reinterpret_cast<BYTE*>(&reals[i]);
        len = -1;
      } else {
        value = reinterpret_cast<BYTE*>(buffers[i].data());
        len = DBINT(buffers[i].size());
      }
      if (dbrpcparam(proc_, names[i].data(), 0, types[i], -1, len, value) != SUCCEED) {
        fail(QStringLiteral("SQL Server: falha ao ligar o argumento %1.").arg(i + 1));
      }
    }
    // dbrpcsend only sends the call; dbsqlok waits for the server's answer, which dbsqlexec does
    // by itself for a plain batch.
    if (dbrpcsend(proc_) != SUCCEED || dbsqlok(proc_) != SUCCEED)
      fail(QStringLiteral("SQL Server: falha na instrução."));
  }
  Result r;
  RETCODE rc;
  // A batch can return several result sets. Their rows are appended to one list, and the column
  // names are read anew for each set.
  while ((rc = dbresults(proc_)) != NO_MORE_RESULTS) {
    if (rc == FAIL) fail(QStringLiteral("SQL Server: falha ao ler o resultado."));
    const int cols = dbnumcols(proc_);
    QStringList names;
    for (int c = 1; c <= cols; ++c) names << QString::fromUtf8(dbcolname(proc_, c));
    while (dbnextrow(proc_) != NO_MORE_ROWS) {
      DbRow row;
      for (int c = 1; c <= cols; ++c) row.insert(names.at(c - 1), decodeTds(proc_, c));
      r.rows << row;
    }
    // dbcount is negative when a command has no count. The others add up: updates of 2 and 3 rows
    // in one batch give affected = 5.
    if (dbcount(proc_) >= 0) r.affected += dbcount(proc_);
  }
  // The server can report an error between results while the db-lib calls themselves succeed; the
  // statement then fails here and the rows already read are dropped.
  if (!lastError.isEmpty()) fail(lastError);
  return r;
}
