// Scan to cart line at the counter on a generated 100,000-product catalogue: the code road
// (scale-label check, duplicate-code guard, look-up by code) and the cart's add, measured on
// the thread that runs the screen, against the bare indexed SQLite look-up of the same code.
#include "catalogo_semente.h"
#include "percentis.h"
#include "principal.h"
#include "providers/pdv_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/pdv/pdv_entrada.h"
#include "services/produtos/produto_busca_inteligente_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kProdutosCatalogo = 100000;

QString barrasDoItem(int i) { return bench::codigoBarras(i); }

struct CatalogoPdv {
  CatalogoPdv() {
    const QString arquivo = dir.filePath(QStringLiteral("bench.db"));
    db = bench::abrirArquivoNovo(arquivo);
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
    bench::semearCatalogo(*db, kProdutosCatalogo);
    etiquetas = std::make_unique<EtiquetaBalancaService>(DatabaseHelper::instance(), outbox);
    leitura = std::make_unique<PdvLeituraCodigo>(db, outbox, *etiquetas);
    // the counter screen's: a read-only connection beside the one the drafts are written on
    leituraParalela = std::make_unique<PdvLeituraCodigo>(paralela.para(db), outbox, *etiquetas);
    PDVProvider::Dependencias d;
    d.database = db;
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    // the stored default customer and an open session, as at a counter: a draft naming a
    // customer or a session the file lacks is refused, and the scan would save nothing
    const ClienteModel padrao = ClientePadraoService(db).ensureClientePadrao();
    d.clientePadrao = [padrao] { return padrao; };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    pdv = std::make_unique<PDVProvider>(d);
    const CaixaModel caixa =
        CaixaRepository(db, outbox)
            .abrirCaixa(0, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
    pdv->definirCaixaId(caixa.id);
  }

  // The lines of the cart's stored draft, once the worker has saved it.
  int linhasDoRascunho() {
    pdv->aguardarGravacoes();
    if (!pdv->vendaEmAbertoId()) return -1;
    return static_cast<int>(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?"),
                                              {*pdv->vendaEmAbertoId()})
                                .value_or(-1));
  }

  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  OutboxNulo outbox;
  std::unique_ptr<EtiquetaBalancaService> etiquetas;
  std::unique_ptr<PdvLeituraCodigo> leitura;
  LeituraParalela paralela;
  std::unique_ptr<PdvLeituraCodigo> leituraParalela;
  std::unique_ptr<PDVProvider> pdv;
};

CatalogoPdv& catalogoPdv() {
  static CatalogoPdv c;
  return c;
}

// One scan: the code resolved, checked and added as a line (a cart of up to 40 lines), the
// draft of each saved by the holder's worker meanwhile; the code read on the connection the
// drafts are written on (0) or on a read-only one beside it (1).
void BM_ScanToCartLine(benchmark::State& state) {
  auto& c = catalogoPdv();
  PdvLeituraCodigo& leitura = state.range(0) == 1 ? *c.leituraParalela : *c.leitura;
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    const ResolucaoCodigoPdv r =
        leitura.resolver(barrasDoItem((i++ * 7919) % kProdutosCatalogo), std::nullopt, std::nullopt);
    if (r.tipo != ResolucaoCodigoPdv::Tipo::produto || !r.produto) {
      bench::falhar(state, QStringLiteral("não encontrado"));
      break;
    }
    if (PdvEntrada::validarQuantidade(*r.produto, 1, true)) {
      bench::falhar(state, QStringLiteral("recusado"));
      break;
    }
    c.pdv->adicionarProduto(*r.produto, r.embalagem, 1);
    pct.fim();
    if (i % 40 == 0) {
      state.PauseTiming();
      if (c.linhasDoRascunho() != static_cast<int>(c.pdv->cart().size()))
        bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
      c.pdv->limparCarrinho();
      c.pdv->aguardarGravacoes();
      state.ResumeTiming();
    }
  }
  c.pdv->aguardarGravacoes();
  pct.publicar(state);
}
BENCHMARK(BM_ScanToCartLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// From the scan until its cart's draft is stored by the holder's worker (and read back).
void BM_ScanToDraftSaved(benchmark::State& state) {
  auto& c = catalogoPdv();
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    const ResolucaoCodigoPdv r =
        c.leituraParalela->resolver(barrasDoItem((i++ * 7919) % kProdutosCatalogo), std::nullopt, std::nullopt);
    if (!r.produto) {
      bench::falhar(state, QStringLiteral("não encontrado"));
      break;
    }
    c.pdv->adicionarProduto(*r.produto, r.embalagem, 1);
    c.pdv->aguardarGravacoes();
    pct.fim();
    if (i % 40 == 0) {
      state.PauseTiming();
      if (c.linhasDoRascunho() != static_cast<int>(c.pdv->cart().size()))
        bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
      c.pdv->limparCarrinho();
      c.pdv->aguardarGravacoes();
      state.ResumeTiming();
    }
  }
  c.pdv->limparCarrinho();
  c.pdv->aguardarGravacoes();
  pct.publicar(state);
}
BENCHMARK(BM_ScanToDraftSaved)->Unit(benchmark::kMicrosecond);

// The look-up alone through the counter's road.
void BM_ScanResolveOnly(benchmark::State& state) {
  auto& c = catalogoPdv();
  int i = 0;
  for (auto _ : state) {
    auto r = c.leitura->resolver(barrasDoItem((i++ * 7919) % kProdutosCatalogo), std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanResolveOnly)->Unit(benchmark::kMicrosecond);

// Where the road's time goes: the duplicate-code guard and the look-up by code.
void BM_ScanDuplicateGuard(benchmark::State& state) {
  auto& c = catalogoPdv();
  int i = 0;
  for (auto _ : state) {
    const QString codigo = barrasDoItem((i++ * 7919) % kProdutosCatalogo);
    auto r = c.db->rawQuery(
        QStringLiteral("SELECT id FROM produtos WHERE codigo_barras = ? AND +ativo = 1 AND deletado_em IS NULL "
                       "UNION SELECT id FROM produtos WHERE codigo_interno = ? AND +ativo = 1 AND deletado_em IS NULL "
                       "UNION SELECT id FROM produtos WHERE codigo_balanca = ? AND +ativo = 1 AND deletado_em IS NULL "
                       "LIMIT 2"),
        {codigo, codigo, codigo});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanDuplicateGuard)->Unit(benchmark::kMicrosecond);

void BM_ScanLookUpByCode(benchmark::State& state) {
  auto& c = catalogoPdv();
  ProdutoRepository repo(c.db, c.outbox);
  int i = 0;
  for (auto _ : state) {
    auto r = repo.buscarPorCodigoComEmbalagem(barrasDoItem((i++ * 7919) % kProdutosCatalogo));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanLookUpByCode)->Unit(benchmark::kMicrosecond);

void BM_ScanLabelSettings(benchmark::State& state) {
  auto& c = catalogoPdv();
  for (auto _ : state) {
    auto r = c.etiquetas->obterConfiguracao(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanLabelSettings)->Unit(benchmark::kMicrosecond);

// The bare indexed statement the scan stands on.
void BM_ScanRawSqliteLookUp(benchmark::State& state) {
  auto& c = catalogoPdv();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1",
                     -1, &st, nullptr);
  int i = 0;
  for (auto _ : state) {
    const QByteArray code = barrasDoItem((i++ * 7919) % kProdutosCatalogo).toUtf8();
    sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
    int linhas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int col = 0; col < sqlite3_column_count(st); ++col) benchmark::DoNotOptimize(sqlite3_column_text(st, col));
      ++linhas;
    }
    sqlite3_reset(st);
    if (linhas != 1) state.SkipWithError("não encontrado");
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_ScanRawSqliteLookUp)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
