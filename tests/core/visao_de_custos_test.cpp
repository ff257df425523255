// Cost, margin and profit reach only the users whose profile shows them: each figure is left
// out where it is computed, for the dashboard, the reports and the product list.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "auth_test_fixture.h"
#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "doubles/outbox_teste.h"
#include "providers/produto_provider.h"
#include "providers/relatorio_provider.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/dashboard/dashboard_dados_service.h"
#include "services/financeiro/dre_service.h"
#include "services/relatorios/curva_abc_service.h"
#include "services/relatorios/margem_liquida_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Puts one product and one sale in the database, then reads their figures through the dashboard,
// the reports and the product list as users with different permissions. entrarSem creates and logs
// in a user lacking a chosen code, and what is loaded afterwards is judged by that login, which is
// shared state in AuditContext. Before a second user enters in the same test, the earlier one is
// marked deleted. A hidden figure comes back as zero or absent, while the services refuse a whole
// profit report with an exception.
const QStringList kQuatro{"SALE_PROFIT_VIEW", "SALE_COST_VIEW", "STOCK_COST_VIEW", "REPORT_PROFIT"};

class VisaoDeCustosTest : public AuthDbTest {
 protected:
  // The base set-up goes first because db() is used right after it. Each insert has its own block,
  // so its operation scope is closed before a test logs anyone in.
  void SetUp() override {
    AuthDbTest::SetUp();
    // one product of cost 40,00 sold once for 100,00: cost 40,00, profit 60,00, margin 60 %
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-60));
    {
      const auto preparo = preparoDoTeste();
      // Three units in stock at 4000 each give the 12000 expected of the stock report.
      db()->insert("produtos", {{"id", "p1"},
                                {"codigo_interno", "100"},
                                {"descricao", "Arroz 5kg"},
                                {"preco_venda_centavos", 10000},
                                {"preco_custo_centavos", 4000},
                                {"estoque", 3},
                                {"ativo", 1},
                                {"criado_em", agora},
                                {"atualizado_em", agora}});
    }
    {
      const auto preparo = preparoDoTeste();
      db()->insert("vendas", {{"id", "v1"},
                              {"numero_venda", "000001"},
                              {"data_hora", agora},
                              {"subtotal_centavos", 10000},
                              {"total_centavos", 10000},
                              {"forma_pagamento", "Dinheiro"},
                              {"status", "FINALIZADA"}});
    }
    {
      const auto preparo = preparoDoTeste();
      // Price and cost are repeated on the item with the product's values, so the profit is 10000
      // - 4000 = 6000 whichever of the two is read.
      db()->insert("venda_itens", {{"id", "vi1"},
                                   {"venda_id", "v1"},
                                   {"produto_id", "p1"},
                                   {"codigo_produto", "100"},
                                   {"descricao_produto", "Arroz 5kg"},
                                   {"quantidade", 1},
                                   {"preco_unitario_centavos", 10000},
                                   {"preco_custo_centavos", 4000},
                                   {"total_centavos", 10000}});
    }
  }

  // A user logged in whose profile holds every code of the four but `falta` ("*": none of
  // them; "-": all four).
  void entrarSem(const QString& falta) {
    // Each user gets these viewing codes, so a missing figure can be put down to the four cost
    // codes and not to a closed report.
    QStringList codes{"SALE_VIEW", "STOCK_VIEW", "REPORT_SALES", "FINANCIAL_VIEW"};
    if (falta != QLatin1String("*"))
      for (const QString& c : kQuatro)
        if (c != falta) codes << c;
    // The role id is the same on each call, so a later call in one test has to replace the codes
    // of the earlier one.
    role("role-teste", "Perfil de Teste", codes);
    UsuarioModel u({}, "Rita Teste", "rita", "", "Operador", false);
    u.empresaId = "emp-1";
    u.roles = {CargoModel::fromMap({{"id", "role-teste"}})};
    {
      // The user is stored under a system operation whose scope ends before the login below, so it
      // cannot lend its rights to what the test reads.
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      UsuarioRepository().insert(u);
    }
    // The context carries only who the user is. Rights are looked up in the tables, which is why
    // the tests can change them with an UPDATE and no new login.
    AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
  }

  // Builds a new service on each call, so nothing loaded for an earlier user is carried over.
  DashboardDados painel() {
    return DashboardDadosService(db()).carregar(DashboardPeriodo::todos, QColor(0x25, 0x63, 0xEB), {});
  }

  // Each call replaces the provider held by the fixture, so a reference returned by an earlier
  // call dangles and must not be used again.
  RelatorioProvider& relatorio(TipoRelatorio tipo) {
    relatorio_ = std::make_unique<RelatorioProvider>(db());
    relatorio_->setPeriodo(PeriodoRelatorio::tudo);
    QSignalSpy fim(relatorio_.get(), &RelatorioProvider::carregamentoConcluido);
    relatorio_->setTipoAtivo(tipo);
    // Loading ends asynchronously: this runs the event loop until it is done or 10 seconds pass. A
    // timeout is recorded as a failure, but the provider is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !relatorio_->isLoading(); }, 10000));
    return *relatorio_;
  }

  // True only for an AppException with the guard's refusal code. A call that succeeds or fails
  // with another code gives false, and other exception types pass through to the test.
  static bool recusado(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.codigo() == GuardaDeAcesso::kCodigoRecusa;
    }
    return false;
  }

  std::unique_ptr<RelatorioProvider> relatorio_;
};

// Each code opens its own figures and no other; the program's own work (nobody logged in)
// and an administrator see everything, a deactivated user nothing.
TEST_F(VisaoDeCustosTest, EachCodeOpensItsOwnFigures) {
  // The order must match kQuatro, because the loop below uses one index for both the code left out
  // and the flag expected to be false.
  const auto comoLista = [](const GuardaDeAcesso::Visao& v) {
    return QList<bool>{v.lucroDaVenda, v.custoDaVenda, v.custoDoEstoque, v.relatorioDeLucro};
  };
  EXPECT_EQ(comoLista(GuardaDeAcesso::visao()), QList<bool>({true, true, true, true}));
  for (int i = 0; i < kQuatro.size(); ++i) {
    SCOPED_TRACE(kQuatro.at(i).toStdString());
    entrarSem(kQuatro.at(i));
    QList<bool> esperado{true, true, true, true};
    // With i = 1, SALE_COST_VIEW is left out and the expected flags are true, false, true, true.
    esperado[i] = false;
    EXPECT_EQ(comoLista(GuardaDeAcesso::visao()), esperado);
    for (int j = 0; j < kQuatro.size(); ++j) EXPECT_EQ(GuardaDeAcesso::podeVer(kQuatro.at(j)), i != j);
    // Retires this round's user before the next round inserts another one with the same name.
    forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
  }
  entrarSem("*");
  EXPECT_EQ(comoLista(GuardaDeAcesso::visao()), QList<bool>({false, false, false, false}));
  const QString id = *AuditContext::current().usuarioId();
  // The role still grants none of the four codes, so the administrator flag alone opens
  // everything.
  forcar("UPDATE usuarios SET is_admin = 1 WHERE id = ?", {id});
  EXPECT_EQ(comoLista(GuardaDeAcesso::visao()), QList<bool>({true, true, true, true}));
  // is_admin is still 1 here, which shows that being inactive outweighs being an administrator.
  forcar("UPDATE usuarios SET ativo = 0 WHERE id = ?", {id});
  EXPECT_EQ(comoLista(GuardaDeAcesso::visao()), QList<bool>({false, false, false, false}));
}

TEST_F(VisaoDeCustosTest, TheDashboardLeavesOutTheSalesCostAndProfitEachWithItsCode) {
  // The reference case with all four codes: 10000 - 4000 = 6000 of profit, and 6000 / 10000 = 60
  // %.
  entrarSem("-");
  DashboardDados d = painel();
  EXPECT_EQ(d.custoTotalCentavos, 4000);
  EXPECT_EQ(d.lucroBrutoCentavos, 6000);
  EXPECT_NEAR(d.margemPercentual, 60.0, 1e-9);
  EXPECT_TRUE(d.visao.custoDoEstoque);
  forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");

  entrarSem("SALE_COST_VIEW");
  d = painel();
  EXPECT_EQ(d.custoTotalCentavos, 0);
  // A hidden cost is returned as 0, just like a real zero; this flag is what tells them apart.
  EXPECT_FALSE(d.visao.custoDaVenda);
  EXPECT_EQ(d.lucroBrutoCentavos, 6000);  // profit is its own code
  forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");

  entrarSem("SALE_PROFIT_VIEW");
  d = painel();
  EXPECT_EQ(d.lucroBrutoCentavos, 0);
  EXPECT_EQ(d.margemPercentual, 0.0);
  EXPECT_FALSE(d.visao.lucroDaVenda);
  EXPECT_EQ(d.custoTotalCentavos, 4000);
  EXPECT_EQ(d.faturamentoCentavos, 10000);  // revenue is not a cost figure
}

TEST_F(VisaoDeCustosTest, StockAtCostLeavesTheProductListAndTheStockReport) {
  entrarSem("STOCK_COST_VIEW");
  OutboxDeTeste outbox;
  ProdutoProvider produtos(std::make_shared<ProdutoRepository>(outbox));
  EXPECT_FALSE(produtos.mostraCusto());
  EXPECT_FALSE(painel().visao.custoDoEstoque);

  RelatorioProvider& r = relatorio(TipoRelatorio::estoque);
  // The product stays in the report; only its cost fields are emptied.
  ASSERT_EQ(r.produtos().size(), 1);
  EXPECT_EQ(r.produtos().first().precoCustoCentavos, 0);
  EXPECT_EQ(r.produtos().first().totalCustoCentavos, 0);
  // the same holder asks again for the next user
  forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
  entrarSem("-");
  EXPECT_TRUE(produtos.mostraCusto());
  // Destroys the provider that r refers to, so only r2 may be read from here on.
  RelatorioProvider& r2 = relatorio(TipoRelatorio::estoque);
  ASSERT_EQ(r2.produtos().size(), 1);
  EXPECT_EQ(r2.produtos().first().precoCustoCentavos, 4000);
  EXPECT_EQ(r2.produtos().first().totalCustoCentavos, 12000);
}

TEST_F(VisaoDeCustosTest, SalesMarginLeavesTheBestSellersAndTheKeyFigures) {
  entrarSem("SALE_PROFIT_VIEW");
  RelatorioProvider& r = relatorio(TipoRelatorio::maisVendidos);
  ASSERT_EQ(r.maisVendidos().size(), 1);
  EXPECT_EQ(r.maisVendidos().first().lucroBrutoCentavos, 0);
  EXPECT_EQ(r.maisVendidos().first().margemPercentual, 0.0);
  EXPECT_EQ(r.maisVendidos().first().totalFaturamentoCentavos, 10000);
  // This average is an optional, so hiding it leaves it absent, unlike the row's margin, which
  // becomes 0.
  EXPECT_FALSE(r.kpis().margemMedia.has_value());
  EXPECT_FALSE(r.visao().lucroDaVenda);
}

// The profit reports: refused whole (margin report, net margin, income statement, ABC by
// profit), or given without their profit columns (the ABC curve by revenue).
TEST_F(VisaoDeCustosTest, TheProfitReportsNeedTheirCode) {
  // From two days back to tomorrow, wide enough to hold the minute-old sale whatever the offset
  // between UTC and local time.
  const QDateTime ini = QDateTime::currentDateTimeUtc().addDays(-2), fim = QDateTime::currentDateTimeUtc().addDays(1);
  entrarSem("REPORT_PROFIT");
  // The services are called directly, without the provider, so the refusal has to come from the
  // services themselves.
  EXPECT_TRUE(recusado([&] { MargemLiquidaService(db()).calcularMargemLiquida({}, std::nullopt, ini, fim, {}); }));
  EXPECT_TRUE(recusado([&] { DreService(db()).calcularDre(ini, fim, "COMPETENCIA"); }));
  EXPECT_TRUE(recusado([&] { DreService(db()).obterLancamentosDetalhados("3", ini, fim, "COMPETENCIA"); }));
  // The ranking criterion decides: by LUCRO the curve is refused, while by FATURAMENTO the same
  // method answers below without profit.
  EXPECT_TRUE(recusado([&] { CurvaAbcService(db()).calcularCurvaAbcProdutos(std::nullopt, "LUCRO", ini, fim); }));
  for (const CurvaAbcResumoModel& abc :
       {CurvaAbcService(db()).calcularCurvaAbcProdutos(std::nullopt, "FATURAMENTO", ini, fim),
        CurvaAbcService(db()).calcularCurvaAbcCategorias(ini, fim),
        CurvaAbcService(db()).calcularCurvaAbcClientes(ini, fim)}) {
    SCOPED_TRACE(abc.tipo.toStdString());
    EXPECT_FALSE(abc.lucroVisivel);
    EXPECT_EQ(abc.lucroTotalCentavos, 0);
    EXPECT_EQ(abc.margemMedia, 0.0);
    // The sale names no customer and the product no category, yet each curve must still hold one
    // entry with the full revenue.
    ASSERT_EQ(abc.itens.size(), 1);
    EXPECT_EQ(abc.itens.first().lucroCentavos, 0);
    EXPECT_EQ(abc.itens.first().faturamentoCentavos, 10000);
  }
  // Through the provider the refusal does not reach the caller as an exception: it ends as an
  // empty list and an error text.
  RelatorioProvider& r = relatorio(TipoRelatorio::margemLucro);
  EXPECT_TRUE(r.margemLucro().isEmpty());
  EXPECT_FALSE(r.ultimoErro().isEmpty());

  forcar("UPDATE usuarios SET deletado_em = '2024-01-01T00:00:00.000Z'");
  entrarSem("-");
  // Calls refused above now return 6000 on the same data, so the missing code was the cause and
  // not an empty period.
  EXPECT_EQ(MargemLiquidaService(db()).calcularMargemLiquida({}, std::nullopt, ini, fim, {}).lucroBrutoCentavos, 6000);
  EXPECT_EQ(CurvaAbcService(db()).calcularCurvaAbcProdutos(std::nullopt, "LUCRO", ini, fim).lucroTotalCentavos, 6000);
  EXPECT_FALSE(relatorio(TipoRelatorio::margemLucro).margemLucro().isEmpty());
}

}  // namespace
