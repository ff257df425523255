// The dashboard over a real local file and the real holders: its figures, tables, the
// painted charts, the layout by width, and that only the newest load is shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>

#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "providers/financeiro_provider.h"
#include "providers/produto_provider.h"
#include "repositories/outbox_port.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/relatorios/analise_vendas_horarios_screen.h"
#include "screenshot.h"
#include "services/dashboard/dashboard_dados_service.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/vendas_analise_fixture.h"
#include "widgets/charts/curva_vendas_chart.h"
#include "widgets/charts/donut_chart.h"

namespace {

// The visibility test is relative to w, so labels hidden inside w are left out even though
// findChildren() returns them, while w itself need not be on screen. A null w gives an empty list,
// which lets the polling checks call this before the screen has any content.
QStringList dsTextos(QWidget* w) {
  QStringList out;
  if (!w) return out;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w)) out << l->text();
  return out;
}

// Builds the real providers over the fixture's database and hands them to the screen as raw
// pointers. A test first fills the tables, then calls abrir(), then waits for isCarregando() to
// turn false before reading figures.
class DashboardScreenTest : public VendasAnaliseFixture {
 protected:
  void SetUp() override {
    VendasAnaliseFixture::SetUp();
    // The screen is given this clock, so "now" is fixed at 10 March 2026, 15:00 local time. The
    // dates in the tests are chosen around it: moving it changes which sales fall in the period
    // and how many days a product has left or is overdue.
    relogio_.set(local(2026, 3, 10, 15, 0).toUTC());
    repo_ = std::make_shared<ProdutoRepository>(db_, outbox_);
    produtos_ = std::make_unique<ProdutoProvider>(repo_);
    financeiro_ = std::make_unique<FinanceiroProvider>(db_, outbox_);
  }
  void TearDown() override {
    // The order matters. The screen goes first because it holds raw pointers to the providers and
    // the clock; the wait then lets work still on the global pool finish; after that the providers
    // and the repository can go, and the database last, in the base TearDown.
    tela_.reset();
    QThreadPool::globalInstance()->waitForDone();
    produtos_.reset();
    financeiro_.reset();
    repo_.reset();
    VendasAnaliseFixture::TearDown();
  }
  // The pointers are non-owning, so the fixture must outlive the screen. carregar is left unset
  // here, and the screen then loads from the database; tests that need a controlled answer assign
  // their own function before abrir().
  DashboardScreenDeps deps() {
    DashboardScreenDeps d;
    d.produtos = produtos_.get();
    d.financeiro = financeiro_.get();
    d.relogio = &relogio_;
    return d;
  }
  // The size is set before show(), so the first layout already happens at the requested width. The
  // call returns while the load is still running, so callers have to wait for it.
  void abrir(DashboardScreenDeps d, int largura = 1400) {
    tela_ = std::make_unique<DashboardScreen>(std::move(d));
    tela_->resize(largura, 900);
    tela_->show();
  }
  // Writes the row straight into the table, so the product provider does not know it until
  // carregarProdutos() runs. The id doubles as the internal code and must be unique within a test.
  // Cost is fixed at 400 centavos, so 10 units are worth 4000 in the stock card.
  void produto(const QString& id, const QString& nome, double estoque, double minimo,
               const QVariant& validade = QVariant()) {
    {
      // The named object lives until the inner brace, so the scope covers the insert and nothing
      // after it.
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("produtos"), {{"id", id},
                                               {"codigo_interno", id},
                                               {"descricao", nome},
                                               {"preco_venda_centavos", 1000},
                                               {"preco_custo_centavos", 400},
                                               {"estoque", estoque},
                                               {"estoque_minimo", minimo},
                                               {"data_validade", validade},
                                               {"criado_em", "2026-01-01T00:00:00.000Z"},
                                               {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
  }

  ManualClock relogio_;
  OutboxNulo outbox_;
  std::shared_ptr<ProdutoRepository> repo_;
  std::unique_ptr<ProdutoProvider> produtos_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
  std::unique_ptr<DashboardScreen> tela_;
};

TEST_F(DashboardScreenTest, MostraAsFigurasDoBancoEAsTabelas) {
  vendas(1, local(2026, 3, 10, 10, 30), 12500, {{"cliente_nome", "Maria Souza"}, {"forma_pagamento", "PIX"}});
  {
    const auto preparo = preparoDoTeste();
    // The item belongs to the sale of 12500 just added, so ultimoId() is read before further sales
    // are created. Its line adds up to the sale: 5 × 2500 = 12500.
    db_->insert(QStringLiteral("venda_itens"), {{"id", "i1"},
                                                {"venda_id", ultimoId()},
                                                {"produto_id", "p1"},
                                                {"codigo_produto", "100"},
                                                {"descricao_produto", "Arroz 5kg"},
                                                {"quantidade", 5},
                                                {"preco_unitario_centavos", 2500},
                                                {"total_centavos", 12500}});
  }
  // Together with the first sale this gives 12500 + 3 × 4200 = 25100 over four sales. The
  // cancelled 9900 below must stay out of both figures and still appear in the list of latest
  // sales.
  vendas(3, local(2026, 3, 8, 18, 0), 4200);
  vendas(1, local(2026, 3, 9, 11, 0), 9900, {{"status", "CANCELADA"}});
  // Three cases: 2.7 against a minimum of 5 is low, -1 against 3 is out of stock, and 8 against 2
  // is well stocked but expired the day before. The first two make up the expected "2 em alerta";
  // the third counts for the expiry table alone.
  produto(QStringLiteral("p2"), QStringLiteral("Óleo de Soja 900ml"), 2.7, 5);
  produto(QStringLiteral("p3"), QStringLiteral("Açúcar Cristal 1kg"), -1, 3);
  produto(QStringLiteral("p4"), QStringLiteral("Iogurte Natural"), 8, 2,
          DateFormatter::toIsoString(local(2026, 3, 9, 9, 0)));
  produtos_->carregarProdutos();
  ASSERT_GE(produtos_->produtos().size(), 4);

  abrir(deps());
  // Checked without running the event loop in between: the load has to be under way as soon as
  // show() returns, and not yet finished.
  EXPECT_TRUE(tela_->isCarregando());
  QTRY_VERIFY_WITH_TIMEOUT(!tela_->isCarregando(), 10000);
  const DashboardDados& d = tela_->dados();
  EXPECT_EQ(d.faturamentoCentavos, 12500 + 3 * 4200);
  EXPECT_EQ(d.qtdVendas, 4);
  auto* valor = tela_->conteudo()->findChild<QLabel*>(QStringLiteral("dashboardKpiValor0"));
  ASSERT_NE(valor, nullptr);
  EXPECT_EQ(valor->text(), CurrencyFormatter::formatCentavos(25100));
  ASSERT_NE(tela_->curva(), nullptr);
  // The sales sit on three dates, yet the curve has 30 points, so its length does not depend on
  // how many days had sales.
  EXPECT_EQ(tela_->curva()->pontos().size(), 30);
  ASSERT_NE(tela_->donut(), nullptr);

  const QStringList t = dsTextos(tela_->conteudo());
  // low stock cut, not rounded; a product at or under zero is "ZERADO"
  EXPECT_TRUE(t.contains(QStringLiteral("2 UN")));
  // The shortfall is cut toward zero too: 2.7 - 5 = -2.3 becomes -2, where rounding down would
  // give -3.
  EXPECT_TRUE(t.contains(QStringLiteral("-2 UN")));
  EXPECT_TRUE(t.contains(QStringLiteral("ZERADO")));
  EXPECT_TRUE(t.contains(QStringLiteral("CRÍTICO")));
  EXPECT_TRUE(t.contains(QStringLiteral("2 em alerta de reposição")));
  EXPECT_TRUE(t.contains(QStringLiteral("Vencido há 1 dias")));
  EXPECT_TRUE(t.contains(QStringLiteral("Maria Souza")));
  EXPECT_TRUE(t.contains(QStringLiteral("CANCELADA")));
  EXPECT_TRUE(t.contains(QStringLiteral("Top 1 itens do período")));
  EXPECT_TRUE(t.contains(QStringLiteral("4 de 4")));  // active products of the loaded list

  // the stock figures follow the holder without a reload
  {
    const auto preparo = preparoDoTeste();
    // There is no WHERE, so the fixture's own product changes as well. With stock 10 and minimum 0
    // nothing is low, and the alert count must fall from 2 to 0.
    db_->execute(QStringLiteral("UPDATE produtos SET estoque = 10, estoque_minimo = 0"));
  }
  produtos_->carregarProdutos();
  QTRY_VERIFY(dsTextos(tela_->conteudo()).contains(QStringLiteral("0 em alerta de reposição")));
  // a sale or a purchase moved the stock behind the holder's back: the refresh shows it
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE produtos SET estoque = 3"));
  }
  // The expected value is computed from the table after the update, so it holds whatever products
  // the fixture adds. Three units at a cost of 400 give 1200 for a product made by produto().
  const qint64 emEstoque =
      db_->firstIntValue(QStringLiteral("SELECT SUM(estoque * preco_custo_centavos) FROM produtos WHERE deletado_em "
                                        "IS NULL AND ativo = 1"))
          .value_or(-1);
  // Proves the new figure is not on screen yet. Without this check the wait after the click could
  // succeed at once and say nothing about the refresh.
  ASSERT_FALSE(dsTextos(tela_->conteudo()).contains(CurrencyFormatter::formatCentavos(emEstoque)));
  auto* recarregar = tela_->findChild<QAbstractButton*>(QStringLiteral("dashboardRecarregar"));
  ASSERT_NE(recarregar, nullptr);
  recarregar->click();
  QTRY_VERIFY_WITH_TIMEOUT(dsTextos(tela_->conteudo()).contains(CurrencyFormatter::formatCentavos(emEstoque)), 10000);

  if (!qEnvironmentVariableIsEmpty("BALCORA_SCREENSHOTS_DIR")) QTest::qWait(1000);  // the charts drawn in
  saveScreenshot(tela_.get(), QStringLiteral("dashboard"));
  tela_->resize(1400, 2000);
  saveScreenshot(tela_.get(), QStringLiteral("dashboard_inteiro"));
}

// Holds the first load back on a semaphore, lets a second one finish, then releases the first and
// checks that its late answer does not replace the newer one.
TEST_F(DashboardScreenTest, SoACargaMaisNovaEMostrada) {
  QSemaphore liberarPrimeira;
  std::atomic<int> chamadas{0};
  std::atomic<bool> primeiraTerminou{false};
  DashboardScreenDeps d = deps();
  // The loads run off the test's thread, hence the atomics. The lambda captures locals by
  // reference, so these calls must end before the test body returns.
  d.carregar = [&](DashboardPeriodo p, const QColor&, const DashboardDados&) {
    DashboardDados r;
    // fetch_add returns the value before the increment, so exactly one call sees 0 and blocks,
    // however the threads interleave.
    if (chamadas.fetch_add(1) == 0) {
      liberarPrimeira.acquire();
      r.faturamentoCentavos = 111;  // the stale answer
      primeiraTerminou = true;
      return r;
    }
    // Two different answers tell whether the new period really reached the load: 222 for today,
    // 333 for another period.
    r.faturamentoCentavos = p == DashboardPeriodo::hoje ? 222 : 333;
    return r;
  };
  abrir(d);
  // The first load must already be inside carregar before the period changes; otherwise the second
  // load could take the blocking branch and the roles would swap.
  QTRY_COMPARE(chamadas.load(), 1);
  tela_->definirPeriodo(DashboardPeriodo::hoje);
  QTRY_VERIFY(!tela_->isCarregando());
  EXPECT_EQ(tela_->dados().faturamentoCentavos, 222);
  // Released once the newer answer is on screen, so the stale one arrives last. It must also come
  // before TearDown, whose wait on the pool would not end while this call is blocked.
  liberarPrimeira.release();
  QTRY_VERIFY(primeiraTerminou.load());
  QThreadPool::globalInstance()->waitForDone();
  // The worker being done does not mean its result was delivered: that may still be queued for
  // this thread. Running the event loop gives the stale answer its chance to arrive, so the check
  // below means it was discarded.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(tela_->dados().faturamentoCentavos, 222);
  EXPECT_EQ(tela_->seletorPeriodo()->currentText(), QStringLiteral("Hoje"));
}

TEST_F(DashboardScreenTest, ArranjoPelaLargura) {
  const struct {
    int largura;
    int colunas;
    bool ladoALado;
  } casos[] = {{700, 2, false}, {900, 3, false}, {1320, 6, true}};
  DashboardScreenDeps d = deps();
  // An empty answer keeps the database out of the test and also produces the no-sales state
  // checked at the end.
  d.carregar = [](DashboardPeriodo, const QColor&, const DashboardDados&) { return DashboardDados{}; };
  abrir(d, 1320);
  QTRY_VERIFY(!tela_->isCarregando());
  // The screen opens at 1320, shrinks to 700 and grows back, so the layout is exercised in both
  // directions on the same widget.
  for (const auto& c : casos) {
    tela_->resize(c.largura, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(tela_->colunasKpi(), c.colunas) << c.largura;
    EXPECT_EQ(tela_->graficoEMixLadoALado(), c.ladoALado) << c.largura;
  }
  // without sales: the texts of the empty charts, no painter
  const QStringList t = dsTextos(tela_->conteudo());
  EXPECT_TRUE(t.contains(QStringLiteral("Nenhuma venda registrada no período selecionado.")));
  EXPECT_TRUE(t.contains(QStringLiteral("Nenhum recebimento registrado no período.")));
  EXPECT_TRUE(t.contains(QStringLiteral("Nenhuma venda registrada até o momento.")));
  EXPECT_EQ(tela_->curva(), nullptr);
}

TEST_F(DashboardScreenTest, LinhasDasTabelasPelosValoresDaCarga) {
  // Expiry dates run backwards from 20 April for v0 to 9 April for v11. Stock 5 with minimum 0
  // keeps these products out of the low stock table, so their names are counted in the expiry
  // table alone.
  for (int i = 0; i < 12; ++i)
    produto(QStringLiteral("v%1").arg(i), QStringLiteral("Perecível %1").arg(i), 5, 0,
            DateFormatter::toIsoString(local(2026, 4, 20 - i, 9, 0)));
  produtos_->carregarProdutos();
  DashboardScreenDeps d = deps();
  // The answer carries no expiry data, so the twelve monitored products must come from the product
  // provider while the sales and top items come from here.
  d.carregar = [](DashboardPeriodo, const QColor&, const DashboardDados&) {
    DashboardDados r;
    r.ultimasVendas << DashboardVendaResumo{
        "x", "000007", QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "Consumidor Final", "Dinheiro", 4500, "DEVOLVIDA"};
    r.topProdutos << DashboardTopProduto{"Brinde", std::nullopt, "UN", 0, 0};
    return r;
  };
  abrir(d);
  QTRY_VERIFY(!tela_->isCarregando());
  EXPECT_EQ(tela_->produtosValidade().size(), 12);
  const QStringList t = dsTextos(tela_->conteudo());
  EXPECT_TRUE(t.contains(QStringLiteral("12 produtos monitorados")));
  // The table stops at ten rows although the list behind it, and the count in the heading, hold
  // all twelve.
  EXPECT_EQ(t.filter(QStringLiteral("Perecível")).size(), 10);
  EXPECT_TRUE(t.contains(QStringLiteral("31 dias restantes")));  // 10 April, 9h, from 10 March, 15h
  EXPECT_TRUE(t.contains(QStringLiteral("FINALIZADA")));         // a returned sale is no cancellation
  EXPECT_FALSE(t.contains(QStringLiteral("DEVOLVIDA")));
  EXPECT_TRUE(t.contains(QStringLiteral("#000007")));
  EXPECT_EQ(t.count(CurrencyFormatter::formatCentavos(0)) >= 2, true);  // price per unit of a zero quantity
}

// qobject_cast gives null for a widget of another class, so a module that opened a substitute page
// would fail here. The factories are called without the fixture, so both screens must be
// constructible with no providers supplied.
TEST(ModulosDoPainelTest, AbremAsTelasEnaoAPaginaIndisponivel) {
  std::unique_ptr<QWidget> inicio(ModuleRegistry::factoryOf(QStringLiteral("dashboard"))(nullptr, {}));
  EXPECT_NE(qobject_cast<DashboardScreen*>(inicio.get()), nullptr);
  std::unique_ptr<QWidget> analise(
      ModuleRegistry::factoryOf(QStringLiteral("rel_analise_vendas_horarios"))(nullptr, {}));
  EXPECT_NE(qobject_cast<AnaliseVendasHorariosScreen*>(analise.get()), nullptr);
}

}  // namespace

namespace {

// Right after login no screen has loaded the products or the titles: the dashboard asks for
// them rather than showing the stock and the receivables as R$ 0,00.
TEST_F(DashboardScreenTest, EstoqueEContasAReceberAparecemSemAbrirSuasTelasAntes) {
  produto(QStringLiteral("p9"), QStringLiteral("Feijão 1kg"), 10, 0);  // 10 × R$ 4,00 at cost
  // A precondition: with the provider empty, the stock figure below cannot come from a list loaded
  // earlier. The same check is made for the receivables before opening.
  ASSERT_TRUE(produtos_->produtos().isEmpty());
  {
    const auto preparo = preparoDoTeste();
    // No received amount is stored, so the whole 12000 is still owed and must appear on the card.
    db_->insert(QStringLiteral("contas_receber"), {{"id", "t1"},
                                                   {"descricao", "Venda a prazo"},
                                                   {"valor_centavos", 12000},
                                                   {"status", "PENDENTE"},
                                                   {"data_emissao", "2026-03-01"},
                                                   {"data_vencimento", "2026-03-30"},
                                                   {"criado_em", "2026-03-01"}});
  }
  ASSERT_TRUE(financeiro_->contasReceber().isEmpty());
  abrir(deps());
  QTRY_VERIFY_WITH_TIMEOUT(!tela_->isCarregando(), 10000);
  // the cards are read from the records, not from the holders another screen fills
  const qint64 estoque =
      db_->firstIntValue(
             QStringLiteral("SELECT SUM(estoque * preco_custo_centavos) FROM produtos WHERE deletado_em IS NULL"))
          .value_or(-1);
  EXPECT_GE(estoque, 4000);  // the fixture's own products and this one
  // Waits for the text even though the load has ended, since the stock figure may reach the card a
  // little later.
  QTRY_VERIFY(dsTextos(tela_->conteudo()).contains(CurrencyFormatter::formatCentavos(estoque)));
  EXPECT_TRUE(dsTextos(tela_->conteudo()).contains(CurrencyFormatter::formatCentavos(12000)));
}

// The dashboard's cards are the records' sums each time it is shown: a sale cancelled and a
// title settled elsewhere while it stood behind another screen, and the stock the day moved,
// count when it is shown again, with no other screen opened and no refresh asked; the items
// sold are the sales' lines, as the sales history counts them.
TEST_F(DashboardScreenTest, TheCardsAreTheRecordsEachTimeTheDashboardIsShown) {
  vendas(3, local(2026, 3, 10, 9, 0), 2000);
  {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("venda_itens"), {{"id", "i1"},
                                                {"venda_id", "v1"},
                                                {"produto_id", "p1"},
                                                {"codigo_produto", "100"},
                                                {"descricao_produto", "Arroz 5kg"},
                                                {"quantidade", 5},
                                                {"preco_unitario_centavos", 200},
                                                {"total_centavos", 1000}});
  }
  {
    const auto preparo = preparoDoTeste();
    // A second line for the same product in the same sale. Counting units would give 5 + 3 = 8 and
    // counting distinct products 1, so the expected 2 can only be the number of lines.
    db_->insert(QStringLiteral("venda_itens"), {{"id", "i2"},
                                                {"venda_id", "v1"},
                                                {"produto_id", "p1"},
                                                {"codigo_produto", "100"},
                                                {"descricao_produto", "Arroz 5kg"},
                                                {"quantidade", 3},
                                                {"preco_unitario_centavos", 333},
                                                {"total_centavos", 1000}});
  }
  produto(QStringLiteral("p9"), QStringLiteral("Feijão 1kg"), 10, 0);
  // Two open titles, 5000 + 3000 = 8000. Settling t1 later leaves 3000.
  for (const auto& [id, valor] : {std::pair{"t1", 5000}, std::pair{"t2", 3000}}) {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("contas_receber"), {{"id", id},
                                                   {"descricao", "Venda a prazo"},
                                                   {"valor_centavos", valor},
                                                   {"status", "PENDENTE"},
                                                   {"data_emissao", "2026-03-01"},
                                                   {"data_vencimento", "2026-03-30"},
                                                   {"criado_em", "2026-03-01"}});
  }
  const auto doBanco = [&](const QString& sql) { return db_->firstIntValue(sql).value_or(-1); };
  // Looks the label up again on every call, so no pointer is kept across a reload that might
  // rebuild the content. A missing label gives an empty string, which lets a waiting check simply
  // try again.
  const auto cartao = [&](int i) {
    QLabel* l = tela_->conteudo() ? tela_->conteudo()->findChild<QLabel*>(QStringLiteral("dashboardKpiValor%1").arg(i))
                                  : nullptr;
    return l ? l->text() : QString();
  };
  // Computes the expected values from the tables at the moment of the call and compares them with
  // the cards. It also returns them, so the caller can pin the exact numbers and not merely the
  // agreement between screen and database.
  const auto conferir = [&] {
    const qint64 vendidas =
        doBanco(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA' AND deletado_em IS NULL"));
    const qint64 linhas = doBanco(QStringLiteral(
        "SELECT COUNT(*) FROM venda_itens vi INNER JOIN vendas v ON v.id = vi.venda_id WHERE v.status = 'FINALIZADA'"));
    // COALESCE is needed because a title with nothing received holds NULL there: the subtraction
    // would be NULL and SUM would skip the title.
    const qint64 aReceber = doBanco(QStringLiteral(
        "SELECT SUM(valor_centavos - COALESCE(valor_recebido_centavos, 0)) FROM contas_receber WHERE status NOT IN "
        "('RECEBIDO', 'CANCELADO') AND deletado_em IS NULL"));
    const qint64 estoque =
        doBanco(QStringLiteral("SELECT SUM(estoque * preco_custo_centavos) FROM produtos WHERE deletado_em IS NULL"));
    EXPECT_EQ(cartao(1), QString::number(vendidas));
    EXPECT_TRUE(
        dsTextos(tela_->conteudo())
            .contains(CurrencyFormatter::formatQuantity(double(linhas)) + QStringLiteral(" itens comercializados")));
    EXPECT_EQ(cartao(4), CurrencyFormatter::formatCentavos(estoque));
    EXPECT_EQ(cartao(5), CurrencyFormatter::formatCentavos(aReceber));
    return std::tuple{vendidas, linhas, aReceber, estoque};
  };
  abrir(deps());
  QTRY_VERIFY_WITH_TIMEOUT(!tela_->isCarregando(), 10000);
  {
    const auto [vendidas, linhas, aReceber, estoque] = conferir();
    EXPECT_EQ(vendidas, 3);
    EXPECT_EQ(linhas, 2);  // two lines of eight units
    EXPECT_EQ(aReceber, 8000);
    EXPECT_GE(estoque, 4000);
  }

  // behind another screen: a sale cancelled, a title settled, stock sold
  tela_->hide();
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // v2 has no item lines, as both belong to v1. The sales count therefore drops from 3 to 2
    // while the line count stays at 2.
    db_->execute(QStringLiteral("UPDATE vendas SET status = 'CANCELADA' WHERE id = 'v2'"));
    db_->execute(QStringLiteral(
        "UPDATE contas_receber SET status = 'RECEBIDO', valor_recebido_centavos = 5000 WHERE id = 't1'"));
    // Six units fewer at a cost of 400 lower the stock value by 2400; conferir() picks up the new
    // sum from the table.
    db_->execute(QStringLiteral("UPDATE produtos SET estoque = 4 WHERE id = 'p9'"));
  }
  tela_->show();
  // Waiting on isCarregando() alone could pass before the new load has started, with the old
  // figures still shown. The changed sales count proves that fresh data arrived; the next wait
  // lets the load finish before the other cards are compared.
  QTRY_VERIFY_WITH_TIMEOUT(cartao(1) == QStringLiteral("2"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!tela_->isCarregando(), 10000);
  const auto [vendidas, linhas, aReceber, estoque] = conferir();
  EXPECT_EQ(vendidas, 2);
  EXPECT_EQ(linhas, 2);
  EXPECT_EQ(aReceber, 3000);
  (void)estoque;
}

}  // namespace
