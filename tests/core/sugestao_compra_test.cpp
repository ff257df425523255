// The purchase suggestion over a real local file: the engine's classes and quantities from
// stock, links, open orders, sales and returns at fixed times; its storage; the conversion into
// draft orders; and the holder that keeps the current suggestion.
#include "venda_fixture.h"

#include <QSignalSpy>

#include <cmath>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "providers/sugestao_compra_provider.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/sugestao_compra_repository.h"
#include "services/compras/sugestao_compra_service.h"
#include "support/compras_movimento.h"
#include "support/preparo_do_teste.h"

namespace {

using ComprasMovimento::Produto;

// A fixed instant in UTC from which the clock starts and the sales are dated, so the windows of 7,
// 30 and 90 days hold the same sales whatever day the test runs.
const QDateTime kAgoraSugestao(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// Gives the tests short calls to set up products, suppliers, links and orders in transit.
// servico() and sugestoes() build a new object at each call over the same database, outbox and
// clock, so whatever a later call knows of an earlier one comes from the database.
class SugestaoCompraTest : public VendaFixture {
 protected:
  SugestaoCompraService servico() { return SugestaoCompraService(db(), outbox, relogio); }
  SugestaoCompraRepository sugestoes() { return SugestaoCompraRepository(db(), outbox); }

  void produto(const Produto& p) { ComprasMovimento::produto(*db(), p); }
  // The model takes the legal name first and the id second, the reverse of this helper. Without a
  // trade name the suggestion shows the legal one, as "Caro Atacado" does further down.
  void fornecedor(const QString& id, const QString& razao, const std::optional<QString>& fantasia = std::nullopt,
                  bool ativo = true) {
    FornecedorModel f(razao, id);
    f.nomeFantasia = fantasia;
    f.ativo = ativo;
    {
      const auto preparo = preparoDoTeste();
      FornecedorRepository(db(), outbox).insert(f);
    }
  }
  // The defaults are neutral: packs of 1, a minimum of 1 and 3 days of delivery, so a test spells
  // out only what it is about. Read by position, {"esgotado", "f-barato", 250, false, 1, 4} is a
  // cost of 250 centavos, not preferred, in single units, with at least 4 per order.
  struct Link {
    QString produto, fornecedor;
    qint64 custo = 0;
    bool preferencial = false;
    double multiplo = 1, minimo = 1;
    int prazo = 3;
    bool removido = false;
  };
  // A removed link is still inserted, with its deletion date filled in, so the engine has to leave
  // it out by that date and not because the row is absent.
  void vinculo(const Link& l) {
    {
      const auto preparo = preparoDoTeste();
      db()->insert("produto_fornecedor",
                   {{"id", UuidUtil::v7()},
                    {"produto_id", l.produto},
                    {"fornecedor_id", l.fornecedor},
                    {"preco_custo_centavos", l.custo},
                    {"prazo_entrega_dias", l.prazo},
                    {"multiplo_embalagem", l.multiplo},
                    {"quantidade_minima_compra", l.minimo},
                    {"preferencial", l.preferencial ? 1 : 0},
                    {"criado_em", "2026-01-01T00:00:00.000Z"},
                    {"atualizado_em", "2026-01-01T00:00:00.000Z"},
                    {"deletado_em", l.removido ? QVariant("2026-02-01T00:00:00.000Z") : QVariant()}});
    }
  }
  // an order sent and not received: its quantity is in transit
  void emTransito(const QString& produtoId, double qtd) {
    // The supplier id and the order number are fixed, and a test calls this once. No link to the
    // product is created, so the order adds to its transit without giving it a supplier.
    fornecedor("forn-transito", "Transito Ltda");
    PedidoCompraModel p;
    p.numeroPedido = QStringLiteral("PC-2090-0001");
    p.fornecedorId = QStringLiteral("forn-transito");
    p.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel i;
    i.produtoId = produtoId;
    i.codigoProduto = produtoId;
    i.descricaoProduto = produtoId;
    i.quantidadePedida = qtd;
    {
      const auto preparo = preparoDoTeste();
      PedidoCompraRepository(db(), outbox).salvarPedido(p, {i});
    }
  }
  // Reads the stored settings, lets the caller change them and saves them. Changes therefore add
  // up over several calls, unless the caller first assigns a default model, as the settings test
  // does.
  void configurar(const std::function<void(CompraConfiguracaoModel&)>& mudar) {
    CompraConfiguracaoRepository c(db(), outbox);
    CompraConfiguracaoModel m = c.getConfiguracao();
    mudar(m);
    {
      const auto preparo = preparoDoTeste();
      c.salvarConfiguracao(m);
    }
  }
  // Returns a pointer into the list of s, valid only while s lives and its list is not changed.
  // Used on a temporary, it must be read within the same expression. A product without a line
  // gives null.
  static const SugestaoCompraItemModel* linhaDe(const SugestaoCompraModel& s, const QString& produtoId) {
    for (const auto& l : s.itens)
      if (l.produtoId == produtoId) return &l;
    return nullptr;
  }
  QString status(const QString& id) {
    return db()->rawQuery("SELECT status FROM sugestao_compra WHERE id = ?", {id}).value(0).value("status").toString();
  }
  // Counts back in days of 86400 seconds from the fixed instant: 2 gives 13 December at 12:00 UTC.
  // Fractions of a day are accepted.
  QDateTime diasAtras(double dias) const { return kAgoraSugestao.addSecs(static_cast<qint64>(-dias * 86400)); }

  // Passed to each service the fixture builds; a test moves time forward with set() instead of
  // waiting.
  ManualClock relogio{kAgoraSugestao};
};

// demand of the weighted formula with the default weights and a 90-day long window
double demandaPadrao(double n7, double n30, double nLonga) {
  // Each total is divided by the days of its own window before it is weighted, and the windows
  // overlap: a sale of this week counts in all three. With 4, 34 and 124 units the result is about
  // 0.286 + 0.397 + 0.207 = 0.889 a day.
  return n7 / 7.0 * 0.50 + n30 / 30.0 * 0.35 + nLonga / 90.0 * 0.15;
}

// One generation covers all the rules, with one product for each situation, named after it. The
// table of cases further down holds the expected line for each product, so a new rule needs a
// product here and a row there.
TEST_F(SugestaoCompraTest, EachProductGetsItsClassReasonSupplierAndQuantity) {
  fornecedor("f-barato", "Barato Distribuidora", QStringLiteral("Barato"));
  fornecedor("f-caro", "Caro Atacado");
  fornecedor("f-inativo", "Inativo SA", std::nullopt, false);
  // By position: the id, the stock, the level at which it is reordered, and the unit cost in
  // centavos. With no sales the coverage has no real limit and is reported as 999 days.
  produto({"excesso", 5, 0, 300});
  produto({"alerta", 5, 10, 300});
  produto({"esgotado", 0, 0, 300});
  // The need is 1, but this supplier sells at least 4, so 4 are suggested at the link's 250
  // centavos instead of the product's 300.
  vinculo({"esgotado", "f-barato", 250, false, 1, 4});
  produto({"negativo", -3, 0, 300});
  // -3 on hand and 2 on the way still leave -1, so the product counts as sold out despite the open
  // order.
  emTransito("negativo", 2);
  produto({"caixa12", 5, 10, 300});
  // The need is rounded up to whole packs: 10 - 5 = 5 becomes 12 here, and 15 - 2 = 13 becomes 24
  // for caixa12b.
  vinculo({"caixa12", "f-barato", 100, true, 12});
  produto({"caixa12b", 2, 15, 300});
  vinculo({"caixa12b", "f-barato", 100, true, 12});
  produto({"custo0", 5, 10, 300});
  // A link with cost 0 still gives the supplier, but the unit cost falls back to the product's
  // 300.
  vinculo({"custo0", "f-caro", 0, true});
  // two preferred links: the cheaper; the inactive supplier's and the removed link never
  produto({"doispref", 5, 10, 300});
  vinculo({"doispref", "f-caro", 90, true});
  // The winner among the preferred links, at 80 against 90. Its delivery time of 7 days comes with
  // it and replaces the usual 3. The links at 10 and 5 are cheaper and would win if the inactive
  // supplier or the removed link were let in.
  vinculo({"doispref", "f-barato", 80, true, 1, 1, 7});
  vinculo({"doispref", "f-inativo", 10, true});
  vinculo({"doispref", "f-barato", 5, true, 1, 1, 3, true});
  // no preferred link: the cheapest
  produto({"semprefer", 5, 10, 300});
  vinculo({"semprefer", "f-caro", 90});
  vinculo({"semprefer", "f-barato", 95});
  // demand: 7 in the week, 30 more in the month, 90 more in the quarter, one older sale,
  // a cancelled sale and a discarded draft that never count; 3 returned in the week
  produto({"giro", 2, 0, 1000});
  // The sale's id is kept because the return below refers to it. After that return the windows
  // hold 7 - 3 = 4 units in the week, 37 - 3 = 34 in the month and 127 - 3 = 124 in the quarter.
  const QString vendaSemana = ComprasMovimento::venda(*db(), "giro", 7, diasAtras(2));
  ComprasMovimento::venda(*db(), "giro", 30, diasAtras(20));
  ComprasMovimento::venda(*db(), "giro", 90, diasAtras(60));
  // At 100 days this falls outside the 90-day window; its 500 units would swamp the average if
  // they were counted.
  ComprasMovimento::venda(*db(), "giro", 500, diasAtras(100));
  ComprasMovimento::venda(*db(), "giro", 400, diasAtras(1), "CANCELADA");
  ComprasMovimento::venda(*db(), "giro", 300, diasAtras(1), "CANCELADA", true);
  ComprasMovimento::devolucao(*db(), vendaSemana, "giro", 3, diasAtras(1));
  // returns above the sales of every window: no demand
  produto({"devolvido", 5, 0, 300});
  const QString vendaD = ComprasMovimento::venda(*db(), "devolvido", 2, diasAtras(3));
  // 5 returned against 2 sold would make the demand negative; it is held at 0, and the product
  // ends up in excess.
  ComprasMovimento::devolucao(*db(), vendaD, "devolvido", 5, diasAtras(2));
  // An inactive product gets no line at all, even with its stock at 0.
  produto({"inativo", 0, 0, 300, std::nullopt, std::nullopt, false});

  const SugestaoCompraModel s = servico().gerarSugestao(QStringLiteral("u-1"));
  EXPECT_EQ(s.status, StatusSugestaoCompra::kGerada);
  EXPECT_EQ(s.usuarioId, QStringLiteral("u-1"));
  EXPECT_EQ(s.dataGeracao, kAgoraSugestao);
  EXPECT_FALSE(linhaDe(s, "inativo"));

  // The net units of giro in the three windows, about 0.889 a day in all. Its expected reason,
  // need and safety stock are derived from this value.
  const double dGiro = demandaPadrao(4, 34, 124);
  struct Caso {
    const char* produto;
    QString criticidade;
    QString motivo;
    double necessidade;
    double quantidade;
    qint64 custoUnitario;
    std::optional<QString> fornecedor;
    int leadTime;
  };
  // For giro, 2 units last 2 / 0.889 = 2.2 days, less than the 3 days of delivery, hence RUPTURA.
  // The need is 33 days of demand (30 of coverage and 3 of delivery) plus 3 days of safety stock
  // minus the 2 on hand: 36 x 0.889 - 2, about 30.006. Without a link there are no packs, so the
  // fraction stays.
  const QList<Caso> casos{
      {"excesso", "EXCESSO", "Estoque em excesso: suporta 999 dias (alvo: 30 d)", 0, 0, 300, std::nullopt, 3},
      {"alerta", "ALERTA", "Estoque atingiu o ponto de pedido (5,0 <= 10,0)", 5, 5, 300, std::nullopt, 3},
      {"esgotado", "RUPTURA", "Estoque esgotado (0,0 físico, 0,0 trânsito)", 1, 4, 250, QString("f-barato"), 3},
      {"negativo", "RUPTURA", "Estoque esgotado (-3,0 físico, 2,0 trânsito)", 1, 1, 300, std::nullopt, 3},
      {"caixa12", "ALERTA", "Estoque atingiu o ponto de pedido (5,0 <= 10,0)", 5, 12, 100, QString("f-barato"), 3},
      {"caixa12b", "ALERTA", "Estoque atingiu o ponto de pedido (2,0 <= 15,0)", 13, 24, 100, QString("f-barato"), 3},
      {"custo0", "ALERTA", "Estoque atingiu o ponto de pedido (5,0 <= 10,0)", 5, 5, 300, QString("f-caro"), 3},
      {"doispref", "ALERTA", "Estoque atingiu o ponto de pedido (5,0 <= 10,0)", 5, 5, 80, QString("f-barato"), 7},
      {"semprefer", "ALERTA", "Estoque atingiu o ponto de pedido (5,0 <= 10,0)", 5, 5, 90, QString("f-caro"), 3},
      {"giro", "RUPTURA",
       "Risco iminente de ruptura: estoque suporta apenas " +
           QString::number(2 / dGiro, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + " dias (Lead time: 3 d)",
       33 * dGiro + 3 * dGiro - 2, 33 * dGiro + 3 * dGiro - 2, 1000, std::nullopt, 3},
      {"devolvido", "EXCESSO", "Estoque em excesso: suporta 999 dias (alvo: 30 d)", 0, 0, 300, std::nullopt, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.produto);
    const SugestaoCompraItemModel* l = linhaDe(s, c.produto);
    // Stops the test when the line is missing, before the pointer is used.
    ASSERT_TRUE(l);
    EXPECT_EQ(l->sugestaoId, s.id);
    EXPECT_EQ(l->criticidade, c.criticidade);
    EXPECT_EQ(l->motivoSugestao, c.motivo);
    EXPECT_NEAR(l->necessidadeBruta, c.necessidade, 1e-9);
    EXPECT_NEAR(l->quantidadeSugerida, c.quantidade, 1e-9);
    // The approved quantity starts equal to the suggested one, and only lines with something to
    // buy start approved.
    EXPECT_DOUBLE_EQ(l->quantidadeAprovada, l->quantidadeSugerida);
    EXPECT_EQ(l->aprovadoParaPedido, c.quantidade > 0);
    EXPECT_EQ(l->custoUnitarioCentavos, c.custoUnitario);
    // The total is rounded to whole centavos from the unrounded quantity: about 30.0057 x 1000
    // gives 30006 for giro.
    EXPECT_EQ(l->custoTotalCentavos, std::llround(c.quantidade * c.custoUnitario));
    EXPECT_EQ(l->fornecedorId, c.fornecedor);
    EXPECT_EQ(l->leadTimeDias, c.leadTime);
  }
  // The trade name is shown when there is one; custo0 below falls back to the legal name.
  EXPECT_EQ(linhaDe(s, "esgotado")->fornecedorNome, QStringLiteral("Barato"));
  EXPECT_EQ(linhaDe(s, "custo0")->fornecedorNome, QStringLiteral("Caro Atacado"));
  EXPECT_DOUBLE_EQ(linhaDe(s, "negativo")->estoqueTransito, 2);
  EXPECT_NEAR(linhaDe(s, "giro")->vendaMediaDiaria, dGiro, 1e-12);
  EXPECT_NEAR(linhaDe(s, "giro")->estoqueSeguranca, 3 * dGiro, 1e-12);
  EXPECT_DOUBLE_EQ(linhaDe(s, "devolvido")->vendaMediaDiaria, 0);
  EXPECT_DOUBLE_EQ(linhaDe(s, "excesso")->previsaoDiasCobertura, 999);

  // by class, then by cost, highest first; the header counts only positive quantities
  int positivas = 0;
  // The header totals are worked out again from the lines, so the comparison does not rely on the
  // header itself.
  qint64 soma = 0;
  for (int i = 0; i < s.itens.size(); ++i) {
    const auto& l = s.itens.at(i);
    if (l.quantidadeSugerida > 0) {
      ++positivas;
      soma += l.custoTotalCentavos;
    }
    if (i == 0) continue;
    const auto& a = s.itens.at(i - 1);
    const int ra = CriticidadeSugestao::prioridade(a.criticidade), rb = CriticidadeSugestao::prioridade(l.criticidade);
    // A lower rank is more urgent. Inside one class the cost may only stay equal or fall, so lines
    // of equal cost can stand in either order.
    EXPECT_TRUE(ra < rb || (ra == rb && a.custoTotalCentavos >= l.custoTotalCentavos)) << i;
  }
  // giro leads the RUPTURA class with 30006 centavos, ahead of esgotado with 4 x 250 = 1000 and
  // negativo with 300.
  EXPECT_EQ(s.itens.first().produtoId, QStringLiteral("giro"));
  EXPECT_EQ(s.itens.last().criticidade, QStringLiteral("EXCESSO"));
  // Eleven active products less the two in excess, excesso and devolvido.
  EXPECT_EQ(positivas, 9);
  EXPECT_EQ(s.totalItensSugeridos, positivas);
  EXPECT_EQ(s.totalSugeridoCentavos, soma);
  // Compared as exact text: the order of the keys, the null for a filter not given and the UTC
  // time with milliseconds all count.
  EXPECT_EQ(s.parametrosJson,
            QStringLiteral("{\"fornecedor_id\":null,\"categoria_id\":null,\"cobertura_dias_alvo\":"
                           "30,\"periodo_analise_dias\":90,\"gerado_em\":\"2026-12-15T12:00:00.000Z\"}"));
}

TEST_F(SugestaoCompraTest, SettingsChangeWhatTheDemandAndTransitCount) {
  // The return takes 7 from the sale of 14, leaving 7 units in the week and in the month. The sale
  // of 30, at 40 days, is only in the long window, which holds 14 + 30 - 7 = 37.
  produto({"p", 2, 0, 100});
  const QString v = ComprasMovimento::venda(*db(), "p", 14, diasAtras(3));
  ComprasMovimento::venda(*db(), "p", 30, diasAtras(40));
  ComprasMovimento::devolucao(*db(), v, "p", 7, diasAtras(2));
  emTransito("p", 5);
  struct Caso {
    const char* nome;
    std::function<void(CompraConfiguracaoModel&)> mudar;
    double demanda;
    double transito;
  };
  // Each case changes one setting group and states the demand by hand. Ignoring returns restores
  // the 7 units in all windows, giving 14, 14 and 44. With weights of 1 the demand is 1 + 0.233 +
  // 0.411 = 1.644. A long window of 30 days loses the sale at 40 days, so 7 units are divided by
  // 30 twice.
  const QList<Caso> casos{
      {"padrão", [](CompraConfiguracaoModel&) {}, demandaPadrao(7, 7, 37), 5},
      {"sem devoluções", [](CompraConfiguracaoModel& c) { c.considerarDevolucoes = false; }, demandaPadrao(14, 14, 44),
       5},
      {"sem pedidos abertos", [](CompraConfiguracaoModel& c) { c.considerarPedidosAbertos = false; },
       demandaPadrao(7, 7, 37), 0},
      // weights that do not add up to 1 are applied as they are
      {"pesos",
       [](CompraConfiguracaoModel& c) {
         c.pesoVenda7d = 1;
         c.pesoVenda30d = 1;
         c.pesoVenda90d = 1;
       },
       7 / 7.0 + 7 / 30.0 + 37 / 90.0, 5},
      {"janela de 30 dias", [](CompraConfiguracaoModel& c) { c.periodoAnaliseVendasDias = 30; },
       7 / 7.0 * 0.5 + 7 / 30.0 * 0.35 + 7 / 30.0 * 0.15, 5},
      // a period of 0 days starts the long window now: no demand at all
      {"período 0", [](CompraConfiguracaoModel& c) { c.periodoAnaliseVendasDias = 0; }, 0, 5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Starts again from the defaults for each case; otherwise the changes of the cases before it
    // would still be stored.
    configurar([&](CompraConfiguracaoModel& m) {
      m = CompraConfiguracaoModel{};
      c.mudar(m);
    });
    const SugestaoCompraModel s = servico().gerarSugestao(std::nullopt);
    const SugestaoCompraItemModel* l = linhaDe(s, "p");
    ASSERT_TRUE(l);
    EXPECT_NEAR(l->vendaMediaDiaria, c.demanda, 1e-12);
    EXPECT_DOUBLE_EQ(l->estoqueTransito, c.transito);
    // Matters in the case without demand, where dividing the stock by the daily average would give
    // infinity.
    EXPECT_TRUE(std::isfinite(l->previsaoDiasCobertura));
  }
  // a sale dated now with a period of 0 days still gives no demand (and no division by zero)
  ComprasMovimento::venda(*db(), "p", 3, kAgoraSugestao);
  configurar([](CompraConfiguracaoModel& m) { m.periodoAnaliseVendasDias = 0; });
  EXPECT_DOUBLE_EQ(linhaDe(servico().gerarSugestao(std::nullopt), "p")->vendaMediaDiaria, 0);
  // the excess block off still suggests nothing for a product in excess
  configurar([](CompraConfiguracaoModel& m) {
    m = CompraConfiguracaoModel{};
    m.bloquearPedidosExcesso = false;
  });
  produto({"parado", 50, 0, 100});
  const SugestaoCompraModel s = servico().gerarSugestao(std::nullopt);
  EXPECT_EQ(linhaDe(s, "parado")->criticidade, QStringLiteral("EXCESSO"));
  // The quantity stays 0 and the line unapproved because stock of 50 without sales leaves nothing
  // to buy, whatever the setting says.
  EXPECT_DOUBLE_EQ(linhaDe(s, "parado")->quantidadeSugerida, 0);
  EXPECT_FALSE(linhaDe(s, "parado")->aprovadoParaPedido);
}

TEST_F(SugestaoCompraTest, AStoredSuggestionReadsBackWithItsProductsAndLineChangesAreQueued) {
  {
    const auto preparo = preparoDoTeste();
    db()->insert("categorias", {{"id", "cat-1"},
                                {"nome", "Mercearia"},
                                {"criado_em", "2026-01-01T00:00:00.000Z"},
                                {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  produto({"a", 0, 0, 100, QString("7891234567895"), QString("cat-1")});
  produto({"b", 5, 10, 200});
  produto({"c", 50, 0, 200});
  SugestaoCompraModel s = servico().gerarSugestao(std::nullopt);
  // Puts a foreign id in the lines on purpose. The count below finds them under s.id, which shows
  // that saving takes the header's id and not the one each line carries.
  for (auto& l : s.itens) l.sugestaoId = QStringLiteral("outra");
  // Emptied before the save, so that the queue afterwards holds only what the save put there.
  fila.clear();
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(sugestoes().salvarSugestao(s, s.itens));
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sugestao_compra_itens WHERE sugestao_id = ?", {s.id}), s.itens.size());
  // the suggestion and each line reach the other terminals; saved again without a line, that
  // line goes there too and the others are updates
  const auto operacoes = [&](const char* tabela) {
    // The operations queued for one table, in the order they were queued.
    QStringList out;
    for (const auto& e : daTabela(tabela)) out << e.operacao;
    return out;
  };
  EXPECT_EQ(operacoes("sugestao_compra"), QStringList{"INSERT"});
  EXPECT_EQ(operacoes("sugestao_compra_itens"), QStringList(s.itens.size(), QStringLiteral("INSERT")));
  ASSERT_GE(s.itens.size(), 2);
  // Saving a shorter list is how a line is removed: the repository compares it with what is stored
  // and deletes what is no longer there.
  const SugestaoCompraItemModel retirada = s.itens.takeLast();
  fila.clear();
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(sugestoes().salvarSugestao(s, s.itens));
  }
  EXPECT_EQ(operacoes("sugestao_compra"), QStringList{"UPDATE"});
  QStringList esperadas(s.itens.size(), QStringLiteral("UPDATE"));
  // The deletion is expected ahead of the updates, and the next check reads the first queued entry
  // as the removed line.
  esperadas.prepend(QStringLiteral("DELETE"));
  EXPECT_EQ(operacoes("sugestao_compra_itens"), esperadas);
  EXPECT_EQ(daTabela("sugestao_compra_itens").first().row.value("id").toString(), retirada.id);
  // The line goes back to the end, where it was, so that the later comparison by position still
  // holds.
  s.itens << retirada;
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(sugestoes().salvarSugestao(s, s.itens));
  }
  // an older suggestion generated later in the table's order is not the latest
  SugestaoCompraModel antiga;
  // Dated three days earlier but saved last, so the latest suggestion must be chosen by its date
  // and not by the order of insertion.
  antiga.dataGeracao = kAgoraSugestao.addDays(-3);
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(sugestoes().salvarSugestao(antiga, {}));
  }

  const auto lida = sugestoes().getUltimaSugestao();
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->id, s.id);
  EXPECT_EQ(lida->dataGeracao, kAgoraSugestao);
  EXPECT_EQ(lida->parametrosJson, s.parametrosJson);
  EXPECT_EQ(lida->totalItensSugeridos, s.totalItensSugeridos);
  ASSERT_EQ(lida->itens.size(), s.itens.size());
  // Compared position by position: reading must return the lines in the order in which the engine
  // sorted them.
  for (int i = 0; i < s.itens.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& a = s.itens.at(i);
    const auto& b = lida->itens.at(i);
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.sugestaoId, s.id);
    EXPECT_EQ(b.criticidade, a.criticidade);
    EXPECT_EQ(b.motivoSugestao, a.motivoSugestao);
    EXPECT_DOUBLE_EQ(b.quantidadeSugerida, a.quantidadeSugerida);
    EXPECT_EQ(b.custoTotalCentavos, a.custoTotalCentavos);
    EXPECT_EQ(b.aprovadoParaPedido, a.aprovadoParaPedido);
    EXPECT_EQ(b.produtoDescricao, a.produtoDescricao);
  }
  const auto* a = linhaDe(*lida, "a");
  // Product a was created with this bar code and shows it as its code; b was created without one
  // and reads back as "b".
  EXPECT_EQ(a->produtoCodigo, QStringLiteral("7891234567895"));
  EXPECT_EQ(a->categoriaNome, QStringLiteral("Mercearia"));
  EXPECT_EQ(linhaDe(*lida, "b")->produtoCodigo, QStringLiteral("b"));
  EXPECT_FALSE(linhaDe(*lida, "b")->categoriaNome);

  // a line read with the flag NULL is approved; a changed line queues its row
  {
    const auto preparo = preparoDoTeste();
    // Written straight to the table, since a model's flag can hold only true or false.
    db()->rawUpdate("UPDATE sugestao_compra_itens SET aprovado_para_pedido = NULL WHERE produto_id = 'c'");
  }
  SugestaoCompraItemModel c = *linhaDe(*sugestoes().getSugestaoPorId(s.id), "c");
  EXPECT_TRUE(c.aprovadoParaPedido);
  fila.clear();
  c.atualizarQuantidadeAprovada(2.5);
  // Set after the quantity, so that this value is the one stored whatever the change of quantity
  // did to the flag.
  c.aprovadoParaPedido = false;
  {
    // the holder writes a line inside the act of creating orders
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_ORDER_CREATE")});
    ASSERT_TRUE(sugestoes().atualizarItem(c));
  }
  EXPECT_DOUBLE_EQ(real("SELECT quantidade_aprovada FROM sugestao_compra_itens WHERE id = ?", {c.id}), 2.5);
  EXPECT_EQ(contar("SELECT aprovado_para_pedido FROM sugestao_compra_itens WHERE id = ?", {c.id}), 0);
  // A change to one line queues that line alone, not the header or the other lines.
  ASSERT_EQ(daTabela("sugestao_compra_itens").size(), 1);
  EXPECT_EQ(daTabela("sugestao_compra_itens").first().operacao, QStringLiteral("UPDATE"));
  EXPECT_DOUBLE_EQ(daTabela("sugestao_compra_itens").first().row.value("quantidade_aprovada").toDouble(), 2.5);
  // An unknown id gives an empty result, not an error.
  EXPECT_FALSE(sugestoes().getSugestaoPorId(QStringLiteral("nenhuma")));
}

// Tests the step from a stored suggestion to purchase orders. The lines are written by hand, not
// generated, so that suppliers, quantities and costs are exact and the rounding can be checked.
class ConversaoTest : public SugestaoCompraTest {
 protected:
  // two suppliers, one line without any, and lines that are not ordered
  SugestaoCompraModel sugestaoGravada() {
    fornecedor("f-a", "Alfa Ltda");
    fornecedor("f-b", "Beta Ltda");
    for (const char* p : {"pa1", "pa2", "pb", "ps", "zero", "naoaprov"}) produto({p, 0, 0, 100});
    SugestaoCompraModel s;
    s.dataGeracao = kAgoraSugestao;
    // Builds an approved line by default. The approval is set after the quantity, so that the
    // argument decides it even for a quantity of 0.
    auto linha = [&](const char* produto, std::optional<QString> forn, std::optional<QString> nome, double qtd,
                     qint64 custo, bool aprovado = true) {
      SugestaoCompraItemModel l;
      l.produtoId = QString::fromLatin1(produto);
      l.fornecedorId = forn;
      l.fornecedorNome = nome;
      l.custoUnitarioCentavos = custo;
      l.quantidadeSugerida = qtd;
      l.atualizarQuantidadeAprovada(qtd);
      l.aprovadoParaPedido = aprovado;
      l.produtoDescricao = QStringLiteral("Desc ") + produto;
      l.produtoCodigo = QStringLiteral("C-") + produto;
      l.produtoUnidade = QStringLiteral("CX");
      return l;
    };
    // The order of this list decides the order of the orders: one per supplier, by first
    // appearance, so f-b, f-a and then the line with none. pa2 comes last but joins the order
    // opened by pa1. The line of f-b has no supplier name, which the conversion replaces with a
    // general one.
    s.itens = {linha("pb", QString("f-b"), std::nullopt, 2.5, 1999),
               linha("pa1", QString("f-a"), QString("Alfa"), 3, 100),
               linha("ps", std::nullopt, std::nullopt, 1, 50),
               linha("zero", QString("f-a"), QString("Alfa"), 0, 100),
               linha("naoaprov", QString("f-a"), QString("Alfa"), 5, 100, false),
               linha("pa2", QString("f-a"), QString("Alfa"), 1.5, 333)};
    // a line without description, code or unit
    s.itens[2].produtoDescricao.reset();
    s.itens[2].produtoCodigo.reset();
    s.itens[2].produtoUnidade.reset();
    {
      const auto preparo = preparoDoTeste();
      sugestoes().salvarSugestao(s, s.itens);
    }
    return s;
  }
  // as the holder converts: inside the act of creating orders
  QList<PedidoCompraModel> converter(const SugestaoCompraModel& s, std::optional<QString> id,
                                     std::optional<QString> nome, bool confirmar = false) {
    // Lives until the function returns, so the whole conversion runs inside it.
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("PURCHASE_ORDER_CREATE")},
                                                 QStringLiteral("criar pedidos de compra"));
    return servico().converterSugestaoEmPedidos(s, std::move(id), std::move(nome), confirmar);
  }
  // Counts the orders that name this suggestion as their origin, which leaves out orders made by
  // other means.
  qint64 pedidosDa(const QString& sugestaoId) {
    return contar("SELECT COUNT(*) FROM pedidos_compra WHERE sugestao_origem_id = ?", {sugestaoId});
  }
};

TEST_F(ConversaoTest, ApprovedLinesBecomeOneDraftPerSupplierAndTheMarkCommitsWithThem) {
  const SugestaoCompraModel s = sugestaoGravada();
  // The row's time of change is noted before converting; if the conversion rewrote the placeholder
  // supplier, the later comparison would show it.
  const QString placeholder = db()->rawQuery("SELECT * FROM fornecedores WHERE id = 'SEM_FORNECEDOR'")
                                  .value(0)
                                  .value("atualizado_em")
                                  .toString();
  fila.clear();
  // One hour later than the generation, so the issue date of the orders can be told from the date
  // of the suggestion.
  relogio.set(kAgoraSugestao.addSecs(3600));
  const QList<PedidoCompraModel> p = converter(s, QString("u-7"), QString("Compradora Cida"));
  ASSERT_EQ(p.size(), 3);
  EXPECT_EQ(p[0].fornecedorId, QStringLiteral("f-b"));
  EXPECT_EQ(p[0].fornecedorNome, QStringLiteral("Fornecedor Principal"));
  EXPECT_EQ(p[1].fornecedorId, QStringLiteral("f-a"));
  EXPECT_EQ(p[1].fornecedorNome, QStringLiteral("Alfa"));
  EXPECT_EQ(p[2].fornecedorId, QStringLiteral("SEM_FORNECEDOR"));
  EXPECT_EQ(p[2].fornecedorNome, QStringLiteral("Diversos / A Definir"));
  // The year in the number follows the machine's date, unlike the issue date, which follows
  // relogio.
  const int ano = QDate::currentDate().year();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i].numeroPedido, QStringLiteral("PC-%1-%2").arg(ano).arg(i + 1, 4, 10, QLatin1Char('0')));
    // Read back from the database, so the checks are on what was stored and not on the objects
    // returned.
    const auto lido = PedidoCompraRepository(db(), outbox).getPedidoPorId(p[i].id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->status, StatusPedidoCompra::kRascunho);
    EXPECT_EQ(lido->sugestaoOrigemId, s.id);
    EXPECT_EQ(lido->usuarioNome, QStringLiteral("Compradora Cida"));
    EXPECT_EQ(lido->dataEmissao, kAgoraSugestao.addSecs(3600));
    // Nothing is added to or taken from the sum of the items in these orders.
    EXPECT_EQ(lido->totalPedidoCentavos, lido->totalItensCentavos);
    for (const auto& item : lido->itens) {
      EXPECT_DOUBLE_EQ(item.multiploEmbalagem, 1);
      EXPECT_DOUBLE_EQ(item.quantidadeRecebida, 0);
      EXPECT_EQ(item.statusItem, StatusItemPedidoCompra::kPendente);
    }
  }
  const auto b = PedidoCompraRepository(db(), outbox).getPedidoPorId(p[0].id);
  ASSERT_EQ(b->itens.size(), 1);
  // Half a centavo is rounded up.
  EXPECT_EQ(b->itens[0].totalItemCentavos, 4998);  // 2.5 x 1999 = 4997.5
  EXPECT_EQ(b->totalPedidoCentavos, 4998);
  const auto a = PedidoCompraRepository(db(), outbox).getPedidoPorId(p[1].id);
  ASSERT_EQ(a->itens.size(), 2);                 // neither the quantity 0 nor the unapproved line
  EXPECT_EQ(a->totalPedidoCentavos, 300 + 500);  // 1.5 x 333 = 499.5
  const auto d = PedidoCompraRepository(db(), outbox).getPedidoPorId(p[2].id);
  ASSERT_EQ(d->itens.size(), 1);
  EXPECT_EQ(d->itens[0].descricaoProduto, QStringLiteral("Produto"));
  EXPECT_EQ(d->itens[0].codigoProduto, QString());
  EXPECT_EQ(d->itens[0].unidade, QStringLiteral("UN"));
  // the placeholder already there is left as it was
  EXPECT_EQ(db()->rawQuery("SELECT * FROM fornecedores WHERE id = 'SEM_FORNECEDOR'")
                .value(0)
                .value("atualizado_em")
                .toString(),
            placeholder);
  EXPECT_EQ(status(s.id), StatusSugestaoCompra::kProcessada);
  // every write queued its row: three orders, four lines and the mark
  EXPECT_EQ(daTabela("pedidos_compra").size(), 3);
  // pb, pa1, pa2 and ps; the line of quantity 0 and the unapproved one leave no trace in the
  // queue.
  EXPECT_EQ(daTabela("pedido_compra_itens").size(), 4);
  ASSERT_EQ(daTabela("sugestao_compra").size(), 1);
  EXPECT_EQ(daTabela("sugestao_compra").first().row.value("status").toString(), StatusSugestaoCompra::kProcessada);
  EXPECT_TRUE(daTabela("fornecedores").isEmpty());

  // converting a processed suggestion again needs a confirmation, then makes a new set
  try {
    // s is constant and was read before the first conversion, so the refusal has to come from the
    // status stored in the database, not from the one in the object passed.
    converter(s, std::nullopt, std::nullopt);
    ADD_FAILURE() << "converteu de novo sem confirmação";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), SugestaoCompraService::kCodigoJaProcessada);
  }
  // The refused attempt added nothing; the confirmed one below adds a full second set, and the
  // first stays, which makes 6.
  EXPECT_EQ(pedidosDa(s.id), 3);
  EXPECT_EQ(converter(s, std::nullopt, std::nullopt, true).size(), 3);
  EXPECT_EQ(pedidosDa(s.id), 6);
}

TEST_F(ConversaoTest, AFailureOnTheLastOrderLeavesNoOrderAndTheSuggestionOpen) {
  const SugestaoCompraModel s = sugestaoGravada();
  {
    const auto preparo = preparoDoTeste();
    // The line without supplier forms the third and last order. By the time the trigger refuses it
    // two orders have had their turn, so finding none afterwards shows that all of them share one
    // transaction.
    db()->execute(
        "CREATE TRIGGER recusa_terceiro BEFORE INSERT ON pedidos_compra WHEN NEW.fornecedor_id = 'SEM_FORNECEDOR' "
        "BEGIN SELECT RAISE(ABORT, 'pedido recusado pelo teste'); END");
  }
  EXPECT_THROW(converter(s, std::nullopt, std::nullopt), std::exception);
  EXPECT_EQ(pedidosDa(s.id), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM pedido_compra_itens"), 0);
  // The mark is part of the same transaction and is undone with the orders.
  EXPECT_EQ(status(s.id), StatusSugestaoCompra::kGerada);

  // nothing approved: the message and nothing written, not even the placeholder
  {
    const auto preparo = preparoDoTeste();
    // Removed so that the refusal that follows can come only from the missing approvals, and the
    // last conversion can succeed.
    db()->execute("DROP TRIGGER recusa_terceiro");
  }
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate("DELETE FROM fornecedores WHERE id = 'SEM_FORNECEDOR'");
  }
  // A copy, so that s keeps its approvals for the conversion at the end.
  SugestaoCompraModel nada = s;
  for (auto& l : nada.itens) l.aprovadoParaPedido = false;
  try {
    converter(nada, std::nullopt, std::nullopt);
    ADD_FAILURE() << "converteu sem itens";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Nenhum item com quantidade aprovada para gerar pedidos de compra."));
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fornecedores WHERE id = 'SEM_FORNECEDOR'"), 0);
  // a missing placeholder is written back, with its row queued
  fila.clear();
  // No confirmation is needed, because neither of the two failed attempts marked the suggestion as
  // processed.
  ASSERT_EQ(converter(s, std::nullopt, std::nullopt).size(), 3);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fornecedores WHERE id = 'SEM_FORNECEDOR' AND ativo = 1"), 1);
  EXPECT_EQ(daTabela("fornecedores").size(), 1);
}

// Tests the object the screens use: it holds the current suggestion, filters its lines and writes
// changes to them. The helpers read the table directly, so a change that stayed only in memory
// would fail.
class SugestaoHolderTest : public SugestaoCompraTest {
 protected:
  // Builds a holder over the same database and loads the stored suggestion at once. Calling it
  // again in a test therefore shows what a newly opened screen would start with.
  std::unique_ptr<SugestaoCompraProvider> holder() {
    auto h = std::make_unique<SugestaoCompraProvider>(std::make_shared<SugestaoCompraService>(db(), outbox, relogio),
                                                      std::make_shared<SugestaoCompraRepository>(db(), outbox));
    h->carregarUltimaSugestao();
    return h;
  }
  // Built from the row alone, without the product or supplier tables, so only the columns of the
  // line itself can be checked on the result.
  SugestaoCompraItemModel lido(const QString& itemId) {
    return SugestaoCompraItemModel::fromMap(
        db()->rawQuery("SELECT * FROM sugestao_compra_itens WHERE id = ?", {itemId}).value(0));
  }
  // Needs a current suggestion with a line for the product; either one missing would be a null
  // dereference.
  QString idDe(const SugestaoCompraProvider& h, const QString& produtoId) {
    return linhaDe(*h.sugestaoAtual(), produtoId)->id;
  }
};

TEST_F(SugestaoHolderTest, GeneratesStoresFiltersAndWritesEachLineChange) {
  auto h = holder();
  // An empty database is an ordinary start: no suggestion, no error and an empty list.
  EXPECT_FALSE(h->sugestaoAtual());
  EXPECT_FALSE(h->erro());
  EXPECT_TRUE(h->itensFiltrados().isEmpty());
  fornecedor("f-a", "Alfa Ltda", QStringLiteral("Alfa Bebidas"));
  produto({"cafe", 0, 0, 120});
  {
    const auto preparo = preparoDoTeste();
    // The accented, lower-case description lets the search for "  CAFÉ " show that case, É
    // included, and outer spaces do not matter.
    db()->rawUpdate("UPDATE produtos SET descricao = 'café torrado' WHERE id = 'cafe'");
  }
  vinculo({"cafe", "f-a", 120, true});
  produto({"sal", 5, 10, 80});
  produto({"parado", 50, 0, 80});
  QSignalSpy mudou(h.get(), &AppStateHolder::changed);
  ASSERT_TRUE(h->gerarSugestao(QStringLiteral("u-1")));
  // The spy was created just before the call, so the two signals belong to this generation only.
  EXPECT_EQ(mudou.count(), 2);
  ASSERT_TRUE(h->sugestaoAtual());
  EXPECT_EQ(sugestoes().getUltimaSugestao()->id, h->sugestaoAtual()->id);
  // a new holder starts with the stored suggestion
  EXPECT_EQ(holder()->sugestaoAtual()->itens.size(), 3);

  h->definirBusca(QStringLiteral("  CAFÉ "));
  ASSERT_EQ(h->itensFiltrados().size(), 1);
  EXPECT_EQ(h->itensFiltrados().first().produtoId, QStringLiteral("cafe"));
  // This word is only in the supplier's trade name, so the search covers more than the product.
  h->definirBusca(QStringLiteral("bebidas"));
  EXPECT_EQ(h->itensFiltrados().size(), 1);
  h->definirBusca({});
  // An empty supplier means no filter, the same as std::nullopt, and does not select the lines
  // without a supplier.
  h->definirFiltroFornecedor(QString());
  EXPECT_EQ(h->itensFiltrados().size(), 3);
  h->definirFiltroFornecedor(QStringLiteral("f-a"));
  EXPECT_EQ(h->itensFiltrados().size(), 1);
  h->definirFiltroFornecedor(std::nullopt);
  // Narrows the list to parado, the one line in excess, so that the approval below can be seen to
  // act on it with its suggested quantity of 0.
  h->definirFiltroCriticidade(CriticidadeSugestao::kExcesso);
  ASSERT_EQ(h->itensFiltrados().size(), 1);

  // approving the filtered lines: a quantity of 0 becomes 1 at the unit cost, written
  const QString parado = idDe(*h, "parado");
  h->selecionarTodos(true);
  EXPECT_TRUE(lido(parado).aprovadoParaPedido);
  EXPECT_DOUBLE_EQ(lido(parado).quantidadeAprovada, 1);
  EXPECT_EQ(lido(parado).custoTotalCentavos, 80);
  h->definirFiltroCriticidade(CriticidadeSugestao::kTodos);
  // Now without a filter, so all three lines lose their approval. The quantity of 1 given to
  // parado stays; only the flag changes.
  h->selecionarTodos(false);
  EXPECT_FALSE(lido(parado).aprovadoParaPedido);
  EXPECT_DOUBLE_EQ(lido(parado).quantidadeAprovada, 1);
  EXPECT_EQ(h->sugestaoAtual()->totalAprovados(), 0);

  const QString sal = idDe(*h, "sal");
  fila.clear();
  // A positive quantity approves the line again and recalculates its cost: 2.5 x 80 = 200.
  h->atualizarQuantidadeItem(sal, 2.5);
  EXPECT_TRUE(lido(sal).aprovadoParaPedido);
  EXPECT_EQ(lido(sal).custoTotalCentavos, 200);
  h->toggleItemAprovado(idDe(*h, "cafe"), true);
  EXPECT_EQ(lido(idDe(*h, "cafe")).custoTotalCentavos, 120);
  // A quantity of 0 takes the approval away. This is the third change since the queue was emptied,
  // and each change queued one row.
  h->atualizarQuantidadeItem(parado, 0);
  EXPECT_FALSE(lido(parado).aprovadoParaPedido);
  EXPECT_EQ(daTabela("sugestao_compra_itens").size(), 3);
  // An id that is not in the suggestion is ignored and queues nothing.
  h->atualizarQuantidadeItem(QStringLiteral("nenhum"), 3);
  EXPECT_EQ(daTabela("sugestao_compra_itens").size(), 3);

  const int aprovados = h->sugestaoAtual()->totalAprovados();
  const QList<PedidoCompraModel> p = h->converterEmPedidos(QStringLiteral("u-1"), QStringLiteral("Ana"));
  // cafe goes to f-a, and sal, which has no supplier, to the placeholder's order. parado is not
  // approved and creates none.
  EXPECT_EQ(p.size(), 2);
  EXPECT_TRUE(h->sugestaoAtual()->isProcessada());
  // The conversion marks the suggestion as processed but leaves the approvals of its lines as they
  // were.
  EXPECT_EQ(h->sugestaoAtual()->totalAprovados(), aprovados);
  EXPECT_FALSE(h->erro());
  // once more without confirmation: refused, reported, nothing written
  EXPECT_THROW(h->converterEmPedidos(std::nullopt, std::nullopt), AppException);
  ASSERT_TRUE(h->erro());
  EXPECT_TRUE(h->erro()->startsWith(QStringLiteral("Erro ao converter sugestão em pedidos de compra: ")));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM pedidos_compra"), 2);
}

TEST_F(SugestaoHolderTest, AFailedGenerationOrConversionKeepsTheCurrentSuggestion) {
  produto({"p", 0, 0, 100});
  auto h = holder();
  ASSERT_TRUE(h->gerarSugestao(std::nullopt));
  const QString atual = h->sugestaoAtual()->id;
  // a settings value of the wrong kind fails the generation
  {
    const auto preparo = preparoDoTeste();
    db()->rawUpdate("UPDATE compra_configuracoes SET cobertura_dias_padrao = 'trinta'");
  }
  EXPECT_FALSE(h->gerarSugestao(std::nullopt));
  ASSERT_TRUE(h->erro());
  EXPECT_TRUE(h->erro()->startsWith(QStringLiteral("Erro ao gerar sugestão analítica de compras: ")));
  // The loading state must end on failure too, or a screen that follows it would go on waiting.
  EXPECT_FALSE(h->isLoading());
  EXPECT_EQ(h->sugestaoAtual()->id, atual);
  // The failed generation stored nothing; the one row is the suggestion made before.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sugestao_compra"), 1);

  {
    const auto preparo = preparoDoTeste();
    // Refuses all new orders, so the conversion fails while writing and not on its first checks.
    db()->execute("CREATE TRIGGER recusa BEFORE INSERT ON pedidos_compra BEGIN SELECT RAISE(ABORT, 'recusado'); END");
  }
  EXPECT_ANY_THROW(h->converterEmPedidos(std::nullopt, std::nullopt));
  // The copy in memory and the stored row must agree: neither is marked as processed, so the
  // conversion can be tried again.
  EXPECT_FALSE(h->sugestaoAtual()->isProcessada());
  EXPECT_EQ(status(atual), StatusSugestaoCompra::kGerada);
}

}  // namespace
