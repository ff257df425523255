// A purchase suggestion over 20,000 products with a year of sales (100 a day, three lines
// each), some returns, supplier links for half the catalogue and open orders, on a file as
// the program leaves it; generation alone and generation with its storing, against the bare
// SQLite reads of the same kind (products, the sales aggregate, the links) on the same file.
#include "catalogo_semente.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "principal.h"
#include "repositories/outbox_port.h"
#include "repositories/sugestao_compra_repository.h"
#include "services/compras/sugestao_compra_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// Seeds one shop database on the first call to loja() and shares it among the three benchmarks,
// which fetch it before their timed loops so that the seeding stays out of the figures. Sales,
// returns, links and orders come from arithmetic on counters, with no random source. One fixed
// instant dates the sales, sets the clock handed to the service and bounds the windows of the bare
// reads, so the day of the run does not shift them. Each benchmark also checks its result and
// reports a failure when rows are lacking.
constexpr int kProdutos = 20000;
constexpr int kDias = 365;
constexpr int kVendasPorDia = 100;
constexpr int kLinhasPorVenda = 3;
const QDateTime kAgoraBench(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// Runs one insert and readies the statement for the next. A prepare that failed leaves a null
// statement, which SQLite refuses to step, so that error surfaces here too. The reset keeps the
// old bindings, hence callers bind every parameter again.
void passo(sqlite3* h, sqlite3_stmt* st) {
  if (sqlite3_step(st) != SQLITE_DONE)
    bench::abortar(QStringLiteral("semente recusada: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
  sqlite3_reset(st);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes before returning; callers pass temporaries that are
// gone by the time the statement is stepped. The length of -1 reads up to the terminating zero.
void texto(sqlite3_stmt* st, int i, const QByteArray& v) {
  sqlite3_bind_text(st, i, v.constData(), -1, SQLITE_TRANSIENT);
}

struct Loja {
  // The order matters: catalogue first, since the later statements derive stock, links and order
  // lines from product ids of the form prod-N, where substr(id, 6) yields N. Stock is N % 40, so
  // prod-45 gets 5 with a minimum of 10, and prod-42 gets 2 with no minimum.
  Loja() : relogio(kAgoraBench) {
    db = bench::abrirArquivoNovo(dir.filePath(QStringLiteral("bench.db")));
    bench::semearCatalogo(*db, kProdutos);
    sqlite3* h = db->handle();
    // stock spread so that every class appears; a minimum on one product in five
    sqlite3_exec(h,
                 "UPDATE produtos SET estoque = (CAST(substr(id, 6) AS INTEGER) % 40), estoque_minimo = CASE WHEN "
                 "CAST(substr(id, 6) AS INTEGER) % 5 = 0 THEN 10 ELSE 0 END",
                 nullptr, nullptr, nullptr);
    // One transaction holds the whole seed from here on; otherwise each of the 36,500 sales and
    // 109,500 lines would be a commit of its own.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* venda = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status, "
                       "filial_id) VALUES (?, ?, ?, 750, 750, 'FINALIZADA', 'filial-matriz')",
                       -1, &venda, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
                       "quantidade, preco_unitario_centavos, total_centavos) VALUES (?, ?, ?, ?, 'item', ?, 250, 250)",
                       -1, &item, nullptr);
    int n = 0;
    for (int dia = 0; dia < kDias; ++dia) {
      // n runs on across the days and is not reset: it numbers the sales from 0 to 36,499 and
      // drives the choice of products below.
      for (int v = 0; v < kVendasPorDia; ++v, ++n) {
        const QByteArray id = QStringLiteral("venda-%1").arg(n).toUtf8();
        texto(venda, 1, id);
        texto(venda, 2, QByteArray::number(n + 1));
        // Sales step back five minutes at a time from noon, so the hundredth of a day falls at
        // 03:45 and a day's sales never cross into the previous date.
        texto(venda, 3,
              DateFormatter::toIsoString(kAgoraBench.addSecs(-static_cast<qint64>(dia) * 86400 - v * 300)).toUtf8());
        passo(h, venda);
        for (int l = 0; l < kLinhasPorVenda; ++l) {
          // a few thousand products sell often, the rest now and then
          const qint64 p = (l == 0) ? (qint64(n) * 7919) % 2000 : (qint64(n) * 104729 + l * 31) % kProdutos;
          const QByteArray produto = QStringLiteral("prod-%1").arg(p).toUtf8();
          texto(item, 1, id + "-" + QByteArray::number(l));
          texto(item, 2, id);
          texto(item, 3, produto);
          texto(item, 4, produto);
          // Quantities go from 1 to 3, so the single unit returned below never exceeds what was
          // sold.
          sqlite3_bind_double(item, 5, 1 + (n + l) % 3);
          passo(h, item);
        }
      }
    }
    sqlite3_finalize(venda);
    sqlite3_finalize(item);
    // a return in a hundred sales
    sqlite3_exec(
        h,
        "INSERT INTO devolucoes_venda (id, venda_id, numero_venda, data_hora, motivo, forma_reembolso, "
        "valor_total_centavos) SELECT 'dev-' || id, id, numero_venda, data_hora, 'troca', 'DINHEIRO', 250 FROM "
        "vendas WHERE CAST(numero_venda AS INTEGER) % 100 = 0",
        nullptr, nullptr, nullptr);
    // Sale numbers divisible by 100 are the last sale of each day, which makes 365 returns. The
    // '%-0' pattern keeps the first line of each, the one drawn from the 2,000 frequent products.
    sqlite3_exec(h,
                 "INSERT INTO devolucao_itens (id, devolucao_id, produto_id, descricao_produto, quantidade_vendida, "
                 "quantidade_devolver, preco_unitario_centavos, total_centavos) SELECT 'dev-' || i.id, 'dev-' || "
                 "i.venda_id, i.produto_id, 'item', i.quantidade, 1, 250, 250 FROM venda_itens i WHERE i.venda_id IN "
                 "(SELECT venda_id FROM devolucoes_venda) AND i.id LIKE '%-0'",
                 nullptr, nullptr, nullptr);
    // ten suppliers; half the products linked to two of them, one preferred
    for (int f = 0; f < 10; ++f)
      sqlite3_exec(
          h,
          QStringLiteral("INSERT INTO fornecedores (id, razao_social, ativo, version, criado_em, atualizado_em) "
                         "VALUES ('forn-%1', 'Fornecedor %1', 1, 1, '2026-01-01T00:00:00.000Z', "
                         "'2026-01-01T00:00:00.000Z')")
              .arg(f)
              .toUtf8()
              .constData(),
          nullptr, nullptr, nullptr);
    // Pass 0 writes the preferred link and pass 1 a dearer, slower one: prod-12 gets forn-2 at 90
    // in 2 days, then forn-3 at 95 in 3 days, both in packs of 6. Keep the space in "% 10" and "%
    // 3": QString::arg would take a % followed directly by a digit as a place marker.
    for (int k = 0; k < 2; ++k)
      sqlite3_exec(
          h,
          QStringLiteral("INSERT INTO produto_fornecedor (id, produto_id, fornecedor_id, preco_custo_centavos, "
                         "prazo_entrega_dias, multiplo_embalagem, quantidade_minima_compra, preferencial, "
                         "criado_em, atualizado_em) SELECT 'pf-%1-' || id, id, 'forn-' || ((CAST(substr(id, 6) "
                         "AS INTEGER) + %1) % 10), 90 + %1 * 5, 2 + %1, CASE WHEN CAST(substr(id, 6) AS "
                         "INTEGER) % 3 = 0 THEN 6 ELSE 1 END, 1, %2, '2026-01-01T00:00:00.000Z', "
                         "'2026-01-01T00:00:00.000Z' FROM produtos WHERE CAST(substr(id, 6) AS INTEGER) % 2 = 0")
              .arg(k)
              .arg(k == 0 ? 1 : 0)
              .toUtf8()
              .constData(),
          nullptr, nullptr, nullptr);
    // 200 sent orders of 10 lines
    sqlite3_exec(h,
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) INSERT INTO "
                 "pedidos_compra (id, numero_pedido, fornecedor_id, status, data_emissao, criado_em, atualizado_em) "
                 "SELECT 'ped-' || i, 'PC-2026-' || i, 'forn-' || (i % 10), 'ENVIADO', '2026-12-01T00:00:00.000Z', "
                 "'2026-12-01T00:00:00.000Z', '2026-12-01T00:00:00.000Z' FROM n",
                 nullptr, nullptr, nullptr);
    // Ten consecutive lines share an order through the integer division i / 10. Products step by 7
    // up to prod-13993, so no product repeats and all lie within the catalogue.
    sqlite3_exec(
        h,
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) INSERT INTO "
        "pedido_compra_itens (id, pedido_id, produto_id, codigo_produto, descricao_produto, quantidade_pedida) "
        "SELECT 'pi-' || i, 'ped-' || (i / 10), 'prod-' || (i * 7), 'c', 'd', 12 FROM n",
        nullptr, nullptr, nullptr);
    // Checked because a failed commit would leave the benchmarks without the seeded rows.
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      bench::abortar(QStringLiteral("semente não gravada: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
    servico = std::make_unique<SugestaoCompraService>(db, outbox, relogio);
    repo = std::make_unique<SugestaoCompraRepository>(db, outbox);
  }

  // Members are destroyed in reverse order: repository and service go before the clock, outbox and
  // database they were given, and the folder is removed last, after the database inside it is
  // released.
  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  OutboxNulo outbox;
  ManualClock relogio;
  std::unique_ptr<SugestaoCompraService> servico;
  std::unique_ptr<SugestaoCompraRepository> repo;
};

Loja& loja() {
  // Built once, on the first call; whichever benchmark runs first pays for the seeding, before its
  // loop starts.
  static Loja l;
  return l;
}

// What a generation must show for the figures to count: a line per product and every class.
bool completa(const SugestaoCompraModel& s) {
  // The seed leaves kProdutos products, so a single one missing from the suggestion fails the run.
  if (s.itens.size() != kProdutos) return false;
  return s.totalRuptura() > 0 && s.totalAlerta() > 0 && s.totalExcesso() > 0 && s.totalItensSugeridos > 0;
}

// The completeness check sits inside the timed loop, so its small cost counts in the figure.
void BM_GerarSugestao(benchmark::State& state) {
  auto& l = loja();
  for (auto _ : state) {
    SugestaoCompraModel s = l.servico->gerarSugestao(QStringLiteral("bench"));
    if (!completa(s)) bench::falhar(state, QStringLiteral("sugestão incompleta: %1 linhas").arg(s.itens.size()));
    benchmark::DoNotOptimize(s);
  }
}
// A fixed count of five stops the library from choosing its own number of iterations.
BENCHMARK(BM_GerarSugestao)->Unit(benchmark::kMillisecond)->Iterations(5);

// The scope object has to live until the save is done, so it is declared first in the iteration
// and released at its end.
void BM_GerarEGravarSugestao(benchmark::State& state) {
  auto& l = loja();
  for (auto _ : state) {
    // the act the screen grants for it
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_ORDER_CREATE")});
    SugestaoCompraModel s = l.servico->gerarSugestao(QStringLiteral("bench"));
    l.repo->salvarSugestao(s, s.itens);
    // The verifying count is kept off the clock. It filters by this suggestion's id, so lines
    // stored by earlier iterations cannot make up for missing ones; no value at all reads as 0 and
    // fails.
    state.PauseTiming();
    if (l.db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sugestao_compra_itens WHERE sugestao_id = ?"), {s.id})
            .value_or(0) != kProdutos)
      bench::falhar(state, QStringLiteral("linhas não gravadas"));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GerarEGravarSugestao)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bare reads of the same kind, every column stepped: products, the sales aggregate, the
// returns aggregate and the links.
void BM_LeiturasBrutasSqlite(benchmark::State& state) {
  auto& l = loja();
  sqlite3* h = l.db->handle();
  // These bounds go through the same formatter as the seeded sale dates, which lets SQL compare
  // them as text. They fall at noon on 8 December, 15 November and 16 September 2026.
  const QByteArray i7 = DateFormatter::toIsoString(kAgoraBench.addDays(-7)).toUtf8();
  const QByteArray i30 = DateFormatter::toIsoString(kAgoraBench.addDays(-30)).toUtf8();
  const QByteArray i90 = DateFormatter::toIsoString(kAgoraBench.addDays(-90)).toUtf8();
  // The two aggregates get three nested windows from one pass: ?3 in the WHERE already limits rows
  // to 90 days, so the last SUM needs no CASE.
  const char* const sqls[] = {
      "SELECT id, descricao, codigo_barras, codigo_interno, unidade, categoria_id, estoque, estoque_minimo, "
      "preco_custo_centavos FROM produtos WHERE ativo = 1 AND deletado_em IS NULL ORDER BY descricao ASC, id ASC",
      "SELECT i.produto_id, SUM(CASE WHEN v.data_hora >= ?1 THEN i.quantidade ELSE 0 END), SUM(CASE WHEN v.data_hora "
      ">= ?2 THEN i.quantidade ELSE 0 END), SUM(i.quantidade) FROM venda_itens i INNER JOIN vendas v ON v.id = "
      "i.venda_id WHERE v.status = 'FINALIZADA' AND v.data_hora >= ?3 GROUP BY i.produto_id",
      "SELECT i.produto_id, SUM(CASE WHEN d.data_hora >= ?1 THEN i.quantidade_devolver ELSE 0 END), SUM(CASE WHEN "
      "d.data_hora >= ?2 THEN i.quantidade_devolver ELSE 0 END), SUM(i.quantidade_devolver) FROM devolucao_itens i "
      "INNER JOIN devolucoes_venda d ON d.id = i.devolucao_id WHERE d.data_hora >= ?3 GROUP BY i.produto_id",
      "SELECT pf.*, f.nome_fantasia, f.razao_social FROM produto_fornecedor pf INNER JOIN fornecedores f ON f.id = "
      "pf.fornecedor_id WHERE f.ativo = 1 AND f.deletado_em IS NULL AND pf.deletado_em IS NULL ORDER BY "
      "pf.preferencial DESC, pf.preco_custo_centavos ASC, pf.id ASC"};
  // Prepared once, ahead of the loop, so compiling the SQL is not timed.
  std::vector<sqlite3_stmt*> st;
  for (const char* s : sqls) {
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(h, s, -1, &p, nullptr) != SQLITE_OK) bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
    st.push_back(p);
  }
  for (auto _ : state) {
    long linhas = 0;
    for (sqlite3_stmt* p : st) {
      // Three parameters mark the two aggregates; the products and links queries have none.
      // SQLITE_STATIC makes no copy, which holds because the three byte arrays outlive the
      // statements.
      if (sqlite3_bind_parameter_count(p) == 3) {
        sqlite3_bind_text(p, 1, i7.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(p, 2, i30.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(p, 3, i90.constData(), -1, SQLITE_STATIC);
      }
      while (sqlite3_step(p) == SQLITE_ROW) {
        // Reading each column as text makes SQLite decode it, numbers included, instead of merely
        // walking the rows.
        for (int c = 0; c < sqlite3_column_count(p); ++c) benchmark::DoNotOptimize(sqlite3_column_text(p, c));
        ++linhas;
      }
      // Without the reset, the bindings of the next iteration would be refused.
      sqlite3_reset(p);
    }
    // linhas adds up the rows of all four statements in one iteration.
    if (linhas < kProdutos) bench::falhar(state, QStringLiteral("leituras vazias"));
  }
  for (sqlite3_stmt* p : st) sqlite3_finalize(p);
}
BENCHMARK(BM_LeiturasBrutasSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
