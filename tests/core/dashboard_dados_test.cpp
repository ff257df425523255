// The dashboard's figures over a real local file: period and day totals, the curve's
// points, the payment mix of split sales, best sellers, latest sales and stock figures.
#include "services/dashboard/dashboard_dados_service.h"

#include "support/vendas_analise_fixture.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "models/venda_model.h"
#include "support/preparo_do_teste.h"

namespace {

// Seeds sales, payments and items into a database, loads the dashboard's figures and compares them
// with totals worked out by hand. The usual path is vendas() for a sale, ultimoId() to hang
// payments or items on it, then carregar(), which runs the service at the fixture's fixed time.
// That time decides which sales are today's and on which day the curve starts. Direct writes sit
// in blocks of their own, so the guard from preparoDoTeste() ends right after the write. The tests
// at the end call static functions on models and need no database.
class DashboardDadosTest : public VendasAnaliseFixture {
 protected:
  void SetUp() override {
    VendasAnaliseFixture::SetUp();
    // With "now" at 15:00 local on 10 March 2026, the range hoje is that day and dias7 runs from 4
    // to 10 March. The dates and labels expected below are all worked out from this moment.
    relogio_.set(local(2026, 3, 10, 15, 0).toUTC());
  }
  // A new service is built for each load, so a second call in the same test reads the database as
  // it then stands. Without a banco it uses the fixture's file. The empty last argument means
  // there are no earlier figures to keep if the totals fail.
  DashboardDados carregar(DashboardPeriodo p, std::shared_ptr<Database> banco = {}) {
    return DashboardDadosService(banco ? banco : db_, &relogio_).carregar(p, QColor(0x25, 0x63, 0xEB), {});
  }
  // The row id joins sale and method, so a sale can be split over different methods, but a second
  // payment by the same method would repeat the id. The received amount equals the value, which
  // means no change was given.
  void pagamento(const QString& venda, const QString& forma, const QString& nome, qint64 valor) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("venda_pagamentos"), {{"id", venda + forma},
                                                       {"venda_id", venda},
                                                       {"forma_pagamento_id", forma},
                                                       {"forma_pagamento_nome", nome},
                                                       {"valor_centavos", valor},
                                                       {"valor_recebido_centavos", valor},
                                                       {"data_hora", "2026-03-10T12:00:00.000Z"}});
    }
  }
  // The colour is stored just as given, with or without "#", because the mix test depends on that
  // difference.
  void forma(const QString& id, const QString& nome, const QString& cor) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("formas_pagamento"), {{"id", id},
                                                       {"nome", nome},
                                                       {"tipo", "OUTRO"},
                                                       {"icone", "payments"},
                                                       {"cor_hex", cor},
                                                       {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
  }
  // The total is written as the unit price too, whatever the quantity: item(venda, 2, 5000) stores
  // 5000 in both columns, so expectations must come from the line total. The line is always for
  // product p1 and leaves preco_custo_centavos unset, so its cost comes from the product. The
  // counter in the id lets one sale hold several lines.
  void item(const QString& venda, double qtd, qint64 total, const QString& descricao = QStringLiteral("Arroz 5kg")) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("venda_itens"), {{"id", venda + QString::number(++itens_)},
                                                  {"venda_id", venda},
                                                  {"produto_id", "p1"},
                                                  {"codigo_produto", "100"},
                                                  {"descricao_produto", descricao},
                                                  {"quantidade", qtd},
                                                  {"preco_unitario_centavos", total},
                                                  {"total_centavos", total}});
    }
  }

  ManualClock relogio_;
  int itens_ = 0;
};

TEST_F(DashboardDadosTest, BancoVazioDaZerosEOsPontosDaCurva) {
  // Today has eight points, two hours apart, from 08:00 to 22:00. A day range has one point per
  // day, today included. The whole history takes its points from the days with sales, so an empty
  // database gives none.
  const struct {
    DashboardPeriodo periodo;
    int pontos;
  } casos[] = {{DashboardPeriodo::hoje, 8},
               {DashboardPeriodo::dias7, 7},
               {DashboardPeriodo::dias30, 30},
               {DashboardPeriodo::dias90, 90},
               {DashboardPeriodo::todos, 0}};
  for (const auto& c : casos) {
    const DashboardDados d = carregar(c.periodo);
    EXPECT_EQ(d.serieTemporal.size(), c.pontos) << int(c.periodo);
    EXPECT_EQ(d.faturamentoCentavos, 0);
    EXPECT_EQ(d.qtdVendas, 0);
    // With no sales and no revenue there is nothing to divide by: the mean ticket and the margin
    // must read 0.
    EXPECT_EQ(d.ticketMedioCentavos, 0);
    EXPECT_EQ(d.margemPercentual, 0.0);
    EXPECT_EQ(d.faturamentoHojeCentavos, 0);
    EXPECT_TRUE(d.mixPagamentos.isEmpty());
    EXPECT_TRUE(d.topProdutos.isEmpty());
    EXPECT_TRUE(d.ultimasVendas.isEmpty());
    for (const DashboardPontoTemporal& p : d.serieTemporal) EXPECT_EQ(p.totalCentavos, 0);
  }
  const DashboardDados hoje = carregar(DashboardPeriodo::hoje);
  EXPECT_EQ(hoje.serieTemporal.first().rotuloCurto, QStringLiteral("08:00"));
  EXPECT_EQ(hoje.serieTemporal.last().rotuloCompleto, QStringLiteral("Hoje às 22:00"));
  const DashboardDados semana = carregar(DashboardPeriodo::dias7);
  // The label's form follows the range: the hour for today, day and month name over seven days,
  // day and month in digits over thirty. The long label of a day adds the year.
  EXPECT_EQ(semana.serieTemporal.first().rotuloCurto, QStringLiteral("4 Mar"));
  EXPECT_EQ(semana.serieTemporal.last().rotuloCompleto, QStringLiteral("10/03/2026"));
  EXPECT_EQ(carregar(DashboardPeriodo::dias30).serieTemporal.last().rotuloCurto, QStringLiteral("10/03"));
}

TEST_F(DashboardDadosTest, TotaisDoDiaEDoPeriodoCurvaPorHoraETicket) {
  vendas(1, local(2026, 3, 10, 9, 30), 1000);
  vendas(1, local(2026, 3, 10, 10, 30), 1000);
  vendas(1, local(2026, 3, 10, 11, 0), 1000);
  // If the status were ignored, this sale would lift today's revenue from 3000 to 8000. Being the
  // latest in time, it also has to lead the list of latest sales.
  vendas(1, local(2026, 3, 10, 12, 0), 5000, {{"status", "CANCELADA"}});
  // The column holds the four-letter text, not an SQL NULL. The 1001 must still reach the
  // seven-day revenue: 3 x 1000 + 1001 = 4001.
  vendas(1, local(2026, 3, 9, 18, 0), 1001, {{"deletado_em", "null"}});
  // This one is cancelled and also carries a real deletion time, which is what keeps it off the
  // list of latest sales.
  vendas(1, local(2026, 3, 9, 19, 0), 700, {{"status", "CANCELADA"}, {"deletado_em", "2026-03-09T23:00:00.000Z"}});

  const DashboardDados hoje = carregar(DashboardPeriodo::hoje);
  EXPECT_EQ(hoje.faturamentoHojeCentavos, 3000);
  EXPECT_EQ(hoje.qtdVendasHoje, 3);
  EXPECT_EQ(hoje.faturamentoCentavos, 3000);
  EXPECT_EQ(hoje.ticketMedioCentavos, 1000);
  // 09:30 and 11:00 are on no point; 10:30 is on 10:00
  qint64 naCurva = 0;
  // The curve need not add up to the revenue. Its points stand on even hours and take a sale by
  // its hour: 10 matches a point, 9 and 11 do not, so 1000 of the 3000 shows.
  for (const DashboardPontoTemporal& p : hoje.serieTemporal) naCurva += p.totalCentavos;
  EXPECT_EQ(naCurva, 1000);
  EXPECT_EQ(hoje.serieTemporal.at(1).rotuloCurto, QStringLiteral("10:00"));
  EXPECT_EQ(hoje.serieTemporal.at(1).quantidadeVendas, 1);

  // the text "null" is no deletion for the period, but the day's figures want a clean mark
  const DashboardDados semana = carregar(DashboardPeriodo::dias7);
  EXPECT_EQ(semana.faturamentoCentavos, 4001);
  EXPECT_EQ(semana.qtdVendas, 4);
  EXPECT_EQ(semana.ticketMedioCentavos, 1000);  // 1000.25
  // Today's revenue is loaded beside the period's and stays 3000 when the range grows to seven
  // days.
  EXPECT_EQ(semana.faturamentoHojeCentavos, 3000);
  // The points start on 4 March, so index 5 is the 9th and index 6 the 10th.
  EXPECT_EQ(semana.serieTemporal.at(5).totalCentavos, 1001);
  EXPECT_EQ(semana.serieTemporal.at(6).totalCentavos, 3000);
  // a cancelled sale is in no figure, yet listed among the latest; a discarded draft is not
  ASSERT_EQ(semana.ultimasVendas.size(), 5);
  EXPECT_EQ(semana.ultimasVendas.first().status, QStringLiteral("CANCELADA"));
  EXPECT_EQ(semana.ultimasVendas.first().totalCentavos, 5000);
  EXPECT_EQ(semana.ultimasVendas.first().clienteNome, QStringLiteral("Consumidor Final"));

  // the whole history: one point per day with sales, and its length in days
  const DashboardDados todos = carregar(DashboardPeriodo::todos);
  // The 9th and the 10th both have counted sales, oldest first. The length includes both end days,
  // so 9 to 10 March is 2.
  EXPECT_EQ(todos.serieTemporal.size(), 2);
  EXPECT_EQ(todos.serieTemporal.first().rotuloCurto, QStringLiteral("09/03"));
  EXPECT_EQ(todos.diasPeriodo, 2);
}

TEST_F(DashboardDadosTest, TicketArredondaMeiosParaLongeDoZero) {
  // The updates below address these sales by the ids v1, v2 and v3, so this must be the first call
  // that creates sales in the test.
  vendas(3, local(2026, 3, 10, 10), 0);
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE vendas SET total_centavos = 334 WHERE id = 'v1'"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE vendas SET total_centavos = 333 WHERE id IN ('v2', 'v3')"));
  }
  // 334 + 333 + 333 = 1000, and 333.33 goes down to 333.
  EXPECT_EQ(carregar(DashboardPeriodo::hoje).ticketMedioCentavos, 333);  // 1000 / 3
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM vendas WHERE id = 'v3'"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE vendas SET total_centavos = 501 WHERE id = 'v1'"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE vendas SET total_centavos = 500 WHERE id = 'v2'"));
  }
  // 501 + 500 = 1001 over two sales is 500.5. Truncation, or rounding halves to the even number,
  // would give 500.
  EXPECT_EQ(carregar(DashboardPeriodo::hoje).ticketMedioCentavos, 501);  // 1001 / 2
}

TEST_F(DashboardDadosTest, MixSomaOValorDeCadaPagamentoDaVendaDividida) {
  forma(QStringLiteral("fp-din"), QStringLiteral("Dinheiro"), QStringLiteral("#111111"));
  forma(QStringLiteral("fp-pix"), QStringLiteral("PIX"), QStringLiteral("22AA22"));
  // The sale's own method text must not show up in the mix, since its two payment rows take its
  // place: 3000 + 7000 = 10000.
  vendas(1, local(2026, 3, 10, 10), 10000, {{"forma_pagamento", "Múltiplas"}});
  pagamento(ultimoId(), QStringLiteral("fp-din"), QStringLiteral("Dinheiro"), 3000);
  pagamento(ultimoId(), QStringLiteral("fp-pix"), QStringLiteral("PIX"), 7000);
  // a sale without payment rows counts its whole total under its own method
  vendas(1, local(2026, 3, 10, 11), 2000, {{"forma_pagamento", "Cartão"}});

  const DashboardDados d = carregar(DashboardPeriodo::hoje);
  // Entries come in descending order of amount: 7000, 3000, 2000. That order also gives each one
  // its place in the palette.
  ASSERT_EQ(d.mixPagamentos.size(), 3);
  EXPECT_EQ(d.mixPagamentos.at(0).nomeForma, QStringLiteral("PIX"));
  EXPECT_EQ(d.mixPagamentos.at(0).totalCentavos, 7000);
  EXPECT_EQ(d.mixPagamentos.at(1).nomeForma, QStringLiteral("Dinheiro"));
  EXPECT_EQ(d.mixPagamentos.at(1).totalCentavos, 3000);
  EXPECT_EQ(d.mixPagamentos.at(2).nomeForma, QStringLiteral("Cartão"));
  EXPECT_EQ(d.mixPagamentos.at(2).totalCentavos, 2000);
  double soma = 0;
  for (const auto& f : d.mixPagamentos) soma += f.percentual;
  // The amounts make 12000 together. Shares such as 7000 / 12000 have no exact binary form, hence
  // the tolerance.
  EXPECT_NEAR(soma, 100.0, 1e-9);
  // a colour without "#" keeps the palette's colour of its place; one with it is read
  EXPECT_EQ(d.mixPagamentos.at(0).cor, QColor(0x16, 0xA3, 0x4A));
  // The registered colour wins over the palette's second place. Cartão, for which this test
  // registers no method, takes the third place's colour.
  EXPECT_EQ(d.mixPagamentos.at(1).cor, QColor(0x11, 0x11, 0x11));
  EXPECT_EQ(d.mixPagamentos.at(2).cor, QColor(0x02, 0x84, 0xC7));
}

TEST_F(DashboardDadosTest, CustoLucroMargemEMaisVendidos) {
  vendas(1, local(2026, 3, 10, 10), 5000);
  item(ultimoId(), 2, 5000);
  vendas(1, local(2026, 3, 10, 11), 900);
  item(ultimoId(), 1, 900, QStringLiteral("Feijão 1kg"));
  DashboardDados d = carregar(DashboardPeriodo::hoje);
  // the items sold are the sales' lines, as the sales history counts them (three units)
  EXPECT_EQ(d.qtdItens, 2.0);
  // Product p1 costs 1500 now, and 2 + 1 units make 4500. The revenue is 5000 + 900 = 5900, so the
  // gross profit is 1400 and the margin about 23.7 percent.
  EXPECT_EQ(d.custoTotalCentavos, 4500);  // the product's current cost
  EXPECT_EQ(d.lucroBrutoCentavos, 1400);
  EXPECT_NEAR(d.margemPercentual, 1400.0 / 5900 * 100, 1e-9);
  // Both lines are of product p1, yet their different descriptions give two entries.
  ASSERT_EQ(d.topProdutos.size(), 2);
  EXPECT_EQ(d.topProdutos.at(0).descricaoProduto, QStringLiteral("Arroz 5kg"));
  // Here the quantity is in units, unlike qtdItens above, which counts lines: the one line of
  // Arroz gives 2.
  EXPECT_EQ(d.topProdutos.at(0).quantidadeTotal, 2.0);
  EXPECT_EQ(d.topProdutos.at(0).unidade, QStringLiteral("UN"));
  // a line that stored its cost keeps it, whatever the product costs now
  {
    const auto preparo = preparoDoTeste();
    // The quantity picks out the Arroz line alone. The Feijão line has no cost of its own and
    // still uses the product's 1500.
    db_->execute(QStringLiteral("UPDATE venda_itens SET preco_custo_centavos = 1000 WHERE quantidade = 2"));
  }
  d = carregar(DashboardPeriodo::hoje);
  EXPECT_EQ(d.custoTotalCentavos, 2 * 1000 + 1500);
  EXPECT_EQ(d.lucroBrutoCentavos, 5900 - 3500);
  {
    const auto preparo = preparoDoTeste();
    // A stored cost of 0 counts as no cost at all. Both lines go back to the product's cost, 3 x
    // 1500 = 4500, which the loss below depends on.
    db_->execute(QStringLiteral("UPDATE venda_itens SET preco_custo_centavos = 0"));
  }

  // no revenue and a cost: the loss shows, the margin stays 0
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE vendas SET total_centavos = 0"));
  }
  d = carregar(DashboardPeriodo::hoje);
  EXPECT_EQ(d.lucroBrutoCentavos, -4500);
  EXPECT_EQ(d.margemPercentual, 0.0);
}

// A fractional cost is truncated, as the income statement makes its cost of goods: the two gross
// profits agree to the centavo.
TEST_F(DashboardDadosTest, OCustoFracionarioTruncaComoNoDemonstrativo) {
  vendas(1, local(2026, 3, 10, 10), 2500);
  item(ultimoId(), 1.0005, 2500);  // 1,0005 x 15,00 = 15,0075
  const DashboardDados d = carregar(DashboardPeriodo::hoje);
  // In centavos the cost is 1.0005 x 1500 = 1500.75. Rounding would make it 1501 and the profit
  // 999.
  EXPECT_EQ(d.custoTotalCentavos, 1500);
  EXPECT_EQ(d.lucroBrutoCentavos, 1000);
}

TEST_F(DashboardDadosTest, HorarioIlegivelNasUltimasVendasLeComoAgora) {
  // The extra fields replace the valid time with text that no parser reads as a date, and the
  // customer's name with a padded "null", which has to read as no name.
  vendas(1, local(2026, 3, 9, 10), 1000, {{"data_hora", "ontem de manhã"}, {"cliente_nome", " null "}});
  const DashboardDados d = carregar(DashboardPeriodo::todos);
  ASSERT_EQ(d.ultimasVendas.size(), 1);
  // Exact equality is possible because the service reads the same hand-set clock as the test, and
  // that clock stands still.
  EXPECT_EQ(d.ultimasVendas.first().dataHora, relogio_.now().toLocalTime());
  EXPECT_EQ(d.ultimasVendas.first().clienteNome, QStringLiteral("Consumidor Final"));
  EXPECT_EQ(d.ultimasVendas.first().numeroFormatado, QStringLiteral("000001"));
  // under the whole history it is a point labelled with its first ten characters
  ASSERT_EQ(d.serieTemporal.size(), 1);
  EXPECT_EQ(d.serieTemporal.first().rotuloCurto, QStringLiteral("ontem de m"));
  // under a day range it matches no day
  qint64 semana = 0;
  // All seven points are summed, because a wrong match could land on any of them.
  for (const auto& p : carregar(DashboardPeriodo::dias7).serieTemporal) semana += p.totalCentavos;
  EXPECT_EQ(semana, 0);
}

// A sale synchronised without a status: a small file whose table allows it.
TEST_F(DashboardDadosTest, VendaSemStatusContaNoPeriodoMasNaoNoDia) {
  // An in-memory SQLite database starts empty and lasts as long as its connection, so memoria must
  // stay alive until the load is done.
  auto memoria = SqliteDatabase::open(QStringLiteral(":memory:"));
  {
    const auto preparo = preparoDoTeste();
    // The status column has no NOT NULL, which is what lets the first sale go in without one.
    // These tables are leaner than those the other tests write to: venda_itens has no
    // preco_custo_centavos, for example, and the load must still give its figures.
    memoria->execute(QStringLiteral(
        "CREATE TABLE vendas (id TEXT PRIMARY KEY, numero_venda TEXT, data_hora TEXT, cliente_nome TEXT, "
        "forma_pagamento TEXT, forma_pagamento_id TEXT, total_centavos INTEGER, acrescimo_centavos INTEGER, status "
        "TEXT, "
        "deletado_em TEXT)"));
  }
  {
    const auto preparo = preparoDoTeste();
    memoria->execute(
        QStringLiteral("CREATE TABLE venda_itens (id TEXT, venda_id TEXT, produto_id TEXT, "
                       "descricao_produto TEXT, quantidade REAL, total_centavos INTEGER)"));
  }
  {
    const auto preparo = preparoDoTeste();
    memoria->execute(
        QStringLiteral("CREATE TABLE venda_pagamentos (id TEXT, venda_id TEXT, forma_pagamento_id TEXT, "
                       "forma_pagamento_nome TEXT, valor_centavos INTEGER)"));
  }
  {
    const auto preparo = preparoDoTeste();
    memoria->execute(QStringLiteral("CREATE TABLE formas_pagamento (id TEXT, nome TEXT, cor_hex TEXT)"));
  }
  {
    const auto preparo = preparoDoTeste();
    memoria->execute(
        QStringLiteral("CREATE TABLE produtos (id TEXT, preco_custo_centavos INTEGER, foto_path TEXT, unidade TEXT)"));
  }
  {
    const auto preparo = preparoDoTeste();
    // An invalid QVariant is bound as SQL NULL. The columns left out, among them deletado_em and
    // forma_pagamento, are NULL as well.
    memoria->insert(QStringLiteral("vendas"), {{"id", "a"},
                                               {"numero_venda", "1"},
                                               {"data_hora", DateFormatter::toIsoString(local(2026, 3, 10, 10))},
                                               {"total_centavos", 1200},
                                               {"status", QVariant()}});
  }
  {
    const auto preparo = preparoDoTeste();
    memoria->insert(QStringLiteral("vendas"), {{"id", "b"},
                                               {"numero_venda", "2"},
                                               {"data_hora", DateFormatter::toIsoString(local(2026, 3, 10, 12))},
                                               {"total_centavos", 800},
                                               {"status", "FINALIZADA"}});
  }
  const DashboardDados d = carregar(DashboardPeriodo::hoje, memoria);
  // The range is today, so both pairs of figures cover the same day and differ only in how they
  // treat the status. The period takes 1200 + 800 = 2000, while the day's own figures want a
  // status and keep 800.
  EXPECT_EQ(d.faturamentoCentavos, 2000);
  EXPECT_EQ(d.qtdVendas, 2);
  EXPECT_EQ(d.faturamentoHojeCentavos, 800);
  EXPECT_EQ(d.qtdVendasHoje, 1);
  EXPECT_EQ(d.serieTemporal.at(1).totalCentavos, 1200);
  ASSERT_EQ(d.mixPagamentos.size(), 1);
  // Neither sale names a method or has payment rows, so both fall under the default one and the
  // mix has a single entry.
  EXPECT_EQ(d.mixPagamentos.first().nomeForma, QStringLiteral("Dinheiro"));
  // Newest first puts the 12:00 sale at index 0 and the one without a status at 1, where it is
  // shown as finished.
  EXPECT_EQ(d.ultimasVendas.at(1).status, QStringLiteral("FINALIZADA"));
}

TEST_F(DashboardDadosTest, FalhaDosTotaisMantemOQueATelaMostra) {
  // Nothing creates a table here, so the query for the totals is bound to fail. The load must
  // return the earlier figures instead of zeros, and no exception may reach the caller.
  auto memoria = SqliteDatabase::open(QStringLiteral(":memory:"));
  DashboardDados anterior;
  anterior.faturamentoCentavos = 777;
  anterior.qtdVendas = 3;
  // The service is called directly because carregar() would pass empty earlier figures.
  const DashboardDados d =
      DashboardDadosService(memoria, &relogio_).carregar(DashboardPeriodo::hoje, QColor(Qt::blue), anterior);
  EXPECT_EQ(d.faturamentoCentavos, 777);
  EXPECT_EQ(d.qtdVendas, 3);
}

TEST(DashboardFigurasTest, EstoqueGiroEValidades) {
  ProdutoModel a;
  a.precoCustoCentavos = 333;
  a.estoque = 1.5;  // 499.5 -> 500
  ProdutoModel b;
  b.precoCustoCentavos = 1000;
  b.estoque = 2;
  // Product b adds 2 x 1000 = 2000 to the 500 of a. Truncating the half centavo would give 2499.
  EXPECT_EQ(DashboardDadosService::valorEstoqueCustoCentavos({a, b}), 2500);
  EXPECT_EQ(DashboardDadosService::valorEstoqueCustoCentavos({}), 0);

  const struct {
    qint64 custo;
    qint64 estoque;
    int dias;
    const char* giro;
  } giros[] = {
      {1000, 2000, 30, "0,5x"}, {1000, 2000, 15, "1,0x"}, {1000, 2000, 1, "15,0x"},
      {1000, 0, 30, "0,0x"},    {0, 2000, 30, "0,0x"},
  };
  for (const auto& g : giros)
    EXPECT_EQ(DashboardDadosService::giroMensal(g.custo, g.estoque, g.dias), QString::fromUtf8(g.giro)) << g.dias;

  const QDateTime agora(QDate(2026, 3, 10), QTime(15, 0));
  // Parts of a day are dropped on both sides: 30 hours past is -1 and not -2, 31 days and 5 hours
  // is 31, and one hour left is 0.
  EXPECT_EQ(DashboardDadosService::diasAteValidade(agora.addSecs(-30 * 3600), agora), -1);
  EXPECT_EQ(DashboardDadosService::diasAteValidade(agora.addSecs(31 * 86400 + 5 * 3600), agora), 31);
  EXPECT_EQ(DashboardDadosService::diasAteValidade(agora.addSecs(3600), agora), 0);

  ProdutoModel c;
  c.descricao = QStringLiteral("C");
  c.dataValidade = agora.addDays(5);
  ProdutoModel d;
  d.descricao = QStringLiteral("D");
  d.dataValidade = agora.addDays(-2);
  // Product a has no expiry date and drops out. D, expired two days ago, comes before C although
  // it was passed after it: the earliest date leads.
  const QList<ProdutoModel> v = DashboardDadosService::produtosComValidade({a, c, d});
  ASSERT_EQ(v.size(), 2);
  EXPECT_EQ(v.first().descricao, QStringLiteral("D"));
}

TEST(DashboardFigurasTest, UltimasVendasDoHistoricoQuandoAConsultaNaoDeuNenhuma) {
  VendaModel v;
  v.id = QStringLiteral("abc123");
  v.numeroVenda = QStringLiteral("42");
  // The empty method and the blank customer name have to be replaced by the same defaults that the
  // database query gives.
  v.formaPagamento.clear();
  v.clienteNome = QStringLiteral("  ");
  v.status = StatusVenda::CANCELADA;
  QList<VendaModel> lista;
  // Twenty sales go in to show that the list is cut at 15.
  for (int i = 0; i < 20; ++i) lista << v;
  const QList<DashboardVendaResumo> r = DashboardDadosService::resumosDoHistorico(lista);
  ASSERT_EQ(r.size(), 15);
  // The number is padded with zeros to six digits.
  EXPECT_EQ(r.first().numeroFormatado, QStringLiteral("000042"));
  EXPECT_EQ(r.first().clienteNome, QStringLiteral("Consumidor Final"));
  EXPECT_EQ(r.first().formaPagamento, QStringLiteral("Dinheiro"));
  EXPECT_EQ(r.first().status, QStringLiteral("CANCELADA"));
}

}  // namespace
