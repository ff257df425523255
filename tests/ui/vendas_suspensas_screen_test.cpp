// The held-sales screen over a real cart state: figures, filters, the panel and resuming
// over a cart in progress.
#include "screens/vendas/vendas_suspensas_screen.h"
#include "support/banco_modelo.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/widgets/app_overlay_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "providers/pdv_provider.h"
#include "repositories/produto_repository.h"
#include "screenshot.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"

namespace {

// Runs a real PDVProvider over a copy of the model database made for each test in a temporary
// directory. SetUp builds in dependency order: database, columns, product repository, provider,
// and the guard is armed last so that this preparation isn't counted. The tests then hold sales
// through suspenderNoCaixa and open the screen on the same provider, so cart and held list are
// shared by both sides.
class VendasSuspensasScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("suspensas.db"));
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    produtos_ = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    PDVProvider::Dependencias d;
    d.database = db();
    // With no promotions in force, nothing outside the product can change a price in the cart.
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    // db() is called when the lambda runs, not captured as a connection, so it follows whatever
    // the helper has open at that moment.
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    pdv_ = std::make_unique<PDVProvider>(d);
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  // The screen keeps a raw pointer to the provider, so it goes first. Pending writes are waited
  // for before the provider is destroyed, and the guard checks while the database is still open.
  // pdv_ may be null here: TearDown also runs when an assertion stopped SetUp early.
  void TearDown() override {
    screen_.reset();
    if (pdv_) pdv_->aguardarGravacoes();
    pdv_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // The description is read as UTF-8 because of names such as "Feijão". The third constructor
  // argument is half the price by integer division, so 899 gives 449. The returned model is read
  // back from the repository, so it holds what was stored and not what was sent.
  ProdutoModel inserir(const char* interno, const char* descricao, qint64 preco) {
    ProdutoModel p(QString::fromLatin1(interno), QString::fromUtf8(descricao), preco / 2, preco);
    p.estoque = 50;
    {
      // The preparation scope covers the insert alone and ends at the closing brace, before the
      // product is read back.
      const auto preparo = preparoDoTeste();
      p.id = produtos_->insert(p);
    }
    return *produtos_->getById(p.id);
  }

  // An open cash session with one sale of `quantidade` of the product held in it.
  void suspenderNoCaixa(const QString& caixa, const ProdutoModel& produto, double quantidade, const QString& cliente) {
    // The cash session is written straight into its table, so the guard is told not to watch this
    // one insert. Calling the helper twice with one drawer would insert the same id again.
    guarda_.semVigiar([&] {
      db()->insert(QStringLiteral("caixas"), {{"id", caixa},
                                              {"data_abertura", "2026-01-01T08:00:00.000Z"},
                                              {"valor_abertura_centavos", 10000},
                                              {"status", "ABERTO"},
                                              {"filial_id", "filial-matriz"}});
    });
    pdv_->definirCaixaId(caixa);
    pdv_->adicionarProduto(produto, std::nullopt, quantidade);
    // A failed ASSERT returns from this helper only, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    ASSERT_TRUE(pdv_->suspenderVendaAtual(caixa, std::nullopt, cliente, std::nullopt));
  }

  // Members are destroyed from the bottom up, so the directory with the database file is removed
  // after the objects declared below it.
  QTemporaryDir dir_;
  std::unique_ptr<ProdutoRepository> produtos_;
  std::unique_ptr<PDVProvider> pdv_;
  std::unique_ptr<VendasSuspensasScreen> screen_;
};

TEST_F(VendasSuspensasScreenTest, ListsFiltersAndResumesWithoutLosingTheCart) {
  const ProdutoModel arroz = inserir("A1", "Arroz Tipo 1 5kg", 2890);
  // This product stays out of the first held sale; its id later tells the cart that was put aside
  // from the sale that was resumed.
  const ProdutoModel feijao = inserir("F1", "Feijão Carioca 1kg", 899);
  const QString caixa = QStringLiteral("caixa-aberto");
  ASSERT_NO_FATAL_FAILURE(suspenderNoCaixa(caixa, arroz, 2, QStringLiteral("Maria da Silva")));
  ASSERT_EQ(pdv_->totalVendasSuspensas(), 1);

  QString perguntas;
  VendasSuspensasScreen::Deps d;
  d.pdv = pdv_.get();
  d.produtos = [this] { return produtos_.get(); };
  d.caixaAberto = [caixa] { return std::optional<QString>(caixa); };
  d.operador = [] { return QStringLiteral("Ana Lima"); };
  // Each question adds one "?", so comparing with a single "?" later proves both that the screen
  // asked and that it asked once. The answer is given before the callback returns, which lets the
  // checks follow retomarVenda without waiting.
  d.perguntarCarrinho = [&](std::function<void(std::optional<VendasSuspensasScreen::Escolha>)> responder) {
    perguntas += QStringLiteral("?");
    responder(VendasSuspensasScreen::Escolha::suspenderETrocar);
  };
  screen_ = std::make_unique<VendasSuspensasScreen>(d);
  screen_->resize(1400, 820);
  screen_->show();
  screen_->carregar();
  ASSERT_EQ(screen_->listadas().size(), 1);
  // No row was clicked, so this shows that loading the list already puts a sale in the panel. The
  // size check above keeps the dereference from running on an empty list.
  EXPECT_EQ(screen_->selecaoMostrada()->clienteNome, QStringLiteral("Maria da Silva"));
  // The sale was held moments ago, so the filter for old ones must leave the list empty.
  screen_->definirFiltro(QStringLiteral("ANTIGAS"));
  EXPECT_TRUE(screen_->listadas().isEmpty());
  // The list must be full again before the menu is tried, or the later wait for an empty list
  // would succeed without the keys having done anything.
  screen_->definirFiltro(QStringLiteral("TODOS"));
  saveScreenshot(screen_.get(), QStringLiteral("vendas_suspensas"));
  // "Filtros" is the kit's button, drawn as the bar's others; Space on it opens the list of filters,
  // whose last one ("Mais Antigas") the keys choose
  {
    auto* filtros = screen_->findChild<AppButton*>(QStringLiteral("filtrosSuspensas"));
    ASSERT_NE(filtros, nullptr);
    // Focus only takes effect in an active window, hence the activation and the wait before
    // setFocus.
    screen_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
    filtros->setFocus(Qt::TabFocusReason);
    // Waits 50 ms longer than the button's guard interval, so that the Space arrives after it has
    // passed.
    QTest::qWait(AppButton::kGuardMs + 50);
    QTest::keyClick(filtros, Qt::Key_Space);
    QMenu* menu = nullptr;
    // The lambda stores the popup and tests it in one step. The cast gives null for a popup that
    // isn't a menu, so the loop goes on until the right kind is open or a second has gone by.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 1000));
    // Up in a menu just opened wraps round to the last entry. An entry added after "Mais Antigas"
    // would be chosen in its place.
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->listadas().isEmpty(); }, 1000));
    // Brings the sale back into listadas(), whose first element is resumed below.
    screen_->definirFiltro(QStringLiteral("TODOS"));
  }

  // The initials come from "Maria" and "Silva", passing over "da". A single name gives its first
  // two letters in capitals, and "Consumidor Final" gives a dash where the plain rule would give
  // CF.
  EXPECT_EQ(VendasSuspensasScreen::iniciais(QStringLiteral("Maria da Silva")), QStringLiteral("MS"));
  EXPECT_EQ(VendasSuspensasScreen::iniciais(QStringLiteral("Ana")), QStringLiteral("AN"));
  EXPECT_EQ(VendasSuspensasScreen::iniciais(QStringLiteral("Consumidor Final")), QStringLiteral("—"));

  // a cart in progress, then resume: asked once, the cart is held and the chosen sale comes in
  pdv_->adicionarProduto(feijao, std::nullopt, 1);
  screen_->retomarVenda(screen_->listadas().first());
  EXPECT_EQ(perguntas, QStringLiteral("?"));
  // One line in the cart means the resumed sale replaced the one in progress; merging them would
  // leave two.
  ASSERT_EQ(pdv_->cart().size(), 1);
  EXPECT_EQ(pdv_->cart().first().produto.id, arroz.id);
  // Read again for this drawer before counting. One sale left the held list and another entered,
  // so the total is 1 both before and after, and only the product id shows that the exchange took
  // place.
  pdv_->carregarVendasSuspensas(caixa);
  ASSERT_EQ(pdv_->totalVendasSuspensas(), 1);
  EXPECT_EQ(pdv_->vendasSuspensas().first().itens.first().produtoId, feijao.id);
}

TEST_F(VendasSuspensasScreenTest, EnterResumesTheSaleShownAndSaysSo) {
  const ProdutoModel arroz = inserir("A1", "Arroz Tipo 1 5kg", 2890);
  const QString caixa = QStringLiteral("caixa-aberto");
  ASSERT_NO_FATAL_FAILURE(suspenderNoCaixa(caixa, arroz, 2, QStringLiteral("Maria da Silva")));
  // A copy taken before the resume, since the held list is empty by the time its id and number are
  // compared.
  const VendaModel guardada = pdv_->vendasSuspensas().first();

  // the counter's overlay: no main layout above it, everything handed in
  int voltas = 0;
  // Owns the overlay, and through it the screen, so the plain new calls below need no delete. It
  // is destroyed when the test body ends, before TearDown destroys the provider the screen points
  // to.
  QWidget janela;
  janela.resize(1366, 768);
  VendasSuspensasScreen::Deps d;
  d.pdv = pdv_.get();
  d.produtos = [this] { return produtos_.get(); };
  d.caixaAberto = [caixa] { return std::optional<QString>(caixa); };
  // Counts the returns to the counter, so that a single Enter handled twice would show as 2.
  d.onVoltarPdv = [&] { ++voltas; };
  // hosted as the counter hosts it: inside an overlay, the focus in the search field
  auto* overlay = new AppOverlayDialog(&janela, 0.5, true);
  auto* tela = new VendasSuspensasScreen(d, overlay);
  tela->resize(janela.size());
  janela.show();
  overlay->show();
  overlay->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(overlay));
  tela->carregar();
  saveScreenshot(tela, QStringLiteral("vendas_suspensas_1366"));
  QLineEdit* busca = nullptr;
  // Takes the first visible line edit as the search field; another visible one created ahead of it
  // would receive the Enter instead.
  for (QLineEdit* e : tela->findChildren<QLineEdit*>())
    if (e->isVisible() && !busca) busca = e;
  ASSERT_NE(busca, nullptr);
  busca->setFocus();
  // Enter is sent with no row chosen by the test, so it has to act on the sale that loading put in
  // the panel.
  QTest::keyClick(busca, Qt::Key_Return);

  EXPECT_EQ(voltas, 1);
  ASSERT_EQ(pdv_->cart().size(), 1);
  // The same id and number show that the held sale itself is continued, not copied into a new one.
  EXPECT_EQ(pdv_->vendaEmAbertoId(), guardada.id);
  EXPECT_EQ(pdv_->numeroVendaEmAberto(), guardada.numeroVenda);
  // Checked without reloading, so the provider's own list must have dropped the sale during the
  // resume.
  EXPECT_EQ(pdv_->totalVendasSuspensas(), 0);
  bool titulo = false;
  // Searches from the host window, so the notice is found at whatever depth below it the label
  // sits. Other notices may be present, as one matching title is enough.
  for (QLabel* l : janela.findChildren<QLabel*>(QStringLiteral("toastTitle")))
    titulo = titulo || l->text() == QStringLiteral("Venda Retomada!");
  EXPECT_TRUE(titulo) << "the resume notice carries its title";
}

}  // namespace

// At 1366 x 768 a held sale's cells read whole: the customer's name with its initials (a company's
// long name on two lines), the number,
// the date, the drawer and the total; in the counter's overlay (the whole width) and in the menu's
// screen (the width the menu leaves), with the panel beside the list.
TEST_F(VendasSuspensasScreenTest, TheListsCellsReadWholeAt1366) {
  const ProdutoModel arroz = inserir("A1", "Arroz Tipo 1 5kg", 2890);
  const QString caixa = QStringLiteral("caixa-aberto");
  ASSERT_NO_FATAL_FAILURE(suspenderNoCaixa(caixa, arroz, 12, QStringLiteral("Cliente Joao da Silva")));
  // a company's name as registered, longer than the column's line
  pdv_->adicionarProduto(arroz, std::nullopt, 1);
  // Held through the provider directly because the drawer's row already exists.
  ASSERT_TRUE(pdv_->suspenderVendaAtual(caixa, std::nullopt, QStringLiteral("CS Cliente Comércio de Alimentos Ltda"),
                                        std::nullopt));
  // The last width is 1366 - 240 = 1126, the narrowest of the three and so the hardest on the
  // columns.
  const struct {
    const char* onde;
    int largura;
  } casos[] = {{"no balcão", 1366}, {"no cartão do balcão", 1280}, {"no menu", 1366 - 240}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    QWidget janela;
    janela.resize(c.largura, 768);
    VendasSuspensasScreen::Deps d;
    d.pdv = pdv_.get();
    d.produtos = [this] { return produtos_.get(); };
    d.caixaAberto = [caixa] { return std::optional<QString>(caixa); };
    d.operador = [] { return QStringLiteral("Administrador"); };
    d.onVoltarPdv = [] {};
    // The window of each round owns its screen, so one width's screen is gone before the next is
    // built.
    auto* tela = new VendasSuspensasScreen(d, &janela);
    tela->resize(janela.size());
    janela.show();
    // Being exposed is enough here, since no keys are sent and the window needn't be active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    tela->carregar();
    // Several rounds, because handling one layout event can post another; cells are measured only
    // after the widths have settled.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    saveScreenshot(tela, QStringLiteral("vendas_suspensas_celulas_%1").arg(c.largura));
    AppDataTable* tabela = tela->findChild<AppDataTable*>();
    ASSERT_NE(tabela, nullptr);
    const QAbstractItemModel* m = tabela->view()->model();
    // Two sales, two rows. Without this an empty table would pass the cut-cell check below.
    ASSERT_EQ(m->rowCount(), 2);
    QStringList cortadas, itens;
    for (int linha = 0; linha < m->rowCount(); ++linha) {
      // Cut cells are gathered as "heading: text" instead of failing at the first, so one run
      // names them all for this width.
      for (int col = 0; col < m->columnCount(); ++col)
        if (tabela->cellIsCut(linha, col))
          cortadas << m->headerData(col, Qt::Horizontal).toString() + QStringLiteral(": ") +
                          m->data(m->index(linha, col)).toString();
      // Column 4 is addressed by position, so a column inserted before it would move this check to
      // another one.
      itens << m->data(m->index(linha, 4)).toString();
    }
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(QLatin1Char('\n')).toStdString();
    // The count is of lines, not units: the first sale holds 12 units of one product and the
    // second holds 1, and both read "1 item".
    EXPECT_EQ(itens, QStringList(2, QStringLiteral("1 item")));
  }
}
