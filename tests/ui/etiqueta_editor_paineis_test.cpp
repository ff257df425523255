// The label editor's panels and bars: palette, element properties, label settings and the
// size dialog, zoom and display switches, sample product, preview, PNG export, test print
// and the calibration store, on a real SQLite file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "applied_theme.h"
#include "core/etiquetas_banco_fixture.h"
#include "doubles/impressora_fake.h"
#include "repositories/configuracao_repository.h"
#include "screens/etiquetas/editor/etiqueta_editor_screen.h"
#include "screenshot.h"
#include "services/labels/etiqueta_layout_engine.h"
#include "services/labels/etiqueta_render_service.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"

namespace {

// Only a text element gets content, the word "Oferta". For other types the caller sets fieldKey or
// staticText itself, and whatever isn't set here keeps the model's default.
EtiquetaElementoModel pnElemento(const QString& id, LabelElementType tipo, double x, double y, double w, double h) {
  EtiquetaElementoModel e;
  e.id = id;
  e.elementType = tipo;
  if (tipo == LabelElementType::text) e.staticText = QStringLiteral("Oferta");
  e.xMm = x;
  e.yMm = y;
  e.widthMm = w;
  e.heightMm = h;
  return e;
}

// The sizes end up in the name too, and the export test depends on it: pnModelo(50, 30) is named
// "Gôndola 50x30", which has to reappear in the suggested file name.
EtiquetaModeloModel pnModelo(double w, double h, QList<EtiquetaElementoModel> els = {}) {
  EtiquetaModeloModel m;
  m.name = QStringLiteral("Gôndola %1x%2").arg(w).arg(h);
  m.widthMm = w;
  m.heightMm = h;
  m.elements = std::move(els);
  return m;
}

// Searches the widgets of the whole application rather than the screen's children, so a message is
// found whichever window or parent it was given.
bool pnTextoVisivel(const QString& trecho) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(trecho)) return true;
  return false;
}

// Holds one editor screen at a time on the database and print port that come from the base
// fixture. Tests drive it either through its widgets, found by object name, or through estado(),
// and then compare the model, the undo history length and the labels.
class EditorPaineisTest : public EtiquetasBancoFixture {
 protected:
  void SetUp() override {
    EtiquetasBancoFixture::SetUp();
    ASSERT_TRUE(prefs_.isValid());
    // setPath affects only QSettings objects created afterwards, so it has to run before a test
    // builds a screen or writes a setting. It keeps file-based settings inside this test's
    // temporary directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, prefs_.path());
  }
  void TearDown() override {
    // Dialogs go first because they may belong to the screen. The screen follows, since it was
    // given *port_ and db_, and the base fixture is dismantled last.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) d->close();
    tela_.reset();
    EtiquetasBancoFixture::TearDown();
  }
  // The fixture keeps ownership. Calling this again destroys the former screen, so pointers taken
  // from it, including the returned one, must not be used after the next call.
  EtiquetaEditorScreen* abrir(const EtiquetaModeloModel& m, QSize tamanho = {1400, 800}) {
    tela_ = std::make_unique<EtiquetaEditorScreen>(m, *port_, db_);
    tela_->resize(tamanho);
    tela_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tela_.get()));
    return tela_.get();
  }
  // A missing widget is recorded as a failure but null is still returned, so a test that can't go
  // on without it asserts the pointer as well. Look widgets up again after an action instead of
  // keeping them: a panel may drop or replace its controls when the model changes.
  template <class T = QPushButton>
  T* achar(const QString& nome) {
    T* w = tela_->findChild<T*>(nome);
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
  }
  // A missing label reads as "<ausente>", so a comparison fails with a readable text instead of
  // crashing on a null pointer.
  QString valor(const QString& nome) {
    auto* l = tela_->findChild<QLabel*>(nome);
    return l ? l->text() : QStringLiteral("<ausente>");
  }
  // Needs a current selection, since the result is dereferenced unchecked. To change an element,
  // copy it, edit the copy and pass it to atualizarElementoSelecionado, as the tests below do.
  const EtiquetaElementoModel& sel() { return *tela_->estado().selecionado(); }

  // Declared before tela_, so it is destroyed after it, and the directory outlives a screen that
  // is still open.
  QTemporaryDir prefs_;
  std::unique_ptr<EtiquetaEditorScreen> tela_;
};

TEST_F(EditorPaineisTest, PaletaColocaCadaItemAbaixoDoUltimoComSeuTamanho) {
  // With a last element at y 2 and height 8, the next one lands at 2 + 8 + 2 = 12. After y 30 and
  // height 5 it would start at 37, and a 12 mm price would end at 49 on a 40 mm label, so the
  // expected place is back at y 2, with x 6. Sizes follow the label too: the divider is 60 - 4 =
  // 56 wide, and the photo on a 15 mm high label is cut to 13.
  const struct {
    const char* item;
    double w, h;                                      // label
    std::optional<std::pair<double, double>> ultimo;  // y and height of the last element
    double x, y, largura, altura, fonte;
    LabelElementType tipo;
  } casos[] = {
      {"Nome do Produto", 60, 40, {}, 2, 2, 30, 8, 10, LabelElementType::field},
      {"Código Interno", 60, 40, std::pair{2.0, 8.0}, 2, 12, 30, 5, 8, LabelElementType::field},
      {"Preço de Venda Vigente", 60, 40, std::pair{30.0, 5.0}, 6, 2, 30, 12, 18, LabelElementType::field},
      {"Preço de Venda Vigente", 15, 40, std::pair{30.0, 5.0}, 5, 2, 13, 12, 18, LabelElementType::field},
      {"Linha Divisória", 60, 40, {}, 2, 2, 56, 3, 10, LabelElementType::line},
      {"Linha Divisória", 100, 40, {}, 2, 2, 96, 3, 10, LabelElementType::line},
      {"QR Code", 60, 40, {}, 2, 2, 14, 14, 10, LabelElementType::barcode},
      {"CNPJ", 60, 40, {}, 2, 2, 30, 5, 7.5, LabelElementType::field},
      {"Foto do Produto", 60, 15, {}, 2, 2, 16, 13, 10, LabelElementType::image},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.item);
    QList<EtiquetaElementoModel> els;
    // The existing element sits at x 20 with width 10, values that match no expected x, so a
    // position copied from it would show up as a failure.
    if (c.ultimo) els << pnElemento("u", LabelElementType::text, 20, c.ultimo->first, 10, c.ultimo->second);
    auto* t = abrir(pnModelo(c.w, c.h, els));
    ASSERT_TRUE(t->adicionarItemPaleta(QString::fromUtf8(c.item)));
    const auto& e = t->estado().modelo().elements.last();
    EXPECT_DOUBLE_EQ(e.xMm, c.x);
    EXPECT_DOUBLE_EQ(e.yMm, c.y);
    EXPECT_DOUBLE_EQ(e.widthMm, c.largura);
    EXPECT_DOUBLE_EQ(e.heightMm, c.altura);
    EXPECT_DOUBLE_EQ(e.fontSize, c.fonte);
    EXPECT_EQ(e.elementType, c.tipo);
    // els is the list from before the insertion: the first element on an empty label gets 1, and
    // one added after another gets 2.
    EXPECT_EQ(e.zIndex, els.size() + 1);
    EXPECT_EQ(t->estado().selecionado()->id, e.id) << "the new element is selected";
    // The history counts the opening state as its first entry, so one added element makes 2.
    EXPECT_EQ(t->estado().tamanhoHistorico(), 2);
  }
  // tela_ still holds the last case of the table, "Foto do Produto", so this checks that the image
  // element is bound to the product's picture.
  const auto& qr = tela_->estado().modelo().elements.last();
  EXPECT_EQ(qr.fieldKey, QStringLiteral("product.image"));
}

TEST_F(EditorPaineisTest, PaletaConfirmaEFiltraPelaBusca) {
  auto* t = abrir(pnModelo(60, 40));
  // findChildren also returns hidden widgets, so the checks below require that items of closed or
  // filtered groups have no button at all. The list is a snapshot and is taken again after each
  // search.
  const auto visiveis = [&] {
    QStringList r;
    for (auto* b : t->findChildren<QPushButton*>("itemPaleta"))
      r << b->property("rotulo").toString();  // the items of the pages as built now
    return r;
  };
  const QStringList inicio = visiveis();
  EXPECT_TRUE(inicio.contains("Nome do Produto"));
  EXPECT_FALSE(inicio.contains("Número do Lote")) << "the stock group starts closed";

  t->definirBuscaPaleta(QStringLiteral("LOTE"));
  // The upper-case search matches "Número do Lote", so case is ignored. Comparing the whole list
  // also proves that items which don't match are gone.
  EXPECT_EQ(visiveis(), QStringList{"Número do Lote"}) << "a search opens the closed groups it matches";
  t->definirBuscaPaleta(QStringLiteral("moldura"));
  EXPECT_EQ(visiveis(), QStringList{"Retângulo / Moldura"});
  t->definirBuscaPaleta(QString());

  ASSERT_TRUE(t->adicionarItemPaleta(QStringLiteral("Retângulo / Moldura")));
  // The message names the element "Moldura Retangular", not by the palette's own label "Retângulo
  // / Moldura", so the two texts have to be kept apart.
  EXPECT_TRUE(pnTextoVisivel("Moldura Retangular adicionado à etiqueta!"));
  EXPECT_FALSE(t->adicionarItemPaleta(QStringLiteral("Inexistente")));
}

TEST_F(EditorPaineisTest, LinhaViraEMudaEspessuraNosLimites) {
  auto* t = abrir(pnModelo(60, 40, {pnElemento("l", LabelElementType::line, 2, 10, 40, 1)}));
  t->estado().selecionar("l");
  // Selecting through the state is followed by a refresh, so that the properties panel shows this
  // element's controls before they are read.
  t->atualizarTela();
  EXPECT_TRUE(achar("linhaHorizontal")->isChecked());
  EXPECT_EQ(valor("espessuraValor"), "1,0 mm");
  const int antes = t->estado().tamanhoHistorico();
  achar("linhaHorizontal")->click();
  EXPECT_EQ(t->estado().tamanhoHistorico(), antes) << "pressing the current orientation changes nothing";
  // Turning the line swaps its sides, 40 x 1 becoming 1 x 40. From here on the thickness is the
  // width, and the thickness buttons must leave the height alone.
  achar("linhaVertical")->click();
  EXPECT_DOUBLE_EQ(sel().widthMm, 1);
  EXPECT_DOUBLE_EQ(sel().heightMm, 40);
  // Steps are 0.2 mm, so four presses take 1.0 down to 0.2 and the other six must stay there.
  for (int i = 0; i < 10; ++i) achar("espessuraMenos")->click();
  EXPECT_DOUBLE_EQ(sel().widthMm, 0.2);
  achar("espessuraMais")->click();
  EXPECT_DOUBLE_EQ(sel().widthMm, 0.4);
  // From 0.4 it takes 48 presses to reach 10 mm, and the remaining 12 check that the upper limit
  // holds.
  for (int i = 0; i < 60; ++i) achar("espessuraMais")->click();
  EXPECT_DOUBLE_EQ(sel().widthMm, 10);
  EXPECT_DOUBLE_EQ(sel().heightMm, 40);
}

TEST_F(EditorPaineisTest, RetanguloQuadradoBordaEOrdem) {
  auto* t = abrir(pnModelo(60, 40,
                           {pnElemento("a", LabelElementType::text, 30, 2, 10, 5),
                            pnElemento("r", LabelElementType::rectangle, 2, 2, 25, 15)}));
  t->estado().selecionar("r");
  t->atualizarTela();
  EXPECT_EQ(valor("bordaValor"), "0,5 mm") << "no border shows 0.5";
  // The first press counts from the 0.5 on display, although the element has no border of its own
  // yet: 0.5 + 0.2 = 0.7. Two presses down then give 0.3.
  achar("bordaMais")->click();
  EXPECT_DOUBLE_EQ(sel().borderWidth, 0.7);
  achar("bordaMenos")->click();
  achar("bordaMenos")->click();
  EXPECT_DOUBLE_EQ(sel().borderWidth, 0.3);
  // The shorter side grows to the longer one, 25 x 15 becoming 25 x 25, and the button disappears
  // because there is nothing left to square.
  achar("tornarQuadrado")->click();
  EXPECT_DOUBLE_EQ(sel().widthMm, 25);
  EXPECT_DOUBLE_EQ(sel().heightMm, 25);
  EXPECT_EQ(t->findChild<QPushButton*>("tornarQuadrado"), nullptr);

  EtiquetaElementoModel quase = sel();
  quase.heightMm = 24.9;
  t->estado().atualizarElementoSelecionado(quase);
  t->atualizarTela();
  EXPECT_EQ(t->findChild<QPushButton*>("tornarQuadrado"), nullptr) << "0.1 mm apart is already square";

  // order: the last element to the front and the first to the back do nothing
  auto& st = t->estado();
  // List order is stacking order, with the first element at the back. Here "a" is first and "r" is
  // last, so both calls ask for the place already held and must not add an undo step.
  const int passos = st.tamanhoHistorico();
  st.trazerParaFrente("r");
  st.enviarParaTras("a");
  EXPECT_EQ(st.tamanhoHistorico(), passos);
  st.enviarParaTras("r");
  EXPECT_EQ(st.modelo().elements.first().id, "r");
  EXPECT_EQ(st.tamanhoHistorico(), passos + 1);
}

TEST_F(EditorPaineisTest, TextoFonteCampoPersonalizadoEExcedente) {
  EtiquetaElementoModel campo = pnElemento("c", LabelElementType::field, 2, 2, 30, 6);
  // A key that is not among the known fields, used to check that the field box still shows it,
  // marked as custom, instead of falling back to another field.
  campo.fieldKey = QStringLiteral("product.qualquer");
  campo.staticText.reset();
  campo.fontSize = 7.5;
  EtiquetaElementoModel preco = pnElemento("p", LabelElementType::field, 2, 10, 11.9, 8);
  preco.fieldKey = QStringLiteral("product.sale_price");
  EtiquetaElementoModel longo = pnElemento("t", LabelElementType::text, 2, 20, 8, 3);
  longo.staticText = QStringLiteral("Texto bem mais longo do que a caixa");
  auto* t = abrir(pnModelo(60, 40, {campo, preco, longo}));
  t->estado().selecionar("c");
  t->atualizarTela();
  auto* cb = achar<QComboBox>("campoElemento");
  EXPECT_EQ(cb->itemText(0), "product.qualquer (Personalizado)");
  EXPECT_EQ(cb->currentIndex(), 0);
  EXPECT_EQ(valor("fonteValor"), "8") << "7.5 points show as 8";
  for (int i = 0; i < 3; ++i) achar("fonteMenos")->click();
  EXPECT_DOUBLE_EQ(sel().fontSize, 6) << "never below 6 points";
  achar<QCheckBox>("negrito")->click();
  EXPECT_EQ(sel().fontWeight, "BOLD");
  // The colour buttons carry their hex value in the object name, without the leading #.
  achar("cor94A3B8")->click();
  EXPECT_EQ(sel().color, "#94A3B8");

  // The price flips between 11.9 and 12 mm of width, even though the passing case is the lower
  // one, so width decides there. The long text overflows in 8 x 3 and fits once its box is 58 x
  // 30.
  const struct {
    const char* id;
    double w, h;
    bool excede;
  } casos[] = {{"p", 11.9, 8, true}, {"p", 12, 6, false}, {"t", 8, 3, true}, {"t", 58, 30, false}, {"c", 30, 6, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.w));
    t->estado().selecionar(c.id);
    EtiquetaElementoModel e = sel();
    e.widthMm = c.w;
    e.heightMm = c.h;
    t->estado().atualizarElementoSelecionado(e);
    t->atualizarTela();
    // The rule and the panel are checked together: the warning label must exist exactly when
    // elementoTemTextoExcedente says the text doesn't fit.
    EXPECT_EQ(t->elementoTemTextoExcedente(sel()), c.excede);
    EXPECT_EQ(t->findChild<QLabel*>("avisoExcedente") != nullptr, c.excede);
  }
}

TEST_F(EditorPaineisTest, CodigoDeBarrasFonteFixaEValidacao) {
  EtiquetaElementoModel b = pnElemento("b", LabelElementType::barcode, 2, 2, 30, 12);
  // A source outside the offered ones. It takes an extra first entry, which is included in the
  // count of five below.
  b.fieldKey = QStringLiteral("product.qrcode");
  b.staticText.reset();
  auto* t = abrir(pnModelo(60, 40, {b}));
  t->estado().selecionar("b");
  t->atualizarTela();
  auto* fonte = achar<QComboBox>("fonteCodigo");
  EXPECT_EQ(fonte->itemText(0), "product.qrcode") << "an unknown source is listed first as its key";
  EXPECT_EQ(fonte->count(), 5);
  // activated is the signal for a choice made by the user, and changing the index from code
  // doesn't emit it, so the test emits it directly with the index of the fixed-code entry.
  fonte->activated(fonte->findData(QStringLiteral("__custom__")));
  EXPECT_FALSE(sel().fieldKey);
  // Choosing a fixed code drops the field and starts from a valid EAN-13. The weighted sum of its
  // first twelve digits is 36 + 3 x 33 = 135, so the check digit is 5.
  EXPECT_EQ(sel().staticText, QStringLiteral("7891234567895"));
  auto* fixo = achar<QLineEdit>("codigoFixo");
  ASSERT_TRUE(fixo);
  EXPECT_EQ(fixo->text(), "7891234567895");
  EXPECT_TRUE(valor("resultadoCodigo").contains("Código pronto e válido"));

  fixo->setText(QStringLiteral("  ABC-12  "));
  // Return commits the typed code, and the surrounding spaces are trimmed before it is stored.
  QTest::keyClick(fixo, Qt::Key_Return);
  EXPECT_EQ(sel().staticText, QStringLiteral("ABC-12"));
  EXPECT_FALSE(valor("resultadoCodigo").contains("Código pronto e válido")) << "letters do not fit EAN-13";
  auto* mudar = achar("mudarSimbologia");
  ASSERT_TRUE(mudar);
  mudar->click();
  // The new format isn't pinned down. What matters is that it is no longer EAN-13 and that the
  // same "ABC-12" is now accepted.
  EXPECT_NE(sel().barcodeFormat, LabelBarcodeFormat::ean13);
  EXPECT_TRUE(valor("resultadoCodigo").contains("Código pronto e válido"));
}

TEST_F(EditorPaineisTest, DialogoDeTamanhoLimitaOsValores) {
  EtiquetaModeloModel base = pnModelo(50, 30);
  base.columns = 2;
  base.horizontalGapMm = 3;
  // Four equal margins make the dialog open with its equal-margins box ticked, which the last part
  // of this test relies on.
  base.marginTopMm = base.marginBottomMm = base.marginLeftMm = base.marginRightMm = 1;
  EtiquetaTamanhoDialog d(base);
  // Each case starts again from the dialog's untouched texts and changes a copy, which aplicar
  // turns into a model. Cases therefore don't build on each other, and the dialog itself stays as
  // it was opened.
  const auto textos = [&](std::function<void(EtiquetaTamanhoDialog::Textos&)> mudar) {
    EtiquetaTamanhoDialog::Textos t = d.textos();
    mudar(t);
    return EtiquetaTamanhoDialog::aplicar(base, t);
  };
  using T = EtiquetaTamanhoDialog::Textos;
  EXPECT_DOUBLE_EQ(textos([](T& t) { t.largura = "300"; }).widthMm, 210);
  EXPECT_DOUBLE_EQ(textos([](T& t) { t.altura = "5"; }).heightMm, 10);
  EXPECT_EQ(textos([](T& t) { t.colunas = "0"; }).columns, 1);
  EXPECT_EQ(textos([](T& t) { t.colunas = "12"; }).columns, 10);
  // Text that isn't a number keeps the base's 2 columns, whereas 0 and 12 are readable and get
  // pulled to the nearest limit.
  EXPECT_EQ(textos([](T& t) { t.colunas = "dois"; }).columns, 2);
  // The margin is limited against the height typed in the same dialog: 10 is half of the new 20
  // mm, while half of the base's 30 would have let 15 through.
  EXPECT_DOUBLE_EQ(textos([](T& t) {
                     t.altura = "20";
                     t.superior = "15";
                   }).marginTopMm,
                   10);
  EXPECT_DOUBLE_EQ(textos([](T& t) { t.largura = "60,5"; }).widthMm, 60.5) << "a decimal comma reads";
  // Empty input is treated differently by field: the width falls back to the base, but a margin
  // becomes 0. An unreadable gap and a blank name also keep the base's values.
  const auto vazio = textos([](T& t) {
    t.largura = "";
    t.esquerda = "";
    t.gapColunas = "x";
    t.nome = "  ";
  });
  EXPECT_DOUBLE_EQ(vazio.widthMm, 50) << "an emptied width keeps the old one";
  EXPECT_DOUBLE_EQ(vazio.marginLeftMm, 0) << "an emptied margin is 0";
  EXPECT_DOUBLE_EQ(vazio.horizontalGapMm, 3);
  EXPECT_EQ(vazio.name, base.name);

  // equal margins: ticked, the other three read-only and following the top one
  EXPECT_TRUE(d.iguais()->isChecked());
  EXPECT_TRUE(d.campo("direita")->isReadOnly());
  d.campo("superior")->setText("3");
  for (const char* n : {"inferior", "esquerda", "direita"}) EXPECT_EQ(d.campo(n)->text(), "3") << n;
  d.iguais()->setChecked(false);
  EXPECT_FALSE(d.campo("direita")->isReadOnly());
  // Once unticked, the other margins keep the last value copied to them, 3, neither following the
  // top one to 4 nor going back to the original 1.
  d.campo("superior")->setText("4");
  EXPECT_EQ(d.campo("direita")->text(), "3");
}

TEST_F(EditorPaineisTest, DialogoDeTamanhoCanceladoNaoMudaEConfirmadoGravaUmPasso) {
  auto* t = abrir(pnModelo(50, 30));
  // Must be called before the dialog is opened: opening it holds up the test until it is answered,
  // and the zero timer fires inside the dialog's own event loop. Captures are by value because the
  // timer runs after this lambda has returned.
  const auto responder = [](bool aplicar, std::function<void(EtiquetaTamanhoDialog*)> antes) {
    QTimer::singleShot(0, [=] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<EtiquetaTamanhoDialog*>(w); d && d->isVisible()) {
          antes(d);
          aplicar ? d->accept() : d->reject();
        }
    });
  };
  responder(false, [](EtiquetaTamanhoDialog* d) { d->escolherTamanho(60, 40); });
  t->abrirDialogoCustomizarTamanho();
  EXPECT_DOUBLE_EQ(t->estado().modelo().widthMm, 50);
  // A size was picked before cancelling, so this shows that choosing in the dialog doesn't touch
  // the model until it is accepted.
  EXPECT_EQ(t->estado().tamanhoHistorico(), 1);

  responder(true, [](EtiquetaTamanhoDialog* d) { d->escolherTamanho(100, 50); });
  t->abrirDialogoCustomizarTamanho();
  EXPECT_DOUBLE_EQ(t->estado().modelo().widthMm, 100);
  // Width and height change together as a single undo step.
  EXPECT_EQ(t->estado().tamanhoHistorico(), 2);
  EXPECT_DOUBLE_EQ(t->estado().zoom(), 1.5) << "the zoom follows the new width";
  // The chip writes a plain letter x and may carry more text, so only its first ten characters are
  // compared. The panel's label below uses the multiplication sign.
  EXPECT_EQ(achar<QLabel>("chipTamanho")->text().left(10), "100 x 50 m");
  EXPECT_EQ(valor("tamanhoEtiqueta"), "100 × 50 mm");
}

TEST_F(EditorPaineisTest, PainelDaEtiquetaColunasPapelEDeslizante) {
  EtiquetaModeloModel m = pnModelo(50, 30);
  m.gapMm = 3;
  auto* t = abrir(m);
  auto& st = t->estado();
  EXPECT_TRUE(valor("colunasEtiqueta").startsWith("1 Coluna "));
  achar("colunas2")->click();
  EXPECT_EQ(st.modelo().columns, 2);
  EXPECT_TRUE(valor("colunasEtiqueta").startsWith("2 Colunas"));
  EXPECT_TRUE(achar("colunas2")->isChecked());

  // the gap slider follows live and costs one undo step
  auto* gap = achar<QSlider>("gapEtiquetas");
  const int passos = st.tamanhoHistorico();
  // Marks the handle as held, as in a drag. While it is down each value reaches the model without
  // entering the history, and releasing it records the whole drag as one step. Slider positions
  // aren't millimetres: position 8 is 4.5 mm.
  gap->setSliderDown(true);
  for (int v = gap->value() + 1; v <= 8; ++v) gap->setValue(v);  // 3.0 -> 4.5 mm
  EXPECT_DOUBLE_EQ(st.modelo().gapMm, 4.5);
  EXPECT_EQ(st.tamanhoHistorico(), passos);
  gap->setSliderDown(false);
  EXPECT_EQ(st.tamanhoHistorico(), passos + 1);
  EXPECT_EQ(valor("gapEtiquetasValor"), "4,5 mm");

  auto* alim = achar<QComboBox>("tipoAlimentacao");
  // The entries keep the feed mode as an int, so the enum has to be cast for findData to match it.
  alim->activated(alim->findData(int(LabelFeedMode::sheet)));
  EXPECT_EQ(st.modelo().feedMode, LabelFeedMode::sheet);
  EXPECT_EQ(t->findChild<QSlider*>("gapEtiquetas"), nullptr);
  EXPECT_EQ(t->findChild<QLabel*>("notaContinua"), nullptr);
  // Looked up again because the panel has changed its controls, and the earlier pointer may no
  // longer be valid.
  alim = achar<QComboBox>("tipoAlimentacao");
  alim->activated(alim->findData(int(LabelFeedMode::continuous)));
  EXPECT_NE(t->findChild<QLabel*>("notaContinua"), nullptr);

  // a thicker stored border shows the slider at its end and the text as stored
  EtiquetaModeloModel b = st.modelo();
  b.borderThicknessMm = 5;
  st.atualizarTemplate(b);
  t->atualizarTela();
  // The thickness slider is looked up once the border is enabled. Switching the border on must not
  // pull the stored 5 mm back into the slider's range.
  achar<QCheckBox>("bordaEtiqueta")->click();
  EXPECT_TRUE(st.modelo().borderEnabled);
  auto* esp = achar<QSlider>("espessuraBorda");
  EXPECT_EQ(esp->value(), esp->maximum());
  EXPECT_EQ(valor("espessuraBordaValor"), "5,0 mm");
}

TEST_F(EditorPaineisTest, BarraDeZoomDesfazerEChaves) {
  auto* t = abrir(pnModelo(86, 30, {pnElemento("a", LabelElementType::text, 2, 2, 10, 5)}));
  auto& st = t->estado();
  EXPECT_FALSE(achar<QToolButton>("desfazer")->isEnabled());
  EXPECT_FALSE(achar<QToolButton>("refazer")->isEnabled());
  // A move gives undo something to take back, while redo stays off because nothing has been
  // undone.
  st.selecionar("a");
  st.moverSelecionado(1, 0);
  t->atualizarTela();
  EXPECT_TRUE(achar<QToolButton>("desfazer")->isEnabled());
  EXPECT_FALSE(achar<QToolButton>("refazer")->isEnabled());

  // The first two rows press against the limits, 100% and 500%, and must stay there. The other two
  // show the 25% step: 225 goes to 250 and 125 to 100.
  const struct {
    double zoom;
    const char* botao;
    const char* texto;
  } casos[] = {{1.0, "diminuirZoom", "100%"},
               {5.0, "aumentarZoom", "500%"},
               {2.25, "aumentarZoom", "250%"},
               {1.25, "diminuirZoom", "100%"}};
  for (const auto& c : casos) {
    st.definirZoom(c.zoom);
    achar<QToolButton>(c.botao)->click();
    EXPECT_EQ(valor("rotuloZoom"), c.texto) << c.zoom;
  }
  st.definirZoom(5.0);
  achar<QToolButton>("ajustarArea")->click();
  EXPECT_LT(st.zoom(), 5.0) << "fitted to the area, not left where it was";

  // Both switches start on, so one click turns each off, and the state's flags must follow.
  achar<QCheckBox>("chaveGrade")->click();
  achar<QCheckBox>("chaveIma")->click();
  EXPECT_FALSE(st.mostrarGrade);
  EXPECT_FALSE(st.imaAtivo);
  auto* menu = achar<QToolButton>("menuExibir")->menu();
  ASSERT_TRUE(menu);
  QStringList entradas;
  for (QAction* a : menu->actions()) {
    entradas << a->text();
    EXPECT_TRUE(a->isChecked());
    a->trigger();
  }
  // The parentheses around the list are required: the macro would otherwise take the commas inside
  // the braces as separators between its arguments.
  EXPECT_EQ(entradas, (QStringList{"Guias de alinhamento", "Margens", "Área segura"}));
  EXPECT_FALSE(st.mostrarGuias || st.mostrarMargens || st.mostrarAreaSegura);
}

TEST_F(EditorPaineisTest, ProdutoDeExemploPreencheOsCampos) {
  {
    auto* t = abrir(pnModelo(50, 30));
    // With no products in the database the screen falls back to built-in sample data, and the
    // product box has no selection.
    EXPECT_TRUE(t->produtosExemplo().isEmpty());
    EXPECT_EQ(t->dadosResolvidos().value("product.name").toString(), "Arroz Tio João 5kg Tipo 1");
    EXPECT_EQ(t->dadosResolvidos().value("company.trade_name").toString(), "Minha Empresa");
    EXPECT_EQ(achar<QComboBox>("produtoExemplo")->currentIndex(), -1);
  }
  produto("p1", "Feijão Carioca 1kg", 899);
  produto("p2", "Café Torrado 500g", 1590);
  // A new screen is opened after the products are stored, so that it starts with them in its list.
  auto* t = abrir(pnModelo(50, 30));
  auto* cb = achar<QComboBox>("produtoExemplo");
  ASSERT_EQ(cb->count(), 2);
  const QString primeiro = t->dadosResolvidos().value("product.name").toString();
  // The order of the products isn't assumed. Either may come first, and the checks below compare
  // with whatever the screen listed.
  EXPECT_TRUE(primeiro == "Feijão Carioca 1kg" || primeiro == "Café Torrado 500g") << primeiro.toStdString();
  cb->activated(1);
  EXPECT_NE(t->dadosResolvidos().value("product.name").toString(), primeiro);
  EXPECT_EQ(t->dadosResolvidos().value("product.name").toString(), t->produtosExemplo().at(1).descricao);
  EXPECT_TRUE(t->dadosResolvidos().value("company.cnpj").toString().contains(QRegularExpression("[A-Z]")))
      << "without a company CNPJ the sample keeps its letters";
}

TEST_F(EditorPaineisTest, ExportacaoPngComNomeLimpoEArquivoInteiro) {
  // The ô, the spaces and the parentheses each become an underscore, so " (mm)" turns into
  // "__mm_". One more underscore then separates the name from the timestamp.
  EXPECT_EQ(EtiquetaEditorScreen::nomeExportacao(QStringLiteral("Gôndola 60x40 (mm)"), 1766000000123),
            "render_G_ndola_60x40__mm__1766000000123.png");
  auto* t = abrir(pnModelo(50, 30));
  SeletorArquivosTeste seletor;
  QTemporaryDir destino;
  const QByteArray png = EtiquetaRenderService().renderLabelToPng(t->estado().modelo(), t->dadosResolvidos());
  ASSERT_FALSE(png.isEmpty());
  seletor.resposta = destino.filePath("etiqueta.png");
  const auto caminho = t->exportarRenderDebug(png);
  ASSERT_TRUE(caminho);
  ASSERT_EQ(seletor.pedidos().size(), 1);
  // The suggested name ends in a timestamp that changes on each run, so just its start and its
  // extension are checked.
  const QString sugerido = QFileInfo(seletor.pedidos().first().value("directory").toString()).fileName();
  EXPECT_TRUE(sugerido.startsWith("render_G_ndola_50x30_") && sugerido.endsWith(".png")) << sugerido.toStdString();
  QFile f(*caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file must hold the very bytes passed in, which shows that exporting neither renders nor
  // encodes the picture again.
  EXPECT_EQ(f.readAll(), png);
  EXPECT_TRUE(pnTextoVisivel("Render PNG exportado para: "));

  seletor.resposta.clear();  // cancelled: nothing written, nothing said
  EXPECT_FALSE(t->exportarRenderDebug(png));
}

TEST_F(EditorPaineisTest, PreviaEm300DpiComOTamanhoNoTitulo) {
  auto* t = abrir(pnModelo(50, 30, {pnElemento("a", LabelElementType::text, 2, 2, 20, 6)}));
  t->visualizarImpressao();
  QDialog* d = t->findChild<QDialog*>("previaImpressao");
  ASSERT_TRUE(d);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
  EXPECT_EQ(d->findChild<QLabel*>("chipPrevia")->text(), "50 x 30 mm @ 300 DPI");
  const QByteArray png = EtiquetaRenderService().renderLabelToPng(t->estado().modelo(), t->dadosResolvidos());
  QImage img;
  ASSERT_TRUE(img.loadFromData(png));
  // 30 mm at 300 dots per inch is 30 / 25.4 x 300, about 354.3 pixels, and the tolerance of 2
  // allows for rounding.
  EXPECT_NEAR(img.height(), 30 / 25.4 * 300, 2);
  saveScreenshot(d, QStringLiteral("etiqueta_editor_previa"));
}

TEST_F(EditorPaineisTest, ImpressaoDeTesteVaiAoSpoolerEConfirmaSoDepois) {
  auto fake = ImpressoraFake::instalar();
  EtiquetaRenderService::definir(std::make_shared<EtiquetaRenderService>());  // as the program's start does
  // The render service is set for the whole process. A destructor takes it away even when a failed
  // assertion leaves the test early, so later tests don't inherit it.
  struct Desinstala {
    ~Desinstala() { EtiquetaRenderService::definir(nullptr); }
  } desinstala;
  {
    auto* t = abrir(pnModelo(50, 30));
    QString msg;
    t->imprimirTeste([&](const QString& m) { msg = m; });
    // Without a product the callback runs before imprimirTeste returns, so no waiting is needed,
    // and nothing may reach the printer.
    EXPECT_EQ(msg, "Nenhum produto disponível para teste.");
    EXPECT_TRUE(fake->jobs().isEmpty());
  }
  produto("p1", "Feijão Carioca 1kg", 899);
  EtiquetaElementoModel cnpj = pnElemento("c", LabelElementType::field, 2, 2, 40, 5);
  cnpj.fieldKey = QStringLiteral("company.cnpj");
  EtiquetaModeloModel termica = pnModelo(50, 30, {cnpj});
  termica.printerType = LabelPrinterType::thermalRoll;  // raw raster to the spooler stand-in
  auto* t = abrir(termica);
  // Empty means the callback hasn't run yet, which a plain string couldn't tell from an empty
  // message. The print finishes later, so the test waits on this with the event loop running.
  std::optional<QString> msg;
  t->imprimirTeste([&](const QString& m) { msg = m; });
  QTRY_VERIFY_WITH_TIMEOUT(msg.has_value(), 20000);
  EXPECT_EQ(*msg, "Impressão de teste enviada!");
  ASSERT_EQ(fake->jobs().size(), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs"), 1);

  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
  fake->proximaMensagem = QStringLiteral("sem papel");
  // Cleared so that the next wait can't be satisfied by the success message of the first print.
  msg.reset();
  t->imprimirTeste([&](const QString& m) { msg = m; });
  QTRY_VERIFY_WITH_TIMEOUT(msg.has_value(), 20000);
  // told as every failed print is: the printer's words, what to do, the label's PDF
  EXPECT_TRUE(msg->startsWith("A etiqueta de teste não foi impressa em \"")) << msg->toStdString();
  EXPECT_TRUE(msg->endsWith("sem papel")) << msg->toStdString();
  // A QPointer turns null by itself if the dialog is destroyed while the loop below is still
  // polling for it.
  QPointer<QDialog> aviso;
  QTRY_VERIFY([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String("avisoFalhaImpressao") && w->isVisible()) aviso = qobject_cast<QDialog*>(w);
    return aviso != nullptr;
  }());
  QStringList textos;
  for (const QLabel* l : aviso->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.join('\n').contains(QStringLiteral("Terminais e Equipamentos")))
      << textos.join('\n').toStdString();
  EXPECT_NE(aviso->findChild<QPushButton*>(QStringLiteral("abrirPdfImpressao")), nullptr);
  aviso->reject();
}

TEST_F(EditorPaineisTest, CalibracaoGravadaNasConfiguracoesEFalhaAparece) {
  QSettings().setValue("label_print_calibration_offset_x_mm", 1.5);  // kept by an older version
  EXPECT_DOUBLE_EQ(LabelPrintCalibration::getOffsetX(db_), 1.5);

  EtiquetaEditorScreen ed(pnModelo(50, 30), *port_, db_);
  // Both numbers are typed with a decimal comma, and the second is negative. They must be stored
  // as plain numbers, 0.5 and -1.25.
  EXPECT_TRUE(ed.salvarCalibracao(QStringLiteral("0,5"), QStringLiteral("-1,25")));
  ConfiguracaoRepository cfg(db_);
  EXPECT_EQ(cfg.get("label_print_calibration_offset_x_mm").toDouble(), 0.5);
  EXPECT_EQ(cfg.get("label_print_calibration_offset_y_mm").toDouble(), -1.25);
  EXPECT_DOUBLE_EQ(LabelPrintCalibration::getOffsetX(db_), 0.5) << "the stored value wins over the old one";

  {
    const auto estrutura = estruturaDoTeste();
    // The row already exists, and a save could be written as an update or as an insert, so both
    // are refused to make it fail either way.
    db_->execute("CREATE TRIGGER recusa BEFORE UPDATE ON configuracoes BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    db_->execute("CREATE TRIGGER recusa2 BEFORE INSERT ON configuracoes BEGIN SELECT RAISE(ABORT, 'recusado'); END");
  }
  EXPECT_FALSE(ed.salvarCalibracao(QStringLiteral("2"), QStringLiteral("2")));
  EXPECT_EQ(ed.ultimaMensagem(), "Não foi possível salvar a calibração neste computador.");
  // The refused 2 must not be taken up anywhere: the offset still reads as the last value that was
  // really stored.
  EXPECT_DOUBLE_EQ(LabelPrintCalibration::getOffsetX(db_), 0.5);
}

TEST_F(EditorPaineisTest, Capturas) {
  produto("p1", "Arroz Parboilizado Tipo 1 5kg", 2890);
  EtiquetaElementoModel nome = pnElemento("n", LabelElementType::field, 3, 3, 54, 7);
  nome.fieldKey = QStringLiteral("product.name");
  nome.fontWeight = QStringLiteral("BOLD");
  EtiquetaElementoModel preco = pnElemento("p", LabelElementType::field, 30, 12, 27, 14);
  preco.fieldKey = QStringLiteral("product.sale_price");
  preco.fontSize = 18;
  EtiquetaElementoModel barras = pnElemento("b", LabelElementType::barcode, 3, 12, 25, 14);
  barras.fieldKey = QStringLiteral("product.barcode");
  EtiquetaElementoModel cnpj = pnElemento("c", LabelElementType::field, 3, 30, 40, 4);
  cnpj.fieldKey = QStringLiteral("company.cnpj");
  cnpj.fontSize = 7;
  EtiquetaModeloModel m = pnModelo(60, 40, {nome, preco, barras, cnpj});
  m.marginLeftMm = m.marginTopMm = m.marginRightMm = m.marginBottomMm = 1.5;
  // The same label is captured at two window sizes, with the width in the file name. The first
  // picture is taken before anything is selected, so it shows the label's own settings.
  for (QSize tam : {QSize(1600, 900), QSize(1366, 768)}) {
    auto* t = abrir(m, tam);
    const QString sufixo = QStringLiteral("_%1").arg(tam.width());
    saveScreenshot(t, QStringLiteral("etiqueta_editor_configuracao") + sufixo);
    t->estado().selecionar("n");
    t->atualizarTela();
    saveScreenshot(t, QStringLiteral("etiqueta_editor_texto") + sufixo);
    t->estado().selecionar("b");
    t->atualizarTela();
    saveScreenshot(t, QStringLiteral("etiqueta_editor_barras") + sufixo);
  }
  // The dialog lives on the stack with the screen as parent. It is destroyed when the test body
  // ends, before TearDown deletes the screen, so the parent never tries to delete it.
  EtiquetaTamanhoDialog d(m, tela_.get());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  saveScreenshot(&d, QStringLiteral("etiqueta_editor_tamanho"));
}

}  // namespace

// At 1366 x 768 the label opens whole in the canvas area, beside the panels, and "Ajustar à área"
// brings it back there from any zoom.
TEST_F(EditorPaineisTest, TheLabelOpensFittedToTheCanvasAreaAndTheFitButtonFitsIt) {
  for (const QSizeF mm : {QSizeF(60, 40), QSizeF(100, 50), QSizeF(30, 20)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(mm.width()).arg(mm.height()).toStdString());
    auto* t = abrir(pnModelo(mm.width(), mm.height()), QSize(1366, 768));
    // The canvas is inside the scroll area's viewport, so the area itself is two parents up.
    auto* area = qobject_cast<QScrollArea*>(t->canvas()->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    const auto cabe = [&] {
      const QSize dica = t->canvas()->sizeHint();
      return dica.width() <= area->viewport()->width() && dica.height() <= area->viewport()->height();
    };
    // The fit depends on the final size of the area, which is known only after the window is laid
    // out, so it is awaited instead of checked at once.
    ASSERT_TRUE(QTest::qWaitFor(cabe, 2000)) << t->estado().zoom();
    // and no larger zoom step would still fit: the area is used
    const double aberto = t->estado().zoom();
    // At 5.0 the zoom is at its upper limit and there is no larger step to try. Below that, 0.05
    // more must already overflow the area.
    if (aberto < 5.0) {
      t->estado().definirZoom(aberto + 0.05);
      EXPECT_FALSE(cabe()) << aberto;
    }
    t->estado().definirZoom(5.0);
    t->atualizarTela();
    achar<QToolButton>("ajustarArea")->click();
    // Fitting by the button must give exactly the zoom the screen opened with, so both have to
    // follow the same calculation.
    EXPECT_DOUBLE_EQ(t->estado().zoom(), aberto);
    EXPECT_TRUE(cabe());
  }
}
