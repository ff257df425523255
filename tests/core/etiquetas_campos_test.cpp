/*
 * Checks how product data turns into what a label shows, without a database or a printer. The
 * first test turns products into a map of texts by field key, the second turns one element plus
 * such a map into text and visibility, and the third lays out a whole template. Most cases are
 * table rows that start from a fresh object, so a change made for one row can't leak into the
 * next.
 */
#include <gtest/gtest.h>

#include "models/produto_model.h"
#include "services/labels/etiqueta_campo_registro.h"
#include "services/labels/etiqueta_layout_engine.h"

namespace {

// Carries both an internal code and a barcode, so a row that takes the barcode away can show the
// fallback to 001042.
ProdutoModel produtoCampos() {
  ProdutoModel p("001042", "Arroz Tipo 1 5kg", 1500, 2490, "p1");
  p.codigoBarras = "7891234567895";
  return p;
}

TEST(EtiquetaCampoRegistroTest, ProductValuesBecomeLabelTexts) {
  struct Caso {
    const char* nome;
    std::function<void(ProdutoModel&)> ajuste;
    const char* chave;
    QVariant esperado;
  };
  // A missing barcode and an empty one differ: with none, product.barcode falls back to the
  // internal code, while an empty one stays empty. The QR code falls back in the empty case too.
  // The wholesale quantity also has two forms, "5" inside the condition sentence and "5.0" as a
  // field of its own.
  const Caso casos[] = {
      {"inteiro", [](ProdutoModel& p) { p.estoque = 12.0; }, "product.stock", "12"},
      {"fração", [](ProdutoModel& p) { p.estoque = 1.5; }, "product.stock", "1.50"},
      {"sem unidade", [](ProdutoModel& p) { p.unidade = ""; }, "product.unit", "UN"},
      {"atacado",
       [](ProdutoModel& p) {
         p.precoAtacadoCentavos = 2190;
         p.quantidadeAtacado = 5.0;
       },
       "product.wholesale_condition", "A partir de 5 un: R$\u00a021,90 cada"},
      {"atacado qtd",
       [](ProdutoModel& p) {
         p.precoAtacadoCentavos = 2190;
         p.quantidadeAtacado = 5.0;
       },
       "product.wholesale_min_qty", "5.0"},
      {"atacado fração",
       [](ProdutoModel& p) {
         p.precoAtacadoCentavos = 2190;
         p.quantidadeAtacado = 2.5;
       },
       "product.wholesale_min_qty", "2.5"},
      {"atacado zero",
       [](ProdutoModel& p) {
         p.precoAtacadoCentavos = 0;
         p.quantidadeAtacado = 5.0;
       },
       "product.has_wholesale", false},
      {"sem código", [](ProdutoModel& p) { p.codigoBarras.reset(); }, "product.barcode", "001042"},
      {"código vazio", [](ProdutoModel& p) { p.codigoBarras = ""; }, "product.barcode", ""},
      {"qr do código vazio", [](ProdutoModel& p) { p.codigoBarras = ""; }, "product.qrcode", "001042"},
      {"sem promoção", [](ProdutoModel&) {}, "product.is_promotional", false},
      {"sem desconto", [](ProdutoModel&) {}, "product.discount_value", ""},
  };
  for (const Caso& c : casos) {
    ProdutoModel p = produtoCampos();
    c.ajuste(p);
    const QVariantMap m = EtiquetaCampoRegistro::resolveProductData(p);
    // Both sides are compared as text, so a false flag is matched as "false" and a key that isn't
    // in the map reads as empty.
    QString esperado = c.esperado.toString();
    QString obtido = m.value(QString::fromUtf8(c.chave)).toString();
    // the money format's space may be a plain or a non-breaking one
    esperado.replace(QChar(0xa0), QLatin1Char(' '));
    obtido.replace(QChar(0xa0), QLatin1Char(' '));
    EXPECT_EQ(obtido, esperado) << c.nome;
  }
}

TEST(EtiquetaCampoRegistroTest, ElementsShowTheirTextUnderTheirRules) {
  EtiquetaElementoModel campo;
  campo.elementType = LabelElementType::field;
  campo.fieldKey = QStringLiteral("product.name");
  campo.format = QStringLiteral("truncate");
  const QString trinta(30, QLatin1Char('a'));
  // The limit is 25 characters including the dots: 30 letters become 22 plus "...", while a text
  // of exactly 25 is left whole.
  EXPECT_EQ(EtiquetaCampoRegistro::resolveElementText(campo, {{"product.name", trinta}}), QString(22, 'a') + "...");
  EXPECT_EQ(EtiquetaCampoRegistro::resolveElementText(campo, {{"product.name", QString(25, 'b')}}), QString(25, 'b'));
  // The copy keeps the field key and the truncate format, which shows that a text element prints
  // its static text even when it has a key with data.
  EtiquetaElementoModel fixo = campo;
  fixo.elementType = LabelElementType::text;
  fixo.staticText = QStringLiteral("OFERTA");
  EXPECT_EQ(EtiquetaCampoRegistro::resolveElementText(fixo, {{"product.name", "x"}}), "OFERTA");

  struct Caso {
    LabelVisibilityRule regra;
    LabelElementType tipo;
    QVariantMap dados;
    bool visivel;
  };
  // The promotion flag has to be a real boolean: the string "true" leaves the element hidden.
  const Caso casos[] = {
      {LabelVisibilityRule::onlyIfPromo, LabelElementType::field, {{"product.is_promotional", true}}, true},
      {LabelVisibilityRule::onlyIfPromo, LabelElementType::field, {{"product.is_promotional", "true"}}, false},
      {LabelVisibilityRule::onlyIfWholesale, LabelElementType::field, {{"product.has_wholesale", true}}, true},
      // the lot rule needs the lot number itself once laid out
      {LabelVisibilityRule::onlyIfLot, LabelElementType::field, {{"product.expiry_date", "15/12/2026"}}, false},
      {LabelVisibilityRule::onlyIfLot, LabelElementType::field, {{"product.lot_number", "L1"}}, true},
      {LabelVisibilityRule::hideIfEmpty, LabelElementType::image, {{"product.image", ""}}, false},
      {LabelVisibilityRule::hideIfEmpty, LabelElementType::line, {}, false},
  };
  for (const Caso& c : casos) {
    EtiquetaElementoModel e = campo;
    e.format.reset();
    e.fieldKey = QStringLiteral("product.name");
    e.elementType = c.tipo;
    e.visibilityRule = c.regra;
    // Without a key the line has no value to look up, so hideIfEmpty hides it.
    if (c.tipo == LabelElementType::line) e.fieldKey.reset();
    QVariantMap dados = c.dados;
    // The element's own field has a value in each row, so a hidden field is the work of its rule.
    // The image row is hidden although the name is filled, because product.image is empty.
    dados.insert("product.name", "Arroz");
    EtiquetaModeloModel m;
    m.elements = {e};
    const LabelRenderTree t = EtiquetaLayoutEngine::computeLayout(m, dados);
    // A hidden element still yields a node; visibility is a flag on it, not its absence from the
    // tree.
    ASSERT_EQ(t.nodes.size(), 1);
    EXPECT_EQ(t.nodes[0].isVisible, c.visivel) << LabelCodigos::codigo(c.regra).toStdString();
  }
}

TEST(EtiquetaLayoutEngineTest, NodesFollowZOrderAndCarrySafeCodes) {
  EtiquetaModeloModel m;
  EtiquetaElementoModel a, b, c, removido, preco;
  a.id = "a";
  a.zIndex = 2;
  b.id = "b";
  b.zIndex = 1;
  b.elementType = LabelElementType::barcode;
  c.id = "c";
  c.zIndex = 1;
  c.elementType = LabelElementType::qrcode;
  removido.id = "x";
  // A deletion date is enough to keep the element out of the tree, as the expected order has no
  // "x".
  removido.deletedAt = QDateTime::currentDateTime();
  preco.id = "p";
  preco.zIndex = 3;
  preco.elementType = LabelElementType::field;
  preco.fieldKey = QStringLiteral("product.regular_price");
  m.elements = {a, b, c, removido, preco};
  const auto t = EtiquetaLayoutEngine::computeLayout(m, {{"product.is_promotional", true}});
  QStringList ordem;
  for (const auto& n : t.nodes) ordem << n.element.id;
  // b and c share z-index 1 and keep the order they have in the template; a (2) and p (3) follow.
  EXPECT_EQ(ordem, (QStringList{"b", "c", "a", "p"}));
  // Neither code element has a field key. The barcode then gets a printable placeholder in Code
  // 128, while the QR code stays empty.
  EXPECT_EQ(t.nodes[0].barcodeData, QStringLiteral("000000"));
  EXPECT_EQ(t.nodes[0].barcodeFormat, LabelBarcodeFormat::code128);
  EXPECT_EQ(t.nodes[1].qrData, QString());
  // The regular price is struck through here because the data marks the product as promotional.
  EXPECT_TRUE(t.nodes[3].isStrikethrough);
  struct Caso {
    double mm, dpi;
    int dots;
  };
  // Dots are mm * dpi / 25.4, rounded to the nearest: 50 mm at 203 dpi is 399.6, so 400, and 58 mm
  // is 463.5, so 464.
  for (const Caso& k : {Caso{50, 203, 400}, Caso{40, 203, 320}, Caso{0, 300, 0}, Caso{58, 203, 464}})
    EXPECT_EQ(LabelCoordinateSystem::mmToDeviceDots(k.mm, k.dpi), k.dots) << k.mm;
  // The first twelve digits call for check digit 5, but this code ends in 1. An invalid EAN-13 is
  // replaced by the internal code, and the format changes to Code 128, which can hold letters and
  // the hyphen.
  const auto [codigo, formato] =
      EtiquetaCampoRegistro::resolveBarcodeSafe("INT-1", QStringLiteral("7891234567891"), LabelBarcodeFormat::ean13);
  EXPECT_EQ(codigo, "INT-1");
  EXPECT_EQ(formato, LabelBarcodeFormat::code128);
  // Spaces are ignored before the check, leaving 7891234567895; the twelve digits below are
  // refused for their length.
  EXPECT_TRUE(EtiquetaCampoRegistro::isValidEan13("789 1234 56789 5"));
  EXPECT_FALSE(EtiquetaCampoRegistro::isValidEan13("789123456789"));
}

}  // namespace
