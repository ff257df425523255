// Loading 100,000 records into the list table: the bare Qt model, and the whole table
// with its view. Memory is the growth of the resident set while the records are held.
#include "principal.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QTableView>

#include <memory>

#include "widgets/list/app_data_table.h"

namespace {

constexpr int kRows = 100000;

// Resident set in KiB, from /proc/self/status.
qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return 0;
}

QList<AppDataColumn> columns() {
  QList<AppDataColumn> c;
  c.append({QStringLiteral("Código"), 1, 90.0, Qt::AlignLeft, {}, QStringLiteral("codigo")});
  c.append({QStringLiteral("Descrição"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("nome")});
  AppDataColumn price{QStringLiteral("Preço"), 1, 110.0, Qt::AlignRight};
  price.text = [](const QVariantMap& row) {
    const qint64 c = row.value(QStringLiteral("preco_centavos")).toLongLong();
    return QStringLiteral("R$ %1,%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
  };
  c.append(price);
  c.append({QStringLiteral("Estoque"), 1, 90.0, Qt::AlignRight, {}, QStringLiteral("estoque")});
  c.append({QStringLiteral("Situação"), 1, 100.0, Qt::AlignLeft, {}, QStringLiteral("situacao")});
  return c;
}

QList<QVariantMap> records() {
  QList<QVariantMap> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.append({{QStringLiteral("id"), QStringLiteral("0190a1b2-0000-7000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))},
                 {QStringLiteral("codigo"), QString::number(100000 + i)},
                 {QStringLiteral("nome"), QStringLiteral("Produto de exemplo número %1").arg(i)},
                 {QStringLiteral("preco_centavos"), static_cast<qint64>(199 + (i % 5000) * 7)},
                 {QStringLiteral("estoque"), i % 300},
                 {QStringLiteral("situacao"), i % 10 ? QStringLiteral("Ativo") : QStringLiteral("Inativo")}});
  }
  return rows;
}

// Runs `load` per iteration; the counter is the largest growth of the resident set seen
// while what it loaded is still held.
template <typename Load>
void measure(benchmark::State& state, Load load) {
  qint64 maxGrowth = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const qint64 before = residentKiB();
    auto held = load();
    const qint64 after = residentKiB();
    maxGrowth = std::max(maxGrowth, after - before);
    benchmark::DoNotOptimize(held.get());
    state.PauseTiming();
    held.reset();
    state.ResumeTiming();
  }
  state.counters["rss_growth_MiB"] = static_cast<double>(maxGrowth) / 1024.0;
  state.counters["bytes_per_row"] = static_cast<double>(maxGrowth) * 1024.0 / kRows;
  state.counters["rows"] = kRows;
}

void BM_ModelLoad100k(benchmark::State& state) {
  const QList<AppDataColumn> cols = columns();
  measure(state, [&] {
    auto model = std::make_unique<AppDataTableModel>(cols);
    model->setItems(records());
    benchmark::DoNotOptimize(model->rowCount());
    return model;
  });
}
BENCHMARK(BM_ModelLoad100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableLoad100k(benchmark::State& state) {
  measure(state, [] {
    AppDataTable::Options o;
    o.columns = columns();
    o.emptyTitle = QStringLiteral("Nenhum produto encontrado");
    o.itemLabel = QStringLiteral("produtos");
    o.onRowTap = [](int) {};
    auto table = std::make_unique<AppDataTable>(o);
    table->resize(1100, 700);
    table->show();
    table->setItems(records());
    QCoreApplication::processEvents();  // let the view lay out and paint its first rows
    benchmark::DoNotOptimize(table->view()->model()->rowCount());
    return table;
  });
}
BENCHMARK(BM_TableLoad100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hand-over alone: the records already built, as a screen holds them after a fetch.
void BM_ModelSetItemsOnly100k(benchmark::State& state) {
  const QList<AppDataColumn> cols = columns();
  for (auto _ : state) {
    state.PauseTiming();
    QList<QVariantMap> rows = records();
    auto model = std::make_unique<AppDataTableModel>(cols);
    state.ResumeTiming();
    model->setItems(std::move(rows));
    benchmark::DoNotOptimize(model->rowCount());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ModelSetItemsOnly100k)->Unit(benchmark::kMicrosecond)->Iterations(3);

// What reading every shown text costs once loaded (a view never does this, a search might).
void BM_ModelReadAllCells100k(benchmark::State& state) {
  AppDataTableModel model(columns());
  model.setItems(records());
  for (auto _ : state) {
    qsizetype chars = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
      for (int c = 0; c < model.columnCount(); ++c) chars += model.cellText(r, c).size();
    }
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_ModelReadAllCells100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::executar(argc, argv);
}
