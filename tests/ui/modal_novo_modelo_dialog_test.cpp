// The new-template wizard: its preset layouts by size and the name and size it builds.
#include "screens/etiquetas/dialogs/modal_novo_modelo_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "screenshot.h"

namespace {
// Finds an element by its field key, or by its static text when it has no key, which is how
// "OFERTA ESPECIAL" can be looked up like a product field. The first match wins. The result refers
// into m.elements, so the model has to stay alive while the reference is used.
const EtiquetaElementoModel& porChave(const EtiquetaModeloModel& m, const QString& chave) {
  for (const auto& e : m.elements)
    if (e.fieldKey.value_or(e.staticText.value_or(QString())) == chave) return e;
  // Static, because the function returns a reference and a plain local would be gone by then.
  // ADD_FAILURE marks the test as failed without stopping it, so callers go on to compare against
  // this default element.
  static EtiquetaElementoModel nenhum;
  ADD_FAILURE() << "no element " << chave.toStdString();
  return nenhum;
}
}  // namespace

// Places are checked by key and not by position in the list, so reordering the elements of a
// preset does not break the test.
TEST(ModalNovoModeloDialog, LayoutsPredefinidosDe40x30) {
  struct Caso {
    PresetTipoEtiqueta tipo;
    QString chave;
    double x, y, w, h, fonte;
  };
  // Positions and sizes are in millimetres from the label's origin. The product name, for
  // instance, starts at x 2 and is 36 wide, so it ends at 38 on a 40 mm label.
  const QList<Caso> casos{
      {PresetTipoEtiqueta::produto, "product.name", 2, 2, 36, 9.6, 8.5},
      {PresetTipoEtiqueta::produto, "product.barcode", 2, 10.2, 23.2, 17.4, 10},
      {PresetTipoEtiqueta::produto, "product.sale_price", 24, 12, 15.2, 15, 13},
      {PresetTipoEtiqueta::codigoBarras, "product.barcode", 1.5, 9, 37, 13.2, 10},
      {PresetTipoEtiqueta::codigoBarras, "product.stock_with_unit", 1.5, 24.5, 18, 4.8, 7.5},
      {PresetTipoEtiqueta::codigoBarras, "product.sale_price", 18, 24, 20.8, 5.5, 11.5},
      {PresetTipoEtiqueta::promocao, "OFERTA ESPECIAL", 2, 1.5, 36, 5, 8},
      {PresetTipoEtiqueta::promocao, "product.barcode", 2, 23.5, 24, 5.5, 10},
      {PresetTipoEtiqueta::gondola, "product.sale_price", 18, 10, 20.8, 19, 18},
      {PresetTipoEtiqueta::gondola, "product.barcode", 2, 21.5, 22, 7.5, 10},
      {PresetTipoEtiqueta::loteValidade, "product.barcode", 2, 22.5, 36, 6.5, 10},
  };
  for (const Caso& c : casos) {
    // The height (30) comes early and the width (40) comes last, with two gap values between them.
    // Swapping the two would build a 30x40 label and move the expected places.
    const auto m = ModalNovoModeloDialog::construirTemplatePredefinido(1, "x", LabelPaperType::labelPrinter, 1, c.tipo,
                                                                       30, 0, 0, 40);
    const auto& e = porChave(m, c.chave);
    const std::string nome = c.chave.toStdString();
    // Values such as 10.2 have no exact binary form, so millimetre results are compared with a
    // tiny tolerance.
    EXPECT_NEAR(e.xMm, c.x, 1e-9) << nome;
    EXPECT_NEAR(e.yMm, c.y, 1e-9) << nome;
    EXPECT_NEAR(e.widthMm, c.w, 1e-9) << nome;
    EXPECT_NEAR(e.heightMm, c.h, 1e-9) << nome;
    EXPECT_DOUBLE_EQ(e.fontSize, c.fonte) << nome;
    EXPECT_EQ(e.templateId, m.id);
  }
  // The counts catch elements that the table above leaves out: promocao has two rows there but
  // must build five elements. The blank kind must build none.
  const QList<std::pair<PresetTipoEtiqueta, int>> contagens{
      {PresetTipoEtiqueta::produto, 3}, {PresetTipoEtiqueta::codigoBarras, 4}, {PresetTipoEtiqueta::promocao, 5},
      {PresetTipoEtiqueta::gondola, 4}, {PresetTipoEtiqueta::loteValidade, 4}, {PresetTipoEtiqueta::emBranco, 0}};
  for (const auto& [tipo, n] : contagens)
    EXPECT_EQ(
        ModalNovoModeloDialog::construirTemplatePredefinido(1, "", LabelPaperType::labelPrinter, 1, tipo, 30, 0, 0, 40)
            .elements.size(),
        n);
}

TEST(ModalNovoModeloDialog, MiniEtiquetaA4UsaAsFontesMenores) {
  // The test takes the last entry of the size list as the small A4 label, so a size added after it
  // would change what is measured here.
  const auto& a4 = ModalNovoModeloDialog::tamanhos().last();
  const auto cb = ModalNovoModeloDialog::construirTemplatePredefinido(
      5, "", a4.papel, 13, PresetTipoEtiqueta::codigoBarras, a4.altura, 2.5, 0, a4.largura);
  // An empty name is replaced by this default.
  EXPECT_EQ(cb.name, "Novo Modelo");
  EXPECT_DOUBLE_EQ(porChave(cb, "product.name").fontSize, 7);
  // On the 40x30 label the same two fields use 7.5 and 11.5; here they must shrink to 6.8 and 9.5.
  EXPECT_DOUBLE_EQ(porChave(cb, "product.stock_with_unit").fontSize, 6.8);
  EXPECT_DOUBLE_EQ(porChave(cb, "product.sale_price").fontSize, 9.5);
  const auto p = ModalNovoModeloDialog::construirTemplatePredefinido(5, "", a4.papel, 13, PresetTipoEtiqueta::produto,
                                                                     a4.altura, 2.5, 0, a4.largura);
  // The same barcode starts at 10.2 on the 30 mm high label, so its vertical place is not a fixed
  // offset.
  EXPECT_NEAR(porChave(p, "product.barcode").yMm, 7.208, 1e-9);
}

TEST(ModalNovoModeloDialog, PassosDoAssistente) {
  {  // untouched: the starting size and kind
    // The dialog is not shown here: its methods are called directly, so these steps do not depend
    // on focus or an active window.
    ModalNovoModeloDialog d;
    d.avancar();
    EXPECT_EQ(d.passo(), 2);
    // From step 2 the same call finishes the wizard and fills resultado().
    d.avancar();
    ASSERT_TRUE(d.resultado());
    const auto& m = *d.resultado();
    // The suggested name joins the kind and the label width: 40 gives "Etiqueta Produto 40", and
    // the narrower roll below ends in 33.
    EXPECT_EQ(m.name, "Etiqueta Produto 40");
    EXPECT_DOUBLE_EQ(m.widthMm, 40);
    EXPECT_DOUBLE_EQ(m.heightMm, 30);
    EXPECT_EQ(m.paperType, LabelPaperType::labelPrinter);
    EXPECT_EQ(m.columns, 1);
    EXPECT_EQ(m.templateType, LabelTemplateType::product);
    EXPECT_EQ(m.elements.size(), 3);
  }
  {  // promotion on the three-column roll; an edited name gives way to the suggestion
    ModalNovoModeloDialog d;
    d.escolherTipo(PresetTipoEtiqueta::promocao);
    d.avancar();
    d.campoNome()->setText("Meu nome");
    d.escolherTamanho(3);
    EXPECT_EQ(d.campoNome()->text(), "Etiqueta Promoção 33");
    saveScreenshot(&d, QStringLiteral("etiqueta_novo_modelo"));
    // Goes back to step 1 and forward again before finishing, to check that the chosen size, its
    // gaps and the suggested name survive the trip. The first avancar() returns to step 2 and the
    // second creates the template.
    d.voltar();
    d.avancar();
    d.avancar();
    ASSERT_TRUE(d.resultado());
    const auto& m = *d.resultado();
    EXPECT_EQ(m.name, "Etiqueta Promoção 33");
    EXPECT_EQ(m.columns, 3);
    EXPECT_DOUBLE_EQ(m.horizontalGapMm, 2);
    EXPECT_DOUBLE_EQ(m.verticalGapMm, 3);
    EXPECT_EQ(m.templateType, LabelTemplateType::promotional);
    ASSERT_EQ(m.elements.size(), 5);
    EXPECT_FALSE(porChave(m, "product.barcode").barcodeShowText);
  }
  {  // custom size out of range and unreadable
    ModalNovoModeloDialog d;
    d.avancar();
    d.escolherPersonalizado();
    // Each entry is corrected in its own way: a width of 300 is cut to 210, "abc" cannot be read
    // and gives 30, zero columns become 1 and a gap of -2 becomes 0.
    d.campoLargura()->setText("300");
    d.campoAltura()->setText("abc");
    d.campoColunas()->setText("0");
    d.campoGapColunas()->setText("-2");
    d.avancar();
    ASSERT_TRUE(d.resultado());
    const auto& m = *d.resultado();
    EXPECT_DOUBLE_EQ(m.widthMm, 210);
    EXPECT_DOUBLE_EQ(m.heightMm, 30);
    EXPECT_EQ(m.columns, 1);
    EXPECT_EQ(m.rows, 1);
    EXPECT_DOUBLE_EQ(m.horizontalGapMm, 0);
  }
}

// By keys: the wizard opens on the kind chosen (never on its close button), Enter moves on to the
// size with the name selected, Enter there creates the template, and Escape leaves without one.
TEST(ModalNovoModeloDialog, OAssistenteSeUsaPeloTeclado) {
  {
    ModalNovoModeloDialog d;
    d.show();
    d.activateWindow();
    // The application has a focus widget only while one of its windows is active, so the focus
    // checks below have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto* tipo = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    // The cast gives null when focus sits on another kind of widget; the message then prints the
    // class that has it, or "nada" when none has.
    ASSERT_NE(tipo, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                             : "nada");
    EXPECT_TRUE(tipo->isChecked());
    QTest::keyClick(tipo, Qt::Key_Return);
    EXPECT_EQ(d.passo(), 2);
    EXPECT_EQ(QApplication::focusWidget(), d.campoNome());
    // With the whole name selected, the keys typed next replace the suggestion instead of adding
    // to it, which is why the result holds just the typed text.
    EXPECT_EQ(d.campoNome()->selectedText(), d.campoNome()->text());
    QTest::keyClicks(d.campoNome(), QStringLiteral("Gondola da entrada"));
    QTest::keyClick(d.campoNome(), Qt::Key_Return);
    ASSERT_TRUE(d.resultado());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.resultado()->name, QStringLiteral("Gondola da entrada"));
  }
  {
    ModalNovoModeloDialog d;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Sends the key to the focused widget, as a user would, and falls back to the dialog when
    // nothing has focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.resultado());
  }
}
