// The management reports on a file as the program leaves it, 100,000 products and 200,000
// finished sales over a year (two lines and one payment each) written on top by bare
// statements: the key figures with the sales list of 30 days, the sales by local day, by
// payment method and the best sellers of the year, the ABC curve and the net margin of a
// month; each beside the bare SQLite sum over the same sales.
#include "catalogo_semente.h"
#include "core/utils/date_formatter.h"
#include "principal.h"
#include "repositories/relatorio_repository.h"
#include "services/relatorios/curva_abc_service.h"
#include "services/relatorios/margem_liquida_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace {

constexpr int kProdutosRelatorio = 100000;
// At 157 seconds a sale this makes 31,400,000 seconds, about 363.4 days: the last sale falls on 30
// December, inside the year the reports ask for.
constexpr int kVendasRelatorio = 200000;

struct Base {
  Base() {
    db = bench::abrirArquivoNovo(dir.filePath(QStringLiteral("relatorios.db")));
    bench::semearCatalogo(*db, kProdutosRelatorio);
    sqlite3* h = db->handle();
    // One transaction holds the 800,000 rows (200,000 sales, 400,000 lines, 200,000 payments);
    // outside it SQLite would commit each insert on its own.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* v = nullptr;
    sqlite3_stmt* i = nullptr;
    sqlite3_stmt* p = nullptr;
    // The fixed amounts agree across the three statements: two lines of 2 x 250 = 500 make the
    // sale's 1000, and the payment of 1000 less a fee of 20 leaves 980. A prepare that fails
    // leaves its statement null, and the first step on it then returns something other than
    // SQLITE_DONE and ends the program.
    sqlite3_prepare_v2(h,
                       "INSERT INTO vendas (id, numero_venda, data_hora, usuario_id, subtotal_centavos, "
                       "total_centavos, forma_pagamento, status, filial_id) VALUES (?, ?, ?, 'admin', 1000, 1000, ?, "
                       "'FINALIZADA', 'filial-matriz')",
                       -1, &v, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
                       "quantidade, preco_unitario_centavos, preco_custo_centavos, total_centavos) VALUES (?, ?, ?, "
                       "'x', 'Item', 2, 250, 100, 500)",
                       -1, &i, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO venda_pagamentos (id, venda_id, forma_pagamento_nome, valor_centavos, "
                       "valor_recebido_centavos, taxa_operadora_centavos, valor_liquido_centavos, data_hora) VALUES "
                       "(?, ?, ?, 1000, 1000, 20, 980, ?)",
                       -1, &p, nullptr);
    const char* formas[] = {"Dinheiro", "PIX", "Cartão de Crédito", "Cartão de Débito"};
    const QDateTime inicioAno(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int n = 0; n < kVendasRelatorio; ++n) {
      const QByteArray id = QStringLiteral("venda-%1").arg(n).toUtf8();
      const QByteArray numero = QByteArray::number(100000 + n);
      // spread over the year, about 157 seconds apart
      const QByteArray quando = inicioAno.addSecs(static_cast<qint64>(n) * 157).toString(Qt::ISODateWithMs).toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the text, as these byte arrays last one round; the
      // payment names are literals that outlive the statements, so SQLITE_STATIC does for them.
      sqlite3_bind_text(v, 1, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(v, 2, numero.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(v, 3, quando.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(v, 4, formas[n % 4], -1, SQLITE_STATIC);
      if (sqlite3_step(v) != SQLITE_DONE) bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
      sqlite3_reset(v);
      for (int k = 0; k < 2; ++k) {
        const QByteArray iid = id + "-" + QByteArray::number(k);
        // 7 shares no factor with 100,000, so over the 200,000 sales each product comes up twice
        // as a first line and twice as a second. Sale 20,000 gives 140,000 % 100,000, prod-40000,
        // and then prod-40013.
        const QByteArray prod = QStringLiteral("prod-%1").arg((n * 7 + k * 13) % kProdutosRelatorio).toUtf8();
        sqlite3_bind_text(i, 1, iid.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(i, 2, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(i, 3, prod.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(i) != SQLITE_DONE) bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
        sqlite3_reset(i);
      }
      const QByteArray pid = id + "-p";
      sqlite3_bind_text(p, 1, pid.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(p, 2, id.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(p, 3, formas[n % 4], -1, SQLITE_STATIC);
      sqlite3_bind_text(p, 4, quando.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(p) != SQLITE_DONE) bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
      sqlite3_reset(p);
    }
    sqlite3_finalize(v);
    sqlite3_finalize(i);
    sqlite3_finalize(p);
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
  }
  // Declared before the connection, so destroyed after it: the file is let go before its directory
  // is removed.
  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
};

// Seeded on the first call and shared by the benchmarks after it. They call this before their
// loop, so the seeding stays out of the measured time.
Base& base() {
  static Base b;
  return b;
}

// June in the machine's local time. Its 30 days hold about 16,500 sales, well over the 500 the
// list asks for. Ending at 23:59:59 loses none, as the sales fall on whole seconds.
const QDateTime kMesInicio(QDate(2026, 6, 1), QTime(0, 0));
const QDateTime kMesFim(QDate(2026, 6, 30), QTime(23, 59, 59));
const QDateTime kAnoInicio(QDate(2026, 1, 1), QTime(0, 0));
const QDateTime kAnoFim(QDate(2026, 12, 31), QTime(23, 59, 59));

// The bare reference: count and sum of the same sales, one statement.
void referencia(benchmark::State& state, const QDateTime& ini, const QDateTime& fim) {
  sqlite3* h = base().db->handle();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h,
                     "SELECT COUNT(*), SUM(total_centavos) FROM vendas WHERE status = 'FINALIZADA' AND deletado_em IS "
                     "NULL AND data_hora >= ? AND data_hora <= ?",
                     -1, &st, nullptr);
  // The range is compared with data_hora as text, so the bounds need the same form as the seeded
  // times for text order to follow time.
  const QByteArray a = DateFormatter::toIsoString(ini).toUtf8(), b = DateFormatter::toIsoString(fim).toUtf8();
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, b.constData(), -1, SQLITE_TRANSIENT);
    // An aggregate without GROUP BY returns a row even when no sale matches, so the count is
    // checked too: it would be 0 there.
    if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int64(st, 0) < 1) bench::falhar(state, "sem vendas");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

void BM_ReferenciaSomaMes(benchmark::State& state) { referencia(state, kMesInicio, kMesFim); }
void BM_ReferenciaSomaAno(benchmark::State& state) { referencia(state, kAnoInicio, kAnoFim); }

// Both calls are timed as one figure. The list must fill its limit of 500; a shorter one means
// that too few sales came through the filters.
void BM_KpisEListaDeVendas30Dias(benchmark::State& state) {
  RelatorioRepository repo(base().db);
  for (auto _ : state) {
    const RelatorioKpis k = repo.getRelatorioKpis(kMesInicio, kMesFim, "TODOS", "TODOS", "TODAS", "TODOS");
    const auto lista = repo.getRelatorioVendas(kMesInicio, kMesFim, 500, "TODOS", "TODOS", "TODAS", "TODOS", "");
    if (k.totalVendas < 1 || lista.size() != 500) bench::falhar(state, "relatório vazio");
  }
}

// The seeded sales touch 364 days in UTC; 360 leaves room for what shifts at the ends when they
// are grouped by local day.
void BM_VendasPorDiaDoAno(benchmark::State& state) {
  RelatorioRepository repo(base().db);
  for (auto _ : state)
    if (repo.getRelatorioVendasPorPeriodo(kAnoInicio, kAnoFim).size() < 360) bench::falhar(state, "dias faltando");
}

// Sale n is paid by method n % 4, so all four occur and exactly four rows must come back.
void BM_FormasDePagamentoDoAno(benchmark::State& state) {
  RelatorioRepository repo(base().db);
  for (auto _ : state)
    if (repo.getVendasPorMeioPagamento(kAnoInicio, kAnoFim).size() != 4) bench::falhar(state, "formas faltando");
}

// Every product has sales in the year, so a ranking of 200 can be filled; the call passes no limit
// and relies on the method's default.
void BM_MaisVendidosDoAno(benchmark::State& state) {
  RelatorioRepository repo(base().db);
  for (auto _ : state)
    if (repo.getProdutosMaisVendidos(kAnoInicio, kAnoFim).size() != 200) bench::falhar(state, "ranking incompleto");
}

// June's sales touch about 33,000 different products, one line of 500 centavos each, so the curve
// is drawn over a long list of equal values.
void BM_CurvaAbcProdutosDoMes(benchmark::State& state) {
  CurvaAbcService s(base().db);
  for (auto _ : state)
    if (s.calcularCurvaAbcProdutos(std::nullopt, "FATURAMENTO", kMesInicio, kMesFim).itens.isEmpty())
      bench::falhar(state, "curva vazia");
}

void BM_MargemLiquidaDoMes(benchmark::State& state) {
  MargemLiquidaService s(base().db);
  for (auto _ : state)
    if (s.calcularMargemLiquida(QString(), std::nullopt, kMesInicio, kMesFim, "TODOS").itens.isEmpty())
      bench::falhar(state, "margem vazia");
}

// Benchmarks run in the order registered: June's bare sum comes just before the three June
// reports, and the year's before the three of the year.
BENCHMARK(BM_ReferenciaSomaMes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpisEListaDeVendas30Dias)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvaAbcProdutosDoMes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MargemLiquidaDoMes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenciaSomaAno)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VendasPorDiaDoAno)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormasDePagamentoDoAno)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaisVendidosDoAno)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
