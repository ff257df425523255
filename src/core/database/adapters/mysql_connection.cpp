#include "core/database/adapters/mysql_connection.h"

#include "core/database/gatilhos_movimentos.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/interfaces/row_layout.h"
#include "platform/carga_tardia/carga_tardia.h"

#include <mysql.h>

#include <QRegularExpression>

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxCachedStatements = 128;
constexpr unsigned int kBinaryCharset = 63;

QVariant decodeMysql(const MYSQL_FIELD& f, const char* data, unsigned long len) {
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
      return QVariant(QByteArray::fromRawData(data, static_cast<qsizetype>(len)).toLongLong());
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return QVariant(QByteArray::fromRawData(data, static_cast<qsizetype>(len)).toDouble());
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      if (f.charsetnr == kBinaryCharset) return QByteArray(data, static_cast<qsizetype>(len));
      return QString::fromUtf8(data, static_cast<qsizetype>(len));
    default:
      return QString::fromUtf8(data, static_cast<qsizetype>(len));
  }
}

// "Rows matched: 3  Changed: 1  Warnings: 0": SQLite counts matched rows, and so do we.
std::optional<qint64> matchedRows(MYSQL* conn) {
  const char* info = mysql_info(conn);
  if (!info) return std::nullopt;
  static const QRegularExpression re(QStringLiteral(R"(Rows matched:\s*(\d+))"));
  const auto m = re.match(QString::fromLatin1(info));
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLongLong();
}

// A statement after which the server commits the open transaction by itself (a temporary table's
// does not).
bool mudaEstrutura(const QString& sql) {
  static const QRegularExpression re(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP|RENAME|TRUNCATE)\b(?!\s+TEMPORARY\b))"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}

}  // namespace

MySqlConnection::MySqlConnection() : DatabaseConnection(DatabaseType::mysql) {}

MySqlConnection::~MySqlConnection() { close(); }

void MySqlConnection::open(const DatabaseConfiguration& c) {
  std::lock_guard lock(mutex_);
  if (conn_) close();
  MYSQL* conn = mysql_init(nullptr);
  if (!conn) {
    const QString semConexao = CargaTardia::falha("mariadb");
    throw DatabaseException(semConexao.isEmpty() ? QStringLiteral("MySQL: sem memória para a conexão.")
                                                 : QStringLiteral("MySQL: ") + semConexao);
  }
  const unsigned int timeout = 5;
  mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  const QByteArray host = (c.host.isEmpty() ? QStringLiteral("127.0.0.1") : c.host).toUtf8();
  const QByteArray user = (c.username.isEmpty() ? DatabaseConfiguration::defaultUser(c.type) : c.username).toUtf8();
  const QByteArray password = c.password.toUtf8();
  const QByteArray db = c.database.toUtf8();
  if (!mysql_real_connect(conn, host.constData(), user.constData(), password.constData(),
                          db.isEmpty() ? nullptr : db.constData(), static_cast<unsigned int>(c.effectivePort()),
                          nullptr, 0)) {
    const QString msg = QString::fromUtf8(mysql_error(conn));
    const unsigned int code = mysql_errno(conn);
    mysql_close(conn);
    throw DatabaseException(msg, QString::number(code));
  }
  conn_ = conn;
  ajustarSessao();
  estadoDaAbertura_ = estadoDaSessao();
}

void MySqlConnection::ajustarSessao() {
  // Double-quoted names, || concatenation and backslashes taken literally as in SQLite;
  // UTC as SQLite's clock. Each statement reads what was last committed, as on PostgreSQL: a
  // writer that holds a row and then reads it must see the row as the previous writer left it,
  // not as it was when its transaction first read anything (the engine's REPEATABLE READ), or
  // a balance is judged and moved on a figure that is no longer there.
  for (const char* s : {"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',ANSI_QUOTES,PIPES_AS_CONCAT,"
                        "NO_BACKSLASH_ESCAPES')",
                        "SET time_zone = '+00:00'", "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"}) {
    if (mysql_query(conn_, s) != 0) fail(mysql_error(conn_), mysql_errno(conn_));
  }
}

QString MySqlConnection::estadoDaSessao() {
  // the structure lock is the program's own, held by this connection across calls while a guard runs
  const Result r = runText(
      QByteArrayLiteral(
          "SELECT CONCAT_WS('|', @@session.sql_mode, @@session.time_zone, @@session.tx_isolation, "
          "@@session.tx_read_only, @@session.autocommit, @@session.foreign_key_checks, @@session.unique_checks, "
          "@@session.character_set_client, @@session.character_set_connection, @@session.character_set_results, "
          "@@session.collation_connection, (SELECT COUNT(*) FROM information_schema.USER_VARIABLES WHERE "
          "VARIABLE_NAME <> 'balcora_sistema')) AS e, IF(IS_USED_LOCK('balcora_estrutura') <=> CONNECTION_ID(), 0, "
          "RELEASE_ALL_LOCKS()) AS l"),
      Kind::Control);
  const DbRow linha = r.rows.value(0);
  return linha.value(QStringLiteral("e")).toString() + QStringLiteral("|travas=") +
         QString::number(linha.value(QStringLiteral("l")).toLongLong() > 0 ? 1 : 0);
}

void MySqlConnection::refazerSessao() {
  dropStatements();
  forgetSession();
  if (mysql_reset_connection(conn_) != 0 || mysql_set_character_set(conn_, "utf8mb4") != 0)
    fail(mysql_error(conn_), mysql_errno(conn_));
  ajustarSessao();
}

void MySqlConnection::dropStatements() {
  for (MYSQL_STMT* s : std::as_const(statements_)) mysql_stmt_close(s);
  statements_.clear();
}

void MySqlConnection::close() {
  std::lock_guard lock(mutex_);
  dropStatements();
  if (conn_) mysql_close(conn_);
  conn_ = nullptr;
  forgetSchema();
}

bool MySqlConnection::isConnected() const {
  std::lock_guard lock(mutex_);
  return conn_ != nullptr;
}

bool MySqlConnection::engineInTransaction() const {
  return conn_ && (conn_->server_status & SERVER_STATUS_IN_TRANS) != 0;
}

void MySqlConnection::fail(const char* message, unsigned int code) {
  const QString msg = QString::fromUtf8(message);
  // a lost connection invalidates every prepared statement
  if (code == 2006 || code == 2013) {
    dropStatements();
    perderTransacao(QStringLiteral("a conexão com o servidor caiu"));
  } else if (conn_ && engineInTransaction()) {
    // an error reply carries no status: a statement asks whether the failure (a deadlock) rolled
    // the transaction back, so the next one is not run on its own
    mysql_query(conn_, "DO 0");
  }
  throw DatabaseException(msg, QString::number(code));
}

DatabaseConnection::Result MySqlConnection::runText(const QByteArray& sql, Kind kind) {
  if (mysql_real_query(conn_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
    fail(mysql_error(conn_), mysql_errno(conn_));
  }
  Result r;
  MYSQL_RES* res = mysql_store_result(conn_);
  if (res) {
    const unsigned int cols = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    QStringList names;
    for (unsigned int c = 0; c < cols; ++c) names << QString::fromUtf8(fields[c].name);
    const RowLayout layout(std::move(names));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      unsigned long* lens = mysql_fetch_lengths(res);
      r.rows << layout.build([&](int c) { return row[c] ? decodeMysql(fields[c], row[c], lens[c]) : QVariant(); });
    }
    mysql_free_result(res);
  } else if (mysql_field_count(conn_) != 0) {
    fail(mysql_error(conn_), mysql_errno(conn_));
  }
  r.affected = static_cast<qint64>(mysql_affected_rows(conn_));
  if (r.affected < 0) r.affected = 0;
  if (kind == Kind::Update) r.affected = matchedRows(conn_).value_or(r.affected);
  r.insertId = static_cast<qint64>(mysql_insert_id(conn_));
  return r;
}

MYSQL_STMT* MySqlConnection::prepared(const QByteArray& sql) {
  if (auto it = statements_.constFind(sql); it != statements_.cend()) return *it;
  if (statements_.size() >= kMaxCachedStatements) dropStatements();
  MYSQL_STMT* st = mysql_stmt_init(conn_);
  if (!st) fail(mysql_error(conn_), mysql_errno(conn_));
  if (mysql_stmt_prepare(st, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
    const QString msg = QString::fromUtf8(mysql_stmt_error(st));
    const unsigned int code = mysql_stmt_errno(st);
    mysql_stmt_close(st);
    if (code == 2006 || code == 2013) dropStatements();
    throw DatabaseException(msg, QString::number(code));
  }
  statements_.insert(sql, st);
  return st;
}

// A kept statement whose result changed shape since it was prepared (another terminal added
// a column to its table): the server re-prepares it, the client's result buffers no longer
// match, and the statement must be prepared afresh.
constexpr unsigned int kNewStatementMetadata = 2057;

DatabaseConnection::Result MySqlConnection::runPrepared(const QByteArray& sql, const QVariantList& args, Kind kind,
                                                        bool segunda) {
  MYSQL_STMT* st = prepared(sql);
  const int n = static_cast<int>(args.size());
  if (static_cast<int>(mysql_stmt_param_count(st)) != n) {
    throw DatabaseException(QStringLiteral("Número de argumentos (%1) diferente do número de parâmetros (%2).")
                                .arg(n)
                                .arg(mysql_stmt_param_count(st)));
  }
  std::vector<MYSQL_BIND> binds(n);
  std::vector<QByteArray> buffers(n);
  std::vector<long long> ints(n);
  std::vector<double> reals(n);
  std::memset(binds.data(), 0, sizeof(MYSQL_BIND) * binds.size());
  for (int i = 0; i < n; ++i) {
    const QVariant& a = args.at(i);
    MYSQL_BIND& b = binds[i];
    if (!a.isValid() || a.isNull()) {
      b.buffer_type = MYSQL_TYPE_NULL;
      continue;
    }
    switch (a.metaType().id()) {
      case QMetaType::LongLong:
        ints[i] = a.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &ints[i];
        break;
      case QMetaType::Double:
        reals[i] = a.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &reals[i];
        break;
      case QMetaType::QByteArray:
        buffers[i] = a.toByteArray();
        b.buffer_type = MYSQL_TYPE_BLOB;
        b.buffer = buffers[i].data();
        b.buffer_length = static_cast<unsigned long>(buffers[i].size());
        break;
      default:
        buffers[i] = a.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = buffers[i].data();
        b.buffer_length = static_cast<unsigned long>(buffers[i].size());
    }
  }
  if (n > 0 && mysql_stmt_bind_param(st, binds.data()) != 0) fail(mysql_stmt_error(st), mysql_stmt_errno(st));
  if (mysql_stmt_execute(st) != 0) {
    const QByteArray msg = mysql_stmt_error(st);
    const unsigned int code = mysql_stmt_errno(st);
    if (code == kNewStatementMetadata && !segunda) {
      // only a result's shape changes: a query, which running again changes nothing
      mysql_stmt_free_result(st);
      statements_.remove(sql);
      mysql_stmt_close(st);
      return runPrepared(sql, args, kind, true);
    }
    fail(msg.constData(), code);
  }

  Result r;
  MYSQL_RES* meta = mysql_stmt_result_metadata(st);
  if (meta) {
    // a failed read leaves no result pending on the connection ("Commands out of sync")
    auto falhaDeLeitura = [&]() -> Result {
      const QByteArray msg = mysql_stmt_error(st);
      const unsigned int code = mysql_stmt_errno(st);
      mysql_free_result(meta);
      mysql_stmt_free_result(st);
      if (code == kNewStatementMetadata && !segunda) {
        // a query: running it again changes nothing
        statements_.remove(sql);
        mysql_stmt_close(st);
        return runPrepared(sql, args, kind, true);
      }
      fail(msg.constData(), code);
    };
    if (mysql_stmt_store_result(st) != 0) return falhaDeLeitura();
    const unsigned int cols = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    std::vector<MYSQL_BIND> out(cols);
    std::vector<QByteArray> data(cols);
    std::vector<unsigned long> lens(cols);
    std::vector<my_bool> nulls(cols);
    std::memset(out.data(), 0, sizeof(MYSQL_BIND) * out.size());
    QStringList names;
    for (unsigned int c = 0; c < cols; ++c) {
      names << QString::fromUtf8(fields[c].name);
      data[c].resize(256);
      out[c].buffer_type = fields[c].charsetnr == kBinaryCharset ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
      out[c].buffer = data[c].data();
      out[c].buffer_length = static_cast<unsigned long>(data[c].size());
      out[c].length = &lens[c];
      out[c].is_null = &nulls[c];
    }
    const RowLayout layout(std::move(names));
    if (mysql_stmt_bind_result(st, out.data()) != 0) return falhaDeLeitura();
    for (;;) {
      const int rc = mysql_stmt_fetch(st);
      if (rc == MYSQL_NO_DATA) break;
      if (rc == 1) return falhaDeLeitura();
      r.rows << layout.build([&](int c) {
        if (nulls[c]) return QVariant();
        if (lens[c] > out[c].buffer_length) {
          // longer than the buffer: fetch the whole value of this column
          QByteArray big(static_cast<qsizetype>(lens[c]), '\0');
          MYSQL_BIND one;
          std::memset(&one, 0, sizeof one);
          one.buffer_type = out[c].buffer_type;
          one.buffer = big.data();
          one.buffer_length = lens[c];
          mysql_stmt_fetch_column(st, &one, static_cast<unsigned int>(c), 0);
          return decodeMysql(fields[c], big.constData(), lens[c]);
        }
        return decodeMysql(fields[c], data[c].constData(), lens[c]);
      });
    }
    mysql_stmt_free_result(st);
    mysql_free_result(meta);
  }
  r.affected = static_cast<qint64>(mysql_stmt_affected_rows(st));
  if (r.affected < 0) r.affected = 0;
  if (kind == Kind::Update) r.affected = matchedRows(conn_).value_or(r.affected);
  r.insertId = static_cast<qint64>(mysql_stmt_insert_id(st));
  return r;
}

DatabaseConnection::Result MySqlConnection::runEngine(const QString& sql, const QVariantList& args, Kind kind) {
  if (!conn_) throw DatabaseException(notConnectedMessage());
  // the server commits the open transaction before a change of structure: what the act wrote
  // so far would stay whatever happens to the rest
  if (kind != Kind::Control && engineInTransaction() && mudaEstrutura(sql))
    throw DatabaseException(QStringLiteral("Mudança de estrutura recusada no meio de uma gravação: no MariaDB ela "
                                           "gravaria pela metade o que está em andamento."),
                            QStringLiteral("ESTRUTURA_NA_TRANSACAO"));
  const QByteArray text = sql.toUtf8();
  if (args.isEmpty()) return runText(text, kind);
  return runPrepared(text, args, kind);
}

namespace {

// The words by which a MariaDB read reaches the server's files (SELECT … INTO OUTFILE/DUMPFILE,
// LOAD_FILE): the FILE privilege is the server's only gate, and a READ ONLY transaction binds
// tables alone. The whole text is read, quotes and comments too: where a quote ends depends on the
// session's mode, and a comment may be one the server runs.
void recusarArquivosDoServidor(const QString& sql) {
  static const QRegularExpression palavra(
      QStringLiteral(R"((?<![A-Za-z0-9_$])(OUTFILE|DUMPFILE|LOAD_FILE)(?![A-Za-z0-9_$]))"),
      QRegularExpression::CaseInsensitiveOption);
  if (const QRegularExpressionMatch m = palavra.match(sql); m.hasMatch())
    GuardaDeEscrita::recusarComando(
        QStringLiteral("%1, que lê ou grava arquivos no servidor").arg(m.captured(1).toUpper()), sql);
}

}  // namespace

DatabaseConnection::Result MySqlConnection::runComoLeitura(const QString& sql, const QVariantList& args) {
  if (!conn_) throw DatabaseException(notConnectedMessage());
  recusarArquivosDoServidor(sql);
  const QString naoLido = QStringLiteral("o comando não pôde ser lido para conferir o que ele grava");
  if (inTransaction())
    GuardaDeEscrita::recusarNaoJulgavel(naoLido + QStringLiteral(", e numa transação aberta o servidor não o roda "
                                                                 "como só leitura."),
                                        sql);
  runText(QByteArrayLiteral("SET SESSION TRANSACTION READ ONLY"), Kind::Control);
  const auto desfazer = [&] {
    // what the triggers read is told again before the next statement, whatever the text set
    forgetSession();
    runText(QByteArrayLiteral("ROLLBACK"), Kind::Control);
    runText(QByteArrayLiteral("SET SESSION TRANSACTION READ WRITE"), Kind::Control);
  };
  Result r;
  try {
    runText(QByteArrayLiteral("START TRANSACTION READ ONLY"), Kind::Control);
    const QByteArray text = sql.toUtf8();
    r = args.isEmpty() ? runText(text, Kind::Query) : runPrepared(text, args, Kind::Query);
    // a read may still set the variable the status triggers trust (told again below): refused
    const QVariant v =
        runText(QByteArrayLiteral("SELECT ") + GatilhosMovimentos::kVariavelMariaDb + QByteArrayLiteral(" AS s"),
                Kind::Query)
            .rows.value(0)
            .value(QStringLiteral("s"));
    if (v.isNull() || v.toString() != QString::number(escopoEnviado()))
      throw DatabaseException(QStringLiteral("variável dos gatilhos mudada"), QStringLiteral("balcora-variavel"));
  } catch (const DatabaseException& e) {
    try {
      desfazer();
      if (estadoDaSessao() != estadoDaAbertura_) refazerSessao();
    } catch (const std::exception&) {
    }
    // 1792: the server found it writing
    if (e.codigo() == QLatin1String("balcora-variavel"))
      GuardaDeEscrita::recusarNaoJulgavel(
          QStringLiteral("o comando muda o que os gatilhos de situação conferem, o que só o próprio sistema faz."),
          sql);
    if (e.codigo() == QLatin1String("1792"))
      GuardaDeEscrita::recusarNaoJulgavel(naoLido + QStringLiteral(", e o servidor não o aceita como leitura."), sql);
    throw;
  }
  desfazer();
  // what the read left behind on the session (a variable, a lock, a setting) is refused and undone
  if (estadoDaSessao() != estadoDaAbertura_) {
    try {
      refazerSessao();
    } catch (const std::exception&) {
    }
    GuardaDeEscrita::recusarComando(QStringLiteral("mudança da sessão do servidor numa leitura"), sql);
  }
  return r;
}
