// The counter's product look-ups on a generated 100,000-product catalogue, each against the
// bare indexed SQLite statement of the same kind on the same file.
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/produtos/produto_busca_inteligente_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kProdutos = 100000;

QString codigoBarras(int i) { return QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')); }

struct Catalogo {
  Catalogo() {
    DatabaseMigrations::resetColumnsEnsuredCache();
    const QString arquivo = dir.filePath(QStringLiteral("bench.db"));
    // a file made in this process gets its added columns from a forced pass; the reopen
    // then builds the indexes that stand on them
    DatabaseHelper::openLocal(arquivo);
    DatabaseMigrations::ensureColumnsExist(*DatabaseHelper::openLocal(arquivo), true);
    db = DatabaseHelper::openLocal(arquivo);
    static const char* const nomes[] = {"Arroz",    "Feijão",   "Café",       "Açúcar",       "Leite",
                                        "Biscoito", "Sabão",    "Detergente", "Refrigerante", "Cerveja",
                                        "Macarrão", "Óleo",     "Farinha",    "Molho",        "Suco",
                                        "Queijo",   "Presunto", "Iogurte",    "Chocolate",    "Bala"};
    static const char* const marcas[] = {"Tio", "Dona", "Real", "Bom Gosto", "Campo", "Serra", "Vale", "Sol"};
    sqlite3* h = db->handle();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO produtos (id, sync_id, codigo_interno, codigo_barras, descricao, "
                       "preco_custo_centavos, preco_venda_centavos, criado_em, atualizado_em, codigo_balanca) "
                       "VALUES (?, ?, ?, ?, ?, 100, 250, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < kProdutos; ++i) {
      const QByteArray id = QStringLiteral("prod-%1").arg(i).toUtf8();
      const QByteArray codigo = QByteArray::number(i + 1);
      const QByteArray barras = codigoBarras(i).toUtf8();
      const QByteArray desc = QStringLiteral("%1 %2 %3g")
                                  .arg(QString::fromUtf8(nomes[i % 20]), QString::fromUtf8(marcas[(i / 20) % 8]))
                                  .arg(100 + (i % 900))
                                  .toUtf8();
      sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, codigo.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, barras.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 5, desc.constData(), -1, SQLITE_TRANSIENT);
      if (i % 50 == 0) {
        const QByteArray balanca = QByteArray::number(10000 + i);
        sqlite3_bind_text(st, 6, balanca.constData(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(st, 6);
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr);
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
                     "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND ativo = 1 LIMIT 1", -1,
                     &st, nullptr);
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
        QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND ativo = 1 LIMIT 1"),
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
        QStringLiteral("SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND ativo = 1 LIMIT 1"),
        {codigoBarras((i++ * 7919) % kProdutos)});
    auto p = ProdutoModel::fromMap(r.first());
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_LookUpRowAndRecord)->Unit(benchmark::kMicrosecond);

const char* const kTermos[] = {"arroz tio", "cafe", "refri 350", "sabao vale", "chocolate sol 120"};

void BM_SmartSearch(benchmark::State& state) {
  auto& c = catalogo();
  auto& busca = ProdutoBuscaInteligenteService::instance();
  int i = 0;
  for (auto _ : state) {
    auto hits = busca.buscar(*c.db, 25, QString::fromUtf8(kTermos[i++ % 5]));
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SmartSearch)->Unit(benchmark::kMicrosecond);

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
    const QStringList palavras = QString::fromUtf8(kTermos[i++ % 5]).split(QLatin1Char(' '));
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

BENCHMARK_MAIN();
