// The counter screen driven by keys on the offscreen platform: the code road into the cart,
// the multiplier, the same code delivered twice, the product search road and bad input.
#include "screens/pdv/pdv_screen.h"
#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/constants/app_colors.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "providers/configuracao_provider.h"
#include "providers/pdv_provider.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/pdv/dialogs/pagamentos_a_estornar_dialog.h"
#include "screens/pdv/pdv_cart_table.h"
#include "screens/pdv/widgets/tela_descanso_overlay.h"
#include "screenshot.h"
#include "services/auth/autorizacao_service.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the real screen and provider over a private database copy. Tests insert their products
// first and then call abrir(), and sounds are collected in sons_ as text.
class PdvScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // The copied tables are brought up to date before a repository or the provider reads them.
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    produtos_ = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    etiquetas_ = std::make_unique<EtiquetaBalancaService>(DatabaseHelper::instance(), SyncOutboxPort::padrao());
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();

    PDVProvider::Dependencias d;
    d.database = db();
    // promocoes_ is read when the provider asks, not copied here, so a test can change the
    // promotions in force after the provider exists.
    d.promocoesVigentes = [this](const std::optional<QString>&) { return promocoes_; };
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    // Nothing is loaded on construction; a test that needs promotions from the start calls
    // carregarPromocoesVigentes() itself.
    d.carregarAoCriar = false;
    pdv_ = std::make_unique<PDVProvider>(d);

    // what the test does from here on reaches the other terminals
    guarda_.armar(db());
    host_.resize(1366, 800);
    host_.show();
  }
  // The order matters. The screen goes first because it holds plain pointers to the provider and
  // the settings, then the dialogs, then the provider. The guard is checked after that, and the
  // database is closed after the check.
  void TearDown() override {
    screen_.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // Waits for pending writes, so they are finished before the guard looks and the database
    // closes. The pointer is null if SetUp stopped early.
    if (pdv_) pdv_->aguardarGravacoes();
    pdv_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    // One test here signs in operators through this static context, and they must not reach the
    // next test.
    AuditContext::clear();
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Stores a product with 50 in stock and returns it as read back from the database, so the caller
  // gets the id under which it was saved.
  ProdutoModel inserir(const char* interno, const char* descricao, qint64 preco, const char* barras,
                       const QString& unidade = QStringLiteral("UN")) {
    // The description is read as UTF-8 because the literals contain accents such as "Feijão"; the
    // codes are plain ASCII.
    ProdutoModel p(QString::fromLatin1(interno), QString::fromUtf8(descricao), preco / 2, preco);
    p.codigoBarras = QString::fromLatin1(barras);
    p.unidade = unidade;
    p.estoque = 50;
    {
      // The braces end this object's life right after the insert, so setup does not stretch into
      // what the test itself does.
      const auto preparo = preparoDoTeste();
      p.id = produtos_->insert(p);
    }
    return *produtos_->getById(p.id);
  }

  // Builds the screen with real code lookup and product search on the test database, while sounds
  // only go into sons_. It must run after the products and the host size are set, because the
  // screen takes its size from host_.
  PDVScreen* abrir(std::function<void()> aoSair = [] {}) {
    PDVScreen::Dependencias d;
    d.pdv = pdv_.get();
    d.configuracao = config_.get();
    d.resolverCodigo = [this](const QString& termo) {
      // The reader is built anew for a lookup and uses the database open at that moment.
      return PdvLeituraCodigo(db(), SyncOutboxPort::padrao(), *etiquetas_).resolver(termo, std::nullopt, std::nullopt);
    };
    d.buscarSugestoes = [this](const QString& termo) {
      auto banco = db();
      return ProdutoBuscaInteligenteService::instance().buscar(*banco, 25, termo);
    };
    d.tocarEvento = [this](const QString& e) { sons_ << e; };
    // Reading errors get the prefix "erro:", so tests can tell them from ordinary event sounds in
    // the same list.
    d.tocarErroLeitura = [this](const QString& t) { sons_ << QStringLiteral("erro:") + t; };
    // Keeps the start-up work from running when the screen shows. The reconciliation test further
    // down builds its own dependencies without this line because it wants that work.
    d.iniciarAoExibir = false;
    // screen_ owns the screen although host_ is its parent. Deleting a child detaches it from its
    // parent, so it is not deleted twice.
    screen_ = std::make_unique<PDVScreen>(std::move(aoSair), d, &host_);
    screen_->resize(host_.size());
    screen_->show();
    QCoreApplication::processEvents();
    screen_->campoCodigo()->setFocus();
    return screen_.get();
  }

  // Types into the code field and presses Enter, as a scanner does.
  void ler(const QString& codigo) {
    QTest::keyClicks(screen_->campoCodigo(), codigo);
    QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
  }

  // Collects label texts from all visible windows, since a warning opens in a window of its own
  // and not inside the screen. One string lets a test search for a title or a fragment alike.
  static QString textosVisiveis() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out.join(QLatin1Char('\n'));
  }
  // Rejects the open dialogs as a cashier cancelling them would, so a popup from one step cannot
  // satisfy the text check of the next.
  static void fecharDialogos() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) dlg->reject();
    QCoreApplication::processEvents();
  }

  // Members are destroyed in reverse order: the directory outlives what uses the database file,
  // and the screen goes before the provider, the settings and its parent window.
  QTemporaryDir dir_;
  AppliedTheme theme_;
  QWidget host_;
  std::unique_ptr<ProdutoRepository> produtos_;
  std::unique_ptr<EtiquetaBalancaService> etiquetas_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<PDVProvider> pdv_;
  std::unique_ptr<PDVScreen> screen_;
  QStringList sons_;
  QList<PromocaoModel> promocoes_;
};

TEST_F(PdvScreenTest, ScansTheMultiplierAndOneCodeDeliveredTwice) {
  const ProdutoModel arroz = inserir("10", "ARROZ TIPO 1 5KG", 2590, "7891000100103");
  inserir("11", "Feijão carioca", 899, "7891000100110");
  abrir();

  ler(QStringLiteral("7891000100103"));
  ASSERT_EQ(pdv_->cart().size(), 1);
  EXPECT_EQ(sons_.last(), "prod_adicionado");

  // a multiplier alone empties the field and waits for the next code
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("3*"));
  // The quantity moves to its own field, where it waits for the code that follows.
  EXPECT_TRUE(screen_->campoCodigo()->text().isEmpty());
  EXPECT_EQ(screen_->campoQuantidade()->text(), "3");
  ler(QStringLiteral("7891000100110"));
  ASSERT_EQ(pdv_->cart().size(), 2);
  EXPECT_DOUBLE_EQ(pdv_->cart().last().quantidade, 3);
  // The multiplier is spent by one code; if it stayed, the next scan would also sell three.
  EXPECT_EQ(screen_->campoQuantidade()->text(), "1");

  // the scanner's one code seen twice at once: one unit
  screen_->submeterCodigo(QStringLiteral("7891000100103"));
  // The rice already had one unit. The first call makes it two, and this one, arriving at once
  // with the same code, is dropped.
  screen_->submeterCodigo(QStringLiteral("7891000100103"));
  EXPECT_DOUBLE_EQ(pdv_->cart().first().quantidade, 2);
  // After this pause the same code counts as a new reading and brings the quantity to 3.
  QTest::qWait(90);
  screen_->submeterCodigo(QStringLiteral("7891000100103"));
  EXPECT_DOUBLE_EQ(pdv_->cart().first().quantidade, 3);

  // newest line on top, descriptions in a readable case
  PdvCartTableModel* m = screen_->tabela()->modelo();
  // Row 0 is the latest line and so carries number 2; the rice, first into the cart, is on row 1.
  EXPECT_EQ(m->data(m->index(0, PdvCartTableModel::numero)).toString(), "2");
  // Stored as "ARROZ TIPO 1 5KG": the words are recased for reading, while "5KG" keeps its
  // capitals.
  EXPECT_EQ(m->data(m->index(1, PdvCartTableModel::produto)).toString(), "Arroz Tipo 1 5KG");
  Q_UNUSED(arroz);
  saveScreenshot(screen_.get(), QStringLiteral("pdv_carrinho"));
}

TEST_F(PdvScreenTest, LinesShowWhatTheySaveAndWhatIsMissingForWholesale) {
  // Built by hand because inserir() sets no wholesale price. Water costs 300 centavos, or 250 from
  // 6 units on.
  ProdutoModel agua("50", "AGUA MINERAL 500ML", 0, 300);
  agua.codigoBarras = QStringLiteral("7891000100509");
  agua.precoAtacadoCentavos = 250;
  agua.quantidadeAtacado = 6;
  agua.estoque = 100;
  {
    const auto preparo = preparoDoTeste();
    produtos_->insert(agua);
  }
  const ProdutoModel cafe = inserir("51", "Café torrado 500g", 1800, "7891000100516");
  PromocaoItemModel item;
  // The promotion finds its product by id, so the coffee has to be inserted first.
  item.produtoId = cafe.id;
  item.precoPromocionalCentavos = 1500;
  PromocaoModel promo;
  promo.nome = QStringLiteral("Semana do café");
  promo.status = StatusPromocao::active;
  promo.dataInicio = QDateTime::currentDateTime().addDays(-1);
  promo.dataFim = QDateTime::currentDateTime().addDays(2);
  promo.itens = {item};
  promocoes_ = {promo};
  // The provider was created without loading anything, so the promotion must be loaded before the
  // first line is priced.
  pdv_->carregarPromocoesVigentes();
  abrir();
  // Four units are two short of the wholesale quantity. The note promises the saving at that
  // quantity: 6 × (300 - 250) = 300 centavos.
  ler(QStringLiteral("4*7891000100509"));
  ler(QStringLiteral("2*7891000100516"));
  ASSERT_EQ(pdv_->cart().size(), 2);
  PdvCartTableModel* m = screen_->tabela()->modelo();
  EXPECT_EQ(m->data(m->index(1, 0), PdvCartTableModel::NotaLinha).toString(),
            QStringLiteral("Faltam 2 un. para atacado · Economize R$ 3,00"));
  // The coffee came last and is on row 0. It saves 2 × (1800 - 1500) = 600 centavos.
  EXPECT_EQ(m->data(m->index(0, 0), PdvCartTableModel::NotaLinha).toString(),
            QStringLiteral("Promoção ativa · Economize R$ 6,00"));
  // The regular price stays visible, struck through, beside the promotional one.
  EXPECT_EQ(m->data(m->index(0, PdvCartTableModel::valorUnitario), PdvCartTableModel::PrecoRiscado).toString(),
            QStringLiteral("R$ 18,00"));
  // The water is still charged at its regular price: 1200 + 3000 = 4200 centavos.
  EXPECT_EQ(pdv_->totalCentavos(), 4 * 300 + 2 * 1500);
  saveScreenshot(screen_.get(), QStringLiteral("pdv_economias"));
}

// What the back office saves while the counter is open counts at once: a promotion made then
// prices the next line, and the idle screen's new time is the one counted.
TEST_F(PdvScreenTest, APromotionAndTheIdleTimeSavedWhileTheCounterIsOpenCountAtOnce) {
  const ProdutoModel cafe = inserir("61", "Café torrado 250g", 1800, "7891000100615");
  abrir();
  ler(QStringLiteral("7891000100615"));
  // Fixes the price before the promotion, so the later total can only come from the change.
  ASSERT_EQ(pdv_->totalCentavos(), 1800);
  PromocaoItemModel item;
  item.produtoId = cafe.id;
  item.precoPromocionalCentavos = 1490;
  PromocaoModel promo;
  promo.nome = QStringLiteral("Café da tarde");
  promo.status = StatusPromocao::active;
  promo.dataInicio = QDateTime::currentDateTime().addDays(-1);
  promo.dataFim = QDateTime::currentDateTime().addDays(2);
  promo.itens = {item};
  promocoes_ = {promo};  // saved elsewhere; the counter is not told to reload
  // the same code again once it can no longer be the scanner's double delivery
  QTest::qWait(200);
  ler(QStringLiteral("7891000100615"));
  // The second reading joins the existing line instead of opening another, and the wait gives the
  // screen time to get there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pdv_->cart().size() == 1 && pdv_->cart().first().quantidade == 2; }));
  // The new price covers the whole line, including the unit scanned earlier: 2 × 1490 = 2980, not
  // 1800 + 1490.
  EXPECT_EQ(pdv_->totalCentavos(), 2 * 1490) << "the next line takes the promotion in force";

  TelaDescansoOverlay* descanso = screen_->telaDescanso();
  ASSERT_NE(descanso, nullptr);
  TelaDescansoConfig nova = descanso->configuracao();
  // If the time were already 15, the last check would pass without the save having done anything.
  ASSERT_NE(nova.tempoInatividadeSeg, 15);
  nova.ativo = true;
  nova.tempoInatividadeSeg = 15;
  // Saved through the settings provider, not on the overlay. The next line reads the overlay with
  // no events processed in between, so the change has to arrive during the save itself.
  config_->salvarTodas(TelaDescansoService::chavesDasConfiguracoes(nova));
  EXPECT_EQ(descanso->configuracao().tempoInatividadeSeg, 15);
}

TEST_F(PdvScreenTest, ArrowsSelectLinesAndSuggestionsOpenForANameTyped) {
  inserir("20", "Sabão em pó azul", 900, "7891000100202");
  inserir("21", "Sabão em pó verde", 950, "7891000100219");
  abrir();
  ler(QStringLiteral("7891000100202"));
  ler(QStringLiteral("7891000100219"));
  // linhaSelecionada() gives the position in the cart, not the table row. With the newest line on
  // top, Down from no selection gives 1 and a second Down gives 0.
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Down);
  EXPECT_EQ(screen_->linhaSelecionada(), 1);  // the newest line, on top
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Down);
  EXPECT_EQ(screen_->linhaSelecionada(), 0);
  // The way back: from 0 up to 1, then past the top row, which clears the selection.
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Up);
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Up);
  EXPECT_FALSE(screen_->linhaSelecionada().has_value());

  // Typed without the accent, yet it has to find both "Sabão" products. The list does not open at
  // once, so it is polled for.
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("sabao"));
  QTRY_VERIFY(screen_->sugestoesAbertas());
  EXPECT_EQ(screen_->sugestoes()->hits().size(), 2);
  saveScreenshot(screen_.get(), QStringLiteral("pdv_sugestoes"));
  // End jumps to the last suggestion, index 1 of two.
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_End);
  EXPECT_EQ(screen_->sugestoes()->destacado(), 1);
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
  EXPECT_FALSE(screen_->sugestoesAbertas());
  // Enter adds the highlighted product, which is already in the cart, so the number of lines stays
  // at two and the last one goes from 1 to 2 units.
  ASSERT_EQ(pdv_->cart().size(), 2);
  EXPECT_DOUBLE_EQ(pdv_->cart().last().quantidade, 2);
}

// The counter is left by keys alone: from the code field, Tab to the quantity, Shift+Tab on to
// the controls before it and to "Sair do Caixa", whose Enter leaves; Escape with an empty cart
// stays idle on the way.
TEST_F(PdvScreenTest, TheCounterIsLeftByKeysFromItsCodeField) {
  int saidas = 0;
  abrir([&saidas] { ++saidas; });
  // Focus moves by key only count in an active window, so activation is awaited before the first
  // key.
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  screen_->campoCodigo()->setFocus();
  ASSERT_TRUE(screen_->campoCodigo()->hasFocus());
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Escape);
  EXPECT_TRUE(screen_->campoCodigo()->hasFocus());
  EXPECT_EQ(saidas, 0);
  auto* sair = screen_->findChild<QWidget*>(QStringLiteral("pdvSair"));
  ASSERT_NE(sair, nullptr);
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Tab);
  QStringList caminho{QStringLiteral("Tab")};
  // The limit of 30 steps ends the walk if the focus goes round without ever meeting the button.
  for (int i = 0; i < 30 && QApplication::focusWidget() != sair; ++i) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << caminho.join(QStringLiteral(" > ")).toStdString();
    // The key is sent to whichever widget holds the focus now, as the keyboard would do; sending
    // it to the code field would always start from the same place.
    QTest::keyClick(w, Qt::Key_Backtab);
    QTest::qWait(10);
    QWidget* agora = QApplication::focusWidget();
    // The path is recorded so that a failure shows where the focus went.
    caminho << (agora ? agora->objectName() + QLatin1Char(':') + agora->metaObject()->className()
                      : QStringLiteral("(nada)"));
  }
  ASSERT_EQ(QApplication::focusWidget(), sair) << caminho.join(QStringLiteral(" > ")).toStdString();
  // Waits out the button's guard time, plus 50 ms to spare, before pressing it.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::keyClick(sair, Qt::Key_Return);
  // Leaving may take a moment after the key, so the callback is awaited for up to a second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return saidas == 1; }, 1000)) << caminho.join(QStringLiteral(" > ")).toStdString();
}

TEST_F(PdvScreenTest, At1280TheFooterShowsEveryLabelWholeAndTheSelectedLineStandsOut) {
  inserir("20", "Sabão em pó azul", 900, "7891000100202");
  inserir("21", "Sabão em pó verde", 950, "7891000100219");
  // Must come before abrir(), which copies the host's size to the screen.
  host_.resize(1280, 720);
  abrir();
  ler(QStringLiteral("7891000100202"));
  ler(QStringLiteral("7891000100219"));
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Down);
  ASSERT_EQ(screen_->linhaSelecionada(), 1);
  // Lets the selection be painted before the screenshot and the pixel checks.
  QCoreApplication::processEvents();
  saveScreenshot(screen_.get(), QStringLiteral("pdv_1280_linha_selecionada"));

  for (const char* tecla : {"F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "ESC"}) {
    auto* b = screen_->findChild<AppButton*>(QStringLiteral("pdvAtalho%1").arg(QLatin1String(tecla)));
    ASSERT_NE(b, nullptr) << tecla;
    // The size hint is the width the button asks for with its label; anything narrower would cut
    // the text.
    EXPECT_GE(b->width(), b->sizeHint().width()) << tecla << ": its label is cut";
  }

  // the selected row is painted apart from the others
  auto* tabela = screen_->tabela();
  // Compares real pixels, since the selection's look comes from painting and cannot be read from
  // the model.
  const QImage img = tabela->viewport()->grab().toImage();
  const QRect topo = tabela->visualRect(tabela->modelo()->index(0, PdvCartTableModel::quantidade));
  const QRect baixo = tabela->visualRect(tabela->modelo()->index(1, PdvCartTableModel::quantidade));
  // Sampled two pixels inside the cell's corner, clear of the border and of the number. Row 1 is
  // not selected and must stay white.
  EXPECT_EQ(img.pixelColor(baixo.left() + 2, baixo.top() + 2).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(img.pixelColor(topo.left() + 2, topo.top() + 2).rgb(), AppColors::primarySubtle().rgb());
  // and marked at its start with a bar in the primary colour
  const QRect inicio = tabela->visualRect(tabela->modelo()->index(0, 0));
  // One pixel in from the left edge, at mid-height, where the bar runs.
  EXPECT_EQ(img.pixelColor(inicio.left() + 1, inicio.center().y()).rgb(), AppColors::primary().rgb());
}

TEST_F(PdvScreenTest, AProductChosenInTheSearchMeetsTheSameChecksAsAScan) {
  const ProdutoModel lata = inserir("30", "Refrigerante lata", 450, "7891000100301");
  abrir();
  PDVScreen::Acoes a;
  // Stands in for the search window and answers at once with the can, so F2 goes straight to the
  // checks on a chosen product.
  a.pesquisarProduto = [lata](const QString&, std::function<void(std::optional<ProdutoBuscaItem>)> escolhido) {
    ProdutoBuscaItem hit;
    hit.produto = lata;
    escolhido(hit);
  };
  screen_->setAcoes(a);
  // 2,5 units of a product sold by the unit
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("2,5x"));
  EXPECT_EQ(screen_->campoQuantidade()->text(), "2,5");
  // The product was saved with the unit "UN", for which 2,5 is not an allowed quantity.
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F2);
  EXPECT_TRUE(pdv_->carrinhoVazio());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Quantidade fracionada não permitida")));
  EXPECT_EQ(sons_.last(), "prod_codigo_invalido");
  // The warning must be gone before the next F2, which is meant for the screen.
  fecharDialogos();

  QTest::qWait(300);  // one press, one action: the key layer lets a second press through later
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F2);
  // The same product is now accepted, so the refused 2,5 did not stay behind as the quantity.
  ASSERT_EQ(pdv_->cart().size(), 1);
  EXPECT_EQ(sons_.last(), "prod_busca_manual");
}

TEST_F(PdvScreenTest, BadInputIsRefusedAndTheCartStaysAsItWas) {
  inserir("40", "Caneta azul", 150, "7891000100400");
  abrir();
  // The whole entry is refused: neither the excessive quantity nor a single unit goes into the
  // cart.
  ler(QStringLiteral("100000*7891000100400"));
  EXPECT_TRUE(pdv_->carrinhoVazio());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Quantidade Excessiva")));
  fecharDialogos();

  ler(QStringLiteral("7899999999999"));
  EXPECT_TRUE(pdv_->carrinhoVazio());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Produto não encontrado")));
  // The prefix shows that the screen used the reading-error sound and not an ordinary event.
  EXPECT_TRUE(sons_.last().startsWith(QStringLiteral("erro:")));
  fecharDialogos();

  // quantity changes forbidden: the multiplier goes, the code stays, one unit is sold
  config_->salvarTodas({{QStringLiteral("pdv_permitir_alterar_quantidade"), QStringLiteral("false")}});
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("3*"));
  EXPECT_TRUE(screen_->campoCodigo()->text().isEmpty());
  EXPECT_EQ(screen_->campoQuantidade()->text(), "1");
  // Submitted in one piece, so here the screen itself must separate the forbidden multiplier from
  // the code and sell one unit.
  screen_->submeterCodigo(QStringLiteral("3*7891000100400"));
  ASSERT_EQ(pdv_->cart().size(), 1);
  EXPECT_DOUBLE_EQ(pdv_->cart().first().quantidade, 1);
}

// The cart's refusal of the operator's rights reaches the cashier as a popup naming the right,
// and the cart stays as it was: no line, no quantity, no search by name.
TEST_F(PdvScreenTest, AnOperatorWithoutARightOfTheCartIsToldWhichAndTheCartStays) {
  inserir("40", "Caneta azul", 150, "7891000100400");
  inserir("41", "Lápis preto", 90, "7891000100417");
  // Signs in a new user whose only rights are the given codes. Role and user take their names from
  // the login, so a second call creates a separate pair instead of changing the first.
  const auto entrarCom = [this](const QString& login, const QStringList& codigos) {
    UsuarioModel u({}, login, login, {}, QStringLiteral("Caixa"), false);
    // These rows are preparation written directly to the tables, so they are kept out of what the
    // guard watches.
    guarda_.semVigiar([&] {
      const QString roleId = QStringLiteral("r-") + login;
      db()->insert(
          "roles",
          {{"id", roleId}, {"nome", roleId}, {"ativo", 1}, {"parametros_json", "{}"}, {"criado_em", "2024-01-01"}});
      for (const QString& c : codigos)
        db()->insert("role_permissions", {{"role_id", roleId}, {"permission_code", c}, {"allowed", 1}});
      u.roles = {CargoModel::fromMap({{"id", roleId}})};
      UsuarioRepository(db()).insert(u);
    });
    // Drops remembered permissions, so the checks that follow read those of the user just created.
    AutorizacaoService::instance().invalidateCache();
    // Makes the new user the current operator. The screen stays open, so the cart must look at the
    // rights at the moment of the action.
    AuditContext::setUsuario(std::nullopt, std::nullopt, u.id, u.nome);
  };
  abrir();
  entrarCom(QStringLiteral("sem-nada"), {});
  ler(QStringLiteral("7891000100400"));
  EXPECT_TRUE(pdv_->carrinhoVazio());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Item Não Incluído")));
  // The popup has to name the missing right, so the cashier knows what to ask for.
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("PDV_ADD_PRODUCT")));
  fecharDialogos();

  entrarCom(QStringLiteral("so-inclui"), {"PDV_ADD_PRODUCT"});
  // Adding is allowed but changing the quantity is not, so the entry is refused as a whole. This
  // differs from the shop setting tested above, under which the multiplier is ignored and one unit
  // is sold.
  ler(QStringLiteral("3*7891000100417"));
  EXPECT_TRUE(pdv_->carrinhoVazio());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("PDV_CHANGE_QUANTITY")));
  // The refused 3 must not wait in the field for the next code.
  EXPECT_EQ(screen_->campoQuantidade()->text(), "1");
  fecharDialogos();
  // A name is not a code, so it goes to the search, which needs a right of its own.
  ler(QStringLiteral("Caneta"));
  EXPECT_TRUE(pdv_->carrinhoVazio());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Pesquisa Não Permitida")));
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("PDV_SEARCH_PRODUCT")));
  fecharDialogos();
  // A plain scan asks for nothing beyond the right to add, so it goes through after the two
  // refusals.
  ler(QStringLiteral("7891000100400"));
  ASSERT_EQ(pdv_->cart().size(), 1);
  EXPECT_DOUBLE_EQ(pdv_->cart().first().quantidade, 1);
}

}  // namespace

namespace {

TEST_F(PdvScreenTest, OpeningWithUnresolvedPaymentsStartsTheirReconciliationAndWarnsWithTheirCount) {
  // Writes a payment row directly, without the guard watching. The idempotency key is built from
  // the id, so it differs between rows.
  auto pagamento = [&](const QString& id, const QString& status) {
    guarda_.semVigiar([&] {
      db()->insert("payment_transactions", {{"id", id},
                                            {"idempotency_key", "k-" + id},
                                            {"empresa_id", "empresa-principal"},
                                            {"provider", "STONE"},
                                            {"amount_cents", 1000},
                                            {"payment_method_tipo", "CREDITO"},
                                            {"status", status},
                                            {"criado_em", "2026-12-17T10:00:00.000Z"}});
    });
  };
  // Two payments with no final outcome and one approved that belongs to no sale. All three count
  // in the warning, but only the approved one can be refunded.
  pagamento("t-1", "UNKNOWN");
  pagamento("t-2", "PROCESSING");
  pagamento("t-3", "APPROVED");
  int reconciliacoes = 0;
  // Built here and not through abrir(), so that showing the screen runs its start-up work. There
  // is no code lookup in these dependencies, so this test cannot scan.
  PDVScreen::Dependencias d;
  d.pdv = pdv_.get();
  d.configuracao = config_.get();
  d.tocarEvento = [](const QString&) {};
  d.tocarErroLeitura = [](const QString&) {};
  d.reconciliarPagamentos = [&] { ++reconciliacoes; };
  screen_ = std::make_unique<PDVScreen>([] {}, d, &host_);
  screen_->resize(host_.size());
  screen_->show();
  QTRY_VERIFY(textosVisiveis().contains("Alerta Financeiro: Pagamentos Pendentes"));
  // Start-up must ask for the reconciliation once, even though several payments are open.
  EXPECT_EQ(reconciliacoes, 1);
  // the approval no sale and no account took, long past any closing, is one to refund
  EXPECT_TRUE(
      textosVisiveis().contains("Existe(m) 3 pagamento(s) eletrônico(s) aguardando confirmação de estorno ou "
                                "reconciliação com a adquirente. Verifique a situação antes de operar."));
  // and the alert leads to the list where it is refunded
  AppButton* ver = nullptr;
  // Searches all widgets because the alert is a window apart from the screen; label and visibility
  // pick out the right button.
  for (auto* b : QApplication::allWidgets())
    if (auto* a = qobject_cast<AppButton*>(b); a && a->isVisible() && a->label() == QStringLiteral("VER PAGAMENTOS"))
      ver = a;
  ASSERT_NE(ver, nullptr);
  ver->click();
  PagamentosAEstornarDialog* lista = nullptr;
  // Waits for the list to be visible and filled, since a window can be shown before its rows
  // arrive.
  const auto aberta = [&lista] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<PagamentosAEstornarDialog*>(w); l && l->isVisible()) lista = l;
    return lista && lista->pagamentos().size() == 1;
  };
  QTRY_VERIFY(aberta());
  // The approved payment is the one listed; the unknown and processing ones stay out, as nothing
  // is settled about them yet.
  EXPECT_EQ(lista->pagamentos().first().id, QStringLiteral("t-3"));
  fecharDialogos();
}

}  // namespace

// A discount the operator gives is shown under "Descontos", not as a promotion's.
TEST_F(PdvScreenTest, AManualDiscountIsShownAsADiscountNotAPromotion) {
  inserir("60", "Biscoito", 1000, "7891000100608");
  abrir();
  ler(QStringLiteral("7891000100608"));
  ASSERT_EQ(pdv_->cart().size(), 1);
  // Applied on the provider, not through a dialog, so the screen has to pick up the change by
  // itself.
  pdv_->aplicarDescontoVendaCentavos(150);
  QCoreApplication::processEvents();
  // The label is found by its object name, which speaks of a promotion; what the cashier reads is
  // the caption beside it, and that is what this test checks.
  auto* valor = screen_->findChild<QLabel*>(QStringLiteral("pdvResumoPromocao"));
  ASSERT_NE(valor, nullptr);
  EXPECT_EQ(valor->text(), QStringLiteral("- R$ 1,50"));
  QStringList rotulos;
  // Takes the other labels under the same parent. The comparison expects exactly one, so an extra
  // caption for a promotion would fail as well.
  for (QLabel* l : valor->parentWidget()->findChildren<QLabel*>())
    if (l != valor) rotulos << l->text();
  EXPECT_EQ(rotulos, QStringList{QStringLiteral("Descontos")});
}

// The user's chip takes the initials the other screens show: marks are no letters.
TEST(PdvIniciais, TheUsersChipReadsTheInitialsOfItsWords) {
  // Two words give their first letters, and a third is ignored: "maria  da silva" gives "MD", with
  // the double space making no empty word. A single word gives its first two letters, and a name
  // with no letters falls back to "AD".
  const std::pair<const char*, const char*> casos[] = {
      {"Administrador (Teste)", "AT"}, {"maria  da silva", "MD"}, {"Caixa", "CA"}, {"", "AD"}, {"(-)", "AD"}};
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(pdvIniciaisUsuario(QString::fromUtf8(nome)), esperado) << nome;
}
