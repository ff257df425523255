#include "core/database/adapters/postgresql_connection.h"

#include "core/database/interfaces/row_layout.h"

#include <libpq-fe.h>

#include <QThread>

#include <vector>

namespace {

// type OIDs of pg_type
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

QVariant decode(const PGresult* res, int row, int col) {
  if (PQgetisnull(res, row, col)) return QVariant();
  const char* v = PQgetvalue(res, row, col);
  const int len = PQgetlength(res, row, col);
  switch (PQftype(res, col)) {
    case kBool:
      return QVariant(qlonglong(v[0] == 't' ? 1 : 0));
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return QVariant(QByteArray::fromRawData(v, len).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return QVariant(QByteArray::fromRawData(v, len).toDouble());
    case kBytea: {
      size_t n = 0;
      unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
      QByteArray out(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n));
      PQfreemem(raw);
      return out;
    }
    default:
      return QString::fromUtf8(v, len);
  }
}

QString pgErrorText(const PGresult* res, pg_conn* conn) {
  const char* m = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
  return QString::fromUtf8(m && *m ? m : PQerrorMessage(conn)).trimmed();
}

}  // namespace

PostgreSQLConnection::PostgreSQLConnection() : DatabaseConnection(DatabaseType::postgresql) {}

PostgreSQLConnection::~PostgreSQLConnection() { close(); }

void PostgreSQLConnection::open(const DatabaseConfiguration& c) {
  std::lock_guard lock(mutex_);
  if (conn_) close();
  const QByteArray host = (c.host.isEmpty() ? QStringLiteral("127.0.0.1") : c.host).toUtf8();
  const QByteArray port = QByteArray::number(c.effectivePort());
  const QByteArray db = c.database.toUtf8();
  const QByteArray user = (c.username.isEmpty() ? DatabaseConfiguration::defaultUser(c.type) : c.username).toUtf8();
  const QByteArray password = c.password.toUtf8();
  // the server speaks UTC like SQLite's datetime('now')
  const char* keys[] = {
      "host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding", "options", "application_name",
      nullptr};
  const char* values[] = {host.constData(),
                          port.constData(),
                          db.constData(),
                          user.constData(),
                          password.constData(),
                          "5",
                          "UTF8",
                          "-c TimeZone=UTC -c client_min_messages=warning",
                          "balcora",
                          nullptr};
  pg_conn* conn = PQconnectdbParams(keys, values, 0);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    const QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("sem memória");
    if (conn) PQfinish(conn);
    throw DatabaseException(msg);
  }
  conn_ = conn;
}

void PostgreSQLConnection::close() {
  std::lock_guard lock(mutex_);
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  forgetSchema();
}

bool PostgreSQLConnection::isConnected() const {
  std::lock_guard lock(mutex_);
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

DatabaseConnection::Result PostgreSQLConnection::runOnce(const QString& sql, const QVariantList& args) {
  const QByteArray text = sql.toUtf8();
  PGresult* res = nullptr;
  if (args.isEmpty()) {
    res = PQexec(conn_, text.constData());
  } else {
    const int n = static_cast<int>(args.size());
    std::vector<QByteArray> buffers(n);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0);
    std::vector<int> formats(n, 0);
    std::vector<Oid> types(n, 0);
    for (int i = 0; i < n; ++i) {
      const QVariant& a = args.at(i);
      if (!a.isValid() || a.isNull()) continue;
      switch (a.metaType().id()) {
        case QMetaType::QByteArray:
          buffers[i] = a.toByteArray();
          formats[i] = 1;
          types[i] = kBytea;
          break;
        case QMetaType::Double:
          buffers[i] = QByteArray::number(a.toDouble(), 'g', 17);
          break;
        case QMetaType::LongLong:
          buffers[i] = QByteArray::number(a.toLongLong());
          break;
        default:
          buffers[i] = a.toString().toUtf8();
      }
      values[i] = buffers[i].constData();
      lengths[i] = static_cast<int>(buffers[i].size());
    }
    res = PQexecParams(conn_, text.constData(), n, types.data(), values.data(), lengths.data(), formats.data(), 0);
  }
  const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
    const QString msg = pgErrorText(res, conn_);
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = QString::fromLatin1(state ? state : "");
    if (res) PQclear(res);
    throw DatabaseException(msg, code);
  }
  Result r;
  if (st == PGRES_TUPLES_OK) {
    const int rows = PQntuples(res);
    const int cols = PQnfields(res);
    QStringList names;
    for (int c = 0; c < cols; ++c) names << QString::fromUtf8(PQfname(res, c));
    const RowLayout layout(std::move(names));
    r.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) r.rows << layout.build([&](int c) { return decode(res, i, c); });
  }
  r.affected = QByteArray(PQcmdTuples(res)).toLongLong();
  PQclear(res);
  return r;
}

DatabaseConnection::Result PostgreSQLConnection::runEngine(const QString& sql, const QVariantList& args, Kind kind) {
  if (!conn_) throw DatabaseException(notConnectedMessage());
  if (kind != Kind::Control && inTransaction()) {
    // A failed statement aborts a PostgreSQL transaction as a whole; a savepoint keeps the
    // failure to the statement, as on SQLite, so a caller may catch it and go on.
    runOnce(QStringLiteral("SAVEPOINT balcora_stmt"), {});
    try {
      Result r = runOnce(sql, args);
      runOnce(QStringLiteral("RELEASE SAVEPOINT balcora_stmt"), {});
      return r;
    } catch (...) {
      try {
        runOnce(QStringLiteral("ROLLBACK TO SAVEPOINT balcora_stmt"), {});
        runOnce(QStringLiteral("RELEASE SAVEPOINT balcora_stmt"), {});
      } catch (...) {
      }
      throw;
    }
  }
  for (int attempt = 1;; ++attempt) {
    try {
      return runOnce(sql, args);
    } catch (const DatabaseException& e) {
      const bool retryable = e.codigo() == QLatin1String("40P01") || e.codigo() == QLatin1String("40001");
      if (kind == Kind::Control || inTransaction() || !retryable || attempt >= 3) {
        if (PQstatus(conn_) == CONNECTION_BAD && !inTransaction() && attempt < 2) {
          PQreset(conn_);
          continue;
        }
        throw;
      }
      QThread::msleep(50 * attempt);
    }
  }
}
