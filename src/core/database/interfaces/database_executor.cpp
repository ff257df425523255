#include "core/database/interfaces/database_executor.h"
#include "core/database/gatilhos_movimentos.h"
#include "core/database/interfaces/insercao_em_lote.h"
#include "core/database/sqlite/sqlite_executor.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

std::optional<QString> recusaDoGatilho(const QString& message) { return GatilhosMovimentos::recusaDoMotor(message); }

}  // namespace

DatabaseException::DatabaseException(const QString& message, const QString& code)
    : AppException(recusaDoGatilho(message).value_or(message),
                   recusaDoGatilho(message) ? QStringLiteral("MOVIMENTO_RECUSADO") : code) {}

namespace {

// Table and column names come from code, never from users; still, nothing that is not a
// plain identifier is ever spliced into SQL.
const QString& checkedIdentifier(const QString& name) {
  // a plain loop: this runs for every column of every insert
  bool ok = !name.isEmpty() && !name.front().isDigit();
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    throw DatabaseException(QStringLiteral("Nome de tabela ou coluna inválido: %1").arg(name));
  }
  return name;
}

// A column name as it goes into an insert or update: words that one of the engines reserves
// (MariaDB's ROWS, for one) are quoted, every other name stays as written.
QString columnName(const QString& name) {
  static const QSet<QString> reservadas{
      QStringLiteral("rows"),   QStringLiteral("row"),       QStringLiteral("order"),    QStringLiteral("group"),
      QStringLiteral("groups"), QStringLiteral("key"),       QStringLiteral("keys"),     QStringLiteral("range"),
      QStringLiteral("rank"),   QStringLiteral("window"),    QStringLiteral("index"),    QStringLiteral("check"),
      QStringLiteral("desc"),   QStringLiteral("condition"), QStringLiteral("interval"), QStringLiteral("limit"),
      QStringLiteral("match"),  QStringLiteral("option"),    QStringLiteral("read"),     QStringLiteral("release"),
      QStringLiteral("usage"),  QStringLiteral("values"),    QStringLiteral("user"),     QStringLiteral("lines"),
      QStringLiteral("schema")};
  checkedIdentifier(name);
  return reservadas.contains(name) ? u'"' + name + u'"' : name;
}

// The parts of query() spliced into SQL besides the where clause: a list of plain,
// qualified or starred names, aggregate calls of them, "AS" aliases and ASC/DESC; anything
// else (a subquery, a CASE, a comment, a second statement) fails as an invalid name.
// Callers that need an expression use rawQuery with bound values.
enum class Clause { Columns, GroupBy, OrderBy };

const QRegularExpression& clauseItemRe(Clause clause) {
  struct Patterns {
    QRegularExpression columns, groupBy, orderBy;
  };
  static const Patterns patterns = [] {
    const QString name = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");
    const QString qualified = name + QStringLiteral("(?:\\.") + name + QStringLiteral(")?");
    // COUNT(*), SUM(v.total), COUNT(DISTINCT cliente_id)
    const QString aggregate = QStringLiteral("(?:COUNT|SUM|MIN|MAX|AVG|TOTAL)\\s*\\(\\s*(?:DISTINCT\\s+)?(?:") +
                              qualified + QStringLiteral("|\\*)\\s*\\)");
    const auto anchored = [](const QString& p) {
      return QRegularExpression(QRegularExpression::anchoredPattern(p), QRegularExpression::CaseInsensitiveOption);
    };
    return Patterns{
        anchored(QStringLiteral("(?:\\*|") + name + QStringLiteral("\\.\\*|") + qualified + QLatin1Char('|') +
                 aggregate + QStringLiteral(")(?:\\s+AS\\s+") + name + QStringLiteral(")?")),
        anchored(qualified),
        anchored(QStringLiteral("(?:") + qualified + QLatin1Char('|') + aggregate +
                 QStringLiteral(")(?:\\s+(?:ASC|DESC))?"))};
  }();
  switch (clause) {
    case Clause::Columns:
      return patterns.columns;
    case Clause::GroupBy:
      return patterns.groupBy;
    default:
      return patterns.orderBy;
  }
}

// Each comma-separated item of `text` (commas inside parentheses belong to their item).
QString checkedClause(const QString& text, Clause clause) {
  const QRegularExpression& re = clauseItemRe(clause);
  int depth = 0;
  qsizetype start = 0;
  auto checkItem = [&](qsizetype end) {
    const QString item = text.mid(start, end - start).trimmed();
    if (!re.match(item).hasMatch()) {
      throw DatabaseException(QStringLiteral("Nome de tabela ou coluna inválido: %1").arg(text));
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      --depth;
    } else if (c == QLatin1Char(',') && depth == 0) {
      checkItem(i);
      start = i + 1;
    }
  }
  checkItem(text.size());
  return text;
}

// HAVING: conditions joined by AND/OR, each a name or aggregate call compared with a bound
// value ("?") or a number; values come through whereArgs, never spliced.
QString checkedHaving(const QString& text) {
  static const QRegularExpression separador(QStringLiteral("\\s+(?:AND|OR)\\s+"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression condicao = [] {
    const QString name = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");
    const QString qualified = name + QStringLiteral("(?:\\.") + name + QStringLiteral(")?");
    const QString aggregate = QStringLiteral("(?:COUNT|SUM|MIN|MAX|AVG|TOTAL)\\s*\\(\\s*(?:DISTINCT\\s+)?(?:") +
                              qualified + QStringLiteral("|\\*)\\s*\\)");
    return QRegularExpression(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:") + aggregate + QLatin1Char('|') + qualified +
                                            QStringLiteral(")\\s*(?:=|<>|!=|<=|>=|<|>)\\s*"
                                                           "(?:\\?|-?[0-9]+(?:\\.[0-9]+)?)")),
        QRegularExpression::CaseInsensitiveOption);
  }();
  for (const QString& parte : text.split(separador)) {
    if (!condicao.match(parte.trimmed()).hasMatch())
      throw DatabaseException(QStringLiteral("Nome de tabela ou coluna inválido: %1").arg(text));
  }
  return text;
}

QString conflictPrefix(ConflictAlgorithm c) {
  switch (c) {
    case ConflictAlgorithm::Replace:
      return QStringLiteral("INSERT OR REPLACE INTO ");
    case ConflictAlgorithm::Fail:
      return QStringLiteral("INSERT OR FAIL INTO ");
    default:
      return QStringLiteral("INSERT INTO ");
  }
}

}  // namespace

void DatabaseExecutor::rawQueryEach(const QString& sql, const QVariantList& args,
                                    const std::function<void(const ResultRow&)>& eachRow) {
  for (const DbRow& row : rawQuery(sql, args)) eachRow(ResultRow(row));
}

DbRows DatabaseExecutor::query(const QString& table, const QueryOptions& o) {
  QString sql = o.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
  sql +=
      o.columns.isEmpty() ? QStringLiteral("*") : checkedClause(o.columns.join(QStringLiteral(", ")), Clause::Columns);
  sql += QStringLiteral(" FROM ") + checkedIdentifier(table);
  if (!o.alias.isEmpty()) sql += QLatin1Char(' ') + checkedIdentifier(o.alias);
  if (!o.where.isEmpty()) sql += QStringLiteral(" WHERE ") + o.where;
  if (!o.groupBy.isEmpty()) sql += QStringLiteral(" GROUP BY ") + checkedClause(o.groupBy, Clause::GroupBy);
  if (!o.having.isEmpty()) sql += QStringLiteral(" HAVING ") + checkedHaving(o.having);
  if (!o.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + checkedClause(o.orderBy, Clause::OrderBy);
  if (o.limit) sql += QStringLiteral(" LIMIT %1").arg(*o.limit);
  if (o.offset) {
    if (!o.limit) sql += QStringLiteral(" LIMIT -1");
    sql += QStringLiteral(" OFFSET %1").arg(*o.offset);
  }
  return rawQuery(sql, o.whereArgs);
}

namespace {

QString textoDeInsert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict) {
  QString sql;
  sql.reserve(64 + values.size() * 24);
  sql += conflict == ConflictAlgorithm::Upsert ? QStringLiteral("INSERT INTO ") : conflictPrefix(conflict);
  sql += checkedIdentifier(table);
  if (values.isEmpty()) {
    sql += QStringLiteral(" DEFAULT VALUES");
  } else {
    sql += QStringLiteral(" (");
    bool first = true;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      if (!first) sql += QStringLiteral(", ");
      sql += columnName(it.key());
      first = false;
    }
    sql += QStringLiteral(") VALUES (?");
    for (qsizetype i = 1; i < values.size(); ++i) sql += QStringLiteral(", ?");
    sql += QLatin1Char(')');
  }
  if (conflict == ConflictAlgorithm::Ignore) {
    // only a duplicate key is skipped; OR IGNORE would also swallow NOT NULL and CHECK failures
    sql += QStringLiteral(" ON CONFLICT DO NOTHING");
  }
  if (conflict == ConflictAlgorithm::Upsert && !values.isEmpty()) {
    // the conflict target is the primary key "id", by convention of every business table
    QStringList sets;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      if (it.key().compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
        sets << columnName(it.key()) + QStringLiteral(" = excluded.") + columnName(it.key());
    }
    sql += sets.isEmpty() ? QStringLiteral(" ON CONFLICT(id) DO NOTHING")
                          : QStringLiteral(" ON CONFLICT(id) DO UPDATE SET ") + sets.join(QStringLiteral(", "));
  }
  return sql;
}

// The texts of the latest inserts of each table, by their columns: the same few rows are
// written again and again (a sale's lines, the outbox), and the text depends on nothing else.
class TextosDeInsert {
 public:
  const QString& de(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict) {
    QList<Texto>& daTabela = porTabela_[table];
    for (const Texto& t : daTabela)
      if (t.conflito == conflict && mesmasColunas(t.colunas, values)) return t.sql;
    QString sql = textoDeInsert(table, values, conflict);  // a name refused here is never kept
    if (daTabela.size() >= kPorTabela) daTabela.removeFirst();
    daTabela.append(Texto{conflict, values.keys(), std::move(sql)});
    return daTabela.last().sql;
  }

 private:
  static constexpr qsizetype kPorTabela = 8;
  struct Texto {
    ConflictAlgorithm conflito;
    QList<QString> colunas;
    QString sql;
  };
  static bool mesmasColunas(const QList<QString>& colunas, const QVariantMap& values) {
    if (colunas.size() != values.size()) return false;
    auto c = colunas.cbegin();
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++c)
      if (*c != it.key()) return false;
    return true;
  }
  QHash<QString, QList<Texto>> porTabela_;
};

}  // namespace

qint64 DatabaseExecutor::insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict) {
  thread_local TextosDeInsert textos;
  // a copy: the text must outlive a later insert of this thread that drops it from the memo
  const QString sql = textos.de(table, values, conflict);
  QVariantList args;
  args.reserve(values.size());
  for (auto it = values.cbegin(); it != values.cend(); ++it) args << it.value();
  return rawInsert(sql, args);
}

namespace {

// under the smallest bound-parameter limit of the engines (SQLite's 999 of older builds)
constexpr qsizetype kMaxArgsPorInsercao = 999;

// "INSERT INTO t (a, b) VALUES (?, ?), (?, ?)..." for `linhas` rows of `columns`
QString textoInsercao(const QString& table, const QList<QString>& columns, qsizetype linhas) {
  QString sql;
  sql.reserve(table.size() + columns.size() * 24 + linhas * columns.size() * 3 + 32);
  sql += QStringLiteral("INSERT INTO ") + checkedIdentifier(table) + QStringLiteral(" (");
  for (qsizetype c = 0; c < columns.size(); ++c) {
    if (c > 0) sql += QStringLiteral(", ");
    sql += columnName(columns.at(c));
  }
  sql += QStringLiteral(") VALUES ");
  for (qsizetype r = 0; r < linhas; ++r) {
    sql += r == 0 ? QStringLiteral("(?") : QStringLiteral(", (?");
    for (qsizetype c = 1; c < columns.size(); ++c) sql += QStringLiteral(", ?");
    sql += QLatin1Char(')');
  }
  return sql;
}

}  // namespace

void inserirLinhas(DatabaseExecutor& db, const QString& table, const QList<QVariantMap>& rows) {
  qsizetype i = 0;
  while (i < rows.size()) {
    const QVariantMap& first = rows.at(i);
    if (first.isEmpty()) {
      db.insert(table, first);
      ++i;
      continue;
    }
    // the run of rows with the same columns as this one, in the same order (a QMap's order)
    const QList<QString> columns = first.keys();
    qsizetype end = i + 1;
    const qsizetype perStatement = std::max<qsizetype>(1, kMaxArgsPorInsercao / columns.size());
    const auto sameColumns = [&columns](const QVariantMap& row) {
      if (row.size() != columns.size()) return false;
      qsizetype c = 0;
      for (auto it = row.keyBegin(); it != row.keyEnd(); ++it, ++c)
        if (*it != columns.at(c)) return false;
      return true;
    };
    while (end < rows.size() && end - i < perStatement && sameColumns(rows.at(end))) ++end;
    QVariantList args;
    args.reserve((end - i) * columns.size());
    for (qsizetype r = i; r < end; ++r)
      for (auto it = rows.at(r).cbegin(); it != rows.at(r).cend(); ++it) args << it.value();
    db.rawInsert(textoInsercao(table, columns, end - i), args);
    i = end;
  }
}

void inserirLinhas(DatabaseExecutor& db, const QString& table, const QStringList& columns,
                   const QList<QVariantList>& rows) {
  if (columns.isEmpty()) throw DatabaseException(QStringLiteral("Nenhuma coluna informada para inserir."));
  const qsizetype perStatement = std::max<qsizetype>(1, kMaxArgsPorInsercao / columns.size());
  // full statements share one text (and the connection's prepared statement)
  QString cheio;
  for (qsizetype i = 0; i < rows.size(); i += perStatement) {
    const qsizetype end = std::min(rows.size(), i + perStatement);
    QVariantList args;
    args.reserve((end - i) * columns.size());
    for (qsizetype r = i; r < end; ++r) {
      if (rows.at(r).size() != columns.size())
        throw DatabaseException(QStringLiteral("Linha com %1 valores para %2 colunas em %3.")
                                    .arg(rows.at(r).size())
                                    .arg(columns.size())
                                    .arg(table));
      args += rows.at(r);
    }
    if (end - i == perStatement) {
      if (cheio.isEmpty()) cheio = textoInsercao(table, columns, perStatement);
      db.rawInsert(cheio, args);
    } else {
      db.rawInsert(textoInsercao(table, columns, end - i), args);
    }
  }
}

int DatabaseExecutor::update(const QString& table, const QVariantMap& values, const QString& where,
                             const QVariantList& whereArgs) {
  if (values.isEmpty()) throw DatabaseException(QStringLiteral("Nenhuma coluna informada para atualizar."));
  QStringList sets;
  QVariantList args;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    sets << columnName(it.key()) + QStringLiteral(" = ?");
    args << it.value();
  }
  QString sql =
      QStringLiteral("UPDATE ") + checkedIdentifier(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  args += whereArgs;
  return rawUpdate(sql, args);
}

int DatabaseExecutor::remove(const QString& table, const QString& where, const QVariantList& whereArgs) {
  QString sql = QStringLiteral("DELETE FROM ") + checkedIdentifier(table);
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  return rawDelete(sql, whereArgs);
}

std::unique_ptr<DatabaseBatch> DatabaseExecutor::batch() { return std::make_unique<DatabaseBatch>(*this); }

bool DatabaseExecutor::hasTable(const QString& table) {
  // SQLite answers from the schema it holds in memory: a look at sqlite_master reads every page of
  // the catalogue, which lie all over the file (and stay mapped in memory once read). The list is
  // given the name too: without it, it makes a row for every table of the file before the filter.
  if (isSqliteExecutor(*this)) {
    try {
      return firstIntValue(QStringLiteral("SELECT COUNT(*) FROM pragma_table_list(?) WHERE schema = 'main' AND type "
                                          "<> 'view' AND name = ? AND name <> 'sqlite_schema'"),
                           {table, table})
                 .value_or(0) > 0;
    } catch (const DatabaseException&) {
      // a SQLite older than 3.37 has no table list: the catalogue answers
    }
  }
  return firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
             .value_or(0) > 0;
}

std::optional<qint64> DatabaseExecutor::firstIntValue(const QString& sql, const QVariantList& args) {
  const DbRows rows = rawQuery(sql, args);
  if (rows.isEmpty() || rows.first().isEmpty()) return std::nullopt;
  const QVariant v = rows.first().first();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

void DatabaseBatch::insert(const QString& table, const QVariantMap& values, ConflictAlgorithm conflict) {
  ops_.push_back([=](DatabaseExecutor& e) { return QVariant(e.insert(table, values, conflict)); });
}
void DatabaseBatch::update(const QString& table, const QVariantMap& values, const QString& where,
                           const QVariantList& whereArgs) {
  ops_.push_back([=](DatabaseExecutor& e) { return QVariant(e.update(table, values, where, whereArgs)); });
}
void DatabaseBatch::remove(const QString& table, const QString& where, const QVariantList& whereArgs) {
  ops_.push_back([=](DatabaseExecutor& e) { return QVariant(e.remove(table, where, whereArgs)); });
}
void DatabaseBatch::rawInsert(const QString& sql, const QVariantList& args) {
  ops_.push_back([=](DatabaseExecutor& e) { return QVariant(e.rawInsert(sql, args)); });
}
void DatabaseBatch::rawUpdate(const QString& sql, const QVariantList& args) {
  ops_.push_back([=](DatabaseExecutor& e) { return QVariant(e.rawUpdate(sql, args)); });
}
void DatabaseBatch::execute(const QString& sql, const QVariantList& args) {
  ops_.push_back([=](DatabaseExecutor& e) {
    e.execute(sql, args);
    return QVariant();
  });
}

QVariantList DatabaseBatch::commit(bool noResult) {
  QVariantList results;
  auto runAll = [&](DatabaseExecutor& e) {
    for (auto& op : ops_) {
      QVariant r = op(e);
      if (!noResult) results << r;
    }
  };
  if (auto* db = dynamic_cast<Database*>(&target_)) {
    db->runInTransaction([&](DatabaseTransaction& tx) { runAll(tx); });
  } else if (auto* tx = dynamic_cast<DatabaseTransaction*>(&target_)) {
    // inside a running transaction: a savepoint keeps the batch all-or-nothing
    tx->nested([&](DatabaseTransaction& inner) { runAll(inner); });
  } else {
    runAll(target_);
  }
  ops_.clear();
  return results;
}
