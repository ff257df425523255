#include "core/database/sqlite/sqlite_database.h"

#include "core/database/colunas_conhecidas.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/trilha_do_ato.h"

#include "core/database/interfaces/row_layout.h"
#include "core/database/sqlite/juiz_sqlite.h"
#include "core/database/sqlite/sqlite_column_add.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/database/sqlite/sqlite_movimentos.h"
#include "core/database/sqlite/sqlite_texto_dobrado.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QVarLengthArray>

#include <atomic>
#include <cstdio>
#include <list>
#include <optional>

namespace {

// A text that creates, alters or drops something: the layouts learned before may be gone.
bool mudaEstrutura(const QString& sql) {
  static const QRegularExpression re(QStringLiteral(R"(\b(CREATE|ALTER|DROP)\s)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}

constexpr int kStatementCacheSize = 128;

QString sqliteErrorText(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}

[[noreturn]] void fail(sqlite3* db, int rc, const QString& sql = {}) {
  const int ext = db ? sqlite3_extended_errcode(db) : rc;
  QString message = sqliteErrorText(db, rc);
  if (!sql.isEmpty()) message += QStringLiteral(" (SQL: %1)").arg(sql.left(300));
  throw DatabaseException(message, QStringLiteral("SQLITE_%1").arg(ext));
}

// The bytes of a bound text or blob, held by the caller until the statement is done with them
// (bound without a copy of their own).
using BytesVinculados = QVarLengthArray<QByteArray, 32>;

void bindValue(sqlite3* db, sqlite3_stmt* st, int index, const QVariant& v, const QString& sql,
               BytesVinculados& bytes) {
  const auto texto = [&](QByteArray t) {
    bytes.append(std::move(t));
    const QByteArray& b = bytes.last();
    return sqlite3_bind_text64(st, index, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_STATIC,
                               SQLITE_UTF8);
  };
  int rc = SQLITE_OK;
  if (!v.isValid() || v.isNull()) {
    rc = sqlite3_bind_null(st, index);
  } else {
    switch (v.typeId()) {
      case QMetaType::Bool:
        rc = sqlite3_bind_int64(st, index, v.toBool() ? 1 : 0);
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
        rc = sqlite3_bind_int64(st, index, v.toLongLong());
        break;
      case QMetaType::ULong:
      case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(st, index, static_cast<sqlite3_int64>(v.toULongLong()));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        rc = sqlite3_bind_double(st, index, v.toDouble());
        break;
      case QMetaType::QByteArray: {
        bytes.append(v.toByteArray());
        const QByteArray& b = bytes.last();
        rc = sqlite3_bind_blob64(st, index, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_STATIC);
        break;
      }
      case QMetaType::QDateTime: {
        rc = texto(v.toDateTime().toUTC().toString(Qt::ISODateWithMs).toUtf8());
        break;
      }
      case QMetaType::QDate: {
        rc = texto(v.toDate().toString(Qt::ISODate).toUtf8());
        break;
      }
      default: {
        rc = texto(v.toString().toUtf8());
        break;
      }
    }
  }
  if (rc != SQLITE_OK) fail(db, rc, sql);
}

// A statement's arguments bound for one run; its bindings are cleared when it is left, so no
// cached statement keeps pointers to bytes that are gone.
class Vinculos {
 public:
  explicit Vinculos(sqlite3_stmt* st) : st_(st) {}
  ~Vinculos() { sqlite3_clear_bindings(st_); }
  Vinculos(const Vinculos&) = delete;
  Vinculos& operator=(const Vinculos&) = delete;

  void ligar(sqlite3* db, const QVariantList& args, const QString& sql) {
    bytes_.reserve(args.size());
    for (int i = 0; i < args.size(); ++i) bindValue(db, st_, i + 1, args[i], sql, bytes_);
  }

 private:
  sqlite3_stmt* st_;
  BytesVinculados bytes_;
};

QVariant columnValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
      return QVariant(
          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(st, i);
      return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, i)));
    }
    default:
      return QVariant();
  }
}

}  // namespace

// Prepared statements kept by their SQL text, least recently used dropped first, each with what
// the engine named of it when it prepared it (the write guard's facts: a look-up, not a parse).
class SqliteDatabase::Impl {
 public:
  explicit Impl(sqlite3* db) : db_(db), juiz_(db) {}
  ~Impl() { clear(); }

  struct Preparado {
    sqlite3_stmt* st;
    const GuardaDeEscrita::Juizo* juizo;
  };

  // A prepared statement, reset; its bindings were cleared by its last user. The cache keeps
  // ownership.
  Preparado statement(const QString& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      sqlite3_stmt* st = it->second->st;
      sqlite3_reset(st);
      return {st, &it->second->juizo};
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    GuardaDeEscrita::Juizo juizo;
    const int rc = juiz_.preparar(utf8, SQLITE_PREPARE_PERSISTENT, &st, juizo);
    if (rc != SQLITE_OK) {
      // a command the judge denied while it was prepared: the guard's refusal, not the engine's error
      if (!juizo.comando.isEmpty()) GuardaDeEscrita::conferir(juizo, sql);
      fail(db_, rc, sql);
    }
    if (!st) throw DatabaseException(QStringLiteral("Comando SQL vazio."));
    order_.push_front(Entry{sql, st, std::move(juizo), {}, std::nullopt});
    cache_[sql] = order_.begin();
    if (static_cast<int>(order_.size()) > kStatementCacheSize) {
      auto last = std::prev(order_.end());
      sqlite3_finalize(last->st);
      cache_.erase(last->sql);
      order_.pop_back();
    }
    return {st, &order_.begin()->juizo};
  }

  // Drops the statement of `sql` (prepared again, and judged again, on its next use).
  void forget(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) return;
    sqlite3_finalize(it->second->st);
    order_.erase(it->second);
    cache_.erase(it);
  }

  JuizSqlite& juiz() { return juiz_; }

  // The row layout of the statement `statement` just returned, kept beside it: a wide select
  // would otherwise convert and sort its column names on every call. SQLite prepares a
  // statement again when the schema changes ("SELECT *" may gain columns), so the names are
  // compared each time and the layout rebuilt when they differ.
  const RowLayout& layoutOf(sqlite3_stmt* st) {
    Entry& e = *order_.begin();
    if (e.st != st) throw DatabaseException(QStringLiteral("Comando SQL fora do cache."));
    const int columns = sqlite3_column_count(st);
    bool igual = e.layout && e.names.size() == columns;
    for (int i = 0; igual && i < columns; ++i) igual = e.names.at(i) == sqlite3_column_name(st, i);
    if (!igual) {
      e.names.clear();
      QStringList names;
      names.reserve(columns);
      for (int i = 0; i < columns; ++i) {
        e.names << QByteArray(sqlite3_column_name(st, i));
        names << QString::fromUtf8(e.names.last());
      }
      e.layout.emplace(std::move(names));
    }
    return *e.layout;
  }

  // The column names as a row read in place takes them, kept beside the statement as layoutOf's:
  // one row's look-up would otherwise build them again for every call.
  const ResultColumns& columnsOf(sqlite3_stmt* st) {
    Entry& e = *order_.begin();
    if (e.st != st) throw DatabaseException(QStringLiteral("Comando SQL fora do cache."));
    const int columns = sqlite3_column_count(st);
    bool igual = e.columns && e.columnNames.size() == columns;
    for (int i = 0; igual && i < columns; ++i) igual = e.columnNames.at(i) == sqlite3_column_name(st, i);
    if (!igual) {
      e.columnNames.clear();
      QStringList names;
      names.reserve(columns);
      for (int i = 0; i < columns; ++i) {
        e.columnNames << QByteArray(sqlite3_column_name(st, i));
        names << QString::fromUtf8(e.columnNames.last());
      }
      e.columns.emplace(names);
    }
    return *e.columns;
  }

  int size() const { return static_cast<int>(order_.size()); }

  void clear() {
    for (auto& e : order_) sqlite3_finalize(e.st);
    order_.clear();
    cache_.clear();
  }

 private:
  struct Entry {
    QString sql;
    sqlite3_stmt* st;
    GuardaDeEscrita::Juizo juizo;
    QList<QByteArray> names;
    std::optional<RowLayout> layout;
    QList<QByteArray> columnNames;
    std::optional<ResultColumns> columns;
  };
  sqlite3* db_;
  JuizSqlite juiz_;
  std::list<Entry> order_;
  std::unordered_map<QString, std::list<Entry>::iterator> cache_;
};

// The executor a transaction callback receives: every call runs on the connection while
// the transaction holds it. It refuses to work once its transaction has ended.
class SqliteTransaction : public DatabaseTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& db) : db_(db) {}
  void end() { active_ = false; }
  const SqliteDatabase& banco() const { return db_; }

  DbRows rawQuery(const QString& sql, const QVariantList& args) override { return live().rawQuery(sql, args); }
  void rawQueryEach(const QString& sql, const QVariantList& args,
                    const std::function<void(const ResultRow&)>& eachRow) override {
    live().rawQueryEach(sql, args, eachRow);
  }
  qint64 rawInsert(const QString& sql, const QVariantList& args) override { return live().rawInsert(sql, args); }
  int rawUpdate(const QString& sql, const QVariantList& args) override { return live().rawUpdate(sql, args); }
  void execute(const QString& sql, const QVariantList& args) override { live().execute(sql, args); }

  void nested(const std::function<void(DatabaseTransaction&)>& work) override {
    live().runInTransaction(work);  // depth > 0: a savepoint
  }

 private:
  SqliteDatabase& live() {
    if (!active_) throw DatabaseException(QStringLiteral("Transação já encerrada."));
    return db_;
  }
  SqliteDatabase& db_;
  bool active_ = true;
};

bool isSqliteExecutor(const DatabaseExecutor& executor) {
  return dynamic_cast<const SqliteDatabase*>(&executor) != nullptr ||
         dynamic_cast<const SqliteTransaction*>(&executor) != nullptr;
}

const void* conexaoSqlite(const DatabaseExecutor& executor) {
  if (const auto* db = dynamic_cast<const SqliteDatabase*>(&executor)) return db;
  if (const auto* tx = dynamic_cast<const SqliteTransaction*>(&executor)) return &tx->banco();
  return nullptr;
}

SqliteDatabase::SqliteDatabase(sqlite3* db, QString path)
    : db_(db), path_(std::move(path)), impl_(std::make_unique<Impl>(db)) {}

SqliteDatabase::~SqliteDatabase() { close(); }

std::shared_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path, const OpenOptions& options) {
  sqlite3* handle = nullptr;
  const QByteArray p = path.toUtf8();
  // every use of the connection holds this object's own lock: SQLite's lock on top of it was
  // taken again for each bound value and each column read (tens of thousands for a large note)
  const int rc = sqlite3_open_v2(p.constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = sqliteErrorText(handle, rc);
    const int ext = handle ? sqlite3_extended_errcode(handle) : rc;
    sqlite3_close_v2(handle);
    throw DatabaseException(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, msg),
                            QStringLiteral("SQLITE_%1").arg(ext));
  }
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  SqliteTextoDobrado::registrar(handle);
  SqliteMovimentos::registrar(handle);
  std::shared_ptr<SqliteDatabase> db(new SqliteDatabase(handle, path));

  // the open's settings (foreign keys, the log's mode) and its repairs are the program's own work
  const EscopoDeOperacao abertura = EscopoDeOperacao::sistema(QStringLiteral("abertura do arquivo"));
  if (options.onInspect) options.onInspect(*db);
  if (options.onConfigure) options.onConfigure(*db);
  if (options.version > 0) {
    // making or upgrading the file is the structure work itself
    const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("criação da estrutura do arquivo"));
    const int current = db->schemaVersion();
    if (current == 0 && options.onCreate) {
      db->runInExclusiveTransaction([&](DatabaseTransaction& tx) {
        options.onCreate(tx, options.version);
        tx.execute(QStringLiteral("PRAGMA user_version = %1").arg(options.version));
      });
    } else if (current < options.version) {
      db->runInExclusiveTransaction([&](DatabaseTransaction& tx) {
        if (options.onUpgrade) options.onUpgrade(tx, current, options.version);
        tx.execute(QStringLiteral("PRAGMA user_version = %1").arg(options.version));
      });
    }
  }
  if (options.onOpen) options.onOpen(*db);
  return db;
}

bool SqliteDatabase::isOpen() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

void SqliteDatabase::close() {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  // a connection made later at this address learns its layouts again
  ColunasConhecidas::estruturaMudou();
  if (optimizeOnClose_ && transactionDepth_ == 0) optimizeStatistics();
  if (checkpointer_) {
    // no commit can run meanwhile (they hold this lock): the hook is gone before the thread
    sqlite3_wal_hook(db_, nullptr, nullptr);
    checkpointer_->stop(checkpointOnClose_);
    checkpointer_.reset();
  }
  impl_->clear();
  impl_->juiz().soltar();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

template <typename Linha>
SqliteDatabase::Efeito SqliteDatabase::run(const QString& sql, const QVariantList& args, const Linha& aCadaLinha,
                                           bool proprio) {
  // a transaction SQLite ended under its caller (a COMMIT run inside it, an error that rolled it back):
  // what follows would run, and stay, on its own
  if (transactionDepth_ > 0 && sqlite3_get_autocommit(db_))
    throw DatabaseException(QStringLiteral("A gravação foi interrompida (o banco encerrou a transação antes do fim). "
                                           "Nada mais dela é gravado; confira e tente novamente."),
                            QStringLiteral("TRANSACAO_PERDIDA"));
  // a statement SQLite prepared again meanwhile (its schema changed) and found writing what its
  // judgement did not name is judged once more
  for (int vez = 0;; ++vez) {
    int rc;
    {
      const Impl::Preparado p = impl_->statement(sql);
      const std::size_t marca = GuardaDeEscrita::Trilha::marca();
      if (!proprio) GuardaDeEscrita::conferir(*p.juizo, sql);
      if (transactionDepth_ == 0 && GuardaDeEscrita::Trilha::atoEscreveuDesde(marca) && sqlite3_get_autocommit(db_)) {
        // judged again inside: the write and its act's audit row commit together
        GuardaDeEscrita::Trilha::voltar(marca);
        Efeito efeito;
        runTransaction("BEGIN IMMEDIATE", [&](DatabaseTransaction&) { efeito = run(sql, args, aCadaLinha); });
        return efeito;
      }
      Vinculos vinculos(p.st);
      vinculos.ligar(db_, args, sql);
      JuizSqlite::Vigencia vigencia(impl_->juiz(), *p.juizo);
      try {
        while ((rc = sqlite3_step(p.st)) == SQLITE_ROW) aCadaLinha(p.st);
      } catch (...) {
        sqlite3_reset(p.st);
        throw;
      }
      sqlite3_reset(p.st);
    }
    if (rc == SQLITE_DONE) return Efeito{sqlite3_changes(db_), sqlite3_last_insert_rowid(db_)};
    if (vez == 0 && impl_->juiz().desatualizado()) {
      impl_->forget(sql);
      continue;
    }
    fail(db_, rc, sql);
  }
}

DbRows SqliteDatabase::rawQuery(const QString& sql, const QVariantList& args) {
  std::lock_guard lock(mutex_);
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  DbRows rows;
  // the names are read once a row is there: a statement SQLite prepares again after a schema
  // change only shows its new columns from its first step on
  const RowLayout* layout = nullptr;
  run(sql, args, [&](sqlite3_stmt* st) {
    if (!layout) layout = &impl_->layoutOf(st);
    rows.append(layout->build([st](int i) { return columnValue(st, i); }));
  });
  return rows;
}

void SqliteDatabase::rawQueryEach(const QString& sql, const QVariantList& args,
                                  const std::function<void(const ResultRow&)>& eachRow) {
  std::lock_guard lock(mutex_);
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  // the names once a row is there, as rawQuery reads them
  const ResultColumns* columns = nullptr;
  std::vector<QVariant> values;
  run(sql, args, [&](sqlite3_stmt* st) {
    if (!columns) {
      columns = &impl_->columnsOf(st);
      values.resize(static_cast<size_t>(sqlite3_column_count(st)));
    }
    for (size_t i = 0; i < values.size(); ++i) values[i] = columnValue(st, static_cast<int>(i));
    eachRow(ResultRow(*columns, values));
  });
}

qint64 SqliteDatabase::rawInsert(const QString& sql, const QVariantList& args) {
  std::lock_guard lock(mutex_);
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  const Efeito efeito = run(sql, args, [](sqlite3_stmt*) {});
  // an ignored conflict writes nothing: no id
  return efeito.mudancas > 0 ? efeito.ultimoId : 0;
}

int SqliteDatabase::rawUpdate(const QString& sql, const QVariantList& args) {
  std::lock_guard lock(mutex_);
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  return run(sql, args, [](sqlite3_stmt*) {}).mudancas;
}

void SqliteDatabase::execute(const QString& sql, const QVariantList& args) {
  std::lock_guard lock(mutex_);
  if (mudaEstrutura(sql)) ColunasConhecidas::estruturaMudou();
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  if (!args.isEmpty()) {
    rawUpdate(sql, args);
    return;
  }
  const QByteArray utf8 = sql.toUtf8();
  // a column added is a change of structure: the program's structure operations only, as any other
  const bool sistema = EscopoDeOperacao::sistemaAberto();
  if (const auto add = EscopoDeOperacao::estruturaAberta() && SqliteColumnAdd::startsWithAlter(sql)
                           ? SqliteColumnAdd::parse(sql)
                           : std::nullopt;
      add && addColumnByRecreation(add->table, add->columnDefinitions))
    return;
  // outside the program's own operations a script runs one statement at a time, each judged as the
  // engine parses it just before it runs
  if (!sistema) {
    const char* inicio = utf8.constData();
    const char* const fim = inicio + utf8.size();
    while (inicio < fim) {
      sqlite3_stmt* st = nullptr;
      const char* resto = nullptr;
      GuardaDeEscrita::Juizo juizo;
      const int rc = impl_->juiz().prepararUm(inicio, static_cast<int>(fim - inicio), &st, &resto, juizo);
      if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        if (!juizo.comando.isEmpty()) GuardaDeEscrita::conferir(juizo, sql);
        fail(db_, rc, sql);
      }
      if (!st) break;  // only whitespace and comments left
      const QString comando = QString::fromUtf8(inicio, static_cast<qsizetype>(resto - inicio));
      try {
        GuardaDeEscrita::conferir(juizo, comando);
      } catch (...) {
        sqlite3_finalize(st);
        throw;
      }
      int passo;
      while ((passo = sqlite3_step(st)) == SQLITE_ROW) {
      }
      sqlite3_finalize(st);
      if (passo != SQLITE_DONE) fail(db_, passo, comando);
      inicio = resto;
    }
    // a script run by an act outside a transaction: its audit row right after it
    if (transactionDepth_ == 0 && sqlite3_get_autocommit(db_)) {
      TrilhaDoAto::escrever(*this);
      TrilhaDoAto::confirmada();
    }
    return;
  }
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    throw DatabaseException(msg + QStringLiteral(" (SQL: %1)").arg(sql.left(300)),
                            QStringLiteral("SQLITE_%1").arg(sqlite3_extended_errcode(db_)));
  }
}

namespace {
std::atomic<bool> g_columnAddByRecreation{true};
}  // namespace

void SqliteDatabase::setColumnAddByRecreation(bool enabled) { g_columnAddByRecreation = enabled; }

bool SqliteDatabase::addColumnByRecreation(const QString& table, const QStringList& columnDefinitions) {
  // under the connection's lock already (execute)
  if (!g_columnAddByRecreation) return false;
  // the guards add their columns at every start, mostly ones already there: answered from the schema
  // in memory, before the look at the catalogue below reads its pages from all over the file
  {
    const DbRows existentes = rawQuery(QStringLiteral("SELECT name FROM pragma_table_xinfo(?)"), {table});
    if (existentes.isEmpty()) return false;
    for (const QString& definition : columnDefinitions) {
      const QString column = SqliteColumnAdd::columnName(definition);
      for (const DbRow& c : existentes)
        if (c.value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0) return false;
    }
  }
  const auto raw = [this](const QString& sql) {
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  const auto quote = [](QString name) {
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
  };
  try {
    // one look at the catalogue: the table, what hangs on it (a trigger's entry keeps the name as
    // its statement wrote it, so in any capitals) and SQLite's own tables that name it
    QString name, create;
    int tables = 0;
    bool sequenceTable = false, statTables = false;
    QStringList dependents;
    for (const DbRow& row :
         rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE OR name "
                                 "IN ('sqlite_sequence', 'sqlite_stat1', 'sqlite_stat4') ORDER BY rowid"),
                  {table})) {
      const QString type = row.value(QStringLiteral("type")).toString();
      const QString entry = row.value(QStringLiteral("name")).toString();
      const QString sql = row.value(QStringLiteral("sql")).toString();
      if (entry == QLatin1String("sqlite_sequence")) {
        sequenceTable = true;
      } else if (entry.startsWith(QLatin1String("sqlite_stat"))) {
        statTables = true;
      } else if (type == QLatin1String("table") && entry.compare(table, Qt::CaseInsensitive) == 0) {
        ++tables;
        name = entry;
        create = sql;
      } else if ((type == QLatin1String("index") || type == QLatin1String("trigger")) && !sql.isEmpty()) {
        dependents.append(sql);
      }
    }
    // an ordinary table of the main schema, no temporary one of the same name in front of it
    if (tables != 1 || !create.startsWith(QLatin1String("CREATE TABLE "))) return false;
    if (!rawQuery(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE name = ? COLLATE NOCASE"), {table}).isEmpty())
      return false;
    // one column after the other, as ALTER TABLE would have placed them
    std::optional<QString> recreated = create;
    for (const QString& definition : columnDefinitions) {
      recreated = SqliteColumnAdd::withColumn(*recreated, definition);
      if (!recreated) return false;
    }
    const QString quoted = quote(name);
    // nothing the drop would take with it but the indexes and triggers made again below
    if (sequenceTable &&
        !rawQuery(QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE name = ? LIMIT 1"), {name}).isEmpty())
      return false;
    if (statTables) {
      for (const char* stat : {"sqlite_stat1", "sqlite_stat4"}) {
        try {
          if (!rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE tbl = ? LIMIT 1").arg(QLatin1String(stat)), {name})
                   .isEmpty())
            return false;
        } catch (const DatabaseException&) {
          // that statistics table is not in this file
        }
      }
    }
    // a column already there: ALTER TABLE's own error, without a recreation to roll back (which
    // would make SQLite reload the whole schema)
    QStringList added;
    for (const QString& definition : columnDefinitions) {
      const QString column = SqliteColumnAdd::columnName(definition);
      if (column.isEmpty() || added.contains(column, Qt::CaseInsensitive)) return false;
      added.append(column);
    }
    QStringList columns;
    bool copiable = true;
    for (const DbRow& c : rawQuery(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"), {name})) {
      const QString column = c.value(QStringLiteral("name")).toString();
      if (added.contains(column, Qt::CaseInsensitive)) return false;
      // a generated column is not copied, and a column named as the rowid hides it
      if (c.value(QStringLiteral("hidden")).toInt() != 0) copiable = false;
      for (const char* alias : {"rowid", "oid", "_rowid_"})
        if (column.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0) copiable = false;
      columns.append(quote(column));
    }
    const qint64 rows =
        firstIntValue(
            QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT %2)").arg(quoted).arg(kMaxRowsCopied + 1))
            .value_or(-1);
    if (rows < 0 || rows > kMaxRowsCopied) return false;

    // A table with rows goes through a temporary copy: every stored column with its rowid, the
    // values untouched (the copy's columns have no type, so no conversion), back into the new
    // table before its triggers exist. Foreign keys are off meanwhile, or the drop would delete
    // the rows as a DELETE does, cascades included; the same keys come back before anything
    // else runs. That switch only works between transactions: inside one, ALTER TABLE.
    QStringList copyDeclaration;
    QString rowid;
    bool foreignKeysOn = false;
    if (rows > 0) {
      if (!copiable || columns.isEmpty()) return false;
      try {
        rawQuery(QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(quoted));
        rowid = QStringLiteral("rowid, ");
      } catch (const DatabaseException&) {
        // WITHOUT ROWID: its key is among the columns
      }
      for (int i = 0; i < columns.size() + (rowid.isEmpty() ? 0 : 1); ++i)
        copyDeclaration.append(QStringLiteral("c%1").arg(i));
      foreignKeysOn = firstIntValue(QStringLiteral("PRAGMA foreign_keys")).value_or(0) != 0;
      if (foreignKeysOn && !sqlite3_get_autocommit(db_)) return false;
    }
    const QString copy = QStringLiteral("temp.\"_coluna_nova_copia\"");
    const QString columnList = columns.join(QStringLiteral(", "));
    QStringList steps;
    if (rows > 0) {
      steps << QStringLiteral("CREATE TABLE %1 (%2)").arg(copy, copyDeclaration.join(QStringLiteral(", ")))
            << QStringLiteral("INSERT INTO %1 SELECT %2%3 FROM main.%4").arg(copy, rowid, columnList, quoted);
    }
    steps << QStringLiteral("DROP TABLE main.") + quoted << *recreated;
    if (rows > 0) {
      steps << QStringLiteral("INSERT INTO main.%1 (%2%3) SELECT * FROM %4").arg(quoted, rowid, columnList, copy)
            << QStringLiteral("DROP TABLE ") + copy;
    }
    steps << dependents;

    if (foreignKeysOn && !raw(QStringLiteral("PRAGMA foreign_keys = OFF"))) return false;
    bool done = false;
    if (raw(QStringLiteral("SAVEPOINT coluna_nova"))) {
      done = true;
      for (const QString& step : steps) {
        if (!raw(step)) {
          done = false;
          break;
        }
      }
      if (!done) raw(QStringLiteral("ROLLBACK TO coluna_nova"));
      raw(QStringLiteral("RELEASE coluna_nova"));
    }
    if (foreignKeysOn) raw(QStringLiteral("PRAGMA foreign_keys = ON"));
    return done;
  } catch (const std::exception&) {
    // what could not be read is left to ALTER TABLE, which reports it
    return false;
  }
}

bool SqliteDatabase::transacaoAberta() {
  std::lock_guard lock(mutex_);
  return db_ && sqlite3_get_autocommit(db_) == 0;
}

void SqliteDatabase::runInTransaction(const std::function<void(DatabaseTransaction&)>& work) {
  runTransaction("BEGIN IMMEDIATE", work);
}

void SqliteDatabase::runInExclusiveTransaction(const std::function<void(DatabaseTransaction&)>& work) {
  runTransaction("BEGIN EXCLUSIVE", work);
}

void SqliteDatabase::runTransaction(const char* begin, const std::function<void(DatabaseTransaction&)>& work) {
  std::lock_guard lock(mutex_);
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  // inside a running transaction of this thread: a savepoint, so the inner work can fail alone
  const bool nested = transactionDepth_ > 0;
  const QString savepoint = QStringLiteral("sp_%1").arg(transactionDepth_);
  // these few texts repeat on every write: kept prepared, not parsed again each time; a user's
  // text that begins or ends a transaction is refused, these are the object's own
  const auto fixo = [this](const QString& sql) {
    run(
        sql, {}, [](sqlite3_stmt*) {}, true);
  };
  const std::size_t marca = GuardaDeEscrita::Trilha::marca();
  if (nested) {
    fixo(QStringLiteral("SAVEPOINT ") + savepoint);
  } else {
    GuardaDeEscrita::Trilha::descartar();
    // Another connection is writing the file (another terminal on it, under load for longer than
    // one wait): nothing of this transaction has run yet, so the wait is taken again a few times,
    // then refused in Portuguese. The code stays, for callers that try the whole write again.
    for (int tentativa = 1;; ++tentativa) {
      try {
        fixo(QString::fromLatin1(begin));
        break;
      } catch (const DatabaseException& e) {
        const QString codigo = e.codigo();
        const bool ocupado =
            codigo.startsWith(QLatin1String("SQLITE_")) && (codigo.mid(7).toInt() & 0xff) == SQLITE_BUSY;
        if (!ocupado) throw;
        if (tentativa >= kTentativasDeInicio)
          throw DatabaseException(QStringLiteral("O banco de dados está ocupado com a gravação de outro terminal. "
                                                 "Nada foi gravado; tente novamente em instantes."),
                                  codigo);
      }
    }
  }
  ++transactionDepth_;
  SqliteTransaction tx(*this);
  try {
    work(tx);
    if (!nested) TrilhaDoAto::escrever(tx);
  } catch (...) {
    tx.end();
    --transactionDepth_;
    GuardaDeEscrita::Trilha::voltar(nested ? marca : 0);
    if (!nested) TrilhaDoAto::desfeita();
    try {
      if (nested) {
        fixo(QStringLiteral("ROLLBACK TO ") + savepoint);
        fixo(QStringLiteral("RELEASE ") + savepoint);
      } else if (!sqlite3_get_autocommit(db_)) {
        fixo(QStringLiteral("ROLLBACK"));
      }
    } catch (...) {
      // the original failure is what the caller needs to see
    }
    throw;
  }
  tx.end();
  --transactionDepth_;
  try {
    fixo(nested ? QStringLiteral("RELEASE ") + savepoint : QStringLiteral("COMMIT"));
  } catch (...) {
    if (!nested && !sqlite3_get_autocommit(db_)) {
      try {
        fixo(QStringLiteral("ROLLBACK"));
      } catch (...) {
      }
    }
    if (!nested) TrilhaDoAto::desfeita();
    throw;
  }
  if (!nested) TrilhaDoAto::confirmada();
}

int SqliteDatabase::schemaVersion() {
  return static_cast<int>(firstIntValue(QStringLiteral("PRAGMA user_version")).value_or(0));
}

void SqliteDatabase::setBusyTimeout(int milliseconds) {
  std::lock_guard lock(mutex_);
  if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

bool SqliteDatabase::isReadOnly() const {
  std::lock_guard lock(mutex_);
  return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void SqliteDatabase::setCheckpointOnClose(bool enabled) {
  std::lock_guard lock(mutex_);
  checkpointOnClose_ = enabled;
  if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, enabled ? 0 : 1, nullptr);
}

namespace {
int reportCommit(void* checkpointer, sqlite3* db, const char* name, int framesInLog) {
  // past the ceiling the thread is not keeping up: a passive copy here, as SQLite's own would
  if (static_cast<SqliteCheckpointer*>(checkpointer)->afterCommit(framesInLog))
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}
}  // namespace

bool SqliteDatabase::startCheckpointer(const SqliteCheckpointerSettings& settings) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  if (checkpointer_) return true;
  if (path_.isEmpty() || path_ == QLatin1String(":memory:")) return false;
  const DbRows mode = rawQuery(QStringLiteral("PRAGMA journal_mode"));
  if (mode.isEmpty() || mode.first().first().toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
    return false;
  try {
    checkpointer_ = std::make_unique<SqliteCheckpointer>(path_, settings);
  } catch (const DatabaseException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  {
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("cópia do registro em segundo plano"));
    execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
  }
  // the hook takes the automatic checkpoint's place: the commit only reports the log's size
  sqlite3_wal_hook(db_, &reportCommit, checkpointer_.get());
  return true;
}

void SqliteDatabase::stopCheckpointer() {
  std::lock_guard lock(mutex_);
  if (!checkpointer_) return;
  sqlite3_wal_hook(db_, nullptr, nullptr);
  checkpointer_->stop(false);
  checkpointer_.reset();
  sqlite3_wal_autocheckpoint(db_, 1000);
}

int SqliteDatabase::backgroundCheckpoints() const {
  std::lock_guard lock(mutex_);
  return checkpointer_ ? checkpointer_->checkpointsDone() : -1;
}

void SqliteDatabase::backupTo(const QString& destinationPath) {
  std::lock_guard lock(mutex_);
  if (!db_) throw DatabaseException(QStringLiteral("O banco de dados está fechado."));
  QFile::remove(destinationPath);
  sqlite3* dest = nullptr;
  int rc =
      sqlite3_open_v2(destinationPath.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = sqliteErrorText(dest, rc);
    sqlite3_close_v2(dest);
    throw DatabaseException(QStringLiteral("Não foi possível criar o backup em %1: %2").arg(destinationPath, msg));
  }
  sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db_, "main");
  if (!backup) {
    const QString msg = sqliteErrorText(dest, SQLITE_ERROR);
    sqlite3_close_v2(dest);
    QFile::remove(destinationPath);
    throw DatabaseException(QStringLiteral("Falha ao iniciar o backup: %1").arg(msg));
  }
  rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  const QString msg = sqliteErrorText(dest, rc);
  sqlite3_close_v2(dest);
  if (rc != SQLITE_DONE) {
    QFile::remove(destinationPath);
    throw DatabaseException(QStringLiteral("Falha ao copiar o banco para o backup: %1").arg(msg));
  }
}

void SqliteDatabase::releaseCachedStatements() {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  impl_->clear();
  sqlite3_db_release_memory(db_);
}

void SqliteDatabase::setOptimizeOnClose(bool enabled) {
  std::lock_guard lock(mutex_);
  optimizeOnClose_ = enabled;
}

void SqliteDatabase::optimizeStatistics() {
  std::lock_guard lock(mutex_);
  if (!db_ || transactionDepth_ > 0 || sqlite3_db_readonly(db_, "main") == 1) return;
  // a few hundred rows per index are enough for the planner and keep this to milliseconds on
  // a file of any size
  char* err = nullptr;
  if (sqlite3_exec(db_, "PRAGMA analysis_limit = 400; PRAGMA optimize;", nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "[SQLite] PRAGMA optimize não concluído: %s\n", err ? err : "?");
  }
  sqlite3_free(err);
}

int SqliteDatabase::cachedStatements() const {
  std::lock_guard lock(mutex_);
  return impl_->size();
}

QString SqliteDatabase::quickCheck() {
  const DbRows rows = rawQuery(QStringLiteral("PRAGMA quick_check"));
  if (rows.isEmpty()) return QStringLiteral("ok");
  return rows.first().first().toString();
}
