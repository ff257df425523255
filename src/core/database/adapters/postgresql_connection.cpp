/*
 * Runs SQL on one libpq session and turns each reply into rows of QVariant or into a
 * DatabaseException carrying the SQLSTATE. Ordinary statements go from runEngine through
 * runStatement to runOnce: the first adds savepoints, retries and reconnection, the second reruns
 * a statement whose prepared form went stale, the last talks to the server. A text that must not
 * write takes runComoLeitura instead, which checks the functions it calls, runs it read only,
 * rolls it back and looks for session locks left behind. The prepared-statement tables mirror what
 * the server session holds, so they must be emptied whenever that session ends or is replaced.
 */
#include "core/database/adapters/postgresql_connection.h"

#include "core/database/gatilhos_movimentos.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/interfaces/row_layout.h"
#include "platform/carga_tardia/carga_tardia.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <vector>

namespace {

// type OIDs of pg_type
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// Expects results in text format, which runOnce asks for with the final 0 of its libpq calls. SQL
// NULL becomes an invalid QVariant, so it stays distinct from an empty text or a zero.
QVariant decode(const PGresult* res, int row, int col) {
  if (PQgetisnull(res, row, col)) return QVariant();
  const char* v = PQgetvalue(res, row, col);
  const int len = PQgetlength(res, row, col);
  switch (PQftype(res, col)) {
    case kBool:
      // The text form of a boolean is t or f; it is handed on as the integer 1 or 0, which
      // soltarTravasAlheias relies on when it reads its flags with toLongLong().
      return QVariant(qlonglong(v[0] == 't' ? 1 : 0));
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return QVariant(QByteArray::fromRawData(v, len).toLongLong());
    case kFloat4:
    case kFloat8:
    case kNumeric:
      // NUMERIC is read as a double too, so it keeps about 15 significant digits whatever the
      // column's own precision.
      return QVariant(QByteArray::fromRawData(v, len).toDouble());
    case kBytea: {
      size_t n = 0;
      // The text form of bytea is escaped: \x4142 stands for the two bytes AB. libpq allocates the
      // decoded buffer, so it is copied into the QByteArray and then given back with PQfreemem.
      unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
      QByteArray out(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(n));
      PQfreemem(raw);
      return out;
    }
    default:
      return QString::fromUtf8(v, len);
  }
}

// as many as the MariaDB connection keeps: each holds its plan in the server session
constexpr int kMaxPrepared = 128;
constexpr int kMaxSeen = 4096;

// A prepared statement the server cannot run as prepared: dropped on the session (26000: a
// DEALLOCATE or DISCARD ALL), or a "SELECT *" whose table gained or lost a column since (the
// server refuses a new row shape).
bool planoVencido(const QString& code, const QString& msg) {
  return code == QLatin1String("26000") ||
         (code == QLatin1String("0A000") && msg.contains(QLatin1String("cached plan must not change result type")));
}

// Falls back to the connection's message when there is no result object or its own message is
// empty. The text is copied, so the caller may clear the result afterwards; trimming drops the
// newline libpq puts at the end.
QString pgErrorText(const PGresult* res, pg_conn* conn) {
  const char* m = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
  return QString::fromUtf8(m && *m ? m : PQerrorMessage(conn)).trimmed();
}

}  // namespace

PostgreSQLConnection::PostgreSQLConnection() : DatabaseConnection(DatabaseType::postgresql) {}

PostgreSQLConnection::~PostgreSQLConnection() { close(); }

void PostgreSQLConnection::open(const DatabaseConfiguration& c) {
  // close() below takes the same mutex while it is held here, so mutex_ has to be one that a
  // thread can lock twice.
  std::lock_guard lock(mutex_);
  if (conn_) close();
  // The byte arrays are named variables because values[] holds bare pointers into them, which must
  // stay valid until PQconnectdbParams returns.
  const QByteArray host = (c.host.isEmpty() ? QStringLiteral("127.0.0.1") : c.host).toUtf8();
  const QByteArray port = QByteArray::number(c.effectivePort());
  const QByteArray db = c.database.toUtf8();
  const QByteArray user = (c.username.isEmpty() ? DatabaseConfiguration::defaultUser(c.type) : c.username).toUtf8();
  const QByteArray password = c.password.toUtf8();
  // the server speaks UTC like SQLite's datetime('now')
  const char* keys[] = {
      "host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding", "options", "application_name",
      nullptr};
  // Paired with keys by position and ended by the same nullptr: an entry added to one array needs
  // its partner at the same index in the other. The timeout of 5 is in seconds.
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
  // The final 0 keeps libpq from expanding dbname, so a database name containing = is taken as a
  // name and not as a connection string.
  pg_conn* conn = PQconnectdbParams(keys, values, 0);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    // no connection object at all: the client library could not be opened, or no memory
    const QString semConexao = CargaTardia::falha("pq");
    // Read before PQfinish, which frees the connection along with its message.
    const QString msg = conn                   ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                        : semConexao.isEmpty() ? QStringLiteral("sem memória")
                                               : semConexao;
    // libpq hands back an object even for a failed connection, and it must be finished all the
    // same.
    if (conn) PQfinish(conn);
    throw DatabaseException(msg);
  }
  // Assigned only once connected, so a failed open leaves conn_ null and the object plainly
  // closed.
  conn_ = conn;
}

// May be called repeatedly or without an open. Prepared statements end with the session, so their
// names are forgotten here along with the schema.
void PostgreSQLConnection::close() {
  std::lock_guard lock(mutex_);
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  forgetStatements();
  forgetSchema();
}

// Reads the state libpq last saw, without asking the server: a connection cut meanwhile still
// counts as connected until a call on it fails.
bool PostgreSQLConnection::isConnected() const {
  std::lock_guard lock(mutex_);
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

// statementSeq_ is left alone, so names go on rising and none is given out twice by this object.
void PostgreSQLConnection::forgetStatements() {
  prepared_.clear();
  seen_.clear();
  stale_.clear();
}

// Sends the text once, by one of three routes: as a single command without arguments, as a plain
// text that may hold several, or with parameters, prepared from the second sighting on. Whatever
// the route, a failure leaves here as a DatabaseException with its SQLSTATE as code, after the
// result has been cleared.
DatabaseConnection::Result PostgreSQLConnection::runOnce(const QString& sql, const QVariantList& args, bool* vencido,
                                                         bool umComando) {
  const QByteArray text = sql.toUtf8();
  PGresult* res = nullptr;
  QByteArray chave;
  QByteArray nome;
  // PQexecParams uses the extended protocol, which takes one command per text; PQexec runs several
  // separated by semicolons and returns the last result.
  if (args.isEmpty() && umComando) {
    res = PQexecParams(conn_, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  } else if (args.isEmpty()) {
    res = PQexec(conn_, text.constData());
  } else {
    const int n = static_cast<int>(args.size());
    // buffers owns the bytes and values points into them. All the vectors get their full size up
    // front, so no growth moves a buffer while a pointer to it is in use.
    std::vector<QByteArray> buffers(n);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0);
    std::vector<int> formats(n, 0);
    std::vector<Oid> types(n, 0);
    for (int i = 0; i < n; ++i) {
      const QVariant& a = args.at(i);
      // A null argument keeps its null pointer, which libpq sends as SQL NULL, and type 0, which
      // leaves the server to infer the type from the statement.
      if (!a.isValid() || a.isNull()) continue;
      switch (a.metaType().id()) {
        case QMetaType::QByteArray:
          buffers[i] = a.toByteArray();
          // Binary format makes libpq go by the length, so bytes holding zeros arrive whole; for
          // text parameters the length is ignored and the NUL ends the value.
          formats[i] = 1;
          types[i] = kBytea;
          break;
        case QMetaType::Double:
          // 17 significant digits are enough for any double to read back as the same value.
          buffers[i] = QByteArray::number(a.toDouble(), 'g', 17);
          break;
        case QMetaType::LongLong:
          buffers[i] = QByteArray::number(a.toLongLong());
          break;
        default:
          buffers[i] = a.toString().toUtf8();
          // sent as text, the server would read it up to the NUL and keep it cut
          if (buffers[i].contains('\0'))
            throw DatabaseException(
                QStringLiteral("Um texto contém um caractere nulo (invisível), que não pode ser gravado."),
                QStringLiteral("22021"));
      }
      values[i] = buffers[i].constData();
      lengths[i] = static_cast<int>(buffers[i].size());
    }
    // the types are fixed when a statement is prepared: a bytes argument makes another one
    chave.reserve(text.size() + n + 1);
    // For INSERT INTO t VALUES ($1, $2) with a number and a byte array, the key is the text, a NUL
    // and then tb. A null counts as t even where bytes are usual, because its type was left at 0.
    chave += text;
    chave += '\0';
    for (const Oid t : types) chave += t == kBytea ? 'b' : 't';
    auto it = prepared_.constFind(chave);
    // The first run of a key only records it in seen_, the second prepares it, and later ones find
    // it in prepared_.
    if (it == prepared_.cend() && seen_.contains(chave)) {
      // At the limit the server's statements and the table are dropped together, so that no name
      // kept here outlives its statement there. Those still in use are seen afresh and prepared
      // again.
      if (prepared_.size() >= kMaxPrepared) {
        PQclear(PQexec(conn_, "DEALLOCATE ALL"));
        prepared_.clear();
      }
      const QByteArray novo = "balcora_" + QByteArray::number(++statementSeq_);
      PGresult* p = PQprepare(conn_, novo.constData(), text.constData(), n, types.data());
      if (!p || PQresultStatus(p) != PGRES_COMMAND_OK) {
        const QString msg = pgErrorText(p, conn_);
        const char* state = p ? PQresultErrorField(p, PG_DIAG_SQLSTATE) : nullptr;
        const QString code = QString::fromLatin1(state ? state : "");
        if (p) PQclear(p);
        throw DatabaseException(msg, code);
      }
      PQclear(p);
      // A key moves from one table to the other only after PQprepare succeeded; when it fails, the
      // key stays in seen_ and the next call tries to prepare again.
      seen_.remove(chave);
      it = prepared_.insert(chave, novo);
    }
    if (it != prepared_.cend()) {
      // Copied out of the table because the error path below removes the entry and may still need
      // the name for stale_. A non-empty name also tells that path that a prepared statement was
      // used.
      nome = *it;
      res = PQexecPrepared(conn_, nome.constData(), n, values.data(), lengths.data(), formats.data(), 0);
    } else {
      // texts with their values spliced in would fill it without end: start over
      if (seen_.size() >= kMaxSeen) seen_.clear();
      // Recorded before the run, so a first run that fails counts as a sighting too.
      seen_.insert(chave, 1);
      res = PQexecParams(conn_, text.constData(), n, types.data(), values.data(), lengths.data(), formats.data(), 0);
    }
  }
  // libpq returns no result at all when it runs out of memory or cannot send the command; that is
  // treated as a fatal error.
  const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
    // Message and code are copied here because PQclear frees the memory they point into.
    const QString msg = pgErrorText(res, conn_);
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = QString::fromLatin1(state ? state : "");
    if (res) PQclear(res);
    // Without vencido the caller has no second try in hand, so the entry is kept and the error
    // simply passes on.
    if (!nome.isEmpty() && vencido && planoVencido(code, msg)) {
      prepared_.remove(chave);
      // With 26000 the server no longer has the statement, so there is nothing to deallocate.
      // After a change of shape it still exists there, and its name is kept for runStatement to
      // drop.
      if (code != QLatin1String("26000")) stale_ = nome;
      *vencido = true;
    }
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
  // PQcmdTuples gives an empty text for commands without a count, which converts to 0. For a
  // SELECT it gives the rows returned, so three rows read also mean affected = 3.
  r.affected = QByteArray(PQcmdTuples(res)).toLongLong();
  PQclear(res);
  return r;
}

// The rerun finds the key in neither table, since runOnce removed it, and therefore goes
// unprepared with the current table shape. It is given no vencido, so a second failure reaches the
// caller and there is no loop.
DatabaseConnection::Result PostgreSQLConnection::runStatement(const QString& sql, const QVariantList& args,
                                                              bool pontoDeSalvamento) {
  bool vencido = false;
  try {
    return runOnce(sql, args, &vencido);
  } catch (const DatabaseException&) {
    if (!vencido) throw;
  }
  // After the failure the server refuses commands until the savepoint is rolled back, so this has
  // to come before both the DEALLOCATE and the rerun.
  if (pontoDeSalvamento) runOnce(QStringLiteral("ROLLBACK TO SAVEPOINT balcora_stmt"), {});
  if (!stale_.isEmpty()) {
    PQclear(PQexec(conn_, ("DEALLOCATE " + stale_).constData()));
    stale_.clear();
  }
  return runOnce(sql, args);
}

// A transaction aborted by an error still counts: it stays open on the server until it is rolled
// back.
bool PostgreSQLConnection::engineInTransaction() const {
  if (!conn_) return false;
  const PGTransactionStatusType st = PQtransactionStatus(conn_);
  return st == PQTRANS_ACTIVE || st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

// Inside a transaction a statement runs once, under its own savepoint. Outside one, or for Control
// statements, it goes to the loop below, where retries and reconnection are decided.
DatabaseConnection::Result PostgreSQLConnection::runEngine(const QString& sql, const QVariantList& args, Kind kind) {
  if (!conn_) throw DatabaseException(notConnectedMessage());
  if (kind != Kind::Control && inTransaction()) {
    // A failed statement aborts a PostgreSQL transaction as a whole; a savepoint keeps the
    // failure to the statement, as on SQLite, so a caller may catch it and go on.
    runOnce(QStringLiteral("SAVEPOINT balcora_stmt"), {});
    try {
      Result r = runStatement(sql, args, true);
      runOnce(QStringLiteral("RELEASE SAVEPOINT balcora_stmt"), {});
      return r;
    } catch (...) {
      // Cleanup errors are swallowed so that the caller gets the statement's own error; on a lost
      // connection these two commands fail as well.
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
      return runStatement(sql, args, false);
    } catch (const DatabaseException& e) {
      // 40P01 is a deadlock and 40001 a serialisation failure. In both the server has undone the
      // statement's work, so it can be run again from the start.
      const bool retryable = e.codigo() == QLatin1String("40P01") || e.codigo() == QLatin1String("40001");
      if (kind == Kind::Control || inTransaction() || !retryable || attempt >= 3) {
        // Reconnects once at most, after a loss on the first attempt. Inside a transaction the
        // error is passed on instead, since the earlier statements went with the old session and
        // going on would run the rest without them.
        if (PQstatus(conn_) == CONNECTION_BAD && !inTransaction() && attempt < 2) {
          PQreset(conn_);
          // PQreset opens a new session with the same parameters, where no prepared name exists;
          // keeping the tables would make later calls execute unknown statements.
          forgetStatements();
          forgetSession();
          continue;
        }
        throw;
      }
      // Waits 50 ms after the first failure and 100 ms after the second; the third is thrown.
      QThread::msleep(50 * attempt);
    }
  }
}

void PostgreSQLConnection::conferirFuncoesDaLeitura(const QString& sql) {
  // every name called, wherever it stands: a comment or a text given to a function that runs it
  // is read too, since the server may run what is inside
  static const QRegularExpression chamada(QStringLiteral(R"(("?)([A-Za-z_][A-Za-z0-9_$]*)\1\s*(?:/\*.*?\*/\s*)*\()"),
                                          QRegularExpression::DotMatchesEverythingOption);
  // open to PUBLIC in the catalogue, yet acting beyond the read: on other sessions, or running a
  // text the layer never sees as SQL
  static const QSet<QString> alemDaLeitura{QStringLiteral("pg_terminate_backend"),
                                           QStringLiteral("pg_cancel_backend"),
                                           QStringLiteral("query_to_xml"),
                                           QStringLiteral("query_to_xmlschema"),
                                           QStringLiteral("query_to_xml_and_xmlschema"),
                                           QStringLiteral("cursor_to_xml"),
                                           QStringLiteral("cursor_to_xmlschema"),
                                           QStringLiteral("dblink"),
                                           QStringLiteral("dblink_exec"),
                                           QStringLiteral("dblink_send_query")};
  // Keywords before a parenthesis match as well: in WHERE id IN (1, 2) the name in is looked up
  // like a function, and ends up allowed if the catalogue withholds none of that name.
  for (auto it = chamada.globalMatch(sql); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Folds case as the server does: PG_Sleep( is looked up as pg_sleep, while a quoted name keeps
    // its capitals.
    const QString nome = m.captured(1).isEmpty() ? m.captured(2).toLower() : m.captured(2);
    auto conhecida = funcoesRecusadas_.constFind(nome);
    if (conhecida == funcoesRecusadas_.cend()) {
      bool recusada = alemDaLeitura.contains(nome);
      if (!recusada) {
        // Overloads share a name, so one withheld from PUBLIC is enough to refuse them all. The
        // answer is stored per name, and later reads calling it cost no further query.
        const Result r = runOnce(QStringLiteral("SELECT COUNT(*) AS n FROM pg_catalog.pg_proc p WHERE p.proname = $1 "
                                                "AND NOT has_function_privilege('public', p.oid, 'EXECUTE')"),
                                 {nome});
        recusada = r.rows.value(0).value(QStringLiteral("n")).toLongLong() > 0;
      }
      conhecida = funcoesRecusadas_.insert(nome, recusada);
    }
    if (*conhecida)
      GuardaDeEscrita::recusarComando(
          QStringLiteral("%1, função de administração do servidor, que nenhuma leitura chama").arg(nome), sql);
  }
}

// The order is fixed: check the names, open a read-only scope, run the text, check the trigger
// settings, undo the scope, then look for session locks. The rows are handed back only when all of
// it passes.
DatabaseConnection::Result PostgreSQLConnection::runComoLeitura(const QString& sql, const QVariantList& args) {
  if (!conn_) throw DatabaseException(notConnectedMessage());
  conferirFuncoesDaLeitura(sql);
  // Taken before the BEGIN below, because desfazer chooses by it between ending its own
  // transaction and returning to the savepoint of an outer one.
  const bool dentro = inTransaction();
  runOnce(dentro ? QStringLiteral("SAVEPOINT balcora_leitura") : QStringLiteral("BEGIN READ ONLY"), {});
  const auto desfazer = [&] {
    if (!dentro) {
      runOnce(QStringLiteral("ROLLBACK"), {});
      return;
    }
    // a savepoint made read only is writable again only by its rollback
    runOnce(QStringLiteral("ROLLBACK TO SAVEPOINT balcora_leitura"), {});
    runOnce(QStringLiteral("RELEASE SAVEPOINT balcora_leitura"), {});
  };
  Result r;
  try {
    if (dentro) runOnce(QStringLiteral("SET LOCAL transaction_read_only = on"), {});
    // Sent as one command even without arguments, so a text cannot end the read-only scope and
    // carry on with a second command after it.
    r = runOnce(sql, args, nullptr, true);
    // a read may still set what the status triggers trust (undone with the rollback below): refused
    const Result ajustes = runOnce(
        QStringLiteral("SELECT current_setting('%1', true) AS s, current_setting('session_replication_role') AS r")
            .arg(QLatin1String(GatilhosMovimentos::kAjustePostgres)),
        {});
    // Must be read before the rollback, which would restore the settings and hide the change.
    // origin is the server's default, under which ordinary triggers fire; a missing row or setting
    // reads as empty text and does not match it. The code balcora-ajuste is this method's own and
    // is recognised in the catch below.
    const DbRow a = ajustes.rows.value(0);
    if (a.value(QStringLiteral("s")).toString() != QString::number(escopoEnviado()) ||
        a.value(QStringLiteral("r")).toString() != QLatin1String("origin"))
      throw DatabaseException(QStringLiteral("ajuste dos gatilhos mudado"), QStringLiteral("balcora-ajuste"));
  } catch (const DatabaseException& e) {
    // The rollback goes first, since an aborted transaction would refuse the lock query. Errors of
    // the cleanup are dropped in favour of the one being handled.
    try {
      desfazer();
      soltarTravasAlheias();
    } catch (const std::exception&) {
    }
    // 25006: the server found it writing
    if (e.codigo() == QLatin1String("25006"))
      GuardaDeEscrita::recusarNaoJulgavel(
          QStringLiteral("o comando não pôde ser lido para conferir o que ele grava, e o servidor não o aceita "
                         "como leitura."),
          sql);
    if (e.codigo() == QLatin1String("balcora-ajuste"))
      GuardaDeEscrita::recusarNaoJulgavel(
          QStringLiteral("o comando muda o que os gatilhos de situação conferem, o que só o próprio sistema faz."),
          sql);
    // 42601 covers ordinary syntax errors too, so the message is checked before the text is
    // refused as several commands.
    if (e.codigo() == QLatin1String("42601") && e.mensagem().contains(QLatin1String("multiple commands")))
      GuardaDeEscrita::recusarNaoJulgavel(
          QStringLiteral("vários comandos num só texto não são executados por esta chamada."), sql);
    throw;
  }
  // Done after a success as well. It frees the transaction-level locks the read took, which
  // pg_advisory_unlock cannot release, before the session's locks are looked for.
  desfazer();
  if (soltarTravasAlheias())
    GuardaDeEscrita::recusarComando(QStringLiteral("trava da sessão tomada numa leitura"), sql);
  return r;
}

// Takes one foreign lock per pass, asks pg_locks again after each release, and returns once none
// is listed. The bound on the passes keeps a lock that never goes away from holding the loop for
// good.
bool PostgreSQLConnection::soltarTravasAlheias() {
  // the structure lock (TravaDaEstrutura's key, one bigint) is the program's own, held across calls
  // while a guard runs; any other outlives the read that took it
  static const QString kAlheias = QStringLiteral(
      "SELECT classid::text::bigint AS a, objid::text::bigint AS b, objsubid AS k, mode = 'ShareLock' AS s "
      "FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() AND granted AND "
      "NOT (classid = 0 AND objid = 7246101 AND objsubid = 1) LIMIT 1");
  bool havia = false;
  // a lock taken n times is released n times
  for (int vez = 0; vez < 10000; ++vez) {
    const DbRows r = runOnce(kAlheias, {}).rows;
    if (r.isEmpty()) return havia;
    havia = true;
    const DbRow& t = r.first();
    // The halves are unsigned in pg_locks, hence 64-bit reads. The bigint key 4294967298 is listed
    // as a = 1, b = 2 and rebuilt as (1 << 32) | 2; an int key of -1 is listed as 4294967295 and
    // cast back to -1.
    const qint64 a = t.value(QStringLiteral("a")).toLongLong();
    const qint64 b = t.value(QStringLiteral("b")).toLongLong();
    // A shared lock is released only by the _shared variant; the plain function would report that
    // it holds no such lock.
    const QString sufixo = t.value(QStringLiteral("s")).toLongLong() ? QStringLiteral("_shared") : QString();
    // one bigint key is split in two halves; two int keys are kept as their bits
    const QString args =
        t.value(QStringLiteral("k")).toLongLong() == 1
            ? QString::number(static_cast<qint64>((static_cast<quint64>(a) << 32) | static_cast<quint64>(b)))
            : QStringLiteral("%1, %2")
                  .arg(static_cast<qint32>(static_cast<quint32>(a)))
                  .arg(static_cast<qint32>(static_cast<quint32>(b)));
    const DbRows solto = runOnce(QStringLiteral("SELECT pg_advisory_unlock%1(%2) AS ok").arg(sufixo, args), {}).rows;
    // False means the session does not hold the lock in that form, so asking again would not help
    // and the loop gives way to the release of them all.
    if (solto.isEmpty() || !solto.first().value(QStringLiteral("ok")).toLongLong()) break;
  }
  // what could not be released one by one goes with all of them
  runOnce(QStringLiteral("SELECT pg_advisory_unlock_all()"), {});
  return true;
}
