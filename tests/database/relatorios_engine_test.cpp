// The management reports, the ABC curve and the net margin on every engine, over databases the
// program itself built: each statement runs as the proxy spells it for the engine, and the
// figures of a small month of sales come back the same.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/relatorio_repository.h"
#include "scratch_databases.h"
#include "services/financeiro/dre_service.h"
#include "services/relatorios/curva_abc_service.h"
#include "services/relatorios/margem_liquida_service.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

// One engine to run the suite on. The name becomes the suffix of the test's name, so it must keep
// to letters, digits and underscores.
struct MotorRelatorios {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by the argument's type and prints the engine's name in its messages
// instead of the bytes of the struct.
void PrintTo(const MotorRelatorios& m, std::ostream* os) { *os << m.nome; }

// Each test inserts its own rows straight into the tables, then asks several reports for the same
// period and compares their figures. The server databases keep rows between tests, so two things
// keep the tests apart: the random prefix pre_ in ids and names, and a year or month that no other
// test sells in.
class RelatoriosEngineTest : public ::testing::TestWithParam<MotorRelatorios> {
 protected:
  // its rows are written straight, and what is under test only reads them
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // The preferences path is set before the database is opened, because setPath does not affect
  // QSettings objects that already exist. The server check likewise comes before the connection it
  // is about.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseMigrations::ensureColumnsExist(*db_, true);
    // Eight characters of a random UUID, new for each test. Reports that accept a search text are
    // given this prefix and so see this test's rows only.
    pre_ = UuidUtil::v4().left(8);
  }
  // A server connection is closed directly. For SQLite the fixture first lets go of its pointer
  // and then closes through DatabaseHelper. Both happen before dir_ is destroyed, which removes
  // the directory with the database file.
  void TearDown() override {
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  // Joins the prefix and a short name: with prefix 1a2b3c4d, p1 becomes 1a2b3c4d-p1.
  QString id(const char* s) const { return pre_ + QLatin1Char('-') + QLatin1String(s); }

  // Two live sales and one deleted in March 2041. Live revenue is 10000 + 5000 = 15000; cost is 2
  // x 600 for v1 and 2.5 x 200 for v2, so 1200 + 500 = 1700. The sale lines store no cost, which
  // leaves the products' cost as the one to use.
  void semear() {
    for (auto [p, custo] : {std::pair{"p1", 600}, std::pair{"p2", 200}})
      db_->insert("produtos", {{"id", id(p)},
                               {"codigo_interno", id(p)},
                               {"descricao", "Produto " + id(p)},
                               {"preco_custo_centavos", custo},
                               {"preco_venda_centavos", custo * 2},
                               {"estoque", 5.0},
                               {"criado_em", "2041-01-01T00:00:00.000Z"},
                               {"atualizado_em", "2041-01-01T00:00:00.000Z"}});
    // A null deletado gives a live sale. The status is FINALIZADA in each case, so the deletion
    // date alone sets v3 apart from the others.
    auto venda = [&](const char* v, const QString& quando, qint64 total, const QVariant& deletado) {
      db_->insert("vendas", {{"id", id(v)},
                             {"numero_venda", id(v)},
                             {"data_hora", quando},
                             {"subtotal_centavos", total},
                             {"total_centavos", total},
                             {"status", "FINALIZADA"},
                             {"cliente_nome", "Cliente " + pre_},
                             {"forma_pagamento", "Dinheiro"},
                             {"deletado_em", deletado}});
    };
    venda("v1", "2041-03-10T13:00:00.000Z", 10000, QVariant());
    venda("v2", "2041-03-11T13:00:00.000Z", 5000, QVariant());
    venda("v3", "2041-03-12T13:00:00.000Z", 7000, QStringLiteral("2041-03-12T14:00:00.000Z"));
    // The promotion's name is written on each line, also on those with promo 0. A report that went
    // by the name and not by the flag would count v1's 10000 as sold on promotion.
    auto item = [&](const char* v, const char* p, double q, qint64 total, int promo) {
      db_->insert("venda_itens", {{"id", id(v) + id(p)},
                                  {"venda_id", id(v)},
                                  {"produto_id", id(p)},
                                  {"codigo_produto", id(p)},
                                  {"descricao_produto", "Produto " + id(p)},
                                  {"quantidade", q},
                                  {"preco_unitario_centavos", total},
                                  {"total_centavos", total},
                                  {"is_promocao", promo},
                                  {"promocao_nome", "Promo " + pre_},
                                  {"desconto_promocao_centavos", promo ? 100 : 0}});
    };
    item("v1", "p1", 2, 10000, 0);
    item("v2", "p2", 2.5, 5000, 1);
    item("v3", "p2", 1, 7000, 1);
    // The net value is the amount less the operator's fee: 6000 - 150 = 5850 for the card payment.
    // Sale v1 is split over two methods that add up to its 10000.
    auto pagamento = [&](const char* v, const char* nome, qint64 valor, qint64 taxa) {
      db_->insert("venda_pagamentos", {{"id", id(v) + QLatin1String(nome)},
                                       {"venda_id", id(v)},
                                       {"forma_pagamento_nome", QLatin1String(nome) + pre_},
                                       {"valor_centavos", valor},
                                       {"valor_recebido_centavos", valor},
                                       {"taxa_operadora_centavos", taxa},
                                       {"valor_liquido_centavos", valor - taxa},
                                       {"data_hora", "2041-03-10T13:00:00.000Z"}});
    };
    pagamento("v1", "Dinheiro", 4000, 0);
    pagamento("v1", "Credito", 6000, 150);
    pagamento("v2", "Pix", 5000, 0);
  }

  // Declared before db_, so it is destroyed after it and the directory outlives the fixture's
  // pointer to the database.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString pre_;
  // Both ends are in local time while the seeded sales are stored in UTC. The sales lie in the
  // middle of the month, so no time zone moves them across either end.
  const QDateTime ini_ = QDateTime(QDate(2041, 3, 1), QTime(0, 0));
  const QDateTime fim_ = QDateTime(QDate(2041, 3, 31), QTime(23, 59, 59));
};

TEST_P(RelatoriosEngineTest, EveryReportRunsAndAddsUpTheSameOnTheEngine) {
  semear();
  RelatorioRepository repo(db_);
  // The deleted sale must be missing from each figure: with v3 there would be three sales and
  // 22000 of revenue. The average ticket is 15000 / 2 = 7500.
  const RelatorioKpis k = repo.getRelatorioKpis(ini_, fim_, "TODOS", "TODOS", "TODAS", "TODOS");
  EXPECT_EQ(k.totalVendas, 2);
  EXPECT_EQ(k.faturamentoCentavos, 15000);
  EXPECT_EQ(k.ticketMedioCentavos, 7500);
  ASSERT_TRUE(k.margemMedia);
  // 13300 of profit over 15000 of revenue, about 88.67%. The margin is optional, so the assertion
  // above has to stop the test before an empty value is read.
  EXPECT_NEAR(*k.margemMedia, (15000.0 - 1200.0 - 500.0) / 15000.0 * 100.0, 1e-6);

  const auto vendas = repo.getRelatorioVendas(ini_, fim_, 10, "TODOS", "TODOS", "TODAS", "TODOS", pre_);
  ASSERT_EQ(vendas.size(), 2);
  // The newest sale comes first: v2 is of the 11th and v1 of the 10th.
  EXPECT_EQ(vendas[0].id, id("v2"));
  EXPECT_EQ(vendas[0].itensCount, 1);
  // The two live sales fall on different days, one row for each.
  EXPECT_EQ(repo.getRelatorioVendasPorPeriodo(ini_, fim_).size(), 2);
  const auto clientes = repo.getRelatorioVendasPorCliente(pre_, ini_, fim_);
  ASSERT_EQ(clientes.size(), 1);
  // Both sales carry the same customer name, so they merge into one row of two purchases.
  EXPECT_EQ(clientes[0].qtdCompras, 2);
  // No seller was seeded on the sales; the report must still list them and not drop them for lack
  // of one.
  EXPECT_FALSE(repo.getRelatorioVendasPorVendedor(ini_, fim_).isEmpty());
  // Starts at -1 so that a payment method missing from the report fails the check. The prefix in
  // the method's name picks this test's row out of the list.
  qint64 credito = -1;
  for (const auto& f : repo.getVendasPorMeioPagamento(ini_, fim_))
    if (f.formaNome == "Credito" + pre_) credito = f.totalValorLiquidoCentavos;
  EXPECT_EQ(credito, 5850);
  const auto mais = repo.getProdutosMaisVendidos(ini_, fim_);
  ASSERT_FALSE(mais.isEmpty());
  EXPECT_NO_THROW(repo.getProdutosMenosVendidos(ini_, fim_));
  // The prefix is in both products' descriptions and codes, so the search returns exactly these
  // two.
  ASSERT_EQ(repo.getRelatorioMargemLucro(pre_, ini_, fim_).size(), 2);
  ASSERT_EQ(repo.getListagemGeralProdutos(pre_).size(), 2);
  // Summed by promotion name, the report must count v2's line alone. The name on v1's unflagged
  // line would add 10000, and the deleted v3 would add 7000.
  const auto promo = repo.getRelatorioPromocoes(ini_, fim_, "Todas");
  qint64 liquido = -1;
  for (const auto& p : promo)
    if (p.promocaoNome == "Promo " + pre_) liquido = p.totalLiquidoCentavos;
  EXPECT_EQ(liquido, 5000);  // the deleted sale's line stays out

  CurvaAbcService abc(db_);
  // The ranking is by profit here, but the totals checked below cover the whole period: 15000 of
  // revenue less 1700 of cost.
  const auto prod = abc.calcularCurvaAbcProdutos(std::nullopt, "LUCRO", ini_, fim_);
  EXPECT_EQ(prod.faturamentoTotalCentavos, 15000);
  EXPECT_EQ(prod.lucroTotalCentavos, 15000 - 1200 - 500);
  EXPECT_EQ(abc.calcularCurvaAbcClientes(ini_, fim_).faturamentoTotalCentavos, 15000);
  // Neither product has a category, so both end up in a single row.
  EXPECT_EQ(abc.calcularCurvaAbcCategorias(ini_, fim_).itens.size(), 1);

  // The prefix limits the margin to this test's products. The card fee expected is the 150 of the
  // credit payment, the only one seeded with a fee.
  const auto m = MargemLiquidaService(db_).calcularMargemLiquida(pre_, std::nullopt, ini_, fim_, "TODOS");
  EXPECT_EQ(m.faturamentoLiquidoCentavos, 15000);
  EXPECT_EQ(m.taxasCartaoCentavos, 150);
  EXPECT_EQ(m.itens.size(), 2);
}

// One sale with a discount over two lines and a partial return of both: the income statement,
// the report's header and lines, the ABC curve and the margin read the same net figures.
TEST_P(RelatoriosEngineTest, DiscountsAndReturnsLeaveTheSameNetProfitEverywhere) {
  // Costs of 600 and 200. The sale line of p2 stores 500 instead, so for that product the line and
  // the product register disagree.
  for (auto [p, custo] : {std::pair{"p1", 600}, std::pair{"p2", 200}})
    db_->insert("produtos", {{"id", id(p)},
                             {"codigo_interno", id(p)},
                             {"descricao", "Produto " + id(p)},
                             {"preco_custo_centavos", custo},
                             {"preco_venda_centavos", custo * 3},
                             {"estoque", 5.0},
                             {"criado_em", "2041-01-01T00:00:00.000Z"},
                             {"atualizado_em", "2041-01-01T00:00:00.000Z"}});
  // A discount of 101 on 5000 leaves 4899. Spread over lines of 3000 and 2000 it gives 60.6 and
  // 40.4, hence the shares 61 and 40, which still add up to 101.
  db_->insert("vendas", {{"id", id("v1")},
                         {"numero_venda", id("v1")},
                         {"data_hora", "2042-05-10T13:00:00.000Z"},
                         {"subtotal_centavos", 5000},
                         {"desconto_centavos", 101},
                         {"total_centavos", 4899},
                         {"status", "FINALIZADA"},
                         {"forma_pagamento", "Dinheiro"}});
  // the second line stored its cost; the first takes the product's
  for (auto [p, q, total, custo] : {std::tuple{"p1", 2.0, 3000, 0}, std::tuple{"p2", 1.0, 2000, 500}})
    db_->insert("venda_itens", {{"id", id("v1") + id(p)},
                                {"venda_id", id("v1")},
                                {"produto_id", id(p)},
                                {"codigo_produto", id(p)},
                                {"descricao_produto", "Produto " + id(p)},
                                {"quantidade", q},
                                {"preco_unitario_centavos", static_cast<qint64>(total / q)},
                                {"preco_custo_centavos", custo},
                                {"total_centavos", total}});
  // The refund of 3430 is 70 less than the 3500 of the lines returned, since the sale had a
  // discount. Divided in proportion to 1500 and 2000 it gives 1470 and 1960 exactly.
  db_->insert("devolucoes_venda", {{"id", id("d1")},
                                   {"venda_id", id("v1")},
                                   {"numero_venda", id("v1")},
                                   {"data_hora", "2042-05-11T13:00:00.000Z"},
                                   {"motivo", "Troca"},
                                   {"forma_reembolso", "DINHEIRO"},
                                   {"valor_total_centavos", 3430},
                                   {"valor_reembolsado_centavos", 3430},
                                   {"valor_pendente_centavos", 0},
                                   {"status_reembolso", "CONCLUIDO"},
                                   {"devolver_ao_caixa", 1},
                                   {"is_total", 0}});
  // One of two units of p1 comes back, and the only unit of p2. The cost of p2 therefore cancels
  // out only when sale and return use the same figure: 500 on one side and the product's 200 on
  // the other would shift the profit by 300.
  for (auto [p, total] : {std::pair{"p1", 1500}, std::pair{"p2", 2000}})
    db_->insert("devolucao_itens", {{"id", id("d1") + id(p)},
                                    {"devolucao_id", id("d1")},
                                    {"venda_item_id", id("v1") + id(p)},
                                    {"produto_id", id(p)},
                                    {"descricao_produto", "Produto " + id(p)},
                                    {"quantidade_vendida", p == std::string("p1") ? 2.0 : 1.0},
                                    {"quantidade_devolver", 1.0},
                                    {"quantidade_recebida", 1.0},
                                    {"preco_unitario_centavos", total},
                                    {"desconto_centavos", 0},
                                    {"total_centavos", total},
                                    {"destino_estoque", "RETORNO_DISPONIVEL"}});
  // a month of its own: the servers keep the other cases' sales
  const QDateTime ini_(QDate(2042, 5, 1), QTime(0, 0)), fim_(QDate(2042, 5, 31), QTime(23, 59, 59));
  // by hand: revenue 5000 - 101 - 3430 = 1469; cost (1200 + 500) - (600 + 500) = 600; the
  // discount's shares 61 and 40, the refund's 1470 and 1960
  const qint64 receita = 1469, lucro = 869;
  // The income statement is checked first against the figures worked out by hand; the reports
  // below must then reach the same 1469 and 869.
  const DreDemonstrativoModel dre = DreService(db_).calcularDre(ini_, fim_, QStringLiteral("COMPETENCIA"));
  EXPECT_EQ(dre.receitaLiquidaCentavos, receita);
  EXPECT_EQ(dre.lucroBrutoCentavos, lucro);

  RelatorioRepository repo(db_);
  EXPECT_EQ(repo.getRelatorioKpis(ini_, fim_, "TODOS", "TODOS", "TODAS", "TODOS").faturamentoCentavos, receita);
  // Product p2 stays in the list although its net quantity and net revenue are both zero, so two
  // rows are expected.
  const auto porProduto = repo.getProdutosMaisVendidos(ini_, fim_);
  ASSERT_EQ(porProduto.size(), 2);
  qint64 somaReceita = 0, somaLucro = 0;
  // The rows are checked one by one and also summed. Product p1 carries the whole result: 3000 -
  // 61 - 1470 = 1469 of revenue, less one unit at 600, is 869. Product p2 gives 2000 - 40 - 1960 =
  // 0.
  for (const RelatorioProdutoMaisVendido& p : porProduto) {
    somaReceita += p.totalFaturamentoCentavos;
    somaLucro += p.lucroBrutoCentavos;
    if (p.produtoId == id("p1")) {
      EXPECT_DOUBLE_EQ(p.totalQuantidade, 1.0);
      EXPECT_EQ(p.totalFaturamentoCentavos, 3000 - 61 - 1470);
    } else {
      EXPECT_DOUBLE_EQ(p.totalQuantidade, 0.0);
      EXPECT_EQ(p.totalFaturamentoCentavos, 2000 - 40 - 1960);
    }
  }
  EXPECT_EQ(somaReceita, receita);
  EXPECT_EQ(somaLucro, lucro);
  // The margin report is summed over the products found by the prefix, and has to give the same
  // 869.
  qint64 margem = 0;
  for (const RelatorioMargemLucroItem& m : repo.getRelatorioMargemLucro(pre_, ini_, fim_))
    margem += m.lucroTotalCentavos;
  EXPECT_EQ(margem, lucro);

  CurvaAbcService abc(db_);
  // Ranked by revenue here and by profit in the other tests; the choice of ranking must not alter
  // the totals.
  const CurvaAbcResumoModel prod = abc.calcularCurvaAbcProdutos(std::nullopt, "FATURAMENTO", ini_, fim_);
  EXPECT_EQ(prod.faturamentoTotalCentavos, receita);
  EXPECT_EQ(prod.lucroTotalCentavos, lucro);
  EXPECT_EQ(abc.calcularCurvaAbcCategorias(ini_, fim_).lucroTotalCentavos, lucro);
  EXPECT_EQ(abc.calcularCurvaAbcClientes(ini_, fim_).faturamentoTotalCentavos, receita);
  const auto m = MargemLiquidaService(db_).calcularMargemLiquida(pre_, std::nullopt, ini_, fim_, "TODOS");
  EXPECT_EQ(m.faturamentoLiquidoCentavos, receita);
  EXPECT_EQ(m.lucroBrutoCentavos, lucro);
}

// Sales of fractional quantities leave a cost with a fraction of a centavo: the ABC curve cuts it
// as the income statement does, so both give one gross profit. Each case a month of its own, in a
// year no other case of the servers' shared database uses.
TEST_P(RelatoriosEngineTest, FractionalSalesGiveTheABCCurveTheIncomeStatementsProfit) {
  // The cases differ in where a fraction arises. For 1.5 units the cost is 58.5: cut it is 58 and
  // the profit 42, rounded up it would be 59 and 41. Three sales of 0.333 cost 12.987 each:
  // cutting each gives 36, cutting the sum of 38.961 gives 38. The last case costs exactly 78 and
  // has nothing to cut.
  const struct {
    const char* nome;
    int mes;
    QList<std::pair<double, qint64>> linhas;  // quantity, line total; unit cost 39
  } casos[] = {
      {"uma linha de 1,5", 1, {{1.5, 100}}},                          // 58,5
      {"tres de 0,333", 2, {{0.333, 50}, {0.333, 50}, {0.333, 50}}},  // 38,961
      {"1,5248 a 39", 3, {{1.5248, 120}}},                            // 59,4672
      {"inteira", 4, {{2.0, 200}}},
  };
  // Numbers the products, so each case has one of its own with an id such as the prefix followed
  // by -fr1.
  int k = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString p = id("fr") + QString::number(++k);
    db_->insert("produtos", {{"id", p},
                             {"codigo_interno", p},
                             {"descricao", "Produto " + p},
                             {"preco_custo_centavos", 39},
                             {"preco_venda_centavos", 100},
                             {"estoque", 50.0},
                             {"criado_em", "2041-01-01T00:00:00.000Z"},
                             {"atualizado_em", "2041-01-01T00:00:00.000Z"}});
    // Each line becomes a separate sale, numbered within the case. The second case is thus three
    // sales of one product, not one sale of three lines.
    int n = 0;
    for (const auto& [q, total] : c.linhas) {
      const QString v = p + QStringLiteral("v") + QString::number(++n);
      // The month is padded to two digits, so 1 gives 2047-01-10. The dates are stored as ISO
      // text, where an unpadded month would no longer have the form or the sort order of the
      // others.
      const QString quando = QStringLiteral("2047-%1-10T13:00:00.000Z").arg(c.mes, 2, 10, QLatin1Char('0'));
      db_->insert("vendas", {{"id", v},
                             {"numero_venda", v},
                             {"data_hora", quando},
                             {"subtotal_centavos", total},
                             {"desconto_centavos", 0},
                             {"total_centavos", total},
                             {"status", "FINALIZADA"},
                             {"forma_pagamento", "Dinheiro"}});
      // The unit price is cut to whole centavos: 50 / 0.333 gives 150. Quantity times unit price
      // therefore need not equal the line total, which is stored separately. The cost of 39 is
      // stored on the line and matches the product's.
      db_->insert("venda_itens", {{"id", v + QStringLiteral("i")},
                                  {"venda_id", v},
                                  {"produto_id", p},
                                  {"codigo_produto", p},
                                  {"descricao_produto", "Produto " + p},
                                  {"quantidade", q},
                                  {"preco_unitario_centavos", static_cast<qint64>(total / q)},
                                  {"preco_custo_centavos", 39},
                                  {"total_centavos", total}});
    }
    // The end is the first day of the following month less one day, which gives the 28th for
    // February 2047 without a table of month lengths.
    const QDateTime ini(QDate(2047, c.mes, 1), QTime(0, 0));
    const QDateTime fim(QDate(2047, c.mes, 1).addMonths(1).addDays(-1), QTime(23, 59, 59));
    const DreDemonstrativoModel dre = DreService(db_).calcularDre(ini, fim, QStringLiteral("COMPETENCIA"));
    CurvaAbcService abc(db_);
    const CurvaAbcResumoModel prod = abc.calcularCurvaAbcProdutos(std::nullopt, "LUCRO", ini, fim);
    // The expected values come from the income statement and not from constants. The test holds
    // the two calculations to each other; a change in how the cost is cut has to reach both.
    EXPECT_EQ(prod.faturamentoTotalCentavos, dre.receitaLiquidaCentavos);
    EXPECT_EQ(prod.lucroTotalCentavos, dre.lucroBrutoCentavos);
    // The categories must agree as well, even though they group the same lines differently.
    EXPECT_EQ(abc.calcularCurvaAbcCategorias(ini, fim).lucroTotalCentavos, dre.lucroBrutoCentavos);
  }
}

// One month as a shop lives it: a sale with a later return, a sale with a delivery fee, a
// cancelled sale, a sale in the month's last second, a supplier note's payable, a refund owed,
// the rent, a payable paid in part with interest and a stock loss. Every report and statement
// reads the same month: the table below is what each must give.
TEST_P(RelatoriosEngineTest, OneMonthGivesOneResultOnEveryReport) {
  // One timestamp for the creation and issue dates, which play no part in the figures expected
  // below; due, payment and confirmation dates are set separately.
  const QString t0 = "2043-03-01T03:00:00.000Z";
  db_->insert("produtos", {{"id", id("p1")},
                           {"codigo_interno", id("p1")},
                           {"descricao", "Produto " + id("p1")},
                           {"preco_custo_centavos", 600},
                           {"preco_venda_centavos", 1000},
                           {"estoque", 50.0},
                           {"criado_em", t0},
                           {"atualizado_em", t0}});
  // Inserts a sale with a single line. The extra charge goes into the sale's surcharge and total
  // but into no line, so a report that added up lines alone would miss it. The time is given as a
  // local one and converted to the stored text by DateFormatter.
  auto venda = [&](const char* v, const QDateTime& quando, double qtd, qint64 itens, qint64 taxa, const char* status) {
    db_->insert("vendas", {{"id", id(v)},
                           {"numero_venda", id(v)},
                           {"data_hora", DateFormatter::toIsoString(quando)},
                           {"subtotal_centavos", itens},
                           {"acrescimo_centavos", taxa},
                           {"total_centavos", itens + taxa},
                           {"status", status},
                           {"cliente_nome", "Cliente " + pre_},
                           {"forma_pagamento", "Dinheiro"}});
    db_->insert("venda_itens", {{"id", id(v) + "-i"},
                                {"venda_id", id(v)},
                                {"produto_id", id("p1")},
                                {"codigo_produto", id("p1")},
                                {"descricao_produto", "Produto " + id("p1")},
                                {"quantidade", qtd},
                                {"preco_unitario_centavos", 1000},
                                {"preco_custo_centavos", 600},
                                {"total_centavos", itens}});
  };
  // Local midnight of March 1st. The other dates are offsets from it: four days and 36000 seconds
  // is March 5th at 10:00, and 43200 seconds is noon.
  const QDateTime marco(QDate(2043, 3, 1), QTime(0, 0));
  venda("a", marco.addDays(4).addSecs(36000), 3, 3000, 0, "FINALIZADA");
  venda("b", marco.addDays(6).addSecs(36000), 1, 1000, 500, "FINALIZADA");  // delivery fee R$ 5,00
  // Cancelled but not deleted, so the status is what has to keep its 2000 out of the revenue and
  // its two units out of the cost.
  venda("c", marco.addDays(7).addSecs(36000), 2, 2000, 0, "CANCELADA");
  // the month's last second, 600 ms into it
  venda("d", QDateTime(QDate(2043, 3, 31), QTime(23, 59, 59, 600)), 1, 1000, 0, "FINALIZADA");
  // On March 10th one of the three units of sale a comes back for 1000. Sale and return are in the
  // same month, so both count in it.
  db_->insert("devolucoes_venda", {{"id", id("dev")},
                                   {"venda_id", id("a")},
                                   {"numero_venda", id("a")},
                                   {"data_hora", DateFormatter::toIsoString(marco.addDays(9).addSecs(36000))},
                                   {"valor_total_centavos", 1000},
                                   {"is_total", 0},
                                   {"motivo", "Troca"},
                                   {"forma_reembolso", "DINHEIRO"},
                                   {"status_reembolso", "CONCLUIDO"}});
  // Tied to the line of sale a by venda_item_id. The unit returned takes its 600 off the cost of
  // goods, as that line recorded it.
  db_->insert("devolucao_itens", {{"id", id("dev-i")},
                                  {"devolucao_id", id("dev")},
                                  {"venda_item_id", id("a") + "-i"},
                                  {"produto_id", id("p1")},
                                  {"codigo_produto", id("p1")},
                                  {"descricao_produto", "Produto " + id("p1")},
                                  {"quantidade_vendida", 3.0},
                                  {"destino_estoque", "RETORNO_DISPONIVEL"},
                                  {"quantidade_devolver", 1.0},
                                  {"preco_unitario_centavos", 1000},
                                  {"total_centavos", 1000}});
  // Adds an open payable due on March 15th at noon. The origin and the note are what tell the
  // three calls apart, since due date and status are the same for all; a null origin stands for an
  // ordinary expense.
  auto pagar = [&](const char* c, qint64 valor, const QVariant& origem, const QVariant& observacao) {
    db_->insert("contas_pagar", {{"id", id(c)},
                                 {"descricao", "Conta " + id(c)},
                                 {"valor_centavos", valor},
                                 {"data_emissao", t0},
                                 {"data_vencimento", DateFormatter::toIsoString(marco.addDays(14).addSecs(43200))},
                                 {"status", "PENDENTE"},
                                 {"origem_tipo", origem},
                                 {"observacao", observacao},
                                 {"criado_em", t0}});
  };
  // goods for resale, as the note's entry marks them (an older file's by the column pass)
  pagar("nota", 30000, "ENTRADA_NFE", "Gerado via Entrada de NF-e (" + id("chave") + ")");
  pagar("reembolso", 1000, "REEMBOLSO_VENDA", QVariant());  // the return's refund
  // The one payable of the three that counts as an expense on the accrual basis: no origin is set,
  // and it falls due within the month.
  pagar("aluguel", 10000, QVariant(), QVariant());
  // a payable due next month, R$ 103,00 paid on it this month, R$ 3,00 of it interest
  db_->insert("contas_pagar", {{"id", id("luz")},
                               {"descricao", "Energia " + id("luz")},
                               {"valor_centavos", 20000},
                               {"valor_pago_centavos", 10300},
                               {"juros_multa_centavos", 300},
                               {"data_emissao", t0},
                               {"data_vencimento", "2043-04-10T15:00:00.000Z"},
                               {"status", "PARCIAL"},
                               {"criado_em", t0}});
  // The payment itself, dated March 20th. Its 10300 split into 10000 off the title and 300 of
  // interest, in line with the amounts stored on the payable. The title is due in April, so on the
  // accrual basis March takes from it the interest alone.
  db_->insert("titulo_baixas", {{"id", id("bx")},
                                {"tipo", "PAGAR"},
                                {"titulo_id", id("luz")},
                                {"data_baixa", DateFormatter::toIsoString(marco.addDays(19).addSecs(43200))},
                                {"valor_pago_centavos", 10300},
                                {"juros_multa_centavos", 300},
                                {"desconto_centavos", 0},
                                {"status", "EFETIVADA"},
                                {"criado_em", t0}});
  // 4 units lost, R$ 24,00 at cost
  db_->insert(
      "filiais",
      {{"id", id("f")}, {"empresa_id", id("e")}, {"nome", "Loja " + pre_}, {"codigo", "01"}, {"criado_em", t0}});
  // The warehouse, like the reason after it, is inserted before the stock adjustment that refers
  // to it, and after its own branch.
  db_->insert("armazens", {{"id", id("w")},
                           {"empresa_id", id("e")},
                           {"filial_id", id("f")},
                           {"codigo", id("w")},
                           {"nome", "Depósito"},
                           {"tipo", "PRINCIPAL"},
                           {"criado_em", t0}});
  db_->insert("motivos_ajuste_estoque", {{"id", id("m")},
                                         {"codigo", id("m")},
                                         {"descricao", "Quebra"},
                                         {"tipo", "PERDA"},
                                         {"fiscal_action", "NONE"},
                                         {"criado_em", t0}});
  // The loss carries its own cost total, 4 x 600 = 2400, with no item rows. It is confirmed on
  // March 22nd.
  db_->insert("ajustes_estoque", {{"id", id("perda")},
                                  {"empresa_id", id("e")},
                                  {"filial_id", id("f")},
                                  {"armazem_id", id("w")},
                                  {"tipo", "PERDA"},
                                  {"motivo_id", id("m")},
                                  {"status", "CONFIRMED"},
                                  {"fiscal_status", "NONE"},
                                  {"requested_by", "u"},
                                  {"valor_total_custo_centavos", 2400},
                                  {"created_at", DateFormatter::toIsoString(marco.addDays(21).addSecs(43200))},
                                  {"confirmed_at", DateFormatter::toIsoString(marco.addDays(21).addSecs(43200))}});

  // the month as the screens close it: its last day at 23:59:59
  const QDateTime ini(QDate(2043, 3, 1), QTime(0, 0));
  // The sale d happened 600 ms after this instant. The reports must take the end as covering its
  // whole second; a plain comparison with 23:59:59 would lose 1000 of revenue and one sale.
  const QDateTime fim(QDate(2043, 3, 31), QTime(23, 59, 59));
  // revenue: 3000 + 1000 + 500 (the fee) + 1000 (the last second), less the R$ 10,00 returned
  const qint64 receita = 4500;
  RelatorioRepository repo(db_);
  const RelatorioKpis k = repo.getRelatorioKpis(ini, fim, "TODOS", "TODOS", "TODAS", "TODOS");
  // These reports return rows, so their totals are added up here to compare each with the single
  // revenue figure.
  qint64 porPeriodo = 0, porCliente = 0, porVendedor = 0;
  for (const auto& p : repo.getRelatorioVendasPorPeriodo(ini, fim)) porPeriodo += p.totalCentavos;
  for (const auto& c : repo.getRelatorioVendasPorCliente(pre_, ini, fim)) porCliente += c.totalGastoCentavos;
  for (const auto& v : repo.getRelatorioVendasPorVendedor(ini, fim)) porVendedor += v.totalFaturadoCentavos;
  // The same month on two bases. Both show 10000 of other expenses, yet from different titles: the
  // accrual basis takes the rent due in March, the cash basis the 10000 paid on the April title,
  // since the rent has no payment.
  const DreDemonstrativoModel competencia = DreService(db_).calcularDre(ini, fim, "COMPETENCIA");
  const DreDemonstrativoModel caixa = DreService(db_).calcularDre(ini, fim, "CAIXA");
  // Looks a code up among the statement's lines and one level of sublines. It returns -1 when the
  // code is absent, so a line that disappeared cannot be taken for one with a zero value.
  auto linha = [](const DreDemonstrativoModel& m, const char* codigo) -> qint64 {
    for (const DreLinhaModel& l : m.linhas) {
      if (l.codigo == QLatin1String(codigo)) return l.valorCentavos;
      for (const DreLinhaModel& s : l.subLinhas)
        if (s.codigo == QLatin1String(codigo)) return s.valorCentavos;
    }
    return -1;
  };
  const auto margem = MargemLiquidaService(db_).calcularMargemLiquida(QString(), std::nullopt, ini, fim, "TODOS");
  // cost of goods: 5 units sold less 1 returned, at R$ 6,00
  const qint64 cmv = 2400;
  // One row of the table: a label for the failure message, the value a report gave and the value
  // it must give. The two break-even flags also fit, since a bool converts to 0 or 1.
  struct Caso {
    const char* oque;
    qint64 obtido, esperado;
  };
  // The net result is a loss on both bases: 4500 - 2400 - 2400 - 10000 - 300 = -10600. The two
  // break-even rows have no number of their own; they require the margin service and the income
  // statement to agree with each other.
  const Caso casos[] = {
      {"vendas contadas (sem a cancelada)", k.totalVendas, 3},
      {"faturamento dos indicadores", k.faturamentoCentavos, receita},
      {"vendas por período", porPeriodo, receita},
      {"vendas por cliente", porCliente, receita},
      {"vendas por vendedor", porVendedor, receita},
      {"DRE: taxas de serviço e entrega", linha(competencia, "1.3"), 500},
      {"DRE: receita líquida", competencia.receitaLiquidaCentavos, receita},
      {"DRE: CMV", linha(competencia, "4.1"), cmv},
      {"DRE: perdas de estoque", linha(competencia, "4.2"), 2400},
      // only the rent (no chart entry) falls due in the month as an expense: the note's goods and
      // the refund do not
      {"DRE competência: outras despesas", linha(competencia, "6.5"), 10000},
      {"DRE competência: despesas operacionais", competencia.despesasOperacionaisCentavos, 10000},
      {"DRE competência: juros pagos", linha(competencia, "8.2"), 300},
      {"DRE competência: lucro líquido", competencia.lucroLiquidoCentavos, receita - cmv - 2400 - 10000 - 300},
      // on cash basis what was paid: R$ 100,00 of the title and R$ 3,00 of interest
      {"DRE caixa: outras despesas", linha(caixa, "6.5"), 10000},
      {"DRE caixa: despesas operacionais", caixa.despesasOperacionaisCentavos, 10000},
      {"DRE caixa: juros pagos", linha(caixa, "8.2"), 300},
      {"DRE caixa: lucro líquido", caixa.lucroLiquidoCentavos, receita - cmv - 2400 - 10000 - 300},
      {"margem líquida: despesas (aluguel e perdas)", margem.despesasCentavos, 10000 + 2400},
      {"margem líquida: perdas", margem.perdasEstoqueCentavos, 2400},
      {"um só ponto de equilíbrio", margem.pontoEquilibrioCentavos, competencia.pontoEquilibrioCentavos},
      {"e o mesmo juízo de que não se atinge", margem.equilibrioAtingivel, competencia.equilibrioAtingivel},
  };
  // The expectations do not stop the loop, so one run names each report that disagrees.
  for (const Caso& c : casos) EXPECT_EQ(c.obtido, c.esperado) << c.oque;
  // a month with a loss and no margin to cover its fixed expenses has no break-even to pass
  EXPECT_FALSE(competencia.equilibrioAtingivel);
  // the next month starts where this one ends: the sale of the last second is not in April
  const RelatorioKpis abril =
      repo.getRelatorioKpis(QDateTime(QDate(2043, 4, 1), QTime(0, 0)), QDateTime(QDate(2043, 4, 30), QTime(23, 59, 59)),
                            "TODOS", "TODOS", "TODAS", "TODOS");
  // Together with the count of three in March, this shows that the sale at 23:59:59.600 belongs to
  // exactly one month: neither lost between the two nor counted in both.
  EXPECT_EQ(abril.totalVendas, 0);
}

// The last argument names each instance after its engine, so a failure shows at once which of the
// three gave a different figure.
INSTANTIATE_TEST_SUITE_P(Motores, RelatoriosEngineTest,
                         ::testing::Values(MotorRelatorios{"sqlite", DatabaseType::sqlite},
                                           MotorRelatorios{"postgres", DatabaseType::postgresql},
                                           MotorRelatorios{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
