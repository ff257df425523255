// The counter's product catalogue, hold dialog and status chips.
#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "screens/pdv/dialogs/pesquisa_produto_dialog.h"
#include "screens/pdv/dialogs/suspender_venda_dialog.h"
#include "screens/pdv/dialogs/venda_em_edicao.h"
#include "screens/pdv/pdv_status_badges.h"
#include "screenshot.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Prices are whole centavos, so 2890 stands for R$ 28,90. The third constructor argument is a
// fixed 100 because no expectation here reads it.
ProdutoModel produto(const QString& cod, const QString& desc, qint64 preco, double estoque) {
  ProdutoModel p(cod, desc, 100, preco);
  p.estoque = estoque;
  return p;
}

// Gives a test its own database copy, a shown host window and a catalogue of four products. The
// tests rely on positions in that catalogue: index 1 is the coffee and index 3 the water with its
// pack.
class PdvPaineisTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    // A fatal failure here ends SetUp and gtest skips the test body, but TearDown still runs.
    ASSERT_TRUE(dir_.isValid());
    // The context is static, so a user set by an earlier test in the same process would otherwise
    // carry over.
    AuditContext::clear();
    // The copy has to be in place before DatabaseHelper is asked for its database below. It lies
    // in the temporary directory and goes away with it.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    host_.resize(1200, 800);
    host_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host_));
    auto arroz = produto("A1", "Arroz Tipo 1 5kg", 2890, 12);
    arroz.codigoBarras = QStringLiteral("7891000100103");
    arroz.categoriaId = QStringLiteral("cat-graos");
    arroz.categoriaNome = QStringLiteral("Grãos");
    // Zero stock makes the beans the one product the "disponiveis" filter drops, and the wholesale
    // price below makes them the one that "atacado" keeps.
    auto feijao = produto("F1", "Feijão Carioca 1kg", 899, 0);
    feijao.precoAtacadoCentavos = 799;
    feijao.quantidadeAtacado = 2.5;
    auto cafe = produto("C1", "Café Torrado 500g", 1890, 4);
    cafe.precoPromocionalCentavos = 1490;
    // The period reaches one day to either side of now, so the promotion is in force whenever the
    // test runs.
    cafe.promocaoInicio = QDateTime::currentDateTimeUtc().addDays(-1);
    cafe.promocaoFim = QDateTime::currentDateTimeUtc().addDays(1);
    // The lower-case initial and the missing accent are deliberate: the name sort and the "ÁGUA"
    // search depend on them.
    auto agua = produto("G1", "agua Mineral 500ml", 250, 48);
    agua.temGrade = true;
    // The pack is given a factor of 12 and no price, so its price has to be derived from the
    // unit's.
    agua.embalagens = {ProdutoEmbalagemModel("7890000000017", "Fardo 12", agua.id, "FD", 12)};
    // This order, A1, C1, F1, G1, is also what an empty search sorted by "relevancia" must give
    // back.
    catalogo_ = {arroz, cafe, feijao, agua};
  }
  void TearDown() override {
    // deleteLater is used because the loop walks a ready-made list: deleting a dialog on the spot
    // would also delete its child dialogs, whose pointers may still be ahead in that list.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // The guard is checked while the database it was armed on is still open.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  // The loader captures its own copy of the list, so the dialog does not reach back into the
  // fixture. The category's id must equal the rice's categoriaId, or the category filter would
  // find nothing.
  PesquisaProdutoDialog::Fontes fontes() {
    PesquisaProdutoDialog::Fontes f;
    auto c = catalogo_;
    f.carregarProdutos = [c] { return c; };
    f.categorias = {CategoriaModel()};
    f.categorias[0].id = QStringLiteral("cat-graos");
    f.categorias[0].nome = QStringLiteral("Grãos");
    return f;
  }
  // Declared before host_, so the theme is there before the window is built and is released after
  // it.
  AppliedTheme tema_;
  QTemporaryDir dir_;
  QWidget host_;
  QList<ProdutoModel> catalogo_;
};

// Reduces products to their codes, so that one comparison checks both which products came back and
// in what order.
QStringList codigos(const QList<ProdutoModel>& ps) {
  QStringList r;
  for (const auto& p : ps) r << p.codigoInterno;
  return r;
}

// Calls the static filter directly on the list, with no dialog open, so a failure here points at
// the rules and not at the interface.
TEST_F(PdvPaineisTest, CatalogueFiltersAndSortsInMemory) {
  using F = PesquisaProdutoDialog::FiltroTipo;
  struct Caso {
    QString busca;
    F tipo;
    // An empty optional means no category restriction.
    std::optional<QString> categoria;
    QString ordem;
    QStringList esperado;
  };
  // "carioca 5kg" finds nothing because both words exist but in different products: all the words
  // must match the same one. The sorts can be checked by hand: prices rise 250, 899, 1890, 2890,
  // and stock falls 48, 12, 4, 0.
  const QList<Caso> casos{
      {"", F::todos, {}, "relevancia", {"A1", "C1", "F1", "G1"}},
      {"  ARROZ ", F::todos, {}, "relevancia", {"A1"}},
      {"78910001", F::todos, {}, "relevancia", {"A1"}},  // barcode
      {"grãos", F::todos, {}, "relevancia", {"A1"}},     // category name
      // the code field's rule: no accents, no case, any word order
      {"cafe", F::todos, {}, "relevancia", {"C1"}},
      {"FEIJAO", F::todos, {}, "relevancia", {"F1"}},
      {"ÁGUA", F::todos, {}, "relevancia", {"G1"}},
      {"graos", F::todos, {}, "relevancia", {"A1"}},
      {" 1kg   carioca ", F::todos, {}, "relevancia", {"F1"}},
      {"carioca 5kg", F::todos, {}, "relevancia", {}},
      {"", F::disponiveis, {}, "relevancia", {"A1", "C1", "G1"}},
      {"", F::promocoes, {}, "relevancia", {"C1"}},
      {"", F::atacado, {}, "relevancia", {"F1"}},
      {"", F::todos, QString("cat-graos"), "relevancia", {"A1"}},
      {"", F::todos, {}, "menor_preco", {"G1", "F1", "C1", "A1"}},  // café by its regular 18,90
      {"", F::todos, {}, "maior_preco", {"A1", "C1", "F1", "G1"}},
      {"", F::todos, {}, "nome", {"G1", "A1", "C1", "F1"}},  // "agua" lower-cased sorts first
      {"", F::todos, {}, "estoque", {"G1", "A1", "C1", "F1"}},
  };
  // EXPECT lets the remaining rows run after a failure, and the streamed search and order tell
  // which row it was.
  for (const auto& c : casos)
    EXPECT_EQ(codigos(PesquisaProdutoDialog::filtrarEOrdenar(catalogo_, c.busca, c.tipo, c.categoria, c.ordem)),
              c.esperado)
        << c.busca.toStdString() << " " << c.ordem.toStdString();
  // The pack holds 12 units at 250 centavos, so 12 × 250 = 3000.
  EXPECT_EQ(PesquisaProdutoDialog::precoEmbalagemCentavos(catalogo_[3], catalogo_[3].embalagens[0]), 3000);
}

TEST_F(PdvPaineisTest, CatalogueIsDrivenByKeysAndClosesOnceWithTheChoice) {
  // The value and the counter are kept apart: the counter shows a second answer even if it carried
  // the same product.
  std::optional<EscolhaProdutoPdv> escolha;
  int respostas = 0;
  // The letter "a" occurs in all four products, so the dialog opens with the full list although a
  // search is already set.
  auto* d = PesquisaProdutoDialog::abrir(&host_, QStringLiteral("a"), fontes(), [&](auto e) {
    escolha = e;
    ++respostas;
  });
  // Focus arrives through the event loop, so it is polled for and not read once.
  QTRY_VERIFY(d->campoBusca()->input()->hasFocus());
  EXPECT_EQ(d->resultados().size(), 4);
  EXPECT_EQ(d->selecionado(), 0);
  saveScreenshot(d, "pdv_pesquisa_produto");
  auto* campo = d->campoBusca()->input();
  QTest::keyClick(campo, Qt::Key_Up);  // stays on the first row, still handled
  EXPECT_EQ(d->selecionado(), 0);
  // Five presses on four rows: the selection goes 0, 1, 2, 3 and then stays on the last row
  // without wrapping.
  for (int i = 0; i < 5; ++i) QTest::keyClick(campo, Qt::Key_Down);
  EXPECT_EQ(d->selecionado(), 3);
  // The field already holds "a", so the keys make "arr". That matches "Arroz" but not "Torrado",
  // which has "orr".
  QTest::keyClicks(campo, "rr");  // "arr": one result, selection back to the first row
  EXPECT_EQ(d->rodapeTexto(), "Exibindo 1 produto");
  EXPECT_EQ(d->selecionado(), 0);
  // The rice has no promotion, so search and filter together leave an empty list for the Enter
  // that follows.
  d->setFiltroTipo(PesquisaProdutoDialog::FiltroTipo::promocoes);
  EXPECT_TRUE(d->resultados().isEmpty());
  QTest::keyClick(campo, Qt::Key_Return);  // nothing to pick
  EXPECT_EQ(respostas, 0);
  d->setFiltroTipo(PesquisaProdutoDialog::FiltroTipo::promocoes);  // pressed again: all
  EXPECT_EQ(d->filtroTipo(), PesquisaProdutoDialog::FiltroTipo::todos);
  QTest::keyClick(campo, Qt::Key_Return);
  // The coffee is offered on purpose: if the second pick got through, the answer would change from
  // A1 to C1 and the counter would reach 2.
  d->selecionarProduto(catalogo_[1]);  // a second pick is ignored
  QCoreApplication::processEvents();
  EXPECT_EQ(respostas, 1);
  ASSERT_TRUE(escolha.has_value());
  EXPECT_EQ(escolha->produto.codigoInterno, "A1");
  // Enter on a row chooses the product itself, so no pack comes with it.
  EXPECT_FALSE(escolha->embalagem.has_value());
}

TEST_F(PdvPaineisTest, CatalogueCategoryAndEscape) {
  // The outer optional tells whether the callback ran, the inner one whether a product was chosen.
  // Escape must fill the outer and leave the inner empty, which a single optional could not tell
  // from no answer at all.
  std::optional<std::optional<EscolhaProdutoPdv>> resposta;
  auto* d = PesquisaProdutoDialog::abrir(&host_, {}, fontes(), [&](auto e) { resposta = e; });
  // Only the rice carries this category id, hence one result.
  d->setCategoria(QStringLiteral("cat-graos"));
  EXPECT_EQ(d->resultados().size(), 1);
  d->setFiltroTipo(PesquisaProdutoDialog::FiltroTipo::todos);  // "Todos" also clears the category
  EXPECT_FALSE(d->categoriaId().has_value());
  EXPECT_EQ(d->rotuloCategoria(), "Mais filtros");
  EXPECT_EQ(d->resultados().size(), 4);
  QTRY_VERIFY(d->campoBusca()->input()->hasFocus());
  // The key goes to the search input, where the cashier's focus is, so the field must not swallow
  // Escape.
  QTest::keyClick(d->campoBusca()->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_TRUE(resposta.has_value());
  EXPECT_FALSE(resposta->has_value());
}

// ---- hold dialog ----------------------------------------------------------------

class VendaParaSuspender : public VendaEmEdicao {
 public:
  // One line of 3 × 2890 = 8670. The subtotal, discount and total below are constants that agree
  // with it, 8670 - 170 + 0 = 8500; they do not follow when a test replaces the lines.
  QList<LinhaVendaEmEdicao> itens{{"Arroz Tipo 1 5kg", "7891000100103", {}, 3, 2890, 8670, 0}};
  std::optional<ClienteModel> clienteAtual = ClienteModel(QStringLiteral("Consumidor Final"));
  // The answer given when responderJa is true. With responderJa false the test itself decides what
  // to pass to pendente.
  bool respostaSuspensao = true;
  // Keeps the arguments of one hold request. The optionals are stored as received, so a test can
  // tell a missing text from an empty one.
  struct Chamada {
    QString caixa;
    std::optional<QString> id, obs;
    std::optional<ClienteModel> cliente;
  };
  QList<Chamada> chamadas;
  // Holds the dialog's callback while an answer is owed. It is empty until a request arrives with
  // responderJa false, and calling an empty std::function throws.
  std::function<void(bool)> pendente;
  bool responderJa = true;
  QList<LinhaVendaEmEdicao> linhas() const override { return itens; }
  qint64 subtotalCentavos() const override { return 8670; }
  qint64 descontoVendaCentavos() const override { return 170; }
  qint64 acrescimoCentavos() const override { return 0; }
  qint64 totalCentavos() const override { return 8500; }
  std::optional<ClienteModel> cliente() const override { return clienteAtual; }
  std::optional<QString> identificador() const override { return std::nullopt; }
  std::optional<QString> vendaEmAbertoId() const override { return std::nullopt; }
  int quantidadeVendasSuspensas() const override { return 2; }
  void aplicarDescontoVendaCentavos(qint64) override {}
  void aplicarDescontoVendaPorcentagem(double) override {}
  // Records the request first, then answers before returning or parks the callback, so a test can
  // examine the dialog while it is still waiting.
  void suspenderVendaAtual(const QString& caixa, const std::optional<QString>& id, const std::optional<QString>& obs,
                           const std::optional<ClienteModel>& c, std::function<void(bool)> done) override {
    chamadas << Chamada{caixa, id, obs, c};
    if (responderJa) {
      done(respostaSuspensao);
    } else {
      pendente = std::move(done);
    }
  }
  // The observer is dropped, so later changes to this sale are not announced. Tests therefore set
  // its fields before they create the dialog.
  void observar(QObject*, std::function<void()>) override {}
};

TEST_F(PdvPaineisTest, HoldDialogPrefillsTheCustomerAndHoldsWithF6Once) {
  VendaParaSuspender venda;
  // Leaves the request unanswered, which opens the busy period in which the repeated keys are
  // tried.
  venda.responderJa = false;
  QStringList sons;
  SuspenderVendaContexto ctx;
  // The context keeps a plain pointer, so the sale must live as long as the dialog uses it.
  ctx.venda = &venda;
  ctx.caixaId = QStringLiteral("7");
  ctx.operadorNome = QStringLiteral("Ana");
  ctx.tocarSom = [&](const QString& s) { sons << s; };
  auto* d = new SuspenderVendaDialog(&host_, ctx, {});
  d->openOver();
  QTRY_VERIFY(d->campoIdentificacao()->input()->hasFocus());
  // The suggested name comes selected, so typing replaces it. Otherwise the identification sent
  // would be the customer's name with "Mesa 04" attached.
  EXPECT_EQ(d->campoIdentificacao()->input()->selectedText(), "Consumidor Final");
  // Products count lines and units add up quantities: one line with quantity 3.
  EXPECT_EQ(d->findChild<QLabel*>("resumoItens")->text(), "1 produto • 3 unidades");
  QTest::keyClicks(d->campoIdentificacao()->input(), "Mesa 04");
  // 130 characters are typed and the field keeps 120; the request below must carry the same 120.
  QTest::keyClicks(d->campoObservacao()->input(), QString(130, QLatin1Char('x')));
  EXPECT_EQ(d->campoObservacao()->text().size(), 120);
  saveScreenshot(d, "pdv_suspender_venda");
  QTest::keyClick(d->campoIdentificacao()->input(), Qt::Key_F6);
  QTest::keyClick(d->campoIdentificacao()->input(), Qt::Key_F6);  // busy: nothing more
  QTest::keyClick(d->campoIdentificacao()->input(), Qt::Key_Return);
  // Three keys were pressed, two F6 and one Enter, and one request may result. ASSERT protects the
  // indexing that follows.
  ASSERT_EQ(venda.chamadas.size(), 1);
  EXPECT_EQ(venda.chamadas[0].caixa, "7");
  EXPECT_EQ(venda.chamadas[0].id.value_or(""), "Mesa 04");
  EXPECT_EQ(venda.chamadas[0].obs->size(), 120);
  // A QPointer turns null when its object is deleted, so the dialog can still be asked about after
  // the answer, when the raw pointer may dangle.
  QPointer<SuspenderVendaDialog> aberto(d);
  venda.pendente(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(!aberto || !aberto->isVisible());  // the held sale closes the dialog, which may be gone already
  // One sound, played for the success and not for the ignored keys.
  EXPECT_EQ(sons, QStringList{"venda_suspensa"});
  // A sale with no id gets the fixed text; an id is shown behind "#". The pairs below check the
  // fallbacks for a missing operator and a missing till.
  EXPECT_EQ(SuspenderVendaDialog::idVendaTexto(std::nullopt), "#SUSP-NOVA");
  EXPECT_EQ(SuspenderVendaDialog::idVendaTexto(QStringLiteral("000123")), "#000123");
  EXPECT_EQ(SuspenderVendaDialog::caixaOperadorTexto(QStringLiteral("Caixa 02 (LOJA)"), {}),
            "Caixa 02 (LOJA)  •  Operador");
  EXPECT_EQ(SuspenderVendaDialog::caixaOperadorTexto({}, QStringLiteral("Ana")), "Caixa 01  •  Ana");
}

TEST_F(PdvPaineisTest, HoldDialogFitsA1366WindowAndNamesTheSaleTillAndOperator) {
  host_.resize(1366, 768);
  QCoreApplication::processEvents();
  // Only this sale has a number; the parent class gets by with the inherited default.
  class ComNumero : public VendaParaSuspender {
   public:
    std::optional<QString> numeroVendaEmAberto() const override { return QStringLiteral("000123"); }
  } venda;
  // The long first description strains the width of the row. The last line has a fractional
  // quantity: 1,5 × 1999 = 2998,5, held as 2999 centavos.
  venda.itens = {
      {"Refrigerante Cola Garrafa PET Retornável 2 Litros Sabor Original", "7891000100103", {}, 3, 2150, 6450, 0},
      {"Arroz Tipo 1 5kg", "7891000100104", {}, 1, 2890, 2890, 0},
      {"Feijão Carioca 1kg", "7891000100105", {}, 2, 899, 1798, 0},
      {"Café Torrado e Moído Extra Forte 500g", "7891000100106", {}, 1.5, 1999, 2999, 0}};
  SuspenderVendaContexto ctx;
  ctx.venda = &venda;
  // An id meant for the database and not for people. The loop over the texts below makes sure it
  // never reaches a label, where caixaNome is expected.
  ctx.caixaId = QStringLiteral("0193a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
  ctx.caixaNome = QStringLiteral("Caixa 02 (LOJA-PC)");
  ctx.operadorNome = QStringLiteral("Ana Lima");
  ctx.tocarSom = [](const QString&) {};
  auto* d = new SuspenderVendaDialog(&host_, ctx, {});
  d->openOver();
  // Gives layout and painting time to settle before positions are measured.
  QTest::qWait(50);
  saveScreenshot(d, "pdv_suspender_venda_1366");

  QStringList textos;
  for (QLabel* l : d->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.contains("#000123"));
  EXPECT_TRUE(textos.contains("Caixa 02 (LOJA-PC)  •  Ana Lima"));
  // Uses contains, so the id is also caught when it is part of a longer text.
  for (const QString& t : textos) EXPECT_FALSE(t.contains(*ctx.caixaId)) << qPrintable(t);
  EXPECT_TRUE(textos.contains("1,5 un × R$ 19,99")) << "pt-BR quantities and money";
  EXPECT_TRUE(textos.contains("R$ 64,50"));

  // nothing overlaps: the quantity line sits below the list, every total is whole
  auto* lista = d->findChild<QWidget*>("listaItensSuspender");
  auto* unidades = d->findChild<QWidget*>("unidadesItens");
  ASSERT_TRUE(lista && unidades);
  // Both positions are mapped to the dialog, since the two widgets may have different parents: the
  // top of the units line must not be above the bottom of the list.
  EXPECT_GE(unidades->mapTo(d, QPoint(0, 0)).y(), lista->mapTo(d, QPoint(0, lista->height())).y());
  // A card shorter than its minimum hint would squeeze or overlap its contents.
  EXPECT_GE(d->card()->height(), d->card()->minimumSizeHint().height());
  // The viewport leaves out the scroll bar, so measuring against it also catches a total that runs
  // underneath the bar.
  auto* viewport = qobject_cast<QScrollArea*>(lista)->viewport();
  const auto totais = d->findChildren<QLabel*>("totalLinha");
  ASSERT_EQ(totais.size(), 4);
  for (QLabel* t : totais) {
    // A label narrower than its text would cut the amount; the next check keeps its right edge
    // inside the list.
    EXPECT_GE(t->width(), t->fontMetrics().horizontalAdvance(t->text())) << qPrintable(t->text());
    EXPECT_LE(t->mapTo(viewport, QPoint(t->width(), 0)).x(), viewport->width()) << qPrintable(t->text());
  }
  // Closed while the sale is still alive: the dialog holds a pointer to this local object.
  d->reject();
}

// Here the sale answers at once with a refusal, so the request and its failure are both over when
// suspender() returns.
TEST_F(PdvPaineisTest, HoldDialogClearedCustomerAndFailureKeepTheDialog) {
  VendaParaSuspender venda;
  venda.respostaSuspensao = false;
  QStringList sons;
  SuspenderVendaContexto ctx;
  ctx.venda = &venda;
  ctx.caixaId = QStringLiteral("1");
  ctx.tocarSom = [&](const QString& s) { sons << s; };
  auto* d = new SuspenderVendaDialog(&host_, ctx, {});
  d->openOver();
  d->limparCliente();
  // An emptied field must arrive as no value, not as an empty string; the same goes for the note
  // that was never typed.
  d->campoIdentificacao()->setText(QString());
  d->suspender();
  ASSERT_EQ(venda.chamadas.size(), 1);
  EXPECT_FALSE(venda.chamadas[0].cliente.has_value());
  EXPECT_FALSE(venda.chamadas[0].id.has_value());
  EXPECT_FALSE(venda.chamadas[0].obs.has_value());
  // The dialog stays open and is no longer busy, so the cashier can try again.
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->ocupado());
  EXPECT_EQ(sons, QStringList{"venda_falha_finalizacao"});
}

// ---- status chips ----------------------------------------------------------------

TEST_F(PdvPaineisTest, ScaleChipFollowsTheLastReading) {
  // The scale is not enabled in a newly made terminal, which is the state the first expectation
  // needs.
  ComputadorModel t(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("Caixa 02"));
  EXPECT_FALSE(pdvBadgeBalanca(t, std::nullopt).has_value()) << "no scale: no chip";
  t.balancaHabilitada = true;
  t.balancaPorta = QStringLiteral("COM4");
  auto leitura = [](BalancaStatus s, std::optional<double> kg) {
    BalancaLeituraResultado r;
    r.status = s;
    r.pesoKg = kg;
    return r;
  };
  struct Caso {
    std::optional<BalancaLeituraResultado> r;
    PdvEsquemaBadge esquema;
    QString texto;
  };
  // Green needs a stable weight above zero, shown with three decimals: 1.2 becomes "1,200 kg".
  // Zero, unstable and communication-error readings fall back to the port name, and only silence
  // from the scale turns the chip amber.
  const QList<Caso> casos{
      {std::nullopt, PdvEsquemaBadge::azul, "Balança: COM4"},
      {leitura(BalancaStatus::estavel, 1.2), PdvEsquemaBadge::verde, "Balança: 1,200 kg"},
      {leitura(BalancaStatus::estavel, 0.0), PdvEsquemaBadge::azul, "Balança: COM4"},
      {leitura(BalancaStatus::instavel, 0.3), PdvEsquemaBadge::azul, "Balança: COM4"},
      {leitura(BalancaStatus::erroComunicacao, std::nullopt), PdvEsquemaBadge::azul, "Balança: COM4"},
      {leitura(BalancaStatus::semResposta, std::nullopt), PdvEsquemaBadge::ambar, "Balança: Sem Resposta"},
  };
  for (const auto& c : casos) {
    const auto b = pdvBadgeBalanca(t, c.r);
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->esquema, c.esquema) << c.texto.toStdString();
    EXPECT_EQ(b->texto, c.texto);
  }
}

TEST_F(PdvPaineisTest, FiscalChipReadsTheTerminalSwitchToo) {
  EmpresaFiscalConfigModel cfg;
  cfg.emitirNfce = true;
  cfg.ambiente = AmbienteFiscal::producao;
  ComputadorModel fiscal(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("Caixa 01"));
  // Same terminal with its own switch off: the company issues notes, but this till does not.
  ComputadorModel gerencial = fiscal;
  gerencial.emitirNfce = false;
  // The configuration is filled in only when there is a report, so without one the company switch
  // and the environment have no effect. A blocking entry always carries a total of 2, the number
  // looked for in the tooltip.
  auto entrada = [&](bool carregando, bool rel, bool emite, bool bloq, AmbienteFiscal amb, const ComputadorModel& t) {
    PdvEntradaBadgeFiscal e;
    e.carregando = carregando;
    e.temRelatorio = rel;
    auto c = cfg;
    c.emitirNfce = emite;
    c.ambiente = amb;
    if (rel) e.config = c;
    e.bloqueante = bloq;
    e.totalBloqueantes = bloq ? 2 : 0;
    e.terminal = t;
    return e;
  };
  const auto P = AmbienteFiscal::producao, H = AmbienteFiscal::homologacao;
  struct Caso {
    PdvEntradaBadgeFiscal e;
    QString texto;
  };
  // The rows show which condition wins. Without a report, loading decides between checking and
  // non-fiscal. With one, either switch being off wins over the environment, a disabled company
  // even over blocking problems, and blocking problems win over the test environment.
  const QList<Caso> casos{
      {entrada(true, false, true, false, P, fiscal), "Fiscal: Verificando..."},
      {entrada(false, false, true, false, P, fiscal), "Terminal Não-Fiscal"},
      {entrada(false, true, false, true, P, fiscal), "Terminal Não-Fiscal"},
      {entrada(false, true, true, false, P, gerencial), "Terminal Não-Fiscal"},
      // setup problems are not counted as notes waiting
      {entrada(false, true, true, true, H, fiscal), "NFC-e: Configuração Incompleta"},
      {entrada(false, true, true, false, H, fiscal), "NFC-e Homologação"},
      {entrada(true, true, true, false, P, fiscal), "NFC-e Produção"},  // reloading keeps the report
  };
  for (const auto& c : casos) EXPECT_EQ(pdvBadgeFiscal(c.e).texto, c.texto);
  // Row 4 is the blocking one and row 0, used below, the loading one; a row inserted before them
  // would shift these indexes.
  EXPECT_TRUE(pdvBadgeFiscal(casos[4].e).tooltip.contains(QStringLiteral("2 pendência(s)")));

  int cliques = 0;
  // The counter in the callback shows whether a click got through.
  auto* carregando = new PdvStatusChip(
      pdvBadgeFiscal(casos[0].e), true, [&] { ++cliques; }, &host_);
  carregando->clicar();
  EXPECT_EQ(cliques, 0) << "the loading chip does nothing";
  QWidget faixa;
  auto* h = new QHBoxLayout(&faixa);
  // The layout gives the chips to faixa as children, so they are destroyed with it at the end of
  // the test.
  for (const auto& c : casos) h->addWidget(new PdvStatusChip(pdvBadgeFiscal(c.e), true, [] {}));
  // The result can be dereferenced directly because an enabled scale without a reading still gives
  // a chip, as the scale test checks. The inner lambda is there because the fields are set after
  // construction.
  h->addWidget(new PdvStatusChip(*pdvBadgeBalanca(
                                     [] {
                                       ComputadorModel t(QStringLiteral("e"), QStringLiteral("f"),
                                                         QStringLiteral("Caixa 01"));
                                       t.balancaHabilitada = true;
                                       t.balancaPorta = QStringLiteral("COM3");
                                       return t;
                                     }(),
                                     std::nullopt),
                                 false, [] {}));
  h->addWidget(pdvInfoPilar(QStringLiteral("business"), QStringLiteral("Mercado Bom Preço"), {}, {},
                            QStringLiteral("EMPRESA EMITENTE"), true));
  faixa.show();
  saveScreenshot(&faixa, "pdv_status_badges");
}

}  // namespace
