// The price of one cart line among a store's live promotions (200 promotions of 20 items),
// against the bare scan of the same items for the product: what the resolution costs above
// the least work any resolution must do.
#include "principal.h"
#include "services/pricing/price_resolver.h"

#include <benchmark/benchmark.h>

#include <QList>

namespace {

constexpr int kPromocoes = 200;
constexpr int kItensPorPromocao = 20;

QList<PromocaoModel> promocoesDaLoja() {
  const QDateTime agora = QDateTime::currentDateTime();
  QList<PromocaoModel> lista;
  for (int p = 0; p < kPromocoes; ++p) {
    PromocaoModel promo;
    promo.nome = QStringLiteral("Promoção %1").arg(p);
    promo.status = StatusPromocao::active;
    promo.prioridade = p % 7;
    promo.dataInicio = agora.addDays(-1);
    promo.dataFim = agora.addDays(1);
    for (int i = 0; i < kItensPorPromocao; ++i) {
      PromocaoItemModel item;
      // every 50th promotion holds the product priced here
      item.produtoId = (i == 0 && p % 50 == 0) ? QStringLiteral("alvo") : QStringLiteral("p%1-%2").arg(p).arg(i);
      item.tipoPromocao = TipoPromocaoItem::percentualDesconto;
      item.percentualDesconto = 5.0 + (p % 10);
      promo.itens << item;
    }
    lista << promo;
  }
  return lista;
}

void BM_PriceResolver(benchmark::State& state) {
  const QList<PromocaoModel> lista = promocoesDaLoja();
  ProdutoModel produto(QStringLiteral("1"), QStringLiteral("Alvo"), 0, 1000, QStringLiteral("alvo"));
  produto.precoAtacadoCentavos = 850;
  produto.quantidadeAtacado = 6;
  const QDateTime agora = QDateTime::currentDateTime();
  for (auto _ : state) {
    benchmark::DoNotOptimize(PriceResolver::resolve(produto, lista, 1.0, agora, QStringLiteral("filial-matriz")));
  }
}
BENCHMARK(BM_PriceResolver);

void BM_BareItemScan(benchmark::State& state) {
  const QList<PromocaoModel> lista = promocoesDaLoja();
  const QString alvo = QStringLiteral("alvo");
  for (auto _ : state) {
    qint64 melhor = 1000;
    for (const PromocaoModel& p : lista)
      for (const PromocaoItemModel& i : p.itens)
        if (i.produtoId == alvo) melhor = std::min(melhor, i.calcularPrecoFinal(1000));
    benchmark::DoNotOptimize(melhor);
  }
}
BENCHMARK(BM_BareItemScan);

}  // namespace

int main(int argc, char** argv) { return bench::executar(argc, argv); }
