#include "core/database/adapters/database_connection.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/sqlite/juiz_sqlite.h"
#include "core/database/trilha_do_ato.h"
#include "core/utils/log.h"

#include <QRegularExpression>

// The executor a connection hands out: every call runs on the connection, inside the
// transaction that is open on it, if any.
class ConnectionExecutor : public DatabaseTransaction {
 public:
  explicit ConnectionExecutor(DatabaseConnection& c) : c_(c) {}
  DbRows rawQuery(const QString& sql, const QVariantList& args) override { return c_.rawQuery(sql, args); }
  qint64 rawInsert(const QString& sql, const QVariantList& args) override { return c_.rawInsert(sql, args); }
  int rawUpdate(const QString& sql, const QVariantList& args) override { return c_.rawUpdate(sql, args); }
  void execute(const QString& sql, const QVariantList& args) override { c_.execute(sql, args); }
  void nested(const std::function<void(DatabaseTransaction&)>& work) override { c_.nested(work); }
  bool transacaoAberta() override { return c_.transacaoAberta(); }

 private:
  DatabaseConnection& c_;
};

DatabaseConnection::DatabaseConnection(DatabaseType type)
    : type_(type), direct_(std::make_unique<ConnectionExecutor>(*this)), juiz_(std::make_unique<JuizEmMemoria>()) {}

DatabaseConnection::~DatabaseConnection() = default;

QString DatabaseConnection::notConnectedMessage() const {
  return QStringLiteral("%1 não está conectado. Chame open() antes de executar operações.")
      .arg(DatabaseTypes::displayName(type_));
}

DatabaseExecutor& DatabaseConnection::executor() { return *direct_; }

void DatabaseConnection::forgetSchema() {
  juiz_->esquecer();
  keyCache_.clear();
  colunasCache_.clear();
  tabelasVistas_.clear();
  forgetSession();
}

void DatabaseConnection::sendScope() {
  if (type_ != DatabaseType::postgresql && type_ != DatabaseType::mysql) return;
  const int sistema = EscopoDeOperacao::sistemaAberto() ? 1 : 0;
  if (sistema == escopoEnviado_) return;
  runControl(type_ == DatabaseType::postgresql
                 ? QStringLiteral("SET %1 = '%2'").arg(QLatin1String(GatilhosMovimentos::kAjustePostgres)).arg(sistema)
                 : QStringLiteral("SET %1 = %2").arg(QLatin1String(GatilhosMovimentos::kVariavelMariaDb)).arg(sistema));
  escopoEnviado_ = sistema;
}

void DatabaseConnection::runControl(const QString& sql) { runEngine(sql, {}, Kind::Control); }

namespace {
const QRegularExpression& pragmaRe() {
  static const QRegularExpression re(QStringLiteral(R"(^\s*PRAGMA\b)"), QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& tableInfoRe() {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*PRAGMA\s+table_info\s*\(\s*['"`\[]?([^'"`\]\)\s]+)['"`\]]?\s*\)\s*;?\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}
// The executor's question whether a table exists.
const QRegularExpression& existeTabelaRe() {
  static const QRegularExpression re(
      QStringLiteral(
          R"(^\s*SELECT\s+COUNT\(\*\)\s+FROM\s+sqlite_master\s+WHERE\s+type\s*=\s*'table'\s+AND\s+name\s*=\s*\?\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}
// The dialect's normal form of a row, changed where it stands: the engines hand over texts,
// whole numbers, doubles and bytes already, which stay as they are without a copy.
void normalizarNoLugar(DbRow& row) {
  for (auto it = row.begin(); it != row.end(); ++it) {
    const QVariant& v = it.value();
    switch (v.metaType().id()) {
      case QMetaType::UnknownType:
      case QMetaType::QString:
      case QMetaType::QByteArray:
      case QMetaType::LongLong:
      case QMetaType::Double:
        if (v.isValid() && v.isNull()) it.value() = QVariant();
        break;
      default:
        it.value() = DatabaseDialect::normalizeValue(v);
    }
  }
}
// What MariaDB runs and SQLite's parse reads as a comment: a comment it executes (/*! */, /*M! */),
// and "--" with no space after it, which it takes for two minus signs
const QRegularExpression& comentarioDoMariaDbRe() {
  static const QRegularExpression re(QStringLiteral(R"(/\*M?!|--[^\s])"));
  return re;
}
// The first word of a text, past the whitespace, comments and parentheses before it.
QString primeiraPalavra(const QString& sql) {
  qsizetype i = 0;
  const qsizetype n = sql.size();
  for (;;) {
    while (i < n && (sql.at(i).isSpace() || sql.at(i) == u'(')) ++i;
    if (sql.mid(i, 2) == QLatin1String("--")) {
      while (i < n && sql.at(i) != u'\n') ++i;
    } else if (sql.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype fim = sql.indexOf(QLatin1String("*/"), i + 2);
      i = fim < 0 ? n : fim + 2;
    } else if (i < n && sql.at(i) == u'#') {
      // MariaDB's own line comment
      while (i < n && sql.at(i) != u'\n') ++i;
    } else {
      break;
    }
  }
  qsizetype fim = i;
  while (fim < n && (sql.at(fim).isLetter() || sql.at(fim) == u'_')) ++fim;
  return sql.mid(i, fim - i).toUpper();
}

// What the server's read call runs: a question, never a setting, a lock, a prepared statement or a
// procedure, whatever the server would let a read-only transaction do.
bool perguntaDoServidor(const QString& palavra) {
  for (const char* p : {"SELECT", "WITH", "SHOW", "VALUES", "TABLE", "DESCRIBE", "DESC", "EXPLAIN"})
    if (palavra == QLatin1String(p)) return true;
  return false;
}

const QRegularExpression& ddlRe() {
  static const QRegularExpression re(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP)\b)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}
}  // namespace

bool DatabaseConnection::julgar(const QString& sql, Kind kind) {
  if (EscopoDeOperacao::sistemaAberto()) return false;
  // a SET, a lock, a prepared statement would outlive the call: the server's read call runs questions only
  const auto comoLeitura = [&sql] {
    if (const QString palavra = primeiraPalavra(sql); !perguntaDoServidor(palavra))
      GuardaDeEscrita::recusarComando(palavra.isEmpty() ? QStringLiteral("comando do servidor") : palavra, sql);
    return true;
  };
  if (type_ == DatabaseType::mysql && comentarioDoMariaDbRe().match(sql).hasMatch()) {
    if (kind == Kind::Query) return comoLeitura();
    GuardaDeEscrita::recusarNaoJulgavel(
        QStringLiteral("o comando traz um comentário que o servidor executa, e não pôde ser conferido."), sql);
  }
  const GuardaDeEscrita::Juizo& juizo = juiz_->julgar(sql, [this](const QString& tabela, bool renovar) {
    if (renovar) colunasCache_.remove(tabela);
    QList<JuizEmMemoria::Coluna> colunas;
    for (const DbRow& c : colunasNoServidor(tabela))
      colunas << JuizEmMemoria::Coluna{c.value(QStringLiteral("name")).toString(),
                                       c.value(QStringLiteral("pk")).toLongLong() > 0};
    return colunas;
  });
  // what SQLite cannot prepare (the server's own terms, a question to its catalogue) is a read only
  // where the server says so: sent by a read call, it runs where the server refuses any write
  if (!juizo.naoJulgavel.isEmpty() && !juizo.variosComandos) {
    // a change of structure in the server's terms: the program's own only, whatever the call
    if (const QRegularExpressionMatch ddl = ddlRe().match(sql); ddl.hasMatch()) {
      if (EscopoDeOperacao::estruturaAberta()) return false;
      GuardaDeEscrita::recusarEstrutura(QStringLiteral("comando %1").arg(ddl.captured(1).toUpper()), sql);
    }
    if (kind == Kind::Query) return comoLeitura();
  }
  GuardaDeEscrita::conferir(juizo, sql);
  return false;
}

DatabaseConnection::Result DatabaseConnection::runComoLeitura(const QString& sql, const QVariantList&) {
  GuardaDeEscrita::recusarNaoJulgavel(QStringLiteral("o comando não pôde ser lido para conferir o que ele grava."),
                                      sql);
}

DbRows DatabaseConnection::colunasNoServidor(const QString& tabela) {
  const QString chave = tabela.toLower();
  if (auto it = colunasCache_.constFind(chave); it != colunasCache_.cend()) return *it;
  const DialectQuery info = dialect().getTableInfoQuery(tabela);
  Result r = runEngine(traduzido(info.sql), dialect().formatArguments(info.args), Kind::Query);
  for (DbRow& row : r.rows) normalizarNoLugar(row);
  // a table without columns does not exist yet: asked again next time
  if (!r.rows.isEmpty()) colunasCache_.insert(chave, r.rows);
  return r.rows;
}

DatabaseConnection::Result DatabaseConnection::run(const QString& sql, const QVariantList& args, Kind kind) {
  std::lock_guard lock(mutex_);
  if (!isConnected()) throw DatabaseException(notConnectedMessage());
  conferirTransacao();
  const std::size_t marca = GuardaDeEscrita::Trilha::marca();
  const bool soLeitura = julgar(sql, kind);
  if (!inTransaction() && GuardaDeEscrita::Trilha::atoEscreveuDesde(marca)) {
    // a user's act writing outside a transaction: judged again inside one, so the write and the
    // act's audit row commit together
    GuardaDeEscrita::Trilha::voltar(marca);
    Result r;
    transaction([&](DatabaseTransaction&) { r = run(sql, args, kind); });
    return r;
  }
  sendScope();
  const DatabaseDialect& d = dialect();
  if (soLeitura) {
    Result r = runComoLeitura(traduzido(sql), d.formatArguments(args));
    for (DbRow& row : r.rows) normalizarNoLugar(row);
    return r;
  }
  if (type_ != DatabaseType::sqlite && pragmaRe().match(sql).hasMatch()) {
    // PRAGMAs mean nothing to a server; table_info is answered from the catalogue
    const auto m = tableInfoRe().match(sql);
    if (!m.hasMatch() || kind != Kind::Query) return {};
    return Result{colunasNoServidor(m.captured(1))};
  }
  const bool perguntaTabela = type_ != DatabaseType::sqlite && kind == Kind::Query && args.size() == 1 &&
                              existeTabelaRe().match(sql).hasMatch();
  if (perguntaTabela && tabelasVistas_.contains(args.first().toString().toLower()))
    return Result{DbRows{DbRow{{QStringLiteral("COUNT(*)"), QVariant(qlonglong(1))}}}};
  if (!nativeReplace() && type_ != DatabaseType::sqlite) {
    if (auto st = SqlText::parseInsert(sql); st && st->orAction == QLatin1String("REPLACE"))
      return runReplace(*st, args);
  }
  if (ddlRe().match(sql).hasMatch()) forgetSchema();
  Result r = runEngine(traduzido(sql), d.formatArguments(args), kind);
  for (DbRow& row : r.rows) normalizarNoLugar(row);
  // only a table seen to exist is remembered: one created later is asked about again
  if (perguntaTabela && !r.rows.isEmpty() && !r.rows.first().isEmpty() && r.rows.first().first().toLongLong() > 0)
    tabelasVistas_.insert(args.first().toString().toLower());
  return r;
}

QString DatabaseConnection::traduzido(const QString& sql) {
  if (auto it = traducoes_.constFind(sql); it != traducoes_.cend()) return *it;
  // statements with their values spliced in would fill it without end: start over
  if (traducoes_.size() >= 4096) traducoes_.clear();
  const QString t = dialect().translateSql(sql);
  traducoes_.insert(sql, t);
  return t;
}

QList<QStringList> DatabaseConnection::uniqueKeys(const QString& table) {
  if (auto it = keyCache_.constFind(table); it != keyCache_.cend()) return *it;
  const DialectQuery q = dialect().getUniqueKeysQuery(table);
  const Result r = runEngine(traduzido(q.sql), dialect().formatArguments(q.args), Kind::Query);
  QList<QStringList> keys;
  QString current;
  for (const DbRow& row : r.rows) {
    const QString name = row.value(QStringLiteral("key_name")).toString();
    if (name != current || keys.isEmpty()) {
      keys.append(QStringList());
      current = name;
    }
    keys.last() << row.value(QStringLiteral("column_name")).toString();
  }
  keyCache_.insert(table, keys);
  return keys;
}

// SQLite's INSERT OR REPLACE: the rows that clash with the new one on the primary key or
// on any unique key are deleted, then the row is inserted, all or nothing.
DatabaseConnection::Result DatabaseConnection::runReplace(const SqlText::InsertStatement& st,
                                                          const QVariantList& args) {
  const DatabaseDialect& d = dialect();
  const QList<QStringList> keys = uniqueKeys(st.table);
  QStringList lowerCols;
  for (const QString& c : st.columns) lowerCols << c.toLower();

  const QString sp = QStringLiteral("balcora_replace_%1").arg(++savepointSeq_);
  const bool outer = !inTransaction();
  runControl(outer ? beginSql() : savepointSql(sp));
  Result total;
  try {
    int argPos = 0;
    for (const QStringList& row : st.rows) {
      QList<QVariantList> exprArgs;
      for (const QString& expr : row) {
        const int n = SqlText::countPlaceholders(expr);
        exprArgs << args.mid(argPos, n);
        argPos += n;
      }
      for (const QStringList& key : keys) {
        QStringList conds;
        QVariantList condArgs;
        bool complete = !key.isEmpty();
        for (const QString& k : key) {
          const int idx = lowerCols.indexOf(k.toLower());
          if (idx < 0 || idx >= row.size()) {
            complete = false;
            break;
          }
          conds << d.quoteIdentifier(k) + QStringLiteral(" = ") + row.at(idx);
          condArgs += exprArgs.at(idx);
        }
        if (!complete) continue;
        const QString del = QStringLiteral("DELETE FROM ") + d.quoteIdentifier(st.table) + QStringLiteral(" WHERE ") +
                            conds.join(QStringLiteral(" AND "));
        runEngine(traduzido(del), d.formatArguments(condArgs), Kind::Update);
      }
      QStringList cols;
      for (const QString& c : st.columns) cols << d.quoteIdentifier(c);
      QString ins = QStringLiteral("INSERT INTO ") + d.quoteIdentifier(st.table);
      if (!cols.isEmpty()) ins += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
      ins += QStringLiteral(" VALUES (") + row.join(QStringLiteral(", ")) + QLatin1Char(')');
      if (!st.tail.isEmpty()) ins += QLatin1Char(' ') + st.tail;
      QVariantList rowArgs;
      for (const QVariantList& a : exprArgs) rowArgs += a;
      const Result r = runEngine(traduzido(ins), d.formatArguments(rowArgs), Kind::Insert);
      total.affected += r.affected;
      if (r.insertId) total.insertId = r.insertId;
      total.rows += r.rows;
    }
    if (outer) {
      runControl(commitSql());
    } else {
      const QString rel = releaseSql(sp);
      if (!rel.isEmpty()) runControl(rel);
    }
  } catch (...) {
    forgetSession();
    try {
      runControl(outer ? rollbackSql() : rollbackToSql(sp));
    } catch (...) {
    }
    throw;
  }
  return total;
}

void DatabaseConnection::execute(const QString& sql, const QVariantList& args) { run(sql, args, Kind::Execute); }

DbRows DatabaseConnection::rawQuery(const QString& sql, const QVariantList& args) {
  return run(sql, args, Kind::Query).rows;
}

qint64 DatabaseConnection::rawInsert(const QString& sql, const QVariantList& args) {
  const Result r = run(sql, args, Kind::Insert);
  return r.insertId ? r.insertId : r.affected;
}

int DatabaseConnection::rawUpdate(const QString& sql, const QVariantList& args) {
  return static_cast<int>(run(sql, args, Kind::Update).affected);
}

DbRows DatabaseConnection::query(const QString& table, const QueryOptions& options) {
  return direct_->query(table, options);
}

qint64 DatabaseConnection::insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict) {
  return direct_->insert(table, values, conflict);
}

int DatabaseConnection::update(const QString& table, const QVariantMap& values, const QString& where,
                               const QVariantList& whereArgs) {
  return direct_->update(table, values, where, whereArgs);
}

int DatabaseConnection::remove(const QString& table, const QString& where, const QVariantList& whereArgs) {
  return direct_->remove(table, where, whereArgs);
}

bool DatabaseConnection::transacaoAberta() const {
  std::lock_guard lock(mutex_);
  return isConnected() && inTransaction();
}

bool DatabaseConnection::engineInTransaction() const { return txDepth_ > 0; }

void DatabaseConnection::perderTransacao(const QString& motivo) {
  if (txDepth_ > 0 && perdida_.isEmpty()) perdida_ = motivo;
}

void DatabaseConnection::conferirTransacao() {
  if (txDepth_ == 0) return;
  // a statement that committed the transaction on its own, or the server's rollback of it: what
  // follows would run, and stay, on its own
  if (perdida_.isEmpty() && !engineInTransaction())
    perdida_ = QStringLiteral("o servidor encerrou a transação antes do fim");
  if (!perdida_.isEmpty())
    throw DatabaseException(
        QStringLiteral("A gravação foi interrompida (%1). Nada mais dela é gravado; confira e tente novamente.")
            .arg(perdida_),
        QStringLiteral("TRANSACAO_PERDIDA"));
}

void DatabaseConnection::transaction(const std::function<void(DatabaseTransaction&)>& work) {
  std::lock_guard lock(mutex_);
  if (!isConnected()) throw DatabaseException(notConnectedMessage());
  if (txDepth_ > 0 || inTransaction()) {
    // the same thread already inside a transaction: join it as a savepoint
    nested(work);
    return;
  }
  GuardaDeEscrita::Trilha::descartar();
  perdida_.clear();
  runControl(beginSql());
  txDepth_ = 1;
  try {
    work(*direct_);
    TrilhaDoAto::escrever(*direct_);
    // a savepoint that could not be released, or a transaction the engine ended meanwhile, is
    // never committed as if whole
    conferirTransacao();
    runControl(commitSql());
    txDepth_ = 0;
    TrilhaDoAto::confirmada();
  } catch (...) {
    txDepth_ = 0;
    perdida_.clear();
    GuardaDeEscrita::Trilha::descartar();
    TrilhaDoAto::desfeita();
    forgetSession();
    try {
      runControl(rollbackSql());
    } catch (...) {
    }
    throw;
  }
}

void DatabaseConnection::nested(const std::function<void(DatabaseTransaction&)>& work) {
  std::lock_guard lock(mutex_);
  if (txDepth_ == 0 && !inTransaction()) {
    transaction(work);
    return;
  }
  conferirTransacao();
  const QString sp = QStringLiteral("balcora_sp_%1").arg(++savepointSeq_);
  const std::size_t marca = GuardaDeEscrita::Trilha::marca();
  const int profundidade = txDepth_;
  runControl(savepointSql(sp));
  txDepth_ = profundidade + 1;
  try {
    work(*direct_);
  } catch (...) {
    txDepth_ = profundidade;
    GuardaDeEscrita::Trilha::voltar(marca);
    forgetSession();
    try {
      runControl(rollbackToSql(sp));
      const QString rel = releaseSql(sp);
      if (!rel.isEmpty()) runControl(rel);
    } catch (...) {
      // the savepoint is gone with what it kept: the transaction around it cannot be committed whole
      perderTransacao(QStringLiteral("um ponto de salvamento se perdeu no servidor"));
    }
    throw;
  }
  txDepth_ = profundidade;
  const QString rel = releaseSql(sp);
  if (rel.isEmpty()) return;
  try {
    runControl(rel);
  } catch (const std::exception& e) {
    // the savepoint the engine no longer holds was ended by something that ended the work inside it
    Log::warn(QStringLiteral("[DB] Ponto de salvamento %1 não liberado: ").arg(sp) + QString::fromUtf8(e.what()));
    perderTransacao(QStringLiteral("um ponto de salvamento se perdeu no servidor"));
    conferirTransacao();
  }
}
