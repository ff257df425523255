// The label template editor: its history, pointer gestures and keys on the in-memory copy,
// and saving through the template repository on a real SQLite file.
#include "screens/etiquetas/editor/etiqueta_editor_estado.h"
#include "screens/etiquetas/editor/etiqueta_editor_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/etiquetas_banco_fixture.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "screenshot.h"
#include "services/labels/etiqueta_render_service.h"

namespace {

// Builds a text element with only the fields the tests need. The id is taken as given, so a caller
// may pass an empty one, as the add-then-undo test does.
EtiquetaElementoModel elemento(const QString& id, double x, double y, double w, double h) {
  EtiquetaElementoModel e;
  e.id = id;
  e.elementType = LabelElementType::text;
  e.staticText = QStringLiteral("Oferta");
  e.xMm = x;
  e.yMm = y;
  e.widthMm = w;
  e.heightMm = h;
  return e;
}

// No margin is set here, so a test that needs a safe area fills in the margins itself. The id is
// not set either; tests that need it read it back from the editor state.
EtiquetaModeloModel modelo50x30(QList<EtiquetaElementoModel> els = {}) {
  EtiquetaModeloModel m;
  m.name = QStringLiteral("Gôndola 50x30");
  m.widthMm = 50;
  m.heightMm = 30;
  m.elements = std::move(els);
  return m;
}

// Searches every QLabel alive in the application, in whatever window, and matches on a substring.
// A check that a message is absent therefore depends on earlier screens having been destroyed.
bool algumTextoVisivel(const QString& trecho) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(trecho)) return true;
  return false;
}

}  // namespace

// The opening state counts as an entry, so a fresh history has size 1 with nothing to undo. The
// cap is 30 states including that one.
TEST(EtiquetaEditorEstado, HistoricoLimitadoETruncadoAoMudarDepoisDeDesfazer) {
  EtiquetaEditorEstado st(modelo50x30({elemento("a", 0, 0, 10, 5)}));
  EXPECT_EQ(st.tamanhoHistorico(), 1);
  EXPECT_FALSE(st.podeDesfazer());
  EXPECT_FALSE(st.temAlteracoes());

  st.selecionar("a");
  // Twenty-nine moves of 0.5 mm plus the opening state fill the history exactly, holding x from 0
  // to 14.5. The next move adds 15 and pushes out the 0.
  for (int i = 1; i <= 29; ++i) st.moverSelecionado(0.5, 0);
  EXPECT_EQ(st.tamanhoHistorico(), 30);
  st.moverSelecionado(0.5, 0);  // the 30th change drops the opening state
  EXPECT_EQ(st.tamanhoHistorico(), 30);
  while (st.podeDesfazer()) st.desfazer();
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, 0.5) << "the oldest kept state is the first change";

  // From x = 0.5, two redos reach 1.5, the third kept state. The vertical move then discards
  // everything after it and adds one state, which gives 3 + 1 = 4.
  st.refazer();
  st.refazer();
  st.moverSelecionado(0, 1);
  EXPECT_FALSE(st.podeRefazer());
  EXPECT_EQ(st.tamanhoHistorico(), 4);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, 1.5);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].yMm, 1.0);
}

TEST(EtiquetaEditorEstado, DesfazerParaEstadoSemOElementoLimpaASelecao) {
  EtiquetaEditorEstado st(modelo50x30());
  st.adicionarElemento(elemento({}, 1, 1, 10, 5));
  ASSERT_TRUE(st.selecionado());
  // An added element takes on the id of the template it joins, and is selected at once.
  EXPECT_EQ(st.selecionado()->templateId, st.modelo().id);
  st.desfazer();
  EXPECT_FALSE(st.selecionado());
  // Undoing back to the opening state does not clear the changed mark.
  EXPECT_TRUE(st.temAlteracoes());
}

TEST(EtiquetaEditorEstado, ZoomIdealPelaLargura) {
  // Each width limit belongs to the larger zoom: 45 mm still gets 3.0 and 65 mm still gets 2.5,
  // while 65.1 drops to 2.0.
  const QList<std::pair<double, double>> casos{{45, 3.0}, {45.5, 2.5}, {65, 2.5}, {65.1, 2.0}, {85, 2.0}, {100, 1.5}};
  for (const auto& [largura, zoom] : casos) EXPECT_DOUBLE_EQ(EtiquetaEditorEstado::zoomIdeal(largura), zoom) << largura;
}

TEST(EtiquetaEditorEstado, ArrastoGravaUmEstadoPorMovimentoEMaisUmNaSoltura) {
  EtiquetaEditorEstado st(modelo50x30({elemento("a", 0, 0, 10, 5)}));
  st.definirZoom(1.0);
  // Snapping works in 0.5 mm steps, so with it on the ninth and tenth moves (2.38 and 2.65 mm)
  // would both land on 2.5 and the last comparison could not tell them apart.
  st.imaAtivo = false;
  st.iniciarArrasto("a", {100, 100});
  for (int i = 1; i <= 10; ++i) st.moverArrasto({100.0 + i, 100});
  st.terminarArrasto();
  EXPECT_EQ(st.tamanhoHistorico(), 12);  // opening + ten moves + release
  const double x = st.modelo().elements[0].xMm;
  st.desfazer();
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, x) << "the first undo lands on the last move, where the release was";
  st.desfazer();
  EXPECT_LT(st.modelo().elements[0].xMm, x);

  // a cancelled drag records nothing more
  const int indice = st.indiceHistorico();
  // Starting a drag records no state by itself, and once it is cancelled further pointer moves are
  // ignored, so the history index must stay where it was.
  st.iniciarArrasto("a", {0, 0});
  st.cancelarArrasto();
  st.moverArrasto({50, 50});
  EXPECT_EQ(st.indiceHistorico(), indice);
}

// Pointer gestures at zoom 1.0 (3.7795 px per mm), from an element at (5, 5) 10 x 5 mm on a
// 50 x 30 mm label.
TEST(EtiquetaEditorEstado, ArrastoERedimensionamentoComEIma) {
  // One gesture and its result: delta is in pixels, while x, y, w and h are the expected
  // millimetres. The handle names the edges that follow the pointer; the opposite edges stay
  // fixed.
  struct Caso {
    const char* nome;
    QString alca;  // empty: a drag of the element
    double largura;
    bool ima;
    QPointF delta;
    double x, y, w, h;
  };
  // Pixels per millimetre at zoom 1.0. Cases close to a snapping boundary multiply by it so their
  // delta is an exact length: -5.8 * s narrows 10 mm to 4.2.
  const double s = 96.0 / 25.4;
  // Limits come from the 50 x 30 label: a drag stops at y = 30 - 5 = 25, and "br" grows to 50 - 5
  // = 45 by 30 - 5 = 25. "tl" keeps the right and bottom edges at 15 and 10, so the 4 x 2 minimum
  // puts the corner at 11, 8. "tc" keeps the bottom at 10, so a top snapped to 2.5 leaves a height
  // of 7.5.
  const QList<Caso> casos{
      {"arrasto 37 px", {}, 10, false, {37, 0}, 14.79, 5, 10, 5},
      {"arrasto 37 px com ímã", {}, 10, true, {37, 0}, 15, 5, 10, 5},
      {"mais largo que a etiqueta fica em 0", {}, 60, false, {40, 0}, 0, 5, 60, 5},
      {"arrasto além da borda para no limite", {}, 10, false, {-500, 900}, 0, 25, 10, 5},
      {"br muito além do canto encosta nas bordas", "br", 10, false, {900, 900}, 5, 5, 45, 25},
      {"tl para baixo e à direita para em 4 x 2", "tl", 10, false, {900, 900}, 11, 8, 4, 2},
      {"largura 4,2 vira 4 com ímã", "mr", 10, true, {-5.8 * s, 0}, 5, 5, 4, 5},
      {"largura 4,3 vira 4,5 com ímã", "mr", 10, true, {-5.7 * s, 0}, 5, 5, 4.5, 5},
      {"topo em 2,26 vai a 2,5 com ímã", "tc", 10, true, {0, -2.74 * s}, 5, 2.5, 10, 7.5},
  };
  for (const Caso& c : casos) {
    // Each case gets a fresh state, so no gesture inherits the position or history of another. An
    // element wider than the label starts at x = 0.
    EtiquetaEditorEstado st(modelo50x30({elemento("a", c.largura > 50 ? 0 : 5, 5, c.largura, 5)}));
    st.definirZoom(1.0);
    st.imaAtivo = c.ima;
    const QPointF inicio(200, 200);
    if (c.alca.isEmpty()) {
      st.iniciarArrasto("a", inicio);
      st.moverArrasto(inicio + c.delta);
      st.terminarArrasto();
    } else {
      // A resize is given only a handle and acts on the selected element, so the selection must
      // come first. A drag names its element instead.
      st.selecionar("a");
      st.iniciarRedimensionamento(c.alca, inicio);
      st.moverRedimensionamento(inicio + c.delta);
      st.terminarRedimensionamento();
    }
    const auto& e = st.modelo().elements[0];
    // The tolerance is tight enough to show that free drags are rounded to hundredths: 37 px is
    // 9.7896 mm, yet x must be 14.79 and not 14.7896.
    EXPECT_NEAR(e.xMm, c.x, 1e-9) << c.nome;
    EXPECT_NEAR(e.yMm, c.y, 1e-9) << c.nome;
    EXPECT_NEAR(e.widthMm, c.w, 1e-9) << c.nome;
    EXPECT_NEAR(e.heightMm, c.h, 1e-9) << c.nome;
  }
}

TEST(EtiquetaEditorEstado, ForaDaAreaSeguraComTolerancia) {
  EtiquetaModeloModel m = modelo50x30();
  m.marginLeftMm = m.marginRightMm = m.marginTopMm = m.marginBottomMm = 2;
  // With 2 mm margins, 0.005 mm over the left limit is tolerated and 0.02 mm is not. On the right
  // the limit is 50 - 2 = 48, and 38.1 + 10 = 48.1 crosses it.
  EXPECT_FALSE(EtiquetaEditorEstado::foraDaAreaSegura(m, elemento("a", 1.995, 5, 10, 5)));
  EXPECT_TRUE(EtiquetaEditorEstado::foraDaAreaSegura(m, elemento("a", 1.98, 5, 10, 5)));
  EXPECT_TRUE(EtiquetaEditorEstado::foraDaAreaSegura(m, elemento("a", 38.1, 5, 10, 5)));
  EXPECT_FALSE(EtiquetaEditorEstado::foraDaAreaSegura(modelo50x30(), elemento("a", 0, 0, 10, 5)));
}

class EtiquetaEditorScreenTest : public EtiquetasBancoFixture {
 protected:
  // The screen was handed the fixture's database and port, so it is destroyed before the base
  // class tears those down.
  void TearDown() override {
    tela_.reset();
    EtiquetasBancoFixture::TearDown();
  }
  // Opens the editor on the fixture's own port unless a test passes another. The fixture keeps
  // ownership, so the returned pointer is good only until the next call or TearDown.
  EtiquetaEditorScreen* abrir(const EtiquetaModeloModel& m, OutboxPort* outbox = nullptr) {
    tela_ = std::make_unique<EtiquetaEditorScreen>(m, outbox ? *outbox : *port_, db_);
    tela_->resize(1200, 700);
    tela_->show();
    // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tela_.get()));
    return tela_.get();
  }
  // Reads through a new repository, so the answer is what the database holds and not the editor's
  // copy. An empty result means nothing was stored under that id.
  std::optional<EtiquetaModeloModel> gravado(const QString& id) { return EtiquetaModeloRepository(*port_, db_).obterModeloPorId(id); }

  std::unique_ptr<EtiquetaEditorScreen> tela_;
};

TEST_F(EtiquetaEditorScreenTest, TeclasMovemDentroDaEtiquetaECopiam) {
  auto* t = abrir(modelo50x30({elemento("a", 15, 5, 30, 5)}));
  auto& st = t->estado();
  st.selecionar("a");
  QWidget* c = t->canvas();
  c->setFocus();
  // Ctrl makes the step 5 mm instead of 0.5, which takes x from 15 to exactly 50 - 30 = 20. The
  // plain Right that follows would reach 20.5 without the limit.
  QTest::keyClick(c, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, 20) << "a 30 mm element on a 50 mm label stops at 20";
  QTest::keyClick(c, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, 20);
  QTest::keyClick(c, Qt::Key_Left);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, 19.5);
  QTest::keyClick(c, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].yMm, 10);

  // a held key moves once
  const int antes = st.indiceHistorico();
  // The last argument marks the event as an auto-repeat, which is how Qt reports a key being held
  // down.
  QKeyEvent repetida(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(c, &repetida);
  EXPECT_EQ(st.indiceHistorico(), antes);
  EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, 19.5);

  // Ctrl+C then Ctrl+V twice: two copies at the copied position + 2 mm
  QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(c, Qt::Key_Escape);
  QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);  // nothing selected: the copy stays
  QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(st.modelo().elements.size(), 3);
  // Both copies sit at 19.5 + 2 and 10 + 2, so the offset does not build up from one paste to the
  // next. Pasting keeps that offset even where the copy, here ending at 51.5, passes the label's
  // edge.
  for (int i : {1, 2}) {
    EXPECT_DOUBLE_EQ(st.modelo().elements[i].xMm, 21.5);
    EXPECT_DOUBLE_EQ(st.modelo().elements[i].yMm, 12);
    EXPECT_NE(st.modelo().elements[i].id, "a");
  }
  EXPECT_NE(st.modelo().elements[1].id, st.modelo().elements[2].id);
  // Escape had cleared the selection, so Delete finds something to remove only because pasting
  // selects what it adds.
  QTest::keyClick(c, Qt::Key_Delete);
  EXPECT_EQ(st.modelo().elements.size(), 2);
  QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(st.modelo().elements.size(), 3);
  // A further undo would take the second paste away and leave two elements, so a count of three
  // shows the plain key was ignored.
  QTest::keyClick(c, Qt::Key_Z);  // without Ctrl: nothing
  EXPECT_EQ(st.modelo().elements.size(), 3);
}

TEST_F(EtiquetaEditorScreenTest, ArrastoComOMouseNoCanvasMoveESeleciona) {
  auto* t = abrir(modelo50x30({elemento("a", 5, 5, 10, 5)}));
  auto& st = t->estado();
  auto* c = t->canvas();
  // The point (7, 7) mm lies inside the element, which spans 5 to 15 by 5 to 10. Rounding to whole
  // pixels is one reason the final position is compared loosely.
  const QPoint inicio = c->paraTela(7, 7).toPoint();
  const double s = st.escala();
  QTest::mousePress(c, Qt::LeftButton, {}, inicio);
  ASSERT_TRUE(st.selecionado());
  // A move event has no button of its own, so the held left button goes in the buttons argument;
  // that is what marks this as a drag.
  QMouseEvent mover(QEvent::MouseMove, QPointF(inicio) + QPointF(10 * s, 0), c->mapToGlobal(QPointF(inicio) + QPointF(10 * s, 0)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(c, &mover);
  QTest::mouseRelease(c, Qt::LeftButton, {}, (QPointF(inicio) + QPointF(10 * s, 0)).toPoint());
  EXPECT_NEAR(st.modelo().elements[0].xMm, 15, 0.5);
  // Opening state, one move and the release.
  EXPECT_EQ(st.tamanhoHistorico(), 3);
  EXPECT_TRUE(st.temAlteracoes());

  // a click on the empty label clears the selection and the panel shows the label again
  QTest::mouseClick(c, Qt::LeftButton, {}, c->paraTela(45, 25).toPoint());
  EXPECT_FALSE(st.selecionado());
}

TEST_F(EtiquetaEditorScreenTest, CamposDoPainelAceitamVirgulaEIgnoramTextoNaoNumerico) {
  auto* t = abrir(modelo50x30({elemento("a", 5, 5, 10, 5)}));
  auto& st = t->estado();
  st.selecionar("a");
  // The selection was made directly on the state, so the screen is refreshed before the panel's
  // field is looked up.
  t->atualizarTela();
  auto* x = t->findChild<QLineEdit*>("x");
  ASSERT_TRUE(x);
  // The cases run in order on one element: the two rejected texts must leave the 12.5 set by the
  // first, and 99 is held to 50 - 10 = 40.
  const struct {
    QString digitado;
    double esperado;
  } casos[] = {{"12,5", 12.5}, {"abc", 12.5}, {"", 12.5}, {"99", 40}};
  for (const auto& caso : casos) {
    x->setText(caso.digitado);
    // Setting the text from code does not emit this signal, so the test sends what leaving the
    // field would.
    emit x->editingFinished();
    EXPECT_DOUBLE_EQ(st.modelo().elements[0].xMm, caso.esperado) << caso.digitado.toStdString();
  }
}

TEST_F(EtiquetaEditorScreenTest, SalvarComAvisosOfereceVoltarENadaGrava) {
  EtiquetaModeloModel m = modelo50x30({elemento("a", 0, 0, 10, 5)});
  m.marginLeftMm = m.marginTopMm = m.marginRightMm = m.marginBottomMm = 2;
  // The save asks its question only when validation has warnings, so the test first makes sure
  // this template has some.
  ASSERT_FALSE(EtiquetaRenderService::validarModelo(m).isEmpty());
  auto* t = abrir(m);
  const QString id = t->estado().modelo().id;
  QStringList vistos;
  // Stands in for the question put to the user. "voltar" gives up the save, "ignorar" saves as is
  // and "ajustar" corrects first; the answer stays in force for later saves until it is replaced.
  t->definirPerguntaAvisos([&](const QStringList& avisos) {
    vistos = avisos;
    return QStringLiteral("voltar");
  });
  t->estado().selecionar("a");
  t->estado().moverSelecionado(0.5, 0);
  EXPECT_FALSE(t->salvarModelo());
  EXPECT_FALSE(vistos.isEmpty());
  EXPECT_FALSE(gravado(id));
  EXPECT_TRUE(t->estado().temAlteracoes());
  // Giving up must leave no queue entry either, or a template that was never stored would be sent
  // for sync.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'etiqueta_modelos'"), 0);

  t->definirPerguntaAvisos([](const QStringList&) { return QStringLiteral("ignorar"); });
  EXPECT_TRUE(t->salvarModelo());
  const auto salvo = gravado(id);
  ASSERT_TRUE(salvo);
  ASSERT_EQ(salvo->elements.size(), 1);
  EXPECT_DOUBLE_EQ(salvo->elements[0].xMm, 0.5);
  EXPECT_FALSE(t->estado().temAlteracoes());
  EXPECT_TRUE(algumTextoVisivel("Modelo salvo com sucesso!"));

  // a later save of an undone state rewrites the same template
  t->estado().desfazer();
  // The history survives a save, so the undo brings x back to 0. The template still has warnings,
  // and the "ignorar" answer set earlier lets it through.
  EXPECT_TRUE(t->salvarModelo());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_templates WHERE name = ?", {m.name}), 1);
  EXPECT_DOUBLE_EQ(gravado(id)->elements[0].xMm, 0);

  // "ajustar" moves the elements inside before saving
  t->estado().selecionar("a");
  // Moving left from 0 cannot bring the element inside the 2 mm margin, so there is still
  // something to adjust.
  t->estado().moverSelecionado(-1, 0);
  t->definirPerguntaAvisos([](const QStringList&) { return QStringLiteral("ajustar"); });
  EXPECT_TRUE(t->salvarModelo());
  // Validates the stored copy, which shows that the adjustment reached the database and not just
  // the screen.
  EXPECT_TRUE(EtiquetaRenderService::validarModelo(*gravado(id)).isEmpty());
}

namespace {
class OutboxRecusaModelos : public OutboxPort {
 public:
  // Makes every save fail at the moment it queues its sync entry. The text thrown here must
  // reappear in the message on the screen.
  void adicionarOutbox(DatabaseExecutor&, const QString&, const QString&, const QString&, const QVariantMap&, int) override {
    throw AppException("fila recusou");
  }
  void adicionarExclusaoOutbox(DatabaseExecutor&, int, const QString&, const QString&, const QVariantMap&) override {}
};
}  // namespace

TEST_F(EtiquetaEditorScreenTest, FalhaAoSalvarMostraOErroEMantemAsAlteracoes) {
  OutboxRecusaModelos recusa;
  auto* t = abrir(modelo50x30({elemento("a", 5, 5, 10, 5)}), &recusa);
  t->estado().selecionar("a");
  t->estado().moverSelecionado(1, 0);
  EXPECT_FALSE(t->salvarModelo());
  EXPECT_TRUE(t->estado().temAlteracoes());
  // The refusal comes from the queue, yet no template may be found: the row and its queue entry
  // are stored together or not at all.
  EXPECT_FALSE(gravado(t->estado().modelo().id));
  EXPECT_TRUE(algumTextoVisivel("Erro ao salvar modelo: fila recusou"));
  EXPECT_FALSE(algumTextoVisivel("Modelo salvo com sucesso!"));
}

TEST_F(EtiquetaEditorScreenTest, Captura) {
  EtiquetaElementoModel nome = elemento("n", 3, 3, 44, 7);
  nome.elementType = LabelElementType::field;
  nome.fieldKey = QStringLiteral("product.name");
  nome.staticText.reset();
  nome.fontWeight = QStringLiteral("BOLD");
  EtiquetaElementoModel preco = elemento("p", 24, 11, 23, 11);
  preco.elementType = LabelElementType::field;
  preco.fieldKey = QStringLiteral("product.sale_price");
  EtiquetaElementoModel barras = elemento("b", 3, 12, 20, 12);
  barras.elementType = LabelElementType::barcode;
  barras.fieldKey = QStringLiteral("product.barcode");
  // Placed outside the 1.5 mm safe area on purpose: it starts at 0.5 and ends at 25 + 4 = 29, past
  // the lower limit of 28.5.
  EtiquetaElementoModel fora = elemento("f", 0.5, 25, 30, 4);
  fora.fieldKey = QStringLiteral("company.cnpj");
  fora.elementType = LabelElementType::field;
  fora.staticText.reset();
  fora.fontSize = 7;
  EtiquetaModeloModel m = modelo50x30({nome, preco, barras, fora});
  m.marginLeftMm = m.marginTopMm = m.marginRightMm = m.marginBottomMm = 1.5;
  auto* t = abrir(m);
  t->estado().selecionar("p");
  t->atualizarTela();
  // The sample company number has to contain a letter, so that the picture covers the alphanumeric
  // form of a CNPJ.
  EXPECT_TRUE(t->dadosResolvidos().value("company.cnpj").toString().contains(QRegularExpression("[A-Z]")));
  saveScreenshot(t, QStringLiteral("etiqueta_editor"));
}
