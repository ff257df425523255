// The counter's product look-ups on a generated 100,000-product catalogue, each against the
// bare indexed SQLite statement of the same kind on the same file.
#include "catalogo_semente.h"
#include "percentis.h"
#include "principal.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/produtos/produto_busca_inteligente_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kProdutos = 100000;

using bench::codigoBarras;

struct Catalogo {
  Catalogo() {
    db = bench::abrirArquivoNovo(dir.filePath(QStringLiteral("bench.db")));
    bench::semearCatalogo(*db, kProdutos);
    repo = std::make_unique<ProdutoRepository>(db, outbox);
  }

  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  OutboxNulo outbox;
  std::unique_ptr<ProdutoRepository> repo;
};

Catalogo& catalogo() {
  static Catalogo c;
  return c;
}

// Steps the statement and reads every column as the row reader would.
int lerTudo(sqlite3_stmt* st) {
  int linhas = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    ++linhas;
  }
  sqlite3_reset(st);
  return linhas;
}

void BM_LookUpByBarcodeRepository(benchmark::State& state) {
  auto& c = catalogo();
  int i = 0;
  for (auto _ : state) {
    auto r = c.repo->buscarPorCodigoComEmbalagem(codigoBarras((i++ * 7919) % kProdutos));
    if (!r) state.SkipWithError("não encontrado");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LookUpByBarcodeRepository)->Unit(benchmark::kMicrosecond);

void BM_LookUpByBarcodeRawSqlite(benchmark::State& state) {
  auto& c = catalogo();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1",
                     -1, &st, nullptr);
  int i = 0;
  for (auto _ : state) {
    const QByteArray code = codigoBarras((i++ * 7919) % kProdutos).toUtf8();
    sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
    if (lerTudo(st) != 1) state.SkipWithError("não encontrado");
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_LookUpByBarcodeRawSqlite)->Unit(benchmark::kMicrosecond);

// Where the look-up's time goes: the row through the database object, then the record.
void BM_LookUpRowThroughDatabaseObject(benchmark::State& state) {
  auto& c = catalogo();
  int i = 0;
  for (auto _ : state) {
    auto r = c.db->rawQuery(
        QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1"),
        {codigoBarras((i++ * 7919) % kProdutos)});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LookUpRowThroughDatabaseObject)->Unit(benchmark::kMicrosecond);

void BM_LookUpRowAndRecord(benchmark::State& state) {
  auto& c = catalogo();
  int i = 0;
  for (auto _ : state) {
    auto r = c.db->rawQuery(
        QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1"),
        {codigoBarras((i++ * 7919) % kProdutos)});
    auto p = ProdutoModel::fromMap(r.first());
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_LookUpRowAndRecord)->Unit(benchmark::kMicrosecond);

// the last ones only find their products with the accents folded
const char* const kTermos[] = {"arroz tio",  "cafe",   "refri 350",          "sabao vale", "chocolate sol 120",
                               "detergente", "acucar", "detergente caicara", "feijao dona"};
constexpr int kNumTermos = 9;

void BM_SmartSearch(benchmark::State& state) {
  auto& c = catalogo();
  auto& busca = ProdutoBuscaInteligenteService::instance();
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    auto hits = busca.buscar(*c.db, 25, QString::fromUtf8(kTermos[i++ % kNumTermos]));
    pct.fim();
    benchmark::DoNotOptimize(hits);
  }
  pct.publicar(state);
}
BENCHMARK(BM_SmartSearch)->Unit(benchmark::kMicrosecond);

// The same search on a copy of the file without the full-text index: the statements the
// search ran before it (one LIKE per word).
struct CatalogoSemIndice {
  CatalogoSemIndice() {
    c.db->backupTo(dir.filePath(QStringLiteral("sem_indice.db")));
    db = SqliteDatabase::open(dir.filePath(QStringLiteral("sem_indice.db")));
    db->execute(QStringLiteral("DROP TABLE produtos_busca"));
  }
  Catalogo& c = catalogo();
  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
};

void BM_SmartSearchWithoutIndex(benchmark::State& state) {
  static CatalogoSemIndice semIndice;
  auto& busca = ProdutoBuscaInteligenteService::instance();
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    auto hits = busca.buscar(*semIndice.db, 25, QString::fromUtf8(kTermos[i++ % kNumTermos]));
    pct.fim();
    benchmark::DoNotOptimize(hits);
  }
  pct.publicar(state);
}
BENCHMARK(BM_SmartSearchWithoutIndex)->Unit(benchmark::kMicrosecond)->Iterations(30);

// Bare full-text statement of the search's kind: every word a prefix, twice the hits, each
// row read whole.
void BM_SearchRawFts(benchmark::State& state) {
  auto& c = catalogo();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT p.* FROM produtos_busca b CROSS JOIN produtos p ON p.rowid = b.rowid WHERE "
                     "produtos_busca MATCH ? AND p.ativo = 1 AND p.deletado_em IS NULL LIMIT 50",
                     -1, &st, nullptr);
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    QStringList termos;
    for (const QString& w : QString::fromUtf8(kTermos[i++ % kNumTermos]).split(QLatin1Char(' ')))
      termos << QLatin1Char('"') + w + QStringLiteral("\"*");
    const QByteArray match = termos.join(QLatin1Char(' ')).toUtf8();
    sqlite3_bind_text(st, 1, match.constData(), -1, SQLITE_TRANSIENT);
    benchmark::DoNotOptimize(lerTudo(st));
    pct.fim();
  }
  pct.publicar(state);
  sqlite3_finalize(st);
}
BENCHMARK(BM_SearchRawFts)->Unit(benchmark::kMicrosecond);

// The same kind of work bare: one LIKE per word over active products, twice the hits.
void BM_SearchRawSqlite(benchmark::State& state) {
  auto& c = catalogo();
  sqlite3_stmt* um = nullptr;
  sqlite3_stmt* dois = nullptr;
  sqlite3_stmt* tres = nullptr;
  const char* base = "SELECT * FROM produtos WHERE ativo = 1 AND deletado_em IS NULL";
  sqlite3_prepare_v2(c.db->handle(), (QByteArray(base) + " AND descricao LIKE ? LIMIT 50").constData(), -1, &um,
                     nullptr);
  sqlite3_prepare_v2(c.db->handle(),
                     (QByteArray(base) + " AND descricao LIKE ? AND descricao LIKE ? LIMIT 50").constData(), -1, &dois,
                     nullptr);
  sqlite3_prepare_v2(
      c.db->handle(),
      (QByteArray(base) + " AND descricao LIKE ? AND descricao LIKE ? AND descricao LIKE ? LIMIT 50").constData(), -1,
      &tres, nullptr);
  int i = 0;
  for (auto _ : state) {
    const QStringList palavras = QString::fromUtf8(kTermos[i++ % kNumTermos]).split(QLatin1Char(' '));
    sqlite3_stmt* st = palavras.size() == 1 ? um : palavras.size() == 2 ? dois : tres;
    for (int p = 0; p < palavras.size(); ++p) {
      const QByteArray like = (QLatin1Char('%') + palavras[p] + QLatin1Char('%')).toUtf8();
      sqlite3_bind_text(st, p + 1, like.constData(), -1, SQLITE_TRANSIENT);
    }
    benchmark::DoNotOptimize(lerTudo(st));
  }
  for (sqlite3_stmt* st : {um, dois, tres}) sqlite3_finalize(st);
}
BENCHMARK(BM_SearchRawSqlite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::executar(argc, argv); }
