/*
 * Feeds hand-built maps to the fromMap readers of the product, packaging and category models and
 * checks the fields that come out, then follows a product back through toMap. Row keys come in two
 * families, the table's column names and the names a server payload uses, and several cases settle
 * which one wins. The pricing test calls the model directly with fixed times, so no result depends
 * on the clock. Nothing here opens a database.
 */
#include "models/produto_model.h"

#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "models/categoria_model.h"

namespace {

// Each case names a row and holds a lambda that checks the product built from it. An empty row
// shows the default, and a row with two keys for the same field shows the precedence:
// codigo_barras "111" beats barcode "222".
TEST(ProdutoModelTest, ReadsColumnKeysBeforeServerKeysWithTheirDefaults) {
  struct Caso {
    const char* nome;
    QVariantMap row;
    std::function<void(const ProdutoModel&)> confere;
  };
  const Caso casos[] = {
      {"ativo ausente", {}, [](const ProdutoModel& p) { EXPECT_TRUE(p.ativo); }},
      {"ativo 0", {{"ativo", 0}}, [](const ProdutoModel& p) { EXPECT_FALSE(p.ativo); }},
      {"active do servidor", {{"active", 1}}, [](const ProdutoModel& p) { EXPECT_TRUE(p.ativo); }},
      {"coluna vence",
       {{"codigo_barras", "111"}, {"barcode", "222"}},
       [](const ProdutoModel& p) { EXPECT_EQ(p.codigoBarras, "111"); }},
      {"escala com brancos",
       {{"codigo_balanca", " 0123 "}},
       [](const ProdutoModel& p) { EXPECT_EQ(p.tipoPesagem, "ETIQUETA_BALANCA"); }},
      {"escala só brancos",
       {{"codigo_balanca", "   "}},
       [](const ProdutoModel& p) { EXPECT_EQ(p.tipoPesagem, "NORMAL"); }},
      {"unidade minúscula",
       {{"unidade", " kg "}},
       [](const ProdutoModel& p) {
         // The sale unit is trimmed and upper-cased, while the taxable unit takes the same raw
         // text unchanged. A unidade of blanks counts as missing, so the next case falls through
         // to unit and gives "CX".
         EXPECT_EQ(p.unidade, "KG");
         EXPECT_EQ(p.unidadeTributavel, " kg ");
       }},
      {"unit do servidor",
       {{"unidade", " "}, {"unit", "cx"}},
       [](const ProdutoModel& p) { EXPECT_EQ(p.unidade, "CX"); }},
      {"fiscais padrão",
       {},
       [](const ProdutoModel& p) {
         EXPECT_EQ(p.cfopPadrao, "5102");
         EXPECT_EQ(p.csosnCst, "102");
         EXPECT_EQ(p.cstPis, "49");
         EXPECT_EQ(p.cstCofins, "49");
         EXPECT_EQ(p.origem, "0");
         EXPECT_EQ(p.unidade, "UN");
       }},
      {"preço fracionado",
       {{"preco_venda_centavos", 1234.9}},
       [](const ProdutoModel& p) { EXPECT_EQ(p.precoVendaCentavos, 1234); }},
      {"sku antes de internal_code",
       {{"sku", "A1"}, {"internal_code", "B2"}},
       [](const ProdutoModel& p) { EXPECT_EQ(p.codigoInterno, "A1"); }},
      {"sync_id do id",
       {{"id", " p-1 "}},
       [](const ProdutoModel& p) {
         // The id is kept exactly as it came, blanks included; the syncId derived from it is
         // trimmed.
         EXPECT_EQ(p.id, " p-1 ");
         EXPECT_EQ(p.syncId, "p-1");
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.confere(ProdutoModel::fromMap(c.row));
  }
  // Without a row to read, the two identifiers are distinct values, unlike a row holding just an
  // id, where syncId follows it.
  const ProdutoModel semIds;
  EXPECT_NE(semIds.id, semIds.syncId);
}

TEST(ProdutoModelTest, ABadNumberOrDateFailsTheReadNamingTheColumn) {
  struct Caso {
    QVariantMap row;
    QString mensagem;
  };
  const Caso casos[] = {
      {{{"preco_venda_centavos", "doze"}}, "Valor não numérico em \"preco_venda_centavos\" do produto: \"doze\"."},
      {{{"estoque", "muito"}}, "Valor não numérico em \"estoque\" do produto: \"muito\"."},
      {{{"criado_em", "ontem"}}, "Data inválida em \"criado_em\" do produto: \"ontem\"."},
      {{{"promocao_fim", ""}}, "Data inválida em \"promocao_fim\" do produto: \"\"."},
  };
  for (const Caso& c : casos) {
    try {
      ProdutoModel::fromMap(c.row);
      // Reached when fromMap did not throw, so a bad value that is quietly accepted fails the test
      // and names the expected message.
      ADD_FAILURE() << c.mensagem.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), c.mensagem);
    }
  }
  EXPECT_THROW(ProdutoEmbalagemModel::fromMap({{"fator_conversao", "caixa"}}), AppException);
  const ProdutoEmbalagemModel e = ProdutoEmbalagemModel::fromMap({});
  EXPECT_EQ(e.fatorConversao, 1);
  EXPECT_EQ(e.tipoEmbalagem, "UN");
}

TEST(ProdutoModelTest, WritesTheFiftySixColumnsAndRoundTrips) {
  ProdutoModel p(" 0042 ", " Arroz ", 500, 1000);
  p.codigoBarras = " 789 ";
  p.promocaoInicio = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
  const QVariantMap m = p.toMap();
  // A missing key also reads as null from a QVariantMap, so this count is what proves that unset
  // fields such as promocao_fim still get their entry.
  EXPECT_EQ(m.size(), 56);
  EXPECT_EQ(m.value("codigo_interno").toString(), "0042");
  EXPECT_EQ(m.value("codigo_barras").toString(), " 789 ");
  EXPECT_TRUE(m.value("promocao_fim").isNull());
  const ProdutoModel lido = ProdutoModel::fromMap(m);
  EXPECT_EQ(lido.id, p.id);
  EXPECT_EQ(lido.promocaoInicio, p.promocaoInicio);
  // Comparing maps instead of objects covers the 56 columns at once, and shows that a second write
  // changes nothing further.
  EXPECT_EQ(lido.toMap(), m);
}

TEST(ProdutoModelTest, PromotionWindowAndWholesaleOnlyEverLowerThePrice) {
  ProdutoModel p("1", "Refri", 500, 1000);
  const QDateTime dez(QDate(2026, 3, 1), QTime(10, 0));
  const QDateTime meioDia(QDate(2026, 3, 1), QTime(12, 0));
  p.precoPromocionalCentavos = 500;
  p.promocaoInicio = dez;
  p.promocaoFim = meioDia;
  EXPECT_TRUE(p.isPromocaoAtivaEm(meioDia));
  // The end of the window is inclusive: 12:00:00 still counts and 12:00:01 does not.
  EXPECT_FALSE(p.isPromocaoAtivaEm(meioDia.addSecs(1)));
  // A promotional price of zero means no promotion, even inside the window.
  p.precoPromocionalCentavos = 0;
  EXPECT_FALSE(p.isPromocaoAtivaEm(meioDia));

  struct Caso {
    std::optional<qint64> promo;
    qint64 atacado;
    double quantidade;
    qint64 esperado;
  };
  // The lowest applicable price wins. At 10 units, 900 against 800 gives 800, and 700 against 800
  // gives 700; at 9.99 units the wholesale threshold of 10 is not met, so the sale price of 1000
  // stays.
  const Caso casos[] = {
      {900, 800, 9, 900},
      {900, 800, 10, 800},
      {700, 800, 10, 700},
      {std::nullopt, 1200, 10, 1000},  // a wholesale price above the sale price never applies
      {std::nullopt, 800, 10, 800},
      {std::nullopt, 800, 9.99, 1000},
  };
  for (const Caso& c : casos) {
    ProdutoModel q("1", "Refri", 500, 1000);
    // No start or end date is set here, and the promotional price still applies: a missing bound
    // does not close the window.
    q.precoPromocionalCentavos = c.promo;
    q.precoAtacadoCentavos = c.atacado;
    q.quantidadeAtacado = 10;
    EXPECT_EQ(q.getPrecoUnitarioParaQuantidadeEm(c.quantidade, dez), c.esperado) << c.atacado << " x" << c.quantidade;
  }
}

TEST(CategoriaModelTest, ParsesColoursAndServerPayloads) {
  const QColor verde(0x16, 0xA3, 0x4A);
  // Repeated hashes, lower case and outer blanks are tolerated. Text that is not six or eight hex
  // digits, such as "#abc", falls back to this same green.
  for (const char* t : {"#16a34a", "##16A34A", "  16A34A ", "#abc", "#GGGGGG"})
    EXPECT_EQ(CategoriaModel::parseColor(QString::fromLatin1(t)), verde) << t;
  // With eight digits the first pair is the alpha, so 80 is the opacity and FF the red.
  const QColor meio = CategoriaModel::parseColor("80FF0000");
  EXPECT_EQ(meio.red(), 255);
  EXPECT_EQ(meio.alpha(), 0x80);

  const CategoriaModel c = CategoriaModel::fromMap(
      {{"id", "c1"}, {"name", "Bebidas"}, {"icon", "local_drink"}, {"color_hex", "#FF0000"}, {"active", 1}});
  EXPECT_EQ(c.nome, "Bebidas");
  EXPECT_EQ(c.icone, "local_drink");
  EXPECT_TRUE(c.ativo);
  EXPECT_EQ(c.syncId, "c1");
  // The number 1 activates a category, but a boolean true under the same key does not.
  EXPECT_FALSE(CategoriaModel::fromMap({{"active", true}}).ativo);
  const CategoriaModel nova("X");
  EXPECT_NE(nova.id, nova.syncId);
}

}  // namespace
