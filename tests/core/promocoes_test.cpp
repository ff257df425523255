/*
 * Tests promotion pricing from the stored codes up to the cached list the till side reads. The
 * model and resolver tests are plain function calls on values built by two small builders. The
 * repository and service tests run on the database of PrecosFixture and check rows, outbox entries
 * and audit rows with SQL. The service fixture extends the repository fixture, so a test can write
 * through repo_ without the service knowing and then see whether its cache notices. Time comes
 * from kAgora, passed as an argument or held by a manual clock, so periods and cache age don't
 * depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "models/promocao_model.h"
#include "precos_fixture.h"
#include "repositories/promocao_repository.h"
#include "services/pricing/price_resolver.h"
#include "services/pricing/promotion_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Fixed local noon from which the builders and tests derive their periods; moving it shifts both
// sides of a comparison together.
const QDateTime kAgora = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::LocalTime);

// Price and percentage are both optional, so a case can leave out the value its type needs or
// supply one it must ignore. By default the item applies from quantity 1 with no upper limit.
PromocaoItemModel itemPromo(const QString& produtoId, TipoPromocaoItem tipo, std::optional<qint64> preco,
                            std::optional<double> pct, double qmin = 1.0, std::optional<double> qmax = std::nullopt) {
  PromocaoItemModel i;
  i.produtoId = produtoId;
  i.tipoPromocao = tipo;
  i.precoPromocionalCentavos = preco;
  i.percentualDesconto = pct;
  i.quantidadeMinima = qmin;
  i.quantidadeMaxima = qmax;
  return i;
}

// The period runs from a day before to a day after kAgora, so an active promotion built here is
// live at kAgora unless the test changes its dates.
PromocaoModel promo(const QString& nome, int prioridade, QList<PromocaoItemModel> itens,
                    StatusPromocao status = StatusPromocao::active) {
  PromocaoModel p;
  p.nome = nome;
  p.prioridade = prioridade;
  p.status = status;
  p.dataInicio = kAgora.addDays(-1);
  p.dataFim = kAgora.addDays(1);
  p.itens = std::move(itens);
  return p;
}

TEST(PromocaoModelTest, CodesReadWithAliasesAndDefaults) {
  struct Caso {
    const char* codigo;
    StatusPromocao::Valor esperado;
  };
  // Case and surrounding spaces don't matter. PAUSADA, which matches no known status, and the
  // empty code both end as draft, so an unreadable status can't put a promotion on sale.
  for (const Caso& c : {Caso{" encerrada ", StatusPromocao::finished}, Caso{"Ativa", StatusPromocao::active},
                        Caso{"PROGRAMADA", StatusPromocao::scheduled}, Caso{"cancelada", StatusPromocao::canceled},
                        Caso{"INATIVA", StatusPromocao::inactive}, Caso{"RASCUNHO", StatusPromocao::draft},
                        Caso{"PAUSADA", StatusPromocao::draft}, Caso{"", StatusPromocao::draft}}) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(StatusPromocao::fromCode(QString::fromUtf8(c.codigo)), c.esperado);
  }
  EXPECT_EQ(TipoPromocaoItem::fromCode(" percent_discount"), TipoPromocaoItem::percentualDesconto);
  EXPECT_EQ(TipoPromocaoItem::fromCode("PERCENTUAL"), TipoPromocaoItem::percentualDesconto);
  // An unknown type falls back to fixed price. With no price stored, such an item leaves the base
  // price as it is, as the "fixed absent" case further down shows.
  EXPECT_EQ(TipoPromocaoItem::fromCode("DESCONTO"), TipoPromocaoItem::precoFixo);
  EXPECT_EQ(TipoPromocaoItem::fromCode(QString()), TipoPromocaoItem::precoFixo);

  // The map lacks a name, priority, version, uuid and period, so the checks below read the
  // defaults. The unknown status becomes draft even though ativo is 1.
  const PromocaoModel p = PromocaoModel::fromMap({{"id", "p1"}, {"status", "XYZ"}, {"ativo", 1}});
  EXPECT_EQ(p.nome, "Promoção");
  EXPECT_EQ(p.status, StatusPromocao::draft);
  EXPECT_EQ(p.prioridade, 50);
  EXPECT_EQ(p.version, 1);
  EXPECT_FALSE(p.aplicaTodasFiliais);  // true only for a stored 1
  EXPECT_FALSE(p.uuid.isEmpty());
  EXPECT_NE(p.uuid, p.id);
  // A missing period becomes seven days: 7 * 86400 = 604800 s, with 5 s of slack.
  EXPECT_NEAR(p.dataInicio.secsTo(p.dataFim), 7 * 86400, 5);
}

// Deletion, a cleared ativo, cancellation and draft decide the situation whatever the period says.
// Otherwise the dates decide and the stored status gives way: one stored as finished is active
// while its period is live.
TEST(PromocaoModelTest, SituationAtAnInstant) {
  struct Caso {
    const char* nome;
    StatusPromocao::Valor status;
    bool ativo;
    bool deletado;
    QDateTime instante;
    StatusPromocao::Valor esperado;
  };
  // Both bounds belong to the period: at fim the promotion is still active, and at fim plus one
  // second it is finished.
  const QDateTime ini = kAgora.addDays(-1), fim = kAgora.addDays(1);
  const Caso casos[] = {
      {"stored active, period over", StatusPromocao::active, true, false, fim.addSecs(1), StatusPromocao::finished},
      {"stored finished, period live", StatusPromocao::finished, true, false, kAgora, StatusPromocao::active},
      {"stored scheduled, before", StatusPromocao::scheduled, true, false, ini.addSecs(-1), StatusPromocao::scheduled},
      {"start inclusive", StatusPromocao::scheduled, true, false, ini, StatusPromocao::active},
      {"end inclusive", StatusPromocao::active, true, false, fim, StatusPromocao::active},
      {"not active flag", StatusPromocao::active, false, false, kAgora, StatusPromocao::inactive},
      {"soft-deleted", StatusPromocao::active, true, true, kAgora, StatusPromocao::inactive},
      {"cancelled", StatusPromocao::canceled, true, false, kAgora, StatusPromocao::canceled},
      {"draft", StatusPromocao::draft, true, false, kAgora, StatusPromocao::draft},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    PromocaoModel p = promo("x", 50, {}, c.status);
    p.dataInicio = ini;
    p.dataFim = fim;
    p.ativo = c.ativo;
    // ativo stays true in this case, so the deletion mark alone has to make the promotion
    // inactive.
    if (c.deletado) p.deletadoEm = kAgora;
    EXPECT_EQ(p.getSituacaoEm(c.instante), c.esperado);
  }
}

// The discount is rounded to whole centavos and then subtracted. For 999 at 15% it is 149.85,
// rounded to 150, which leaves 849. The one-centavo case fixes the order: 0.5 rounds up to a
// discount of 1 and a price of 0, whereas rounding the price would give 1. A saving doesn't go
// below zero, even when the fixed price is above the base.
TEST(PromocaoModelTest, FinalPriceOfAnItem) {
  struct Caso {
    const char* nome;
    TipoPromocaoItem::Valor tipo;
    std::optional<qint64> preco;
    std::optional<double> pct;
    qint64 base;
    qint64 final;
    qint64 economia;
  };
  const Caso casos[] = {
      {"fixed above base kept", TipoPromocaoItem::precoFixo, 1500, std::nullopt, 1000, 1500, 0},
      {"fixed zero", TipoPromocaoItem::precoFixo, 0, std::nullopt, 1000, 1000, 0},
      {"fixed absent", TipoPromocaoItem::precoFixo, std::nullopt, 30.0, 1000, 1000, 0},
      {"999 at 15% rounds the discount", TipoPromocaoItem::percentualDesconto, std::nullopt, 15.0, 999, 849, 150},
      {"1 centavo at 50%", TipoPromocaoItem::percentualDesconto, std::nullopt, 50.0, 1, 0, 1},
      {"100%", TipoPromocaoItem::percentualDesconto, std::nullopt, 100.0, 1000, 0, 1000},
      {"150% floors at zero", TipoPromocaoItem::percentualDesconto, std::nullopt, 150.0, 1000, 0, 1000},
      {"negative percentage", TipoPromocaoItem::percentualDesconto, 500, -5.0, 1000, 1000, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const PromocaoItemModel i = itemPromo("x", c.tipo, c.preco, c.pct);
    EXPECT_EQ(i.calcularPrecoFinal(c.base), c.final);
    EXPECT_EQ(i.calcularEconomiaPorUnidade(c.base), c.economia);
  }
}

TEST(PromocaoModelTest, RowsRoundTripWithoutProductFields) {
  // The last four keys belong to the product, not to the item's own row. fromMap accepts them from
  // a joined query, but toMap must leave them out.
  const PromocaoItemModel i = PromocaoItemModel::fromMap({{"id", "i1"},
                                                          {"promocao_id", "p1"},
                                                          {"produto_id", "x"},
                                                          {"tipo_promocao", "PERCENT_DISCOUNT"},
                                                          {"percentual_desconto", 10.0},
                                                          {"codigo_interno", "C9"},
                                                          {"descricao", "Arroz"},
                                                          {"preco_venda_centavos", 1999},
                                                          {"foto_path", "/f.jpg"}});
  EXPECT_EQ(i.produtoCodigo, "C9");
  EXPECT_EQ(i.produtoDescricao, "Arroz");
  EXPECT_EQ(i.precoVendaCentavos, 1999);
  EXPECT_EQ(i.produtoFotoPath, "/f.jpg");
  EXPECT_EQ(i.quantidadeMinima, 1.0);
  const QVariantMap m = i.toMap();
  // The exact count catches a product field slipping into the row, and it has to change along with
  // the columns the item writes.
  EXPECT_EQ(m.size(), 17);
  EXPECT_FALSE(m.contains("descricao"));
  // The alias read above is written back as the standard code, so saving a row normalises it.
  EXPECT_EQ(m.value("tipo_promocao"), "PERCENTUAL_DESCONTO");

  // Changing the price keeps the id, so the copy still stands for the same row, and the percentage
  // stays beside the new price.
  const PromocaoItemModel c = i.copyWith(std::nullopt, 700);
  EXPECT_EQ(c.percentualDesconto, 10.0);
  EXPECT_EQ(c.precoPromocionalCentavos, 700);
  EXPECT_EQ(c.id, i.id);

  PromocaoModel p = promo("Semana", 70, {});
  // Setting the deletion date sends an optional date through the round trip as well.
  p.deletadoEm = kAgora;
  const QVariantMap pm = p.toMap();
  EXPECT_EQ(pm.size(), 19);
  const PromocaoModel volta = PromocaoModel::fromMap(pm);
  // Comparing the two maps covers the 19 written fields at once, including any that the reader
  // would drop.
  EXPECT_EQ(volta.toMap(), pm);
  EXPECT_EQ(volta.dataInicio, p.dataInicio);
}

// ---- price resolution ------------------------------------------------------------------

ProdutoModel produtoDe(qint64 preco, std::optional<qint64> atacado = std::nullopt,
                       std::optional<double> qtdAtacado = std::nullopt) {
  // The last argument, "prod", is the id that promotion items must name to match this product; an
  // item for "outro" leaves its price alone.
  ProdutoModel p("1", "Produto", 0, preco, "prod");
  p.precoAtacadoCentavos = atacado;
  p.quantidadeAtacado = qtdAtacado;
  return p;
}

TEST(PriceResolverTest, TableOfCases) {
  // On a base of 1000 this takes off 200 and gives 800, the figure the wholesale prices below are
  // set against.
  const auto pct20 = promo("Vinte", 50, {itemPromo("prod", TipoPromocaoItem::percentualDesconto, {}, 20.0)});
  struct Caso {
    const char* nome;
    ProdutoModel produto;
    QList<PromocaoModel> promos;
    double qtd;
    qint64 final;
    bool promocao;
    bool atacado;
    qint64 economia;
    double pct;
  };
  // Promotion and wholesale don't add up: the lower price wins, and a tie at 800 goes to the
  // promotion. Wholesale counts when its price is above zero and below the normal one and the
  // quantity reaches the minimum, so 5.999 of 6 still pays 1000.
  const Caso casos[] = {
      {"percentage promotion", produtoDe(1000), {pct20}, 1, 800, true, false, 200, 20.0},
      {"promotion beats wholesale 850", produtoDe(1000, 850, 6), {pct20}, 6, 800, true, false, 200, 20.0},
      {"wholesale 750 beats promotion", produtoDe(1000, 750, 6), {pct20}, 6, 750, false, true, 250, 25.0},
      {"tie goes to the promotion", produtoDe(1000, 800, 6), {pct20}, 6, 800, true, false, 200, 20.0},
      {"just under the wholesale minimum", produtoDe(1000, 750, 6), {}, 5.999, 1000, false, false, 0, 0.0},
      {"wholesale at its minimum", produtoDe(1000, 750, 6), {}, 6, 750, false, true, 250, 25.0},
      {"wholesale equal to price", produtoDe(1000, 1000, 1), {}, 10, 1000, false, false, 0, 0.0},
      {"wholesale zero", produtoDe(1000, 0, 1), {}, 10, 1000, false, false, 0, 0.0},
      {"no promotions", produtoDe(1000), {}, 1, 1000, false, false, 0, 0.0},
      {"999 at 15%",
       produtoDe(999),
       {promo("15", 50, {itemPromo("prod", TipoPromocaoItem::percentualDesconto, {}, 15.0)})},
       1,
       849,
       true,
       false,
       150,
       150.0 / 999.0 * 100.0},
      {"1 centavo at 50%",
       produtoDe(1),
       {promo("50", 50, {itemPromo("prod", TipoPromocaoItem::percentualDesconto, {}, 50.0)})},
       1,
       0,
       true,
       false,
       1,
       100.0},
      {"other product's item",
       produtoDe(1000),
       {promo("x", 50, {itemPromo("outro", TipoPromocaoItem::precoFixo, 1, {})})},
       1,
       1000,
       false,
       false,
       0,
       0.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = PriceResolver::resolve(c.produto, c.promos, c.qtd, kAgora);
    EXPECT_EQ(r.precoBaseCentavos, c.produto.precoVendaCentavos);
    EXPECT_EQ(r.precoFinalCentavos, c.final);
    EXPECT_EQ(r.isPromocao, c.promocao);
    EXPECT_EQ(r.isAtacado, c.atacado);
    EXPECT_EQ(r.economiaCentavos, c.economia);
    // The percentage comes from the rounded saving, not from the rate on the item: 150 out of 999
    // is about 15.015, not 15.
    EXPECT_DOUBLE_EQ(r.percentualEconomia, c.pct);
    // The promotion id is filled in exactly when the promotion sets the price. When wholesale
    // wins, the result must not credit the promotion that lost.
    EXPECT_EQ(r.promocaoId.has_value(), c.promocao);
  }
}

TEST(PriceResolverTest, ChoosingAmongCandidates) {
  const ProdutoModel p = produtoDe(1000);
  // priority over percentage
  auto baixa = promo("Baixa", 50, {itemPromo("prod", TipoPromocaoItem::percentualDesconto, {}, 10.0)});
  // Its 5% gives 950 and the other's 10% would give 900, so a choice by lowest price would fail
  // here.
  auto alta = promo("Alta", 80, {itemPromo("prod", TipoPromocaoItem::percentualDesconto, {}, 5.0)});
  auto r = PriceResolver::resolve(p, {baixa, alta}, 1, kAgora);
  EXPECT_EQ(r.promocaoNome, "Alta");
  EXPECT_EQ(r.precoFinalCentavos, 950);
  EXPECT_EQ(r.promocaoItemId, alta.itens[0].id);
  EXPECT_EQ(r.tipoPromocao, TipoPromocaoItem::percentualDesconto);
  EXPECT_EQ(r.promocaoFim, alta.dataFim);

  // equal priority and saving: the earlier one
  auto antiga = promo("Antiga", 50, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {})});
  auto nova = promo("Nova", 50, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {})});
  // The creation date breaks the tie. The newer promotion is passed first below, so taking the
  // first in the list would give the wrong name.
  antiga.criadoEm = kAgora.addDays(-10);
  nova.criadoEm = kAgora.addDays(-5);
  EXPECT_EQ(PriceResolver::resolve(p, {nova, antiga}, 1, kAgora).promocaoNome, "Antiga");

  // the top candidate costs more than the price: plain, or wholesale when it applies
  auto cara = promo("Cara", 90, {itemPromo("prod", TipoPromocaoItem::precoFixo, 1500, {})});
  // At 900 this one would lower the price, but its priority of 10 loses to 90. The resolver picks
  // one candidate and doesn't go on to the next when that one fails to beat the price.
  auto barata = promo("Barata", 10, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {})});
  r = PriceResolver::resolve(p, {barata, cara}, 1, kAgora);
  EXPECT_FALSE(r.isPromocao);
  EXPECT_EQ(r.precoFinalCentavos, 1000);
  r = PriceResolver::resolve(produtoDe(1000, 950, 1), {barata, cara}, 1, kAgora);
  EXPECT_TRUE(r.isAtacado);
  EXPECT_EQ(r.precoFinalCentavos, 950);
}

TEST(PriceResolverTest, QuantityBoundsStoresAndSituation) {
  const ProdutoModel p = produtoDe(1000);
  const auto faixa = promo("Faixa", 50, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {}, 3, 10)});
  // Both quantity bounds are inclusive: 3 and 10 get the promotion, 2.99 and 10.01 don't.
  for (const auto& [qtd, aplica] : {std::pair{3.0, true}, {10.0, true}, {2.99, false}, {10.01, false}}) {
    SCOPED_TRACE(qtd);
    EXPECT_EQ(PriceResolver::resolve(p, {faixa}, qtd, kAgora).isPromocao, aplica);
  }

  auto lojaB = promo("Loja B", 50, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {})});
  lojaB.aplicaTodasFiliais = false;
  lojaB.filialIds = {"B"};
  EXPECT_FALSE(PriceResolver::resolve(p, {lojaB}, 1, kAgora, "A").isPromocao);
  EXPECT_TRUE(PriceResolver::resolve(p, {lojaB}, 1, kAgora, "B").isPromocao);
  // With no store given, the store restriction isn't applied, so a caller that forgets the store
  // gets prices meant for B.
  EXPECT_TRUE(PriceResolver::resolve(p, {lojaB}, 1, kAgora).isPromocao);
  // A restricted promotion with an empty store list applies to no store; empty doesn't mean
  // everywhere.
  lojaB.filialIds.clear();
  EXPECT_FALSE(PriceResolver::resolve(p, {lojaB}, 1, kAgora, "B").isPromocao);

  // Stored as active but starting tomorrow, it must not set a price until the instant passed in
  // reaches its start.
  auto futura = promo("Futura", 50, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {})});
  futura.dataInicio = kAgora.addDays(1);
  futura.dataFim = kAgora.addDays(2);
  EXPECT_FALSE(PriceResolver::resolve(p, {futura}, 1, kAgora).isPromocao);
  EXPECT_TRUE(PriceResolver::resolve(p, {futura}, 1, kAgora.addDays(1)).isPromocao);

  auto removido = promo("Removido", 50, {itemPromo("prod", TipoPromocaoItem::precoFixo, 900, {})});
  // The promotion itself is still live; a deleted item has to be skipped on its own mark.
  removido.itens[0].deletadoEm = kAgora;
  EXPECT_FALSE(PriceResolver::resolve(p, {removido}, 1, kAgora).isPromocao);
}

// ---- repository -------------------------------------------------------------------------

class PromocaoRepositoryTest : public PrecosFixture {
 protected:
  // a test of the repository itself: its writes are the subject (the service's test lets it go)
  std::optional<EscopoDeOperacao> preparo_{preparoDoTeste()};
  // The base runs first because db_ and port_ come from it. The clock must exist before the
  // repository, which receives a raw pointer to it. The products and stores are the ones the saved
  // items and store links refer to.
  void SetUp() override {
    PrecosFixture::SetUp();
    clock_ = std::make_unique<ManualClock>(kAgora.toUTC());
    repo_ = std::make_unique<PromocaoRepository>(db_, *port_, clock_.get());
    produto("a", "Arroz", 1000);
    produto("b", "Feijão", 800);
    filial("A");
    filial("B");
  }

  // Built without items because salvar takes the items and stores as separate arguments.
  PromocaoModel nova(const QString& nome, int prioridade = 50, StatusPromocao status = StatusPromocao::active) {
    return promo(nome, prioridade, {}, status);
  }

  // Declared before repo_ so that it is destroyed after it; the repository holds a plain pointer
  // to this clock.
  std::unique_ptr<ManualClock> clock_;
  std::unique_ptr<PromocaoRepository> repo_;
};

TEST_F(PromocaoRepositoryTest, SaveWritesRowsVersionAuditAndOutboxTogether) {
  PromocaoModel p = nova("Semana do arroz");
  const auto ia = itemPromo("a", TipoPromocaoItem::precoFixo, 900, {});
  const auto ib = itemPromo("b", TipoPromocaoItem::percentualDesconto, {}, 10.0);
  p.aplicaTodasFiliais = false;
  const PromocaoModel salva = repo_->salvar(p, {"A"}, {ia, ib}, "Maria");
  EXPECT_EQ(salva.version, 1);
  EXPECT_EQ(salva.criadoPor, "Maria");
  EXPECT_EQ(salva.filialIds, QStringList{"A"});
  ASSERT_EQ(salva.itens.size(), 2);
  EXPECT_EQ(salva.itens[0].produtoDescricao, "Arroz");
  // Outbox entries name the row by its uuid, not by its id.
  EXPECT_EQ(outbox("promocoes"), QStringList{"INSERT " + p.uuid});
  // the rows carry the identity their outbox entries name
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocoes WHERE id = ? AND sync_id = ?", {salva.id, p.uuid}), 1);
  // An item's sync_id is its uuid, or its id when the uuid is null or empty.
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM promocao_itens WHERE promocao_id = ? AND sync_id = COALESCE(NULLIF(uuid, ''), id)",
             {salva.id}),
      2);
  EXPECT_EQ(outbox("promocao_itens").size(), 2);
  EXPECT_EQ(outbox("promocao_filiais").size(), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'PROMOCAO_CRIADA'"), 1);

  const QString criadoItemA =
      db_->rawQuery("SELECT criado_em FROM promocao_itens WHERE id = ?", {ia.id}).first().value("criado_em").toString();
  // An hour passes so that a creation date rewritten by the second save would differ from the one
  // read above.
  clock_->advanceSecs(3600);
  // Emptied so that the outbox checks below see just the entries of the second save.
  db_->execute("DELETE FROM sync_outbox");
  // drop b, keep a unchanged, all stores now
  PromocaoModel edit = salva;
  edit.aplicaTodasFiliais = true;
  edit.version = 1;                // a stale copy still gets the next version
  edit.uuid = "outra-identidade";  // and never moves the row's sync identity
  edit.criadoEm = kAgora.addYears(-1);
  // The item list passed is the complete new one: b is missing from it and so gets removed. Store
  // A is passed too, but the promotion now covers all stores, so the link goes away.
  const PromocaoModel depois = repo_->salvar(edit, {"A"}, {salva.itens[0]}, "João");
  EXPECT_EQ(depois.version, 2);
  // Author, creation date and uuid come from the stored row, not from the edited copy or from the
  // user who saves now.
  EXPECT_EQ(depois.criadoPor, "Maria");
  EXPECT_EQ(depois.criadoEm, salva.criadoEm);
  EXPECT_EQ(depois.uuid, p.uuid);
  ASSERT_EQ(depois.itens.size(), 1);
  EXPECT_EQ(depois.itens[0].id, ia.id);
  EXPECT_EQ(db_->rawQuery("SELECT criado_em FROM promocao_itens WHERE id = ?", {ia.id}).first().value("criado_em"),
            criadoItemA);
  // A removed item stays in the table with its reason, user and time, so it can still be looked
  // up.
  const DbRow removido = db_->rawQuery("SELECT * FROM promocao_itens WHERE id = ?", {ib.id}).first();
  EXPECT_EQ(removido.value("motivo_delecao"), "Removido da promoção pelo operador");
  EXPECT_EQ(removido.value("deletado_por"), "João");
  EXPECT_FALSE(removido.value("deletado_em").isNull());
  // The store link is really deleted from the table, unlike the item, and its removal still
  // reaches the outbox below.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_filiais"), 0);
  EXPECT_EQ(outbox("promocoes"), QStringList{"UPDATE " + p.uuid});
  // Item a didn't change but is queued as an UPDATE all the same.
  EXPECT_EQ(outbox("promocao_itens"), (QStringList{"DELETE " + ib.uuid, "UPDATE " + ia.uuid}));
  EXPECT_EQ(outbox("promocao_filiais").size(), 1);
  EXPECT_TRUE(outbox("promocao_filiais")[0].startsWith("DELETE "));

  // an item id that was removed earlier comes back as a new row, not a key clash
  const PromocaoModel volta = repo_->salvar(depois, {}, {depois.itens[0], ib}, "João");
  ASSERT_EQ(volta.itens.size(), 2);
  // The three rows are a, the removed b and the new row that stands for b.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_itens"), 3);
}

TEST_F(PromocaoRepositoryTest, AFailedSaveLeavesNothing) {
  PromocaoModel p = nova("Quebrada");
  // The valid item is listed before the one with the missing product, so a save without a rollback
  // could leave it behind together with the promotion.
  const auto bom = itemPromo("a", TipoPromocaoItem::precoFixo, 900, {});
  const auto semProduto = itemPromo("nao-existe", TipoPromocaoItem::precoFixo, 900, {});
  EXPECT_ANY_THROW(repo_->salvar(p, {}, {bom, semProduto}, "Maria"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocoes"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_itens"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), 0);
}

TEST_F(PromocaoRepositoryTest, LiveListByStoreAndSituation) {
  auto todas = nova("Todas", 10);
  repo_->salvar(todas, {}, {itemPromo("a", TipoPromocaoItem::precoFixo, 900, {})}, "x");
  auto soB = nova("Só B", 90);
  soB.aplicaTodasFiliais = false;
  repo_->salvar(soB, {"B"}, {itemPromo("a", TipoPromocaoItem::precoFixo, 800, {})}, "x");
  // Stored as scheduled with a period that is already running: the live list goes by the dates and
  // must include it.
  auto agendada = nova("Agendada com período vivo", 50, StatusPromocao::scheduled);
  repo_->salvar(agendada, {}, {}, "x");
  auto rascunho = nova("Rascunho", 50, StatusPromocao::draft);
  repo_->salvar(rascunho, {}, {}, "x");
  auto futura = nova("Futura");
  futura.dataInicio = kAgora.addDays(2);
  futura.dataFim = kAgora.addDays(3);
  repo_->salvar(futura, {}, {}, "x");

  // Keeps the order of the list, because the comparisons below check the order as well as the
  // content.
  auto nomes = [](const QList<PromocaoModel>& l) {
    QStringList n;
    for (const auto& p : l) n << p.nome;
    return n;
  };
  EXPECT_EQ(nomes(repo_->listarVigentes(kAgora, "A")), (QStringList{"Agendada com período vivo", "Todas"}));
  // Highest priority first: 90, 50, 10. The draft and the future promotion are left out.
  EXPECT_EQ(nomes(repo_->listarVigentes(kAgora, "B")), (QStringList{"Só B", "Agendada com período vivo", "Todas"}));
  const auto semLoja = repo_->listarVigentes(kAgora);
  ASSERT_EQ(semLoja.size(), 3);
  EXPECT_EQ(semLoja[0].filialIds, QStringList{"B"});
  EXPECT_TRUE(semLoja[2].filialIds.isEmpty());
  // Two days on, the earlier periods have ended, and the future one counts from the very instant
  // it starts.
  EXPECT_EQ(nomes(repo_->listarVigentes(kAgora.addDays(2))), QStringList{"Futura"});

  // an item whose product is gone disappears
  db_->execute("PRAGMA foreign_keys = OFF");
  db_->execute("DELETE FROM produtos WHERE id = 'a'");
  // The first entry for store B is "Só B". The promotion stays in the list and loses just its
  // item.
  EXPECT_TRUE(repo_->listarVigentes(kAgora, "B")[0].itens.isEmpty());

  EXPECT_EQ(repo_->buscarPromocaoAtivaParaProduto("b"), std::nullopt);
}

TEST_F(PromocaoRepositoryTest, ListingConflictsAndProductLookup) {
  auto ativa = nova("Ativa mas vencida");
  ativa.dataInicio = kAgora.addDays(-10);
  ativa.dataFim = kAgora.addDays(-2);
  repo_->salvar(ativa, {}, {itemPromo("a", TipoPromocaoItem::precoFixo, 900, {})}, "x");
  auto viva = nova("Viva 100%");
  repo_->salvar(viva, {}, {itemPromo("b", TipoPromocaoItem::precoFixo, 700, {})}, "x");
  auto rascunho = nova("Rascunho", 50, StatusPromocao::draft);
  repo_->salvar(rascunho, {}, {itemPromo("a", TipoPromocaoItem::precoFixo, 900, {})}, "x");

  // The filter goes by the situation, not just the stored status: this promotion is stored as
  // active, but its period ended two days ago.
  EXPECT_EQ(repo_->listarTodas("finished").size(), 1);
  EXPECT_EQ(repo_->listarTodas("finished")[0].nome, "Ativa mas vencida");
  EXPECT_EQ(repo_->listarTodas("ACTIVE").size(), 2);  // stored active, or live now
  EXPECT_EQ(repo_->listarTodas("TODAS").size(), 3);
  EXPECT_EQ(repo_->listarTodas("", "100%").size(), 1);  // the percent sign is literal
  // As a LIKE wildcard the underscore would match the middle of "100" and find "Viva 100%"; it has
  // to be taken literally.
  EXPECT_TRUE(repo_->listarTodas("", "1_0").isEmpty());

  // Without products there is nothing to clash. These calls pass the later date first.
  EXPECT_TRUE(repo_->verificarConflitos(kAgora.addDays(5), kAgora.addDays(-5), {}, {}).isEmpty());
  // The promotion that ended two days ago counts because its period overlaps the range asked
  // about; it needn't be live today.
  const auto conflitos = repo_->verificarConflitos(kAgora.addDays(5), kAgora.addDays(-5), {}, {"a"});
  ASSERT_EQ(conflitos.size(), 2);  // the draft counts
  EXPECT_EQ(conflitos[0].value("produto_nome"), "Arroz");
  // Passing a promotion's own id leaves it out, so a promotion being edited doesn't conflict with
  // itself.
  EXPECT_EQ(repo_->verificarConflitos(kAgora.addDays(5), kAgora.addDays(-5), rascunho.id, {"a"}).size(), 1);

  ASSERT_TRUE(repo_->buscarPromocaoAtivaParaProduto("b").has_value());
  EXPECT_EQ(repo_->buscarPromocaoAtivaParaProduto("b")->nome, "Viva 100%");
}

TEST_F(PromocaoRepositoryTest, CancelAndArchiveAreTransactionsWithOutbox) {
  // An unknown id returns false and must leave neither an audit row nor an outbox entry.
  EXPECT_FALSE(repo_->alterarStatus("nada", "x"));
  EXPECT_FALSE(repo_->softDelete("nada", "motivo", "x"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), 0);

  auto p = nova("Cancelar");
  p.aplicaTodasFiliais = false;
  p = repo_->salvar(p, {"A"}, {itemPromo("a", TipoPromocaoItem::precoFixo, 900, {})}, "x");
  db_->execute("DELETE FROM sync_outbox");
  // No status is passed: this call cancels. It also clears ativo, raises the version and is sent
  // as an UPDATE, since the row lives on.
  ASSERT_TRUE(repo_->alterarStatus(p.id, "Ana"));
  auto lida = repo_->obterPorId(p.id);
  EXPECT_EQ(lida->status, StatusPromocao::canceled);
  EXPECT_FALSE(lida->ativo);
  EXPECT_EQ(lida->version, 2);
  EXPECT_EQ(outbox("promocoes"), QStringList{"UPDATE " + p.uuid});

  ASSERT_TRUE(repo_->softDelete(p.id, "Encerrada por engano", "Ana"));
  lida = repo_->obterPorId(p.id);  // archived ones are still found
  ASSERT_TRUE(lida.has_value());
  EXPECT_EQ(lida->status, StatusPromocao::inactive);
  EXPECT_EQ(lida->motivoDelecao, "Encerrada por engano");
  EXPECT_TRUE(lida->itens.isEmpty());
  EXPECT_TRUE(lida->filialIds.isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_itens WHERE deletado_em IS NULL"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_filiais WHERE deletado_em IS NULL"), 0);
  // The outbox wasn't emptied after the cancellation, so the DELETE has taken the place of the
  // waiting UPDATE for the same row.
  EXPECT_EQ(outbox("promocoes"), QStringList{"DELETE " + p.uuid});
  // Even the unfiltered listing leaves archived promotions out; obterPorId still finds them.
  EXPECT_TRUE(repo_->listarTodas("TODAS").isEmpty());
}

// ---- current promotions -------------------------------------------------------------------

class PromotionServiceTest : public PromocaoRepositoryTest {
 protected:
  // The base creates the clock and repository used here and must run first. The service shares
  // that clock, so moving it ages the cache. The seed promotion is saved while preparo_ is still
  // held, before its release at the end.
  void SetUp() override {
    PromocaoRepositoryTest::SetUp();
    service_ = std::make_unique<PromotionService>(db_, *port_, clock_.get());
    auto p = nova("Arroz");
    p.dataInicio = kAgora.addDays(-30);
    p.dataFim = kAgora.addDays(30);
    repo_->salvar(p, {}, {itemPromo("a", TipoPromocaoItem::precoFixo, 900, {})}, "x");
    preparo_.reset();  // the service under test asks its own right
  }
  // a promotion written behind the service's back
  void outraPromocao(const QString& nome) {
    auto p = nova(nome);
    p.dataInicio = kAgora.addDays(-30);
    p.dataFim = kAgora.addDays(30);
    // Held until this function returns, so it doesn't cover the service calls that follow. Saving
    // through repo_ neither clears the service's cache nor emits changed.
    const auto preparo = preparoDoTeste();
    repo_->salvar(p, {}, {}, "x");
  }
  // Belongs to the derived fixture, so it is destroyed before the clock it points to.
  std::unique_ptr<PromotionService> service_;
};

TEST_F(PromotionServiceTest, CacheLivesThirtySecondsForOneStore) {
  EXPECT_EQ(service_->getPromocoesVigentes("A").size(), 1);
  outraPromocao("Nova");
  clock_->advanceSecs(29);
  EXPECT_EQ(service_->getPromocoesVigentes("A").size(), 1);  // cached
  // 29 + 1 = 30 s: the list expires on reaching 30 s, not after passing it.
  clock_->advanceSecs(1);
  EXPECT_EQ(service_->getPromocoesVigentes("A").size(), 2);  // 30 s: read again

  outraPromocao("Outra");
  EXPECT_EQ(service_->getPromocoesVigentes("B").size(), 3);  // another store reads again
  outraPromocao("Mais uma");
  // "Mais uma" is in the database but not here, which shows that the list for B is now the cached
  // one.
  EXPECT_EQ(service_->getPromocoesVigentes("B").size(), 3);

  int avisos = 0;
  QObject::connect(service_.get(), &PromotionService::changed, [&] { ++avisos; });
  auto p = nova("Pela tela");
  service_->salvarPromocao(p, {}, {}, "x");
  EXPECT_EQ(avisos, 1);
  // The clock hasn't moved, so the save itself dropped the cache. The five are the seed, the three
  // written behind the service and this one.
  EXPECT_EQ(service_->getPromocoesVigentes("B").size(), 5);

  // Nothing was deleted, so no signal goes out.
  EXPECT_FALSE(service_->excluirPromocao("nada", "m", "x"));
  EXPECT_EQ(avisos, 1);
  EXPECT_TRUE(service_->excluirPromocao(p.id, "m", "x"));
  EXPECT_EQ(avisos, 2);
  EXPECT_EQ(service_->getPromocoesVigentes("B").size(), 4);
}

TEST_F(PromotionServiceTest, AFailedReadFallsBackOnlyToTheSameStore) {
  EXPECT_EQ(service_->getPromocoesVigentes("A").size(), 1);
  {
    const auto estrutura = estruturaDoTeste();
    // Renaming the table makes later reads of the promotions fail while the connection stays open.
    db_->execute("ALTER TABLE promocoes RENAME TO promocoes_fora");
  }
  // Past the 30 s limit, so the service has to try a new read and meet the failure instead of
  // answering from a fresh cache.
  clock_->advanceSecs(60);
  EXPECT_EQ(service_->getPromocoesVigentes("A").size(), 1);    // the same store's last list
  EXPECT_TRUE(service_->getPromocoesVigentes("B").isEmpty());  // never another store's
  // Invalidating also discards the list kept for failures, so store A now gets an empty list.
  service_->invalidarCache();
  EXPECT_TRUE(service_->getPromocoesVigentes("A").isEmpty());
}

}  // namespace
