// The arithmetic of the promotion screens and of the label import, and the look-up lists
// of the label selection read from a real SQLite file.
#include "services/pricing/promocao_edicao.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "services/labels/etiqueta_selecao_auxiliares.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// The generated id is replaced by a short fixed one, so that names and expectations can be written
// out. The cost is 100 throughout; only the sale price varies.
ProdutoModel produtoEdicao(const QString& id, qint64 preco) {
  ProdutoModel p(QStringLiteral("C") + id, QStringLiteral("Produto ") + id, 100, preco);
  p.id = id;
  return p;
}

// Leaves the product id unset, which the contemProduto checks below rely on. Either price or
// percentage may be empty, to test which of them decides.
PromocaoItemModel itemEdicao(qint64 base, std::optional<qint64> fixo, std::optional<double> pct,
                             TipoPromocaoItem tipo = TipoPromocaoItem::precoFixo) {
  PromocaoItemModel i;
  i.precoVendaCentavos = base;
  i.precoPromocionalCentavos = fixo;
  i.percentualDesconto = pct;
  i.tipoPromocao = tipo;
  return i;
}

TEST(PromocaoEdicao, NewItemsAndCategoryImportRoundTheFinalPrice) {
  // A new item starts with a 10 % discount stored as a fixed price: 1000 becomes 900, a saving of
  // 100 per unit.
  const PromocaoItemModel novo = PromocaoEdicao::itemParaProduto(produtoEdicao("p1", 1000), QStringLiteral("promo"));
  EXPECT_EQ(novo.precoPromocionalCentavos, 900);
  EXPECT_EQ(novo.calcularPrecoFinal(1000), 900);
  EXPECT_EQ(novo.calcularEconomiaPorUnidade(1000), 100);
  EXPECT_EQ(novo.promocaoId, QStringLiteral("promo"));
  EXPECT_EQ(novo.quantidadeMinima, 1.0);

  // R$ 9,99 at 25 %: 749.25 -> 749, with the percentage kept beside it
  const PromocaoItemModel lote = PromocaoEdicao::itemDeCategoria(produtoEdicao("p2", 999), 25, {});
  EXPECT_EQ(lote.precoPromocionalCentavos, 749);
  EXPECT_EQ(lote.percentualDesconto, 25.0);
  EXPECT_EQ(lote.tipoPromocao, TipoPromocaoItem::precoFixo);
  // 100 % gives a price of 0, and the final price stays the base
  const PromocaoItemModel tudo = PromocaoEdicao::itemDeCategoria(produtoEdicao("p3", 500), 100, {});
  EXPECT_EQ(tudo.precoPromocionalCentavos, 0);
  EXPECT_EQ(tudo.calcularPrecoFinal(500), 500);
  // halves away from zero: 5 at 10 % is 4.5 -> 5
  EXPECT_EQ(PromocaoEdicao::precoComDesconto(5, 10), 5);
}

TEST(PromocaoEdicao, APromotionForOneProductIsAWeekLongAndUsesTheProductsOwnPromotionalPrice) {
  // The odd minutes and seconds are there to show that the start is taken exactly as given, not
  // rounded to the minute.
  const QDateTime agora(QDate(2026, 3, 10), QTime(14, 37, 12));
  ProdutoModel p = produtoEdicao("p1", 2000);
  PromocaoModel sem = PromocaoEdicao::promocaoParaProduto(p, agora);
  EXPECT_EQ(sem.nome, QStringLiteral("Promoção — Produto p1"));
  EXPECT_EQ(sem.dataInicio, agora);
  EXPECT_EQ(sem.dataFim, agora.addDays(7));
  EXPECT_EQ(sem.status, StatusPromocao::active);
  EXPECT_EQ(sem.prioridade, 50);
  EXPECT_TRUE(sem.aplicaTodasFiliais);
  EXPECT_FALSE(sem.id.isEmpty());
  ASSERT_EQ(sem.itens.size(), 1);
  // The product has no promotional price of its own, so the 10 % default applies: 2000 becomes
  // 1800.
  EXPECT_EQ(sem.itens.first().precoPromocionalCentavos, 1800);
  // Once the product has its own promotional price, that one is proposed instead of the default.
  p.precoPromocionalCentavos = 1490;
  EXPECT_EQ(PromocaoEdicao::promocaoParaProduto(p, agora).itens.first().precoPromocionalCentavos, 1490);
}

TEST(PromocaoEdicao, AverageSavingCountsItemsWithoutSavingInTheDivisor) {
  // The second item is dearer than its base. It saves 0, not -500, yet still counts as one of the
  // three. The exact mean of 50.33 becomes 50.
  QList<PromocaoItemModel> itens{itemEdicao(1000, 900, {}), itemEdicao(1000, 1500, {}), itemEdicao(1000, 949, {})};
  EXPECT_EQ(PromocaoEdicao::economiaMedia(itens), 50);  // (100 + 0 + 51) / 3
  PromocaoItemModel removido = itemEdicao(1000, 1, {});
  // Marks the item as deleted. It would save 999 and lift the mean to about 287 if it were
  // counted, so an unchanged 50 proves that it is left out.
  removido.deletadoEm = QDateTime::currentDateTimeUtc();
  itens.append(removido);
  EXPECT_EQ(PromocaoEdicao::economiaMedia(itens), 50);
  EXPECT_EQ(PromocaoEdicao::economiaMedia({}), 0);
  // These items have no product id, so the search for an empty id finds the live one. The deleted
  // one does not match, which allows a removed product to be added again.
  EXPECT_TRUE(PromocaoEdicao::contemProduto({itemEdicao(1, 1, {})}, QString()));
  EXPECT_FALSE(PromocaoEdicao::contemProduto({removido}, QString()));
}

TEST(PromocaoEdicao, PriorityLabelsAndFiguresFollowTheSituationNow) {
  // Values on both sides of each threshold: 100 and above is "Alta", 50 to 99 is "Normal", and
  // lower values are "Baixa".
  const struct {
    int prioridade;
    const char* rotulo;
  } casos[] = {{100, "Alta"}, {150, "Alta"}, {99, "Normal"}, {50, "Normal"}, {49, "Baixa"}, {10, "Baixa"}};
  for (const auto& c : casos)
    EXPECT_EQ(PromocaoEdicao::rotuloPrioridade(c.prioridade), QString::fromUtf8(c.rotulo)) << c.prioridade;

  // With no promotions the share is 0 and nothing is divided by the empty total.
  EXPECT_EQ(PromocaoEdicao::totais({}, QDateTime::currentDateTime()).percentualAtivas, 0);
  const QDateTime agora(QDate(2026, 5, 1), QTime(12, 0));
  // Builds a promotion whose period is given in days relative to the fixed moment, so -1 and 1
  // surround it.
  auto promo = [&](StatusPromocao s, int diasInicio, int diasFim, bool ativo = true) {
    PromocaoModel p;
    p.status = s;
    p.dataInicio = agora.addDays(diasInicio);
    p.dataFim = agora.addDays(diasFim);
    p.ativo = ativo;
    return p;
  };
  // Dates outweigh the stored status. The one marked finished is still inside its period and
  // counts as live, the one starting tomorrow is scheduled, and the one that ended yesterday is
  // finished although its status says active.
  const PromocaoEdicao::Totais t =
      PromocaoEdicao::totais({promo(StatusPromocao::active, -1, 1), promo(StatusPromocao::finished, -1, 1),
                              promo(StatusPromocao::active, 1, 3), promo(StatusPromocao::active, -5, -1),
                              // cancelled from the list: no longer active, so neither live nor cancelled
                              promo(StatusPromocao::canceled, -1, 1, false), promo(StatusPromocao::canceled, -1, 1)},
                             agora);
  // The total includes the inactive cancelled promotion, so the four groups add up to 5, not 6.
  EXPECT_EQ(t.total, 6);
  EXPECT_EQ(t.ativas, 2);
  EXPECT_EQ(t.programadas, 1);
  EXPECT_EQ(t.finalizadas, 1);
  EXPECT_EQ(t.canceladas, 1);
  // Two live out of six is 33.3 %, shown as 33.
  EXPECT_EQ(t.percentualAtivas, 33);
}

TEST(PromocaoEdicao, TheFormPeriodRunsFromSecondZeroToSecondFiftyNine) {
  EXPECT_EQ(PromocaoEdicao::inicioCompleto(QDate(2026, 1, 2), QTime(8, 0)),
            QDateTime(QDate(2026, 1, 2), QTime(8, 0, 0)));
  // The end takes second 59 so that the last minute chosen in the form belongs to the period.
  EXPECT_EQ(PromocaoEdicao::fimCompleto(QDate(2026, 1, 9), QTime(23, 59)),
            QDateTime(QDate(2026, 1, 9), QTime(23, 59, 59)));
  // the same day and minute is a valid period
  EXPECT_LE(PromocaoEdicao::inicioCompleto(QDate(2026, 1, 2), QTime(8, 0)),
            PromocaoEdicao::fimCompleto(QDate(2026, 1, 2), QTime(8, 0)));
}

TEST(PromocaoEdicao, LabelPriceRoundsThePriceNotTheDiscount) {
  // A fixed price of 0 counts as not set, so the percentage is used even though the type says
  // fixed price: 1999 less 10 % is 1799.1, giving 1799. With neither value the normal price stays.
  const struct {
    std::optional<qint64> fixo;
    std::optional<double> pct;
    TipoPromocaoItem tipo;
    qint64 normal;
    qint64 esperado;
  } casos[] = {
      {std::nullopt, 10.0, TipoPromocaoItem::percentualDesconto, 1005, 905},  // 904.5 up
      {1200, 10.0, TipoPromocaoItem::percentualDesconto, 1000, 1200},         // a fixed price wins, even above
      {std::nullopt, std::nullopt, TipoPromocaoItem::precoFixo, 1999, 1999},
      {0, 10.0, TipoPromocaoItem::precoFixo, 1999, 1799},
      {0, 0.0, TipoPromocaoItem::precoFixo, 700, 700},
  };
  for (const auto& c : casos)
    EXPECT_EQ(PromocaoEdicao::precoPromocionalEtiqueta(itemEdicao(c.normal, c.fixo, c.pct, c.tipo), c.normal),
              c.esperado)
        << c.normal;
  // the price resolution rounds the discount instead: 100.5 -> 101
  EXPECT_EQ(itemEdicao(1005, std::nullopt, 10.0, TipoPromocaoItem::percentualDesconto).calcularPrecoFinal(1005), 904);
}

TEST(PromocaoEdicao, TypedNumbersReadCommasAsPoints) {
  EXPECT_EQ(PromocaoEdicao::lerNumero(QStringLiteral("2,5")), 2.5);
  EXPECT_EQ(PromocaoEdicao::lerNumero(QStringLiteral(" 10 ")), 10.0);
  // Text that is not a number gives an empty result instead of 0, so the caller can tell a mistake
  // from a typed zero.
  EXPECT_FALSE(PromocaoEdicao::lerNumero(QStringLiteral("abc")));
  EXPECT_FALSE(PromocaoEdicao::lerNumero(QString()));
  // Qt itself would read "inf" as a number, so it has to be refused separately.
  EXPECT_FALSE(PromocaoEdicao::lerNumero(QStringLiteral("inf")));
}

// Gives each test its own database file in a temporary directory. The static column cache is
// cleared at the end, because the next test opens a different file.
class AuxiliaresEtiquetasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
  }
  void TearDown() override {
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
};

TEST_F(AuxiliaresEtiquetasTest, ListsAreCappedAndOrdered) {
  const QString t = QStringLiteral("2026-01-01T00:00:00Z");
  {
    const auto preparo = preparoDoTeste();
    // Inserted before "Açougue", so the order checked below cannot be plain insertion order.
    db_->insert("categorias",
                {{"id", "c2"}, {"nome", "Bebidas"}, {"ativo", 1}, {"criado_em", t}, {"atualizado_em", t}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("categorias",
                {{"id", "c1"}, {"nome", "Açougue"}, {"ativo", 1}, {"criado_em", t}, {"atualizado_em", t}});
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("categorias", {{"id", "c3"}, {"nome", "Antiga"}, {"ativo", 0}, {"criado_em", t}, {"atualizado_em", t}});
  }
  // There must be at least as many rows as the cap, otherwise the size check below could not reach
  // it.
  for (int i = 0; i < 55; ++i) {
    const auto preparo = preparoDoTeste();
    // Passing the values through the model fills in the remaining columns with its defaults. The
    // day is i % 28 + 1, which keeps it between 01 and 28, valid in February: i = 27 gives 28 and
    // i = 28 starts again at 01.
    db_->insert("promocoes",
                PromocaoModel::fromMap(
                    {{"id", QStringLiteral("pr%1").arg(i, 2, 10, QLatin1Char('0'))},
                     {"nome", QStringLiteral("P%1").arg(i)},
                     {"status", "ACTIVE"},
                     {"data_inicio", QStringLiteral("2026-02-%1T00:00:00Z").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
                     {"data_fim", "2026-12-31T00:00:00Z"}})
                    .toMap());
  }
  const AuxiliaresSelecaoEtiquetas a = AuxiliaresSelecaoEtiquetas::carregar(*db_);
  QStringList nomes;
  for (const QVariantMap& c : a.categorias) nomes << c.value("nome").toString();
  EXPECT_TRUE(nomes.contains(QStringLiteral("Bebidas")));
  EXPECT_FALSE(nomes.contains(QStringLiteral("Antiga")));  // inactive
  EXPECT_LT(nomes.indexOf(QStringLiteral("Açougue")), nomes.indexOf(QStringLiteral("Bebidas")));
  EXPECT_EQ(a.promocoes.size(), AuxiliaresSelecaoEtiquetas::kLimitePromocoes);
  // The dates share one format with fixed widths, so comparing them as text is the same as
  // comparing them in time: the latest start comes first.
  EXPECT_GE(a.promocoes.first().value("data_inicio").toString(), a.promocoes.last().value("data_inicio").toString());
  EXPECT_TRUE(a.preEntradas.isEmpty());
}

TEST(AuxiliaresEtiquetas, BrandsAreTheDistinctFirstWordsOfDescriptions) {
  // "Nestlé" and "nestlé" count as one brand, in the spelling seen first. Leading blanks are
  // ignored, and a number such as "500", a single letter and an empty description give no brand.
  EXPECT_EQ(AuxiliaresSelecaoEtiquetas::marcasDeDescricoes(
                {QStringLiteral("Nestlé Leite 1L"), QStringLiteral("nestlé Moça"), QStringLiteral("  Ypê Detergente"),
                 QStringLiteral("500 Parafusos"), QStringLiteral("A"), QStringLiteral("")}),
            (QStringList{QStringLiteral("Nestlé"), QStringLiteral("Ypê")}));
}

}  // namespace
