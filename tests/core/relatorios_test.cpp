// The management reports over a real local file: key figures against the previous period,
// every report kind, the local day of a late sale, what never counts (a discarded draft, a
// soft-deleted sale), documents in their canonical form, the lenient readers, the ABC ranking
// and the net-margin figures.
#include <QSignalSpy>
#include <QTimeZone>

#include <ctime>

#include "audit_db_fixture.h"
#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/document_normalizer.h"
#include "models/relatorio_model.h"
#include "providers/relatorio_provider.h"
#include "repositories/relatorio_repository.h"
#include "services/relatorios/curva_abc_service.h"
#include "services/relatorios/margem_liquida_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Sales of December 2026 in São Paulo's time, one of November, and the rows that must
// never count.
class RelatoriosTest : public AuditDbFixture {
 protected:
  // The zone is switched before the fixture's own SetUp, so the database work and the queries of a
  // test run on São Paulo's clock whatever the machine's zone is. The old value is saved first
  // because TearDown has to give it back. Seeding comes last, as it writes through db() and names
  // columns the migration step must have settled by then.
  void SetUp() override {
    tinhaTz_ = qEnvironmentVariableIsSet("TZ");
    tzAntes_ = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library keeps the zone it has already read, so the new TZ is sure to take effect only
    // after tzset().
    tzset();
    AuditDbFixture::SetUp();
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    semear();
  }
  // The fixture is taken down while the test's zone still holds, and then the environment is put
  // back. qgetenv gives an empty array both for an unset variable and for an empty one, so the
  // flag from SetUp decides between restoring and unsetting.
  void TearDown() override {
    AuditDbFixture::TearDown();
    if (tinhaTz_)
      qputenv("TZ", tzAntes_);
    else
      qunsetenv("TZ");
    // Without this second call the process could go on with São Paulo's rules in the tests that
    // run after this one.
    tzset();
  }

  // Gives a 14-character CNPJ with letters: the 12 of the base and the two check digits computed
  // from it. It is built the same way wherever it is needed, so the seeded customer and the
  // expected values cannot drift apart.
  static QString cnpjComLetras() {
    const QString base = QStringLiteral("12ABC34501DE");
    return base + DocumentNormalizer::cnpjCheckDigits(base);
  }

  void usuario(const QString& id, const QString& nome) {
    {
      // The inner braces bound the life of preparo: it is destroyed right after the insert, before
      // the test goes on to the code it checks. The other seeding helpers follow the same pattern.
      const auto preparo = preparoDoTeste();
      db()->insert("usuarios", {{"id", id},
                                {"nome", nome},
                                {"login", id},
                                {"senha", "x"},
                                {"cargo", "Vendedor"},
                                {"permissoes_json", "{}"},
                                {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }
  }
  // The sale price is twice the cost, and the internal code is the id in capitals, which is why a
  // search for "P3" finds p3. Without a category argument the column receives a null, the case
  // that the reports show as "Sem Categoria".
  void produto(const QString& id, const QString& descricao, qint64 custo, double estoque,
               const QVariant& categoria = QVariant()) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("produtos", {{"id", id},
                                {"codigo_interno", id.toUpper()},
                                {"descricao", descricao},
                                {"preco_custo_centavos", custo},
                                {"preco_venda_centavos", custo * 2},
                                {"estoque", estoque},
                                {"categoria_id", categoria},
                                {"criado_em", "2026-01-01T00:00:00.000Z"},
                                {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
  }
  // Writes a sale with no discount at sale level, since subtotal and total are the same amount.
  // The time is given in UTC, three hours ahead of São Paulo. The payment method on the sale
  // itself matters when no payment row is added, as with v6.
  void venda(const QString& id, const QString& quando, qint64 total, const QString& status = "FINALIZADA",
             const QVariantMap& extra = {}) {
    QVariantMap r{{"id", id},
                  {"numero_venda", id.toUpper()},
                  {"data_hora", quando},
                  {"subtotal_centavos", total},
                  {"total_centavos", total},
                  {"status", status},
                  {"forma_pagamento", "Dinheiro"}};
    // Inserting an existing key in a QVariantMap replaces its value, so extra wins over the
    // defaults: v2 passes "PIX" and loses "Dinheiro".
    for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
    {
      const auto preparo = preparoDoTeste();
      db()->insert("vendas", r);
    }
  }
  // The line's id is the sale and the product joined, as in "v1-p1", which a later test uses to
  // update that line; a product can therefore appear once per sale. The unit price column receives
  // the line's total, not the total over the quantity, so no expected figure may be worked out
  // from it. No cost is stored unless extra brings one.
  void item(const QString& venda, const QString& produto, double qtd, qint64 total, const QVariantMap& extra = {}) {
    QVariantMap r{{"id", venda + "-" + produto},
                  {"venda_id", venda},
                  {"produto_id", produto},
                  {"codigo_produto", produto.toUpper()},
                  {"descricao_produto", "Item " + produto},
                  {"quantidade", qtd},
                  {"preco_unitario_centavos", total},
                  {"total_centavos", total}};
    for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
    {
      const auto preparo = preparoDoTeste();
      db()->insert("venda_itens", r);
    }
  }
  // The net is the amount less the fee, so 6000 with a fee of 180 leaves 5820. The id joins sale
  // and method, which allows one payment of each method per sale. The time is fixed at 10
  // December, even for a sale of another day, and still lies inside the period the tests ask for.
  void pagamento(const QString& venda, const QString& nome, qint64 valor, qint64 taxa = 0) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("venda_pagamentos", {{"id", venda + "-" + nome},
                                        {"venda_id", venda},
                                        {"forma_pagamento_nome", nome},
                                        {"valor_centavos", valor},
                                        {"valor_recebido_centavos", valor},
                                        {"taxa_operadora_centavos", taxa},
                                        {"valor_liquido_centavos", valor - taxa},
                                        {"data_hora", "2026-12-10T13:00:00.000Z"}});
    }
  }

  // The expected figures of the tests below rest on these rows. The live finished sales of
  // December are v1, v2 and v6: 10000 + 5000 + 1200 = 16200. Their cost is 2 x 600 for p1 and 6.5
  // x 200 for p2, 2500 in all. A new row in December, or a changed cost, moves the totals, shares
  // and margins of several tests at once.
  void semear() {
    usuario("u-ana", "Ana");
    usuario("u-bruno", "Bruno");
    {
      const auto preparo = preparoDoTeste();
      db()->insert("categorias", {{"id", "cat-bebidas"},
                                  {"nome", "Bebidas"},
                                  {"criado_em", "2026-01-01T00:00:00.000Z"},
                                  {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
    // The one product with a category, so a filter on cat-bebidas must leave p1 alone.
    produto("p1", "Café Torrado", 600, 10, "cat-bebidas");
    produto("p2", "Chá Mate", 200, 4);
    // No line sells this product. It is there for the least-sold report, with 50 x 300 = 15000
    // centavos standing still.
    produto("p3", "Açúcar Parado", 300, 50);
    {
      const auto preparo = preparoDoTeste();
      // The document is stored without its mask and with its letters, the form that a masked
      // search has to be brought to.
      db()->insert("clientes", {{"id", "c1"},
                                {"nome", "Mercado Letras"},
                                {"cpf_cnpj", cnpjComLetras()},
                                {"criado_em", "2026-01-01T00:00:00.000Z"}});
    }

    // The one sale with a registered customer, at 10:00 local time. It is paid in two methods,
    // 4000 and 6000, which add up to its total.
    venda("v1", "2026-12-10T13:00:00.000Z", 10000, "FINALIZADA",
          {{"usuario_id", "u-ana"}, {"cliente_id", "c1"}, {"cliente_nome", "Mercado Letras"}});
    item("v1", "p1", 2, 10000);
    pagamento("v1", "Dinheiro", 4000);
    pagamento("v1", "Cartão de Crédito", 6000, 180);
    // 22:30 of the 10th in São Paulo
    venda("v2", "2026-12-11T01:30:00.000Z", 5000, "FINALIZADA",
          {{"usuario_id", "u-bruno"}, {"forma_pagamento", "PIX"}});
    item("v2", "p2", 5, 5000);
    pagamento("v2", "PIX", 5000);
    // No seller, no customer and no payment rows: this sale drives the fallback names and the use
    // of the sale's own payment method.
    venda("v6", "2026-12-12T15:00:00.000Z", 1200);
    // A fractional quantity with a total already net of the discount: 1200 + 300 gives the gross
    // of 1500.
    item("v6", "p2", 1.5, 1200,
         {{"is_promocao", 1},
          {"promocao_id", "promo-bf"},
          {"promocao_nome", "Black Friday"},
          {"desconto_promocao_centavos", 300}});
    // a discarded draft and a soft-deleted sale: never listed or counted
    venda("v3", "2026-12-10T14:00:00.000Z", 99999, "CANCELADA", {{"deletado_em", "2026-12-10T14:05:00.000Z"}});
    // If it were counted, this line would lift p1 from 2 units to 102 and reverse the ranking
    // against p2.
    item("v3", "p1", 100, 99999, {{"is_promocao", 1}, {"promocao_nome", "Rascunho"}});
    // Finished but deleted, so a filter on the status alone would let it through; the deletion
    // mark has to be tested as well.
    venda("v4", "2026-12-10T15:00:00.000Z", 7777, "FINALIZADA", {{"deletado_em", "2026-12-11T10:00:00.000Z"}});
    item("v4", "p1", 3, 7777, {{"is_promocao", 1}, {"promocao_nome", "Apagada"}});
    // Counted by mistake, this payment would raise the cash total from 5200 to 12977.
    pagamento("v4", "Dinheiro", 7777);
    // Cancelled but not deleted: the sales list shows it, while the figures of finished sales
    // leave it out.
    venda("v5", "2026-12-15T12:00:00.000Z", 3000, "CANCELADA");
    item("v5", "p1", 1, 3000);
    // the month before
    venda("v7", "2026-11-20T12:00:00.000Z", 8000);
    // The only sale before December, so it is the whole base of the comparison: one sale of 8000.
    item("v7", "p1", 1, 8000);
  }

  // A QDateTime built without a zone is in local time, so the bounds stand for São Paulo's days
  // and not for UTC days.
  static QDateTime local(int a, int m, int d, int h, int mi, int s) {
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
  }
  // Instante may be empty, which means an open bound, so code that needs a plain QDateTime
  // dereferences it.
  const RelatorioRepository::Instante ini = local(2026, 12, 1, 0, 0, 0);
  // The last second of the month, so that a sale made late on the 31st still belongs to it.
  const RelatorioRepository::Instante fim = local(2026, 12, 31, 23, 59, 59);
  RelatorioRepository repo;

 private:
  // Tells a TZ that was set but empty from one that was not set at all; tzAntes_ alone cannot.
  bool tinhaTz_ = false;
  QByteArray tzAntes_;
};

TEST_F(RelatoriosTest, KpisCompareWithThePreviousPeriodAndCountOnlyLiveFinishedSales) {
  const RelatorioKpis k = repo.getRelatorioKpis(ini, fim, "TODOS", "TODOS", "TODAS", "TODOS");
  EXPECT_EQ(k.totalVendas, 3);
  EXPECT_EQ(k.faturamentoCentavos, 16200);
  EXPECT_EQ(k.ticketMedioCentavos, 5400);
  EXPECT_DOUBLE_EQ(k.variacaoVendas, 200.0);
  EXPECT_DOUBLE_EQ(k.variacaoFaturamento, 102.5);
  EXPECT_DOUBLE_EQ(k.variacaoTicketMedio, -32.5);
  // The margin is optional, and the assertion has to stop the test before an empty one is
  // dereferenced.
  ASSERT_TRUE(k.margemMedia);
  // Revenue of 16200 less the cost of 2500 leaves 13700, about 84.57%.
  EXPECT_NEAR(*k.margemMedia, (16200.0 - 2500.0) / 16200.0 * 100.0, 1e-9);

  // status CANCELADA counts only the cancelled live sale; an open side makes no comparison
  const RelatorioKpis c = repo.getRelatorioKpis(ini, std::nullopt, "TODOS", "TODOS", "TODAS", "CANCELADA");
  // v3 is cancelled too, but its deletion mark keeps it out, so v5 stands alone.
  EXPECT_EQ(c.totalVendas, 1);
  EXPECT_EQ(c.faturamentoCentavos, 3000);
  // Without an end there is no period of equal length to go back to, and the change is 0 instead
  // of an error.
  EXPECT_EQ(c.variacaoVendas, 0);
  const RelatorioKpis ana = repo.getRelatorioKpis(ini, fim, "u-ana", "TODOS", "TODAS", "TODOS");
  EXPECT_EQ(ana.totalVendas, 1);
  // The method filter finds v2 alone, with 5000.
  EXPECT_EQ(repo.getRelatorioKpis(ini, fim, "TODOS", "TODOS", "PIX", "TODOS").faturamentoCentavos, 5000);
}

// Two cases that must not be mixed up. With sales but no item revenue the margin cannot be known,
// so the optional is empty; with no sales at all it is a plain 0.
TEST_F(RelatoriosTest, MarginWithoutItemRevenueIsNoFigureAndAnEmptyPeriodIsZero) {
  // January lies outside the seeded sales, so this sale is the only one in the period asked for.
  venda("v9", "2027-01-05T12:00:00.000Z", 500);  // a sale without lines
  const RelatorioRepository::Instante jan = local(2027, 1, 1, 0, 0, 0);
  const RelatorioKpis k =
      repo.getRelatorioKpis(jan, local(2027, 1, 31, 23, 59, 59), "TODOS", "TODOS", "TODAS", "TODOS");
  EXPECT_EQ(k.totalVendas, 1);
  EXPECT_FALSE(k.margemMedia);
  const RelatorioKpis vazio =
      repo.getRelatorioKpis(local(2030, 1, 1, 0, 0, 0), local(2030, 1, 2, 0, 0, 0), "TODOS", "TODOS", "TODAS", "TODOS");
  EXPECT_EQ(vazio.totalVendas, 0);
  ASSERT_TRUE(vazio.margemMedia);
  EXPECT_EQ(*vazio.margemMedia, 0.0);
}

TEST_F(RelatoriosTest, SalesListShowsEveryLiveStatusButNeverADiscardedOrDeletedSale) {
  const auto todas = repo.getRelatorioVendas(ini, fim, 500);
  QStringList ids;
  for (const auto& v : todas) ids << v.id;
  EXPECT_EQ(ids, (QStringList{"v5", "v6", "v2", "v1"}));  // newest first
  EXPECT_EQ(todas.last().vendedorNome, "Ana");
  // Counts the lines of the sale, not the units: v1 has one line of 2 units.
  EXPECT_EQ(todas.last().itensCount, 1);
  // v6 has neither a customer id nor a name, so the fallback name is shown.
  EXPECT_EQ(todas[1].clienteNome, "Consumidor Final");
  // The limit cuts the list from four sales to two.
  EXPECT_EQ(repo.getRelatorioVendas(ini, fim, 2).size(), 2);
  EXPECT_EQ(repo.getRelatorioVendas(ini, fim, 500, "TODOS", "TODOS", "TODAS", "CANCELADA").size(), 1);
  // The search matches part of the customer's name and ignores case: "letras" finds "Mercado
  // Letras". Filters left empty restrict nothing.
  ASSERT_EQ(repo.getRelatorioVendas(ini, fim, 500, {}, {}, {}, {}, QStringLiteral("letras")).size(), 1);
  // a quote or a wildcard in the search is a value, not SQL
  EXPECT_TRUE(repo.getRelatorioVendas(ini, fim, 500, {}, {}, {}, {}, QStringLiteral("x' OR '1'='1")).isEmpty());
  // A search of blanks alone counts as no search, so all four sales return.
  EXPECT_EQ(repo.getRelatorioVendas(ini, fim, 500, {}, {}, {}, {}, QStringLiteral("   ")).size(), 4);
}

// v2 is stored as 01:30 UTC on the 11th, which is 22:30 on the 10th at UTC-3. Grouping on the
// stored text would give three days; the local day gives two, with v1 and v2 together: 10000 +
// 5000 = 15000, and 7500 on average.
TEST_F(RelatoriosTest, SalesByPeriodGroupOnTheLocalDay) {
  const auto dias = repo.getRelatorioVendasPorPeriodo(ini, fim);
  ASSERT_EQ(dias.size(), 2);
  EXPECT_EQ(dias[0].dataFormatada, "12/12/2026");
  EXPECT_EQ(dias[1].dataFormatada, "10/12/2026");  // the 22:30 sale stays on its local day
  EXPECT_EQ(dias[1].qtdVendas, 2);
  EXPECT_EQ(dias[1].totalCentavos, 15000);
  EXPECT_EQ(dias[1].ticketMedioCentavos, 7500);
  EXPECT_NEAR(dias[1].percentualParticipacao + dias[0].percentualParticipacao, 100.0, 1e-9);
}

// v1 is split over two methods and must add to each just what was paid in it. Taking the sale's
// total for each payment row would count its 10000 twice.
TEST_F(RelatoriosTest, PaymentMethodsCountASaleOncePerMethodWithEachPaymentsAmount) {
  const auto formas = repo.getVendasPorMeioPagamento(ini, fim);
  // The list is indexed by name because the checks look methods up; its order is tested on the
  // first entry alone.
  QHash<QString, RelatorioVendasMeioPagamento> por;
  for (const auto& f : formas) por.insert(f.formaNome, f);
  ASSERT_EQ(por.size(), 3);
  EXPECT_EQ(por["Cartão de Crédito"].qtdTransacoes, 1);
  EXPECT_EQ(por["Cartão de Crédito"].totalCentavos, 6000);
  EXPECT_EQ(por["Cartão de Crédito"].totalTaxaOperadoraCentavos, 180);
  EXPECT_EQ(por["Cartão de Crédito"].totalValorLiquidoCentavos, 5820);
  // v1's cash payment and v6, which has no payment rows and takes part with its own data
  EXPECT_EQ(por["Dinheiro"].qtdTransacoes, 2);
  // 4000 paid in cash on v1 plus the 1200 of v6.
  EXPECT_EQ(por["Dinheiro"].totalCentavos, 5200);
  EXPECT_EQ(por["PIX"].totalCentavos, 5000);
  EXPECT_EQ(por["PIX"].tipoForma, "OUTRO");
  // The highest total comes first: 6000, ahead of 5200 and 5000.
  EXPECT_EQ(formas.first().formaNome, "Cartão de Crédito");
}

// Walks through the reports by customer, seller and product over the same period. They share the
// seeded totals but rank by different measures: sellers by revenue, the best sellers by units.
TEST_F(RelatoriosTest, CustomersSellersAndProducts) {
  const auto clientes = repo.getRelatorioVendasPorCliente(QString(), ini, fim);
  ASSERT_EQ(clientes.size(), 2);
  EXPECT_EQ(clientes[0].cpfCnpj, cnpjComLetras());
  EXPECT_EQ(clientes[1].cpfCnpj, "Não Informado");
  // v2 and v6 have no customer and are gathered in a single row.
  EXPECT_EQ(clientes[1].qtdCompras, 2);
  // a document typed with its mask is compared in the canonical form, letters kept
  const QString c = cnpjComLetras();
  // The mask gives 12.ABC.345/01DE and the two check digits after a hyphen. Keeping only the
  // digits of such a text would lose the letters and find nobody.
  const QString mascarado = c.mid(0, 2) + "." + c.mid(2, 3) + "." + c.mid(5, 3) + "/" + c.mid(8, 4) + "-" + c.mid(12);
  const auto porDoc = repo.getRelatorioVendasPorCliente(mascarado, ini, fim);
  ASSERT_EQ(porDoc.size(), 1);
  EXPECT_EQ(porDoc[0].clienteNome, "Mercado Letras");

  const auto vendedores = repo.getRelatorioVendasPorVendedor(ini, fim);
  // Ana with 10000, Bruno with 5000 and, last, v6 with 1200 and no seller.
  ASSERT_EQ(vendedores.size(), 3);
  EXPECT_EQ(vendedores[0].vendedorNome, "Ana");
  EXPECT_EQ(vendedores[0].totalFaturadoCentavos, 10000);
  // Units are added up here, unlike the line count in the sales list.
  EXPECT_DOUBLE_EQ(vendedores[0].itensVendidos, 2);
  EXPECT_EQ(vendedores[2].vendedorNome, "Não informado");

  const auto mais = repo.getProdutosMaisVendidos(ini, fim);
  ASSERT_EQ(mais.size(), 2);
  // Ranking is by units, so p2 with 6.5 comes before p1 with 2, though p1 brought in more money:
  // 10000 against 6200.
  EXPECT_EQ(mais[0].produtoId, "p2");  // 6.5 units
  EXPECT_EQ(mais[0].posicao, 1);
  EXPECT_EQ(mais[0].categoriaNome, "Sem Categoria");  // none: no category that may not exist
  EXPECT_EQ(mais[1].lucroBrutoCentavos, 10000 - 1200);
  // The share is of the revenue of the whole period, about 61.73%, and not of the units.
  EXPECT_NEAR(mais[1].percentualParticipacao, 10000.0 / 16200.0 * 100.0, 1e-9);

  const auto menos = repo.getProdutosMenosVendidos(ini, fim);
  // Products without a sale are part of this report, so p3 joins the two that sold. The order goes
  // up by units: 0, 2 and 6.5.
  ASSERT_EQ(menos.size(), 3);
  EXPECT_EQ(menos[0].id, "p3");
  EXPECT_EQ(menos[0].totalVendidoPeriodo, 0);
  // With no sale ever made there is no day to count from, so the value is empty; a 0 would read as
  // sold today.
  EXPECT_FALSE(menos[0].diasSemVenda);
  EXPECT_EQ(menos[0].capitalParadoCentavos, 15000);
  // p1 sold in the period only through live finished sales: 2 units
  EXPECT_EQ(menos[1].id, "p1");
  EXPECT_DOUBLE_EQ(menos[1].totalVendidoPeriodo, 2);

  const auto margem = repo.getRelatorioMargemLucro(QStringLiteral("café"), ini, fim);
  ASSERT_EQ(margem.size(), 1);
  // 10000 less 2 x 600.
  EXPECT_EQ(margem[0].lucroTotalCentavos, 8800);
  // This list takes no period, and its search reaches the internal code as well.
  EXPECT_EQ(repo.getListagemGeralProdutos(QStringLiteral("P3")).size(), 1);
}

// A sale's profit is what its line cost when sold: a later purchase that raised the product's
// cost (600 now, 500 on the line) changes no past profit; a line without a cost takes the product's.
TEST_F(RelatoriosTest, ProfitTakesTheCostTheLineStored) {
  {
    const auto preparo = preparoDoTeste();
    // The id is the one that item() builds. The product's own cost stays at 600, so the two
    // sources of cost now differ for this line.
    db()->rawUpdate("UPDATE venda_itens SET preco_custo_centavos = 500 WHERE id = 'v1-p1'");
  }
  const auto mais = repo.getProdutosMaisVendidos(ini, fim);
  ASSERT_EQ(mais.size(), 2);
  EXPECT_EQ(mais[1].produtoId, "p1");
  // 9000 instead of the 8800 that the product's current cost would give.
  EXPECT_EQ(mais[1].lucroBrutoCentavos, 10000 - 2 * 500);
  EXPECT_EQ(mais[0].lucroBrutoCentavos, 6200 - 1300);  // p2's lines stored none: 6.5 x 200
  const auto margem = repo.getRelatorioMargemLucro(QStringLiteral("café"), ini, fim);
  ASSERT_EQ(margem.size(), 1);
  EXPECT_EQ(margem[0].lucroTotalCentavos, 9000);
  const RelatorioKpis k = repo.getRelatorioKpis(ini, fim, "TODOS", "TODOS", "TODAS", "TODOS");
  ASSERT_TRUE(k.margemMedia);
  // Both sources meet in one figure: 1000 from the stored cost of p1 and 1300 from the current
  // cost of p2, which leaves 13900 of 16200, about 85.80%.
  EXPECT_NEAR(*k.margemMedia, (16200.0 - 1000.0 - 1300.0) / 16200.0 * 100.0, 1e-9);
}

// Three December lines carry a promotion, but those of v3 and v4 belong to deleted sales, so one
// row is left. "Todas" lifts the third filter, and a value that matches no sale gives an empty
// list instead of an error.
TEST_F(RelatoriosTest, PromotionsLeaveOutDiscardedAndDeletedSales) {
  const auto promo = repo.getRelatorioPromocoes(ini, fim, "Todas");
  ASSERT_EQ(promo.size(), 1);
  EXPECT_EQ(promo[0].promocaoNome, "Black Friday");
  EXPECT_EQ(promo[0].totalVendas, 1);
  EXPECT_DOUBLE_EQ(promo[0].quantidadeVendida, 1.5);
  // The gross is rebuilt from the net and the discount, 1200 + 300. Quantity times the stored unit
  // price would give 1800.
  EXPECT_EQ(promo[0].totalBrutoCentavos, 1500);
  EXPECT_EQ(promo[0].totalDescontoCentavos, 300);
  EXPECT_EQ(promo[0].totalLiquidoCentavos, 1200);
  EXPECT_TRUE(repo.getRelatorioPromocoes(ini, fim, "filial-outra").isEmpty());
}

TEST(RelatorioLeituraTest, NumbersFromAnyEngineAreReadLeniently) {
  struct Caso {
    QVariant valor;
    qint64 inteiro;
    double real;
  };
  // Decimals are cut towards zero, not rounded: 987.6 gives 987 and -3.7 gives -3. Texts are
  // trimmed first, one that is no number gives 0, and the last value shows that 64 bits are kept.
  const QList<Caso> casos = {
      {QVariant(), 0, 0},
      {QVariant(QString()), 0, 0},
      {QVariant(qint64(42)), 42, 42},
      {QVariant(987.6), 987, 987.6},
      {QVariant(-3.7), -3, -3.7},
      {QVariant(QStringLiteral("  12.9 ")), 12, 12.9},
      {QVariant(QStringLiteral("1500")), 1500, 1500},
      {QVariant(QStringLiteral("abc")), 0, 0},
      {QVariant(qulonglong(9000000000ULL)), 9000000000LL, 9e9},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(RelatorioLeitura::inteiro(c.valor), c.inteiro) << c.valor.toString().toStdString();
    // The ABC service has readers of its own, held to the same table so that both reports read a
    // column alike.
    EXPECT_DOUBLE_EQ(CurvaAbcService::_asDouble(c.valor), c.real) << c.valor.toString().toStdString();
    EXPECT_EQ(CurvaAbcService::lerInteiro(c.valor), c.inteiro);
  }
}

// The rows work out some values as they are read, and these cases fix the limits and the fallbacks
// of that step.
TEST(RelatorioRegistrosTest, DerivedFiguresOfTheRows) {
  struct Estoque {
    double estoque, minimo;
    const char* status;
  };
  // The order of the tests matters: a stock of 0 with a minimum of 0 is "ZERADO", although it is
  // not above its minimum. The minimum itself still counts as low, so 5 of 5 is "BAIXO" and 6 of 5
  // is "NORMAL".
  for (const Estoque& e : {Estoque{-1, 0, "NEGATIVO"}, Estoque{0, 0, "ZERADO"}, Estoque{5, 5, "BAIXO"},
                           Estoque{6, 5, "NORMAL"}, Estoque{2, 5, "BAIXO"}})
    EXPECT_EQ(RelatorioProdutoItem::fromMap({{"estoque", e.estoque}, {"estoque_minimo", e.minimo}}).statusEstoque,
              QLatin1String(e.status));
  // A cost of 0 gives a margin of 0, so a product whose cost was never entered does not appear as
  // pure profit.
  EXPECT_EQ(
      RelatorioProdutoItem::fromMap({{"preco_custo_centavos", 0}, {"preco_venda_centavos", 900}}).margemPercentual, 0);
  // The limit lies between 3 and 4 purchases.
  EXPECT_EQ(RelatorioVendaClienteItem::fromMap({{"qtd_compras", 3}}).classificacao, "Casual");
  EXPECT_EQ(RelatorioVendaClienteItem::fromMap({{"qtd_compras", 4}}).classificacao, "Ativo / Frequente");
  // An unreadable last purchase fails the read, while the detail row further down puts a valid
  // time in place of an unreadable one.
  EXPECT_THROW(RelatorioVendaClienteItem::fromMap({{"ultima_compra", "ontem"}}), AppException);
  // a net that was never recorded is the gross less the fee
  EXPECT_EQ(RelatorioVendasMeioPagamento::fromMap({{"total_centavos", 1000}, {"total_taxa_operadora_centavos", 30}}, 0)
                .totalValorLiquidoCentavos,
            970);
  // A name of blanks counts as missing, and a row without an item count is taken to have one.
  const auto d = RelatorioVendaDetalheItem::fromMap({{"cliente_nome", "   "}, {"data_hora", "não é data"}});
  EXPECT_EQ(d.clienteNome, "Consumidor Final");
  EXPECT_EQ(d.itensCount, 1);
  EXPECT_TRUE(d.dataHora.isValid());
}

// The current time is an argument, so the bounds can be checked on fixed dates. They run from
// midnight to 23:59:59, both in local time.
TEST(RelatorioProviderTest, PeriodBounds) {
  const QDateTime agora(QDate(2025, 3, 15), QTime(15, 0));
  auto [hi, hf] = RelatorioProvider::limitesDoPeriodo(PeriodoRelatorio::hoje, agora);
  EXPECT_EQ(*hi, QDateTime(QDate(2025, 3, 15), QTime(0, 0)));
  EXPECT_EQ(*hf, QDateTime(QDate(2025, 3, 15), QTime(23, 59, 59)));
  // the last days are whole days ending today
  for (auto [periodo, primeiro] : {std::pair{PeriodoRelatorio::ultimos7Dias, QDate(2025, 3, 9)},
                                   std::pair{PeriodoRelatorio::ultimos30Dias, QDate(2025, 2, 14)}}) {
    auto [di, df] = RelatorioProvider::limitesDoPeriodo(periodo, agora);
    EXPECT_EQ(*di, QDateTime(primeiro, QTime(0, 0)));
    EXPECT_EQ(*df, QDateTime(QDate(2025, 3, 15), QTime(23, 59, 59)));
  }
  // From January the previous month is December of the year before, so the year has to go back
  // too.
  auto [mi, mf] =
      RelatorioProvider::limitesDoPeriodo(PeriodoRelatorio::mesAnterior, QDateTime(QDate(2025, 1, 10), QTime(9, 0)));
  EXPECT_EQ(*mi, QDateTime(QDate(2024, 12, 1), QTime(0, 0)));
  EXPECT_EQ(*mf, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
  auto [bi, bf] =
      RelatorioProvider::limitesDoPeriodo(PeriodoRelatorio::mesAnterior, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
  // The last day comes from the calendar, leap years included: 29 February in 2024.
  EXPECT_EQ(bf->date(), QDate(2024, 2, 29));
  auto [ti, tf] = RelatorioProvider::limitesDoPeriodo(PeriodoRelatorio::tudo, agora);
  // Empty bounds mean no limit on either side.
  EXPECT_FALSE(ti);
  EXPECT_FALSE(tf);
}

// Loads run in the background, so each step starts one and waits for the signal of its end. The
// same signal closes a load that failed.
TEST_F(RelatoriosTest, HolderLoadsTheActiveKindAndKeepsItsListWhenALoadFails) {
  // The clock is handed in. From 20 December the last 30 days begin on 21 November, one day after
  // v7, which is why 3 sales are counted before the period is widened.
  RelatorioProvider p(nullptr, [] { return QDateTime(QDate(2026, 12, 20), QTime(10, 0)); });
  // The spy is connected before the first load starts, or its signal could be missed. Inside this
  // test fim names the spy and hides the fixture's end bound.
  QSignalSpy fim(&p, &RelatorioProvider::carregamentoConcluido);
  p.setTipoAtivo(TipoRelatorio::promocoes);
  // Loading is already marked when the setter returns, before the event loop has run.
  EXPECT_TRUE(p.isLoading());
  ASSERT_TRUE(fim.wait(5000));
  EXPECT_FALSE(p.isLoading());
  ASSERT_EQ(p.promocoes().size(), 1);
  EXPECT_EQ(p.kpis().totalVendas, 3);  // the last 30 days up to 20 December

  // Changing the period starts a new load by itself.
  p.setPeriodo(PeriodoRelatorio::tudo);
  ASSERT_TRUE(fim.wait(5000));
  EXPECT_EQ(p.kpis().totalVendas, 4);  // November's too

  {
    const auto preparo = preparoDoTeste();
    // With the table renamed, the reports that read sale lines fail, which stands in for a broken
    // database.
    db()->execute("ALTER TABLE venda_itens RENAME TO venda_itens_fora");
  }
  p.carregarRelatorioAtual();
  ASSERT_TRUE(fim.wait(5000));
  EXPECT_FALSE(p.isLoading());
  // The failed load leaves the earlier list in place; the error is told through ultimoErro()
  // alone.
  EXPECT_EQ(p.promocoes().size(), 1);
  EXPECT_TRUE(p.ultimoErro().startsWith("Erro ao carregar relatório: "));
}

// The class comes from the cumulative share including the row itself. With 70, 20 and 10 the
// shares are 70, 90 and 100, which gives A, B and C. A lone product reaches 100 at once and is
// therefore C, not A.
TEST(CurvaAbcTest, ClassesFollowTheCumulativeShare) {
  auto classes = [](const QList<qint64>& receitas) {
    QList<CurvaAbcService::Linha> linhas;
    for (qint64 r : receitas) linhas << CurvaAbcService::Linha{"id", "c", "d", "cat", 1, r, 0};
    QString out;
    // classificar keeps the order of the rows it is given, so ranking is up to the caller. If it
    // sorted by revenue, the case 0, 70, 0, 30 would give ACCC.
    for (const auto& i : CurvaAbcService::classificar("PRODUTOS", linhas, false).itens) out += nomeClasseAbc(i.classe);
    return out;
  };
  EXPECT_EQ(classes({70, 20, 10}), "ABC");
  EXPECT_EQ(classes({80, 20}), "AC");
  EXPECT_EQ(classes({85, 15}), "BC");
  EXPECT_EQ(classes({100}), "C");
  // No revenue at all: the share stays at 0 and nothing is divided by the zero total.
  EXPECT_EQ(classes({0, 0}), "AA");
  EXPECT_EQ(classes({8001, 1499, 500}), "ABC");  // 80.01 and 95.00 belong to the lower class
  EXPECT_EQ(classes({0, 70, 0, 30}), "AAAC");    // a row without revenue keeps the share before it

  // thirds that add up past 100 by rounding stay at exactly 100
  QList<CurvaAbcService::Linha> tercos;
  for (int i = 0; i < 3; ++i) tercos << CurvaAbcService::Linha{"id", "c", "d", "cat", 1, 1, 0};
  const auto r = CurvaAbcService::classificar("PRODUTOS", tercos, false);
  EXPECT_LE(r.itens.last().participacaoAcumulada, 100.0);
  // Each row falls in exactly one class, so the three counts add up to the number of rows.
  EXPECT_EQ(r.qtdClasseA + r.qtdClasseB + r.qtdClasseC, 3);

  const auto clientes = CurvaAbcService::classificar(
      "CLIENTES", {{"avulso", "Consumidor", "Consumidor Final", "Cliente", 2, 5000, 0}}, true);
  EXPECT_EQ(clientes.itens[0].margem, 100);
  EXPECT_EQ(clientes.itens[0].lucroCentavos, 5000);
  // The text uses a decimal comma and one decimal place.
  EXPECT_EQ(clientes.itens[0].margemFormatada(), "100,0%");
  EXPECT_EQ(clientes.margemMedia, 100);
  // An empty list gives zeros and no rows, without a division by the total.
  const auto vazio = CurvaAbcService::classificar("CLIENTES", {}, true);
  EXPECT_EQ(vazio.faturamentoTotalCentavos, 0);
  EXPECT_TRUE(vazio.itens.isEmpty());
}

// The same sales seen by product, customer and category. Products that did not sell are absent, so
// p3 is missing here although the least-sold report shows it.
TEST_F(RelatoriosTest, AbcViewsOverTheSales) {
  CurvaAbcService s;
  const QDateTime i = *ini, f = *fim;
  const auto prod = s.calcularCurvaAbcProdutos(std::nullopt, "FATURAMENTO", i, f);
  ASSERT_EQ(prod.itens.size(), 2);
  // By revenue p1 leads with 10000 against 6200; by quantity p2 leads with 6.5 against 2.
  EXPECT_EQ(prod.itens[0].id, "p1");
  EXPECT_EQ(prod.faturamentoTotalCentavos, 16200);
  EXPECT_EQ(s.calcularCurvaAbcProdutos(std::nullopt, "QUANTIDADE", i, f).itens[0].id, "p2");
  EXPECT_EQ(s.calcularCurvaAbcProdutos(QStringLiteral("cat-bebidas"), "FATURAMENTO", i, f).itens.size(), 1);
  // "TODAS" works as no category filter, the same as an empty optional.
  EXPECT_EQ(s.calcularCurvaAbcProdutos(QStringLiteral("TODAS"), "FATURAMENTO", i, f).itens.size(), 2);

  const auto cli = s.calcularCurvaAbcClientes(i, f);
  ASSERT_EQ(cli.itens.size(), 2);
  EXPECT_EQ(cli.itens[0].codigo, cnpjComLetras());
  // Sales without a customer share one row with a fixed id, 6200 in all, so they still weigh in
  // the cumulative share.
  EXPECT_EQ(cli.itens[1].id, "avulso");
  EXPECT_EQ(cli.itens[1].codigo, "Consumidor");
  EXPECT_EQ(cli.itens[1].descricao, "Consumidor Final");

  const auto cat = s.calcularCurvaAbcCategorias(i, f);
  ASSERT_EQ(cat.itens.size(), 2);
  EXPECT_EQ(cat.itens[0].codigo, "CAT-1");
  EXPECT_EQ(cat.itens[0].descricao, "Bebidas");
  // A null category has its own fixed id, and p2's revenue stays in the total.
  EXPECT_EQ(cat.itens[1].id, "sem_cat");
  EXPECT_EQ(cat.itens[1].descricao, "Sem Categoria");
}

// Revenue is 10000 + 90000 and cost 7000 + 53000, so the gross profit is 40000; less 2000 of fees
// and 18000 of expenses, 20000 remains.
TEST(MargemLiquidaTest, WorkedExampleAndStatusBoundaries) {
  const auto r = MargemLiquidaService::calcular({{"p1", "P1", "Produto", "Geral", 700, 1000, 10, 10000, 7000},
                                                 {"p2", "P2", "Outro", "Geral", 0, 0, 1, 90000, 53000}},
                                                2000, 18000, "TODOS");
  EXPECT_EQ(r.faturamentoLiquidoCentavos, 100000);
  EXPECT_EQ(r.lucroBrutoCentavos, 40000);
  EXPECT_DOUBLE_EQ(r.margemBruta, 40.0);
  EXPECT_EQ(r.lucroLiquidoCentavos, 20000);
  EXPECT_DOUBLE_EQ(r.margemLiquida, 20.0);
  // Markup is taken over the cost, 40000 / 60000, while the margins are taken over the revenue.
  EXPECT_NEAR(r.markup, 66.6667, 1e-3);
  // The expenses over the gross margin: 18000 / 0.40. The card fees do not enter.
  EXPECT_EQ(r.pontoEquilibrioCentavos, 45000);
  const MargemLiquidaItemModel& p1 = r.itens[0];
  // Fees and expenses are shared out by revenue. p1 holds 10% of it, so it bears 200 and 1800, and
  // its gross profit of 3000 ends as 1000.
  EXPECT_EQ(p1.taxasCartaoCentavos, 200);
  EXPECT_EQ(p1.despesasRateadasCentavos, 1800);
  EXPECT_EQ(p1.lucroLiquidoCentavos, 1000);
  EXPECT_DOUBLE_EQ(p1.margemLiquida, 10.0);
  EXPECT_EQ(p1.rentabilidade, StatusRentabilidade::media);

  struct Caso {
    double margem;
    StatusRentabilidade status;
  };
  // Each lower limit belongs to its class: 25 is high, 10 is medium, 0 is low, and a loss starts
  // below 0.
  for (const Caso& c : {Caso{25, StatusRentabilidade::alta}, Caso{24.99, StatusRentabilidade::media},
                        Caso{10, StatusRentabilidade::media}, Caso{9.99, StatusRentabilidade::baixa},
                        Caso{0, StatusRentabilidade::baixa}, Caso{-0.01, StatusRentabilidade::prejuizo}})
    EXPECT_EQ(MargemLiquidaService::statusPorMargem(c.margem), c.status) << c.margem;

  // the loss filter keeps the loss products while the totals and the count describe all
  const auto so = MargemLiquidaService::calcular(
      {{"a", "", "", "", 0, 0, 1, 1000, 1500}, {"b", "", "", "", 0, 0, 1, 1000, 100}}, 0, 0, "PREJUIZO");
  ASSERT_EQ(so.itens.size(), 1);
  EXPECT_EQ(so.itens[0].idProduto, "a");
  EXPECT_EQ(so.qtdProdutosPrejuizo, 1);
  EXPECT_EQ(so.faturamentoLiquidoCentavos, 2000);
  // a product with no revenue has margin 0 and is narrow, not a loss
  const auto zero = MargemLiquidaService::calcular({{"z", "", "", "", 0, 0, 1, 0, 500}}, 0, 0, "TODOS");
  EXPECT_EQ(zero.itens[0].margemLiquida, 0);
  EXPECT_EQ(zero.itens[0].rentabilidade, StatusRentabilidade::baixa);
  // no sales: the period's expenses still make the net profit negative
  const auto semVendas = MargemLiquidaService::calcular({}, 0, 5000, "TODOS");
  EXPECT_EQ(semVendas.lucroLiquidoCentavos, -5000);
  // Without revenue there is no margin to divide by, so the break-even point is 0.
  EXPECT_EQ(semVendas.pontoEquilibrioCentavos, 0);
}

// Follows the net margin from the tables to the result. Of the three payables only cp1 counts,
// since cp2 is cancelled and cp3 is deleted, although it was paid.
TEST_F(RelatoriosTest, NetMarginReadsFeesAndPayablesAndFailsWhenAFigureCannotBeRead) {
  // The default for deletado is a null, which makes a live payable.
  auto pagar = [&](const QString& id, qint64 valor, const QString& status, const QVariant& deletado = QVariant()) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("contas_pagar", {{"id", id},
                                    {"descricao", "Despesa " + id},
                                    {"valor_centavos", valor},
                                    {"data_emissao", "2026-12-01T12:00:00.000Z"},
                                    {"data_vencimento", "2026-12-05T12:00:00.000Z"},
                                    {"status", status},
                                    {"criado_em", "2026-12-01T12:00:00.000Z"},
                                    {"deletado_em", deletado}});
    }
  };
  pagar("cp1", 1620, "PENDENTE");
  pagar("cp2", 999, "CANCELADO");
  pagar("cp3", 888, "PAGO", "2026-12-06T10:00:00.000Z");
  MargemLiquidaService s;
  const auto r = s.calcularMargemLiquida(QString(), std::nullopt, *ini, *fim, "TODOS");
  EXPECT_EQ(r.faturamentoLiquidoCentavos, 16200);
  EXPECT_EQ(r.taxasCartaoCentavos, 180);  // v4's payment is of a deleted sale
  EXPECT_EQ(r.despesasCentavos, 1620);
  // This comes to 11900: item revenue less cost, card fees and expenses.
  EXPECT_EQ(r.lucroLiquidoCentavos, 16200 - 2500 - 180 - 1620);
  // The search is trimmed and ignores case, so it still finds "Café Torrado".
  ASSERT_EQ(s.calcularMargemLiquida(QStringLiteral("  café "), std::nullopt, *ini, *fim, "TODOS").itens.size(), 1);

  {
    const auto preparo = preparoDoTeste();
    // This has to stay at the end of the test, because each later reading of the fees from this
    // database fails.
    db()->execute("ALTER TABLE venda_pagamentos RENAME TO venda_pagamentos_fora");
  }
  try {
    s.calcularMargemLiquida(QString(), std::nullopt, *ini, *fim, "TODOS");
    // With the fees taken as 0 the net profit would look 180 higher than it is, so the calculation
    // must stop instead.
    FAIL() << "a missing fee figure must not count as zero";
  } catch (const AppException& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("taxas de cartão")) << e.what();
  }
}

}  // namespace
