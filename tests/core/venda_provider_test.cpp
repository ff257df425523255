// The sales history holder: paging by 50, the store filter and a return that fails.
#include "venda_fixture.h"

#include <QCoreApplication>

#include "core/app_exception.h"
#include "providers/venda_provider.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"

namespace {

// Holds what the provider tests inject: a return function and a counter in place of
// synchronisation. Providers made in the same test add to the same counter.
class VendaProviderTest : public VendaFixture {
 protected:
  // Without an argument the return function does nothing and so succeeds, which leads
  // processarDevolucao() down its success path. A function that throws leads it down the failure
  // path.
  std::unique_ptr<VendaProvider> provider(std::function<void(const DevolucaoVendaModel&)> devolucao = {}) {
    VendaProvider::Dependencias d;
    d.repository = std::make_shared<VendaRepository>(repo());
    d.registrarDevolucao = devolucao ? std::move(devolucao) : [](const DevolucaoVendaModel&) {};
    d.sincronizar = [this] { ++sincronizacoes; };
    return std::make_unique<VendaProvider>(d);
  }

  // Ids and numbers are the store and the index, such as "filial-matriz-0", so two stores can be
  // filled in one test without a clash. The seconds wrap at 60, so sales 0 and 60 share a time.
  void vendas(int n, const QString& filial = QStringLiteral("filial-matriz")) {
    for (int i = 0; i < n; ++i) {
      {
        const auto preparo = preparoDoTeste();
        db()->insert("vendas",
                     {{"id", QStringLiteral("%1-%2").arg(filial).arg(i)},
                      {"numero_venda", QStringLiteral("%1-%2").arg(filial).arg(i)},
                      {"data_hora", QStringLiteral("2026-01-01T10:00:%1.000Z").arg(i % 60, 2, 10, QChar('0'))},
                      {"subtotal_centavos", 100},
                      {"total_centavos", 100},
                      {"filial_id", filial},
                      {"status", "FINALIZADA"}});
      }
    }
  }

  int sincronizacoes = 0;
};

// With 120 sales the list grows to 50, 100 and 120. The end may be reported only at 120: two full
// pages say nothing about whether more follow, and one more load after the end must add nothing.
TEST_F(VendaProviderTest, PagesOfFiftyUntilTheEnd) {
  vendas(120);
  auto p = provider();
  p->carregarVendas();
  EXPECT_EQ(p->vendas().size(), 50);
  EXPECT_FALSE(p->fimDaLista());
  p->carregarMaisVendas();  // before the worker's count is in
  EXPECT_EQ(p->vendas().size(), 100);
  EXPECT_FALSE(p->fimDaLista());
  // Runs the event loop until the worker's totals arrive, since they come in after the pages.
  QTRY_VERIFY(!p->totaisPendentes());
  EXPECT_EQ(p->totalVendas(), 120);
  EXPECT_FALSE(p->fimDaLista());
  p->carregarMaisVendas();
  EXPECT_EQ(p->vendas().size(), 120);
  EXPECT_TRUE(p->fimDaLista());
  p->carregarMaisVendas();
  EXPECT_EQ(p->vendas().size(), 120);
}

TEST_F(VendaProviderTest, AStoreChangeReloadsOnlyAfterALoad) {
  vendas(30);
  vendas(5, QStringLiteral("filial-2"));
  auto p = provider();
  // Choosing a store before any load must read nothing. Processing events gives a queued reload
  // its chance to run, so the empty list shows that none was queued.
  p->atualizarFilial(QStringLiteral("filial-matriz"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(p->vendas().isEmpty());
  p->carregarVendas(std::nullopt, std::nullopt, QStringLiteral("FINALIZADA"));
  EXPECT_EQ(p->vendas().size(), 30);
  // 30 rows do not fill a page of 50, so the first page is already the end.
  EXPECT_TRUE(p->fimDaLista());
  p->atualizarFilial(QStringLiteral("filial-2"));
  QCoreApplication::processEvents();
  EXPECT_EQ(p->vendas().size(), 5);
  EXPECT_EQ(p->status(), QStringLiteral("FINALIZADA"));  // the filters are kept
}

TEST_F(VendaProviderTest, AFailedReturnKeepsTheListsAndTellsWhy) {
  vendas(3);
  auto p = provider([](const DevolucaoVendaModel&) {
    // The message is stored without its "Exception: " prefix, as the check on erro() shows.
    throw AppException(QStringLiteral("Exception: Quantidade acima do vendido."));
  });
  p->carregarVendas();
  DevolucaoVendaModel d;
  d.vendaId = QStringLiteral("filial-matriz-0");
  EXPECT_FALSE(p->processarDevolucao(d));
  EXPECT_FALSE(p->carregando());
  EXPECT_EQ(p->erro(), QStringLiteral("Quantidade acima do vendido."));
  EXPECT_EQ(p->vendas().size(), 3);
  EXPECT_EQ(sincronizacoes, 0);
  // a recorded return queues nothing of its own outside the return's transaction
  auto ok = provider();
  ok->carregarVendas(std::nullopt, std::nullopt, QStringLiteral("CANCELADA"));
  EXPECT_TRUE(ok->processarDevolucao(d));
  // Success drops the CANCELADA filter and reloads. The list was loaded for cancelled sales, of
  // which there are none, so three rows prove the reload.
  EXPECT_FALSE(ok->status().has_value());
  EXPECT_EQ(ok->vendas().size(), 3);
  EXPECT_TRUE(fila.isEmpty());
  // One call in all: the failed return above asked for no synchronisation, the successful one
  // asked for it once.
  EXPECT_EQ(sincronizacoes, 1);
}

}  // namespace

// The finished-sales totals cover the whole filter before any further page is read.
TEST_F(VendaProviderTest, TotalsOfTheWholeFilterBeforeTheSecondPage) {
  // Totals run from 100 to 219, and each tenth sale is cancelled, which makes 12 cancelled and 108
  // finished. The finished ones sum to 17280, an average of 160. Unequal amounts make a sum over
  // the first page alone differ from the sum over the filter.
  for (int i = 0; i < 120; ++i) {
    const auto preparo = preparoDoTeste();
    db()->insert("vendas", {{"id", QStringLiteral("v-%1").arg(i)},
                            {"numero_venda", QStringLiteral("%1").arg(i, 6, 10, QChar('0'))},
                            {"data_hora", QStringLiteral("2026-01-01T10:%1:00.000Z").arg(i % 60, 2, 10, QChar('0'))},
                            {"subtotal_centavos", 100 + i},
                            {"total_centavos", 100 + i},
                            {"filial_id", "filial-matriz"},
                            {"status", i % 10 == 0 ? "CANCELADA" : "FINALIZADA"}});
  }
  qint64 soma = 0;
  for (int i = 0; i < 120; ++i)
    if (i % 10 != 0) soma += 100 + i;
  auto p = provider();
  // the page shows at once; the totals of the whole filter follow from the worker
  p->carregarVendas(std::nullopt, std::nullopt, QStringLiteral("CANCELADA"));
  // Replaces the cancelled filter at once, perhaps while its totals are still being counted. The
  // figures that arrive must be those of this load, 120 and 108, and not the 12 and 0 of the one
  // before.
  p->carregarVendas();
  ASSERT_EQ(p->vendas().size(), 50);
  EXPECT_TRUE(p->totaisPendentes());
  // Until the worker answers the summary stays at zero; it does not show a partial sum of the 50
  // loaded rows.
  EXPECT_EQ(p->resumo().finalizadas, 0);
  QTRY_VERIFY(!p->totaisPendentes());
  EXPECT_EQ(p->totalVendas(), 120);
  EXPECT_EQ(p->resumo().finalizadas, 108);
  EXPECT_EQ(p->resumo().totalFinalizadasCentavos, soma);
  EXPECT_EQ(p->resumo().ticketMedioCentavos(), soma / 108);
  p->carregarMaisVendas();
  EXPECT_EQ(p->resumo().totalFinalizadasCentavos, soma);

  // a status filter narrows the totals with it
  p->carregarVendas(std::nullopt, std::nullopt, QStringLiteral("CANCELADA"));
  // Waits for the totals directly, so they are no longer pending on the next line. With no
  // finished sale the average must be 0 instead of a division by zero.
  p->aguardarTotais();
  EXPECT_FALSE(p->totaisPendentes());
  EXPECT_EQ(p->totalVendas(), 12);
  EXPECT_EQ(p->resumo().finalizadas, 0);
  EXPECT_EQ(p->resumo().ticketMedioCentavos(), 0);
}
