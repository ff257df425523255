// The sync cycle's counting of the local tables, on a file holding 100,000 products and a queue
// of 20,000 changes, beside the bare counts it is made of (one COUNT(*) per table of the registry
// and one grouped count of the queue) on the same file. The counting holds no lock of ours while
// it queries, so a save on the window thread never waits for it: what it costs is the cycle's.
#include "catalogo_semente.h"
#include "core/database/sync_entity_registry.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>

namespace {

struct Arquivo {
  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
};

Arquivo& arquivo() {
  static Arquivo* a = [] {
    auto* n = new Arquivo;
    if (!n->dir.isValid()) bench::abortar(QStringLiteral("pasta temporária indisponível"));
    n->db = bench::abrirArquivoNovo(n->dir.filePath(QStringLiteral("contagens.db")));
    bench::semearCatalogo(*n->db, 100000);
    sqlite3* h = n->db->handle();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) "
                       "VALUES (?, 'produtos', ?, 'UPDATE', '{}', ?, '2026-01-01T00:00:00.000Z')",
                       -1, &st, nullptr);
    for (int i = 0; i < 20000; ++i) {
      const QByteArray id = QStringLiteral("fila-%1").arg(i).toUtf8();
      const QByteArray produto = QStringLiteral("prod-%1").arg(i).toUtf8();
      sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, produto.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, i % 4 == 0 ? "PENDING" : "SYNCED", -1, SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE)
        bench::abortar(QStringLiteral("fila recusada: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      bench::abortar(QStringLiteral("fila não gravada"));
    return n;
  }();
  return *a;
}

void BM_ContagensDoCiclo(benchmark::State& state) {
  Arquivo& a = arquivo();
  for (auto _ : state) SyncRegistry::instance().atualizarContagensLocais(*a.db);
  const auto produtos = SyncRegistry::instance().obter(QStringLiteral("produtos"));
  if (!produtos || produtos->localCount != 100000 || produtos->pendingCount != 5000)
    bench::falhar(state, QStringLiteral("contagem errada dos produtos"));
}
BENCHMARK(BM_ContagensDoCiclo)->Unit(benchmark::kMillisecond);

// The floor: the same counts by bare statements on the same file.
void BM_ContagensSqliteNuas(benchmark::State& state) {
  Arquivo& a = arquivo();
  QList<QByteArray> tabelas;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis())
    tabelas << d.localTable.trimmed().toUtf8();
  sqlite3* h = a.db->handle();
  for (auto _ : state) {
    for (const QByteArray& t : tabelas) {
      sqlite3_stmt* st = nullptr;
      const QByteArray sql = "SELECT COUNT(*) FROM \"" + t + "\"";
      if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
      }
      sqlite3_finalize(st);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT entity, COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR') GROUP BY entity",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);
  }
}
BENCHMARK(BM_ContagensSqliteNuas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::executar(argc, argv); }
