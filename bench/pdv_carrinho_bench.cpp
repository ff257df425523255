// One more scan into a cart that already holds 100 or 10,000 lines: the time the counter's
// holder takes on the screen's thread (the line, the totals and handing the draft to its
// worker), which must not grow with the cart.
#include "catalogo_semente.h"
#include "core/database/escopo_de_operacao.h"
#include "principal.h"
#include "providers/pdv_provider.h"
#include "repositories/produto_repository.h"
#include "repositories/venda_repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

ProdutoModel produtoDoBench(int i) {
  ProdutoModel p(QStringLiteral("C%1").arg(i), QStringLiteral("Produto %1").arg(i), 100, 250 + i % 97,
                 QStringLiteral("prod-%1").arg(i));
  p.codigoBarras = bench::codigoBarras(i);
  return p;
}

void BM_EscanearNoCarrinho(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = bench::abrirArquivoNovo(dir.filePath(QStringLiteral("carrinho.db")));
  bench::semearCatalogo(*db, static_cast<int>(state.range(0)));
  PDVProvider::Dependencias d;
  d.database = db;
  d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
  d.clientePadrao = [] { return ClienteModel(QStringLiteral("Consumidor Final")); };
  d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
  d.notificarSync = [] {};
  d.verificarComandos = [] {};
  d.carregarAoCriar = false;
  PDVProvider pdv(d);
  const int linhas = static_cast<int>(state.range(0));
  {
    // the cart comes back from its stored draft, as after a restart, rather than by 10,000 scans
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    VendaModel rascunho;
    for (int i = 0; i < linhas; ++i) {
      VendaItemModel it;
      it.produtoId = QStringLiteral("prod-%1").arg(i);
      it.codigoProduto = bench::codigoBarras(i);
      it.descricaoProduto = QStringLiteral("Produto %1").arg(i);
      it.precoUnitarioCentavos = it.totalCentavos = 250;
      rascunho.itens << it;
    }
    OutboxNulo outbox;
    VendaRepository::Dependencias vd;
    vd.database = db;
    vd.outbox = &outbox;
    VendaRepository(vd).salvarRascunhoVenda(rascunho, false);
    ProdutoRepository produtos(db, outbox);
    pdv.carregarUltimaVendaEmAberto(std::nullopt, produtos);
  }
  if (static_cast<int>(pdv.cart().size()) != linhas) {
    bench::falhar(state, QStringLiteral("o rascunho não voltou inteiro"));
    return;
  }
  const ProdutoModel repetido = produtoDoBench(linhas / 2);
  for (auto _ : state) {
    // the same product again: the cart keeps its size, the scan is what is measured
    pdv.adicionarProduto(repetido, std::nullopt, 1);
    benchmark::DoNotOptimize(pdv.totalCentavos());
  }
  pdv.aguardarGravacoes();  // after the timed loop: the saves it queued
  const auto gravadas = db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?"),
                                          {pdv.vendaEmAbertoId().value_or(QString())});
  if (gravadas.value_or(-1) != linhas) bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
}
BENCHMARK(BM_EscanearNoCarrinho)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
