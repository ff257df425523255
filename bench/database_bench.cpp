// The database object against raw prepared SQLite statements on the same file.
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "principal.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

namespace {

// Times inserts and primary-key lookups on one table layout, both through the database object and
// through prepared statements on that object's own handle, so each pair shares its file setup and
// differs in the layer measured. Each benchmark starts from a new temporary directory and the
// empty table built here; the lookup pair also seeds it before the timed loop. The directory is
// declared before the connection, so the connection pointer is released first.
std::shared_ptr<SqliteDatabase> freshDb(QTemporaryDir& dir) {
  const EscopoDeOperacao estrutura = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
  auto db = SqliteDatabase::open(dir.filePath(QStringLiteral("bench.db")));
  db->execute(
      QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "DROP TABLE IF EXISTS p;"
                     "CREATE TABLE p (id TEXT PRIMARY KEY, nome TEXT, preco_centavos INTEGER, peso REAL)"));
  return db;
}

void BM_InsertThroughDatabaseObject(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = freshDb(dir);
  // the bench's own table, outside the shop's schema: no user act writes it
  const EscopoDeOperacao propria = EscopoDeOperacao::sistema(QStringLiteral("tabela do bench"));
  // Prefixes the ids, since rows stay between iterations and id is the primary key: the first
  // round ends at "0-9999", the next starts at "1-0".
  int round = 0;
  for (auto _ : state) {
    // One transaction holds the whole batch, so a figure is the time for 10,000 rows plus one
    // commit, as in the raw version.
    db->transaction([&](DatabaseTransaction& tx) {
      for (int i = 0; i < 10000; ++i) {
        tx.insert(QStringLiteral("p"), {{QStringLiteral("id"), QStringLiteral("%1-%2").arg(round).arg(i)},
                                        {QStringLiteral("nome"), QStringLiteral("Produto")},
                                        {QStringLiteral("preco_centavos"), i},
                                        {QStringLiteral("peso"), 1.5}});
      }
    });
    ++round;
  }
}
BENCHMARK(BM_InsertThroughDatabaseObject)->Unit(benchmark::kMillisecond);

void BM_InsertRawSqlite(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = freshDb(dir);
  sqlite3* h = db->handle();
  sqlite3_stmt* st = nullptr;
  // Prepared once outside the timed loop; each row only binds, steps and resets.
  sqlite3_prepare_v2(h, "INSERT INTO p (id, nome, preco_centavos, peso) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
  int round = 0;
  for (auto _ : state) {
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < 10000; ++i) {
      const QByteArray id = QStringLiteral("%1-%2").arg(round).arg(i).toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, as id dies with this pass; the literal below
      // outlives the statement and needs no copy.
      sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, "Produto", -1, SQLITE_STATIC);
      sqlite3_bind_int64(st, 3, i);
      sqlite3_bind_double(st, 4, 1.5);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    ++round;
  }
  // The statement belongs to db's connection, so it is finalized while db is still alive.
  sqlite3_finalize(st);
}
BENCHMARK(BM_InsertRawSqlite)->Unit(benchmark::kMillisecond);

void seed(SqliteDatabase& db) {
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
  db.transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < 10000; ++i) {
      // The values follow the table's column order, and the ids run from "0" to "9999" without a
      // prefix.
      tx.rawInsert(QStringLiteral("INSERT INTO p VALUES (?, 'Produto', ?, 1.5)"), {QString::number(i), i});
    }
  });
}

void BM_PrimaryKeyQueryThroughDatabaseObject(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = freshDb(dir);
  seed(*db);
  int i = 0;
  for (auto _ : state) {
    // The remainder keeps every lookup on a seeded id: after 9999 comes "0" again.
    auto rows = db->query(QStringLiteral("p"),
                          {.where = QStringLiteral("id = ?"), .whereArgs = {QString::number(i++ % 10000)}});
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_PrimaryKeyQueryThroughDatabaseObject);

void BM_PrimaryKeyQueryRawSqlite(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = freshDb(dir);
  seed(*db);
  sqlite3* h = db->handle();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT * FROM p WHERE id = ?", -1, &st, nullptr);
  int i = 0;
  for (auto _ : state) {
    const QByteArray id = QString::number(i++ % 10000).toUtf8();
    sqlite3_bind_text(st, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // read the row as a caller would
      QString nome = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      qint64 preco = sqlite3_column_int64(st, 2);
      double peso = sqlite3_column_double(st, 3);
      benchmark::DoNotOptimize(nome);
      benchmark::DoNotOptimize(preco);
      benchmark::DoNotOptimize(peso);
    }
    // A stepped statement must be reset before the next pass can bind a new id.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_PrimaryKeyQueryRawSqlite);

}  // namespace

int main(int argc, char** argv) { return bench::executar(argc, argv); }
