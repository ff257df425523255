// The counter screen with its actions installed, over the real cart holder.
#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/widgets/app_toast.h"
#include "doubles/outbox_teste.h"
#include "models/permissoes_efetivas_model.h"
#include "providers/caixa_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/cliente_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/produto_repository.h"
#include "screens/pdv/checkout/finalizar_venda_dialog.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "screens/pdv/dialogs/desconto_venda_dialog.h"
#include "screens/pdv/pdv_balcao_acoes.h"
#include "screens/pdv/pdv_cart_table.h"
#include "screens/pdv/pdv_screen.h"
#include "screenshot.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/fiscal/empresa_cadastro_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/fiscal/fiscal_diagnostico_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/numeros_com_ponto.h"
#include "support/usuario_do_teste.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "support/direitos_do_teste.h"

namespace {

// Drives the counter screen by key presses over a real cart holder and a database copied from a
// model, then checks the cart, the dialogs that open and the rows stored. SetUp builds the
// holders, abrir() builds the screen over raw pointers to them, and adicionar() fills the cart
// without going through the screen. Keys are sent synchronously, but dialogs, suggestions and
// stored rows may follow later from the event loop, so the tests poll for them. The holders must
// outlive the screen, which is why TearDown destroys the screen first.
class PdvBalcaoIntegracaoTest : public ::testing::Test {
 protected:
  // Armed as the last step of SetUp, so the preparation above it is not watched, and verified in
  // TearDown once the holders are gone but while the database is still open.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    auto db = DatabaseHelper::instance().database();
    DatabaseMigrations::ensureColumnsExist(*db, true);
    produtos_ = std::make_unique<ProdutoRepository>(db, SyncOutboxPort::padrao());
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();
    usuarios_ = std::make_unique<UsuarioProvider>();
    UsuarioModel u(QStringLiteral("u-op"), QStringLiteral("Operador"), QStringLiteral("op"), {},
                   QStringLiteral("Operador"), false);
    // Rights live in two places: this in-memory profile and the wider set stored by
    // gravarUsuarioDoTeste. A test that needs the cashier to do something new may need the right
    // added to both.
    u.effectivePermissions = PermissoesEfetivasModel{
        {QStringLiteral("PDV_REMOVE_ITEM"), QStringLiteral("PDV_SALE_DISCOUNT"), QStringLiteral("desconto_pdv")}, {}};
    u.acoesPermitidas = {QStringLiteral("desconto_pdv"), QStringLiteral("abrir_fechar_caixa")};
    // the cashier's profile as stored: the counter's writers read it at each action
    gravarUsuarioDoTeste(
        u,
        {QStringLiteral("PDV_REMOVE_ITEM"), QStringLiteral("PDV_SALE_DISCOUNT"), QStringLiteral("PDV_VIEW"),
         QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("PDV_ADD_PRODUCT"), QStringLiteral("PDV_CHANGE_QUANTITY"),
         QStringLiteral("PDV_SEARCH_PRODUCT"), QStringLiteral("PDV_CUSTOMER_CHANGE"),
         QStringLiteral("PDV_REMOVE_CUSTOMER"), QStringLiteral("CASH_OPEN"), QStringLiteral("CASH_CLOSE")});
    usuarios_->selecionarUsuarioDireto(u);
    PDVProvider::Dependencias d;
    d.database = db;
    // An empty list keeps promotions out of the cart, so a line's price is the one the test gave
    // its product.
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    d.clientePadrao = [db] { return ClientePadraoService(db).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    // With this off the holder starts with an empty cart. The restart test asserts exactly that
    // before it shows the screen, so whatever appears in the cart afterwards was brought back by
    // the counter's start.
    d.carregarAoCriar = false;
    pdv_ = std::make_unique<PDVProvider>(d);
    formas_ = std::make_unique<FormaPagamentoProvider>(
        std::make_shared<FormaPagamentoRepository>(db, SyncOutboxPort::padrao()));
    formas_->carregarFormas();
    // The provider keeps to the test's own outbox, handed over by address; outbox_ is declared
    // before caixa_, so it is destroyed after it.
    caixa_ = std::make_unique<CaixaProvider>(db, &outbox_);
    host_.resize(1366, 800);
    host_.show();
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  // The order matters: the screen goes before the holders it points to, pending writes end before
  // the cart holder is destroyed, and the guard checks before the database closes.
  void TearDown() override {
    screen_.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // A fatal failure in SetUp still leads to TearDown, possibly before the cart holder was
    // created, hence the null check.
    if (pdv_) pdv_->aguardarGravacoes();
    pdv_.reset();
    caixa_.reset();
    formas_.reset();
    usuarios_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  // comCaixa hands the cash provider to the screen itself; the installed actions get it in either
  // case, which is why F10 can open a cash session after a plain abrir(). A catalogue passed in
  // must outlive the screen. Only the restart test sets iniciarAoExibir.
  void abrir(bool comCaixa = false, bool iniciarAoExibir = false, ProdutoProvider* catalogo = nullptr) {
    PDVScreen::Dependencias d;
    d.pdv = pdv_.get();
    d.produtos = catalogo;
    if (comCaixa) d.caixa = caixa_.get();
    d.configuracao = config_.get();
    d.usuarios = usuarios_.get();
    d.tocarEvento = [](const QString&) {};
    d.tocarErroLeitura = [](const QString&) {};
    d.iniciarAoExibir = iniciarAoExibir;
    screen_ = std::make_unique<PDVScreen>([] {}, d, &host_);
    PdvBalcaoHolders h;
    h.usuarios = usuarios_.get();
    h.configuracao = config_.get();
    h.caixa = caixa_.get();
    h.formas = formas_.get();
    instalarAcoesDoBalcao(screen_.get(), h);
    screen_->resize(host_.size());
    screen_->show();
    QCoreApplication::processEvents();
    // Focus is set after the screen is shown and its events have run, so nothing done on showing
    // can take it away from the code field.
    screen_->campoCodigo()->setFocus();
  }
  // Goes straight to the cart holder, so it needs neither an open cash session nor a scan. The
  // product is stored and read back by its id, so the cart receives the row as the database holds
  // it. The third constructor argument is half the price: 1000 gives 500.
  void adicionar(const char* interno, qint64 preco) {
    ProdutoModel p(QString::fromLatin1(interno), QStringLiteral("Produto ") + QLatin1String(interno), preco / 2, preco);
    p.estoque = 10;
    p.id = prepararProduto(p);
    pdv_->adicionarProduto(*produtos_->getById(p.id), std::nullopt, 1);
  }

  QTemporaryDir dir_;
  AppliedTheme theme_;
  QWidget host_;
  // the test's own products, whoever it logged in before
  QString prepararProduto(const ProdutoModel& p) {
    // The system scope lasts only until this function returns, so the insert runs as the system
    // and what follows runs as the user logged in.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    return produtos_->insert(p);
  }
  std::unique_ptr<ProdutoRepository> produtos_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  std::unique_ptr<PDVProvider> pdv_;
  std::unique_ptr<FormaPagamentoProvider> formas_;
  OutboxDeTeste outbox_;
  std::unique_ptr<CaixaProvider> caixa_;
  // Declared last, so it is destroyed before the holders and before host_, its Qt parent. Were
  // host_ destroyed first, it would delete the screen as its child and this pointer would delete
  // it again.
  std::unique_ptr<PDVScreen> screen_;
};

TEST_F(PdvBalcaoIntegracaoTest, F5InTheCodeFieldRemovesExactlyOneLineAndF6OpensTheDiscount) {
  abrir();
  adicionar("1", 1000);
  adicionar("2", 2000);
  adicionar("3", 3000);
  ASSERT_EQ(pdv_->cart().size(), 3);
  ASSERT_NE(screen_->areaDeStatus(), nullptr);
  QTRY_VERIFY(screen_->areaDeStatus()->findChildren<QWidget*>().size() > 0);  // the fiscal chip
  saveScreenshot(screen_.get(), "pdv_balcao_cabecalho");
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F5);
  QCoreApplication::processEvents();
  ASSERT_EQ(pdv_->cart().size(), 2);
  EXPECT_EQ(pdv_->cart().last().produto.codigoInterno, "2") << "the newest line went";
  QTest::qWait(300);  // a new press
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F6);
  // This line is reached only if keyClick returns while the dialog is up, so an action that
  // blocked in exec() inside the key handler would hang the test here.
  QTRY_VERIFY(qobject_cast<DescontoVendaDialog*>(QApplication::activeModalWidget()) != nullptr);
}

TEST_F(PdvBalcaoIntegracaoTest, F10OpensTheCashSessionFirstThenTheCheckout) {
  abrir();
  adicionar("1", 1000);
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F10, Qt::ShiftModifier);  // Shift+F10 acts as F10
  AbrirCaixaDialog* abertura = nullptr;
  // The assignment is part of the polled condition, so the pointer is refreshed on each try and
  // holds the dialog once the wait succeeds. The later tests use the same form.
  QTRY_VERIFY((abertura = qobject_cast<AbrirCaixaDialog*>(QApplication::activeModalWidget())) != nullptr);
  abertura->submeterAbertura();  // "0,00" opens with an empty float
  QCoreApplication::processEvents();
  ASSERT_TRUE(caixa_->isCaixaAberto());
  EXPECT_EQ(caixa_->caixaAtual()->valorAberturaCentavos, 0);
  // Closes whatever dialog is still visible, so the modal widget found after the next F10 cannot
  // be a leftover from the opening.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) dlg->reject();
  QCoreApplication::processEvents();
  QTest::qWait(300);
  screen_->campoCodigo()->setFocus();
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F10);
  FinalizarVendaDialog* checkout = nullptr;
  QTRY_VERIFY((checkout = qobject_cast<FinalizarVendaDialog*>(QApplication::activeModalWidget())) != nullptr);
  EXPECT_EQ(checkout->formasGrid().size(), 7) << "the seeded methods are offered";
}

// Back from the checkout with Escape is back to the same sale: its customer stays on the screen
// and in the cart, twice over, and is stored on the sale once it is paid; then the counter
// returns to the default customer.
TEST_F(PdvBalcaoIntegracaoTest, TheCheckoutsWayBackKeepsTheSalesCustomerUntilTheSaleIsRecorded) {
  ClienteModel maria(QStringLiteral("Maria Souza"));
  maria.id = QStringLiteral("cli-maria");
  maria.cpfCnpj = QStringLiteral("52998224725");
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  ClienteRepository(DatabaseHelper::instance().database(), SyncOutboxPort::padrao()).insert(maria);
  ASSERT_TRUE(caixa_->abrirCaixa(0, std::nullopt, usuarios_->usuarioLogado()->id));
  // The session is opened through the provider and its id given to the cart holder before the
  // screen exists, so F10 leads directly to the checkout in this test.
  pdv_->definirCaixaId(caixa_->caixaAtual()->id);
  abrir(true);
  adicionar("51", 1000);
  // what the customer search (F3) and a resumed held sale do
  ASSERT_TRUE(pdv_->definirCliente(maria));
  // The cart's customer and the text on the screen are set separately, so the checks below look at
  // both.
  screen_->mostrarCliente(maria, maria.nome);

  // ASSERT_TRUE inside a lambda returns from the lambda only: it protects the access to the
  // customer below it, but the loop goes on after a failure.
  const auto mesmaCliente = [&] {
    EXPECT_EQ(screen_->campoCliente()->text(), QStringLiteral("Maria Souza"));
    ASSERT_TRUE(pdv_->cliente().has_value());
    EXPECT_EQ(pdv_->cliente()->id, QStringLiteral("cli-maria"));
  };
  // The first round shows that the customer survives the way back; the second shows that the
  // counter was left in a state from which F10 and Escape work again with the same result.
  for (int vez = 0; vez < 2; ++vez) {
    QTest::qWait(300);  // a new press
    screen_->campoCodigo()->setFocus();
    QTest::keyClick(screen_->campoCodigo(), Qt::Key_F10);
    FinalizarVendaDialog* checkout = nullptr;
    QTRY_VERIFY((checkout = qobject_cast<FinalizarVendaDialog*>(QApplication::activeModalWidget())) != nullptr);
    // The dialog may be deleted when it closes, which would leave the raw pointer dangling.
    // QPointer turns null in that case, so the wait below accepts a dialog that was deleted as
    // well as one merely hidden.
    QPointer<FinalizarVendaDialog> aberto(checkout);
    // Escape is sent to the focused widget, so focus must already be inside the checkout; sent
    // earlier, it could reach the counter instead.
    QTRY_VERIFY(QApplication::focusWidget() && checkout->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!aberto || !aberto->isVisible());
    QCoreApplication::processEvents();
    // Adds the round, 0 or 1, to any failure reported by the check that follows.
    SCOPED_TRACE(vez);
    mesmaCliente();
  }

  QTest::qWait(300);
  screen_->campoCodigo()->setFocus();
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F10);
  FinalizarVendaDialog* checkout = nullptr;
  QTRY_VERIFY((checkout = qobject_cast<FinalizarVendaDialog*>(QApplication::activeModalWidget())) != nullptr);
  QLineEdit* pago = checkout->campoValor()->input();
  QTRY_VERIFY(pago->hasFocus());
  // Selecting everything first makes the typed digits replace the value already in the field, not
  // join it. They match the 1000 given as the price of the only line.
  QTest::keyClick(pago, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(pago, QStringLiteral("1000"));
  QTest::keyClick(pago, Qt::Key_Return);
  // Return may move the focus, so F5 goes to whichever widget has it now, with the checkout as the
  // fallback. Here F5 records the sale, whereas on the counter it removes a line.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : checkout, Qt::Key_F5);
  const auto db = DatabaseHelper::instance().database();
  // The sale may be stored after the key press returns, so the count is polled. A query without a
  // value gives -1, which cannot be mistaken for a count. Waiting for exactly 1 also makes the row
  // read next unambiguous.
  QTRY_COMPARE(db->firstIntValue("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'").value_or(-1), 1);
  const DbRow venda = db->rawQuery("SELECT cliente_id, cliente_nome FROM vendas WHERE status = 'FINALIZADA'").first();
  EXPECT_EQ(venda.value("cliente_id").toString(), QStringLiteral("cli-maria"));
  EXPECT_EQ(venda.value("cliente_nome").toString(), QStringLiteral("Maria Souza"));
  // the sale is over: so is its customer
  QTRY_VERIFY(pdv_->cart().isEmpty());
  // The cart empties and the field returns to the default customer some time after the sale is
  // stored, so both are polled; the holder's customer is read only after that.
  QTRY_COMPARE(screen_->campoCliente()->text(), QStringLiteral("Consumidor Final"));
  ASSERT_TRUE(pdv_->cliente().has_value());
  EXPECT_TRUE(pdv_->cliente()->isPadrao);
}

// The counter's cards and suggestions show Brazilian figures from the first drawing on: units
// counted whole, a weight with up to three decimals in its own unit, a package's stock whole.
TEST_F(PdvBalcaoIntegracaoTest, TheCountersCardsShowUnitsWholeAndWeightsInTheirUnit) {
  // a 1366 x 768 screen
  host_.resize(1366, 768);
  // abrir() sizes the screen from host_, so the window must be resized before this call for the
  // cards to be laid out at the smaller height.
  abrir();
  // Finds a card's figure by object name, the card's name followed by Valor. A missing label gives
  // a text that no expectation matches, so the test fails with a readable message and not on a
  // null pointer.
  const auto valor = [this](const char* nome) {
    auto* l = screen_->findChild<QLabel*>(QString::fromLatin1(nome) + QStringLiteral("Valor"));
    return l ? l->text() : QStringLiteral("(sem cartão)");
  };
  // Collects every figure found with a point on the whole screen and fails with the full list, one
  // per line; the argument names the moment being checked.
  const auto semPonto = [this](const char* quando) {
    QStringList achados;
    numerosComPontoEm(screen_.get(), QString::fromLatin1(quando), achados);
    EXPECT_TRUE(achados.isEmpty()) << achados.join(QLatin1Char('\n')).toStdString();
  };
  EXPECT_EQ(valor("pdvStatItens"), QStringLiteral("0 produtos"));
  EXPECT_EQ(valor("pdvStatQuantidade"), QStringLiteral("0 unidades"));
  EXPECT_EQ(valor("pdvStatEconomia"), QStringLiteral("R$ 0,00"));
  semPonto("ao entrar");
  // a notice on entering (the drawer's, a sync's) floats above the cards, every one read whole
  AppToast::info(screen_.get(), QStringLiteral("Sincronização concluída: os produtos e os preços foram atualizados."),
                 std::nullopt, QStringLiteral("Sincronização"));
  QCoreApplication::processEvents();
  // The notice is looked up under host_, the window, and not under the screen it was requested
  // for. Only a visible card counts.
  QWidget* aviso = nullptr;
  for (QWidget* w : host_.findChildren<QWidget*>(QStringLiteral("appToastCard")))
    if (w->isVisible()) aviso = w;
  ASSERT_NE(aviso, nullptr);
  saveScreenshot(&host_, QStringLiteral("pdv_aviso_ao_entrar"));
  // A widget's own geometry is relative to its parent, so the notice and each card are mapped to
  // host_ before the two rectangles are compared.
  const QRect areaDoAviso(aviso->mapTo(&host_, QPoint(0, 0)), aviso->size());
  for (const char* cartao : {"pdvStatItens", "pdvStatQuantidade", "pdvStatPromocao", "pdvStatEconomia"}) {
    // the whole card: its figure and the caption under it
    auto* l = screen_->findChild<QLabel*>(QString::fromLatin1(cartao) + QStringLiteral("Valor"));
    ASSERT_NE(l, nullptr) << cartao;
    QWidget* c = l->parentWidget();
    const QRect r(c->mapTo(&host_, QPoint(0, 0)), c->size());
    EXPECT_FALSE(areaDoAviso.intersects(r))
        << cartao << ": o aviso em " << areaDoAviso.top() << ".." << areaDoAviso.bottom() << " cobre o valor em "
        << r.top() << ".." << r.bottom();
  }
  aviso->deleteLater();

  adicionar("61", 1000);
  // Sold by weight, with a fractional stock of 1.25. The object is used again further down to
  // check how stock is written.
  ProdutoModel quilo(QStringLiteral("62"), QStringLiteral("Queijo Minas"), 2000, 4990);
  quilo.unidade = QStringLiteral("KG");
  quilo.estoque = 1.25;
  quilo.id = prepararProduto(quilo);
  ASSERT_TRUE(pdv_->adicionarProduto(*produtos_->getById(quilo.id), std::nullopt, 1.493, std::nullopt, true));
  QCoreApplication::processEvents();
  // One unit of product 61 and 1.493 of the cheese are reported side by side, each in its own
  // unit, not added up to 2,493; the decimal separator is the comma.
  EXPECT_EQ(valor("pdvStatQuantidade"), QStringLiteral("1 unidade + 1,493 kg"));
  semPonto("com um peso");

  ProdutoModel pacote(QStringLiteral("63"), QStringLiteral("Biscoito"), 200, 450);
  pacote.unidade = QStringLiteral("PCT");
  pacote.estoque = 35;
  struct Caso {
    ProdutoModel produto;
    QString esperado;
  };
  // A stock of 35 packages reads 35, with no decimals, and 1.25 kg reads 1,25: up to three
  // decimals does not mean padding to three. The package is never stored, since the text is made
  // from the model alone.
  const Caso casos[] = {{pacote, QStringLiteral("35")}, {quilo, QStringLiteral("1,25")}};
  for (const Caso& c : casos)
    EXPECT_EQ(PdvSugestoesModel::textoEstoque(c.produto), c.esperado) << c.produto.unidade.toStdString();
}

TEST_F(PdvBalcaoIntegracaoTest, AScanWithNoOpenCashAsksToOpenItAndNothingJoinsAClosedSession) {
  ProdutoModel p(QStringLiteral("778"), QStringLiteral("Produto 778"), 500, 1000);
  p.estoque = 10;
  p.id = prepararProduto(p);
  ProdutoModel outro(QStringLiteral("779"), QStringLiteral("Produto 779"), 500, 1000);
  outro.estoque = 10;
  outro.id = prepararProduto(outro);
  // a session that was closed before: nothing may attach to it
  ASSERT_TRUE(caixa_->abrirCaixa(0, std::nullopt, usuarios_->usuarioLogado()->id));
  // The closed session's id is kept so that the counts below can show that no draft was attached
  // to it.
  const QString fechada = caixa_->caixaAtual()->id;
  ASSERT_TRUE(caixa_->fecharCaixa(0));
  abrir(true);
  // Counts the open drafts of one session. Pending writes are awaited first, or a count of 0 could
  // pass merely because the draft was not written yet. COALESCE turns a missing caixa_id into an
  // empty text, so drafts tied to no session can be counted too.
  const auto rascunhos = [this](const QString& caixaId) {
    pdv_->aguardarGravacoes();
    return DatabaseHelper::instance()
        .database()
        ->firstIntValue("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO' AND COALESCE(caixa_id, '') = ?",
                        {caixaId})
        .value_or(-1);
  };

  // A scan is played as the digits followed by Return, typed into the focused field.
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("778"));
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
  AbrirCaixaDialog* abertura = nullptr;
  QTRY_VERIFY((abertura = qobject_cast<AbrirCaixaDialog*>(QApplication::activeModalWidget())) != nullptr);
  EXPECT_TRUE(pdv_->cart().isEmpty()) << "no line before the cash is open";
  EXPECT_EQ(screen_->campoCodigo()->text(), QStringLiteral("778")) << "the code waits in its field";
  EXPECT_EQ(rascunhos(fechada), 0);
  abertura->submeterAbertura();
  QCoreApplication::processEvents();
  ASSERT_TRUE(caixa_->isCaixaAberto());
  const QString nova = caixa_->caixaAtual()->id;
  // By now the opening has succeeded, so closing the dialogs does not drop the waiting code.
  // Giving up before the opening does drop it, as a later test shows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) dlg->reject();
  // the waiting scan goes in by itself, and the next scan starts in an empty field
  QTRY_COMPARE(pdv_->cart().size(), 1);
  EXPECT_TRUE(screen_->campoCodigo()->text().isEmpty());
  QTest::qWait(300);
  screen_->campoCodigo()->setFocus();
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("779"));
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
  QTRY_COMPARE(pdv_->cart().size(), 2);
  // Two products are in the cart but one draft is counted: both lines belong to the same open
  // sale.
  EXPECT_EQ(rascunhos(nova), 1) << "the draft belongs to the session just opened";

  // the session closes with the sale still on the counter: the draft waits unattached
  ASSERT_TRUE(caixa_->fecharCaixa(0));
  // Saving after the close must move the draft, not copy it: the count for the session just closed
  // falls from 1 to 0, the count without a session becomes 1, and the older session stays at 0.
  screen_->autoSalvarVenda();
  EXPECT_EQ(rascunhos(nova), 0);
  EXPECT_EQ(rascunhos(QString()), 1);
  EXPECT_EQ(rascunhos(fechada), 0);
}

// A product chosen by name while the cash is closed waits for the opening as a scan does, by its
// code and with the quantity typed; before, the choice was dropped and had to be made again.
TEST_F(PdvBalcaoIntegracaoTest, AProductChosenByNameWithNoOpenCashGoesInOnceTheCashOpens) {
  ProdutoModel p(QStringLiteral("778"), QStringLiteral("Produto Escolhido"), 500, 1000);
  p.estoque = 10;
  p.id = prepararProduto(p);
  abrir(true);
  ASSERT_FALSE(caixa_->isCaixaAberto());

  // The quantity prefix and the name go into the same field, one after the other. The lower-case
  // word has to find Produto Escolhido.
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("3*"));
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("escolhido"));
  // Return must arrive while the suggestions are open, so that it chooses the product from the
  // list.
  QTRY_VERIFY(screen_->sugestoesAbertas());
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
  AbrirCaixaDialog* abertura = nullptr;
  QTRY_VERIFY((abertura = qobject_cast<AbrirCaixaDialog*>(QApplication::activeModalWidget())) != nullptr);
  EXPECT_TRUE(pdv_->cart().isEmpty());
  // The field now shows only the code, without the prefix; the quantity of 3 is kept apart from
  // it, as the last check of this test shows.
  EXPECT_EQ(screen_->campoCodigo()->text(), QStringLiteral("778")) << "the choice waits by its code";
  abertura->submeterAbertura();
  QCoreApplication::processEvents();
  ASSERT_TRUE(caixa_->isCaixaAberto());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) dlg->reject();
  QTRY_COMPARE(pdv_->cart().size(), 1);
  EXPECT_EQ(pdv_->cart().first().produto.id, p.id);
  EXPECT_DOUBLE_EQ(pdv_->cart().first().quantidade, 3);
}

// A scan whose opening was given up waits for nothing: when the cash opens later (here from the
// back office), that code never enters the new sale.
TEST_F(PdvBalcaoIntegracaoTest, AScanWhoseOpeningWasCancelledIsDroppedWithTheDialog) {
  ProdutoModel p(QStringLiteral("780"), QStringLiteral("Produto 780"), 500, 1000);
  p.estoque = 10;
  p.id = prepararProduto(p);
  abrir(true);
  QTest::keyClicks(screen_->campoCodigo(), QStringLiteral("780"));
  QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
  AbrirCaixaDialog* abertura = nullptr;
  QTRY_VERIFY((abertura = qobject_cast<AbrirCaixaDialog*>(QApplication::activeModalWidget())) != nullptr);
  QPointer<AbrirCaixaDialog> guarda(abertura);
  QTest::keyClick(abertura->campoValor()->input(), Qt::Key_Escape);
  QTRY_VERIFY(!guarda || !guarda->isVisible());
  EXPECT_TRUE(screen_->campoCodigo()->text().isEmpty()) << "the cancelled code stays in the field";

  // The session is opened through the provider, without the screen's dialog, so this shows that
  // the cancelled scan is not taken up again by an opening made elsewhere.
  ASSERT_TRUE(caixa_->abrirCaixa(0, std::nullopt, usuarios_->usuarioLogado()->id));
  // The test expects nothing to happen, so there is no condition to poll for; a fixed wait gives
  // any follow-up the time to run before the cart is checked.
  QTest::qWait(100);  // the opening's follow-up runs from the event loop
  EXPECT_TRUE(pdv_->cart().isEmpty()) << "a code nobody scanned for this sale went in";
  // Counts the items of all sales whatever their status, so a line that reached only a saved draft
  // would show here too.
  EXPECT_EQ(DatabaseHelper::instance().database()->firstIntValue("SELECT COUNT(*) FROM venda_itens").value_or(-1), 0);
}

// The cart a crash left on the counter comes back when the counter starts again, and the cashier
// is told so: scanning it again would double every line.
TEST_F(PdvBalcaoIntegracaoTest, ACartRestoredAtTheStartIsAnnounced) {
  ASSERT_TRUE(caixa_->abrirCaixa(0, std::nullopt, usuarios_->usuarioLogado()->id));
  pdv_->definirCaixaId(caixa_->caixaAtual()->id);
  adicionar("41", 1000);
  adicionar("42", 2000);
  pdv_->autoSalvarVendaEmAberto(caixa_->caixaAtual()->id);
  // The draft must be fully written before it is counted and before the holder that writes it is
  // replaced.
  pdv_->aguardarGravacoes();
  ASSERT_EQ(DatabaseHelper::instance().database()->firstIntValue(
                "SELECT COUNT(*) FROM venda_itens vi JOIN vendas v ON v.id = vi.venda_id WHERE v.status = 'EM_ABERTO'"),
            2);

  // the program starts again: a new cart holder, empty, and the counter shown
  PDVProvider::Dependencias d;
  d.database = DatabaseHelper::instance().database();
  d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
  d.clientePadrao = [db = d.database] { return ClientePadraoService(db).ensureClientePadrao(); };
  d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
  d.notificarSync = [] {};
  d.verificarComandos = [] {};
  d.carregarAoCriar = false;
  // The new holder is built before the assignment destroys the old one. No screen exists yet, so
  // nothing still points to the old holder.
  pdv_ = std::make_unique<PDVProvider>(d);
  ASSERT_TRUE(pdv_->cart().isEmpty());
  ProdutoProvider catalogo(std::make_shared<ProdutoRepository>(d.database, SyncOutboxPort::padrao()));
  abrir(true, true, &catalogo);
  QTRY_COMPARE(pdv_->cart().size(), 2);
  // The notice can belong to any window, so every visible label is searched. The text includes the
  // number of items, which ties it to the two products saved above.
  const auto avisoVisivel = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w);
          l && l->isVisible() && l->text().contains(QStringLiteral("Venda em andamento recuperada (2 itens)")))
        return true;
    return false;
  };
  QTRY_VERIFY(avisoVisivel());
  screen_.reset();  // before the catalogue it reads
}

// The fiscal chip says what its own diagnosis says: incomplete while the CSC is missing, ready
// once the fiscal settings are saved with it, and so again when the counter opens anew.
TEST_F(PdvBalcaoIntegracaoTest, TheFiscalChipFollowsTheDiagnosisWhenTheSettingsAreSaved) {
  auto db = DatabaseHelper::instance().database();
  const QVariantMap empresa{{"cnpj_cpf", "11.222.333/0001-81"},
                            {"razao_social", "Mercado Bom Preço Ltda"},
                            {"inscricao_estadual", "153456789"},
                            {"uf", "PA"},
                            {"cidade", "Belém"},
                            {"logradouro", "Rua A"},
                            {"numero", "12"},
                            {"bairro", "Centro"},
                            {"cep", "66010000"}};
  // Held in an optional so that the system scope can be ended by reset() at a chosen point, while
  // the company read inside it stays available to the rest of the test.
  std::optional<EscopoDeOperacao> preparoEmpresa(EscopoDeOperacao::sistema(QStringLiteral("preparo do teste")));
  for (auto it = empresa.begin(); it != empresa.end(); ++it)
    db->rawUpdate("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)", {it.key(), it.value()});
  const EmpresaModel e = EmpresaRepository(db).sincronizarDeConfiguracoes();
  preparoEmpresa.reset();
  // Starts from the stored configuration and fills in everything but the CSC, which is cleared
  // explicitly in case the model database has one.
  EmpresaFiscalConfigModel c = FiscalConfigService::instance().getConfiguracaoFiscal(e.id);
  c.emitirNfce = true;
  c.ambiente = AmbienteFiscal::homologacao;
  c.cscIdToken = QStringLiteral("000001");
  c.cscNfce.reset();
  std::optional<EscopoDeOperacao> preparoFiscal(EscopoDeOperacao::sistema(QStringLiteral("preparo do teste")));
  FiscalConfigRepository(db).salvar(c);
  EmpresaCertificadoDigitalModel cert;
  cert.empresaId = e.id;
  cert.nomeArquivo = QStringLiteral("loja.pfx");
  cert.certificadoBlob = QByteArray("pfx");
  // Counted from the current moment, so the certificate is still valid whenever the test runs.
  cert.dataValidade = QDateTime::currentDateTime().addDays(200);
  cert.status = QStringLiteral("VALIDO");
  FiscalConfigService::instance().salvarCertificadoDigital(cert);
  preparoFiscal.reset();
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // With no active product left, the diagnosis can be expected to report the missing CSC as its
    // only blocking item.
    db->execute("UPDATE produtos SET ativo = 0");
  }
  {
    // Checks the starting point before any screen exists: the list must be exactly this one title.
    // Another blocking item would keep the chip incomplete even after the CSC is saved.
    QStringList bloqueantes;
    for (const auto& i : FiscalDiagnosticoService().executarDiagnostico().itens)
      if (i.severidade == SeveridadeDiagnostico::bloqueante) bloqueantes << i.titulo;
    ASSERT_EQ(bloqueantes, QStringList{QStringLiteral("CSC ou ID Token da NFC-e Ausentes")});
  }
  // Reads the labels anew on each call, so polling sees the chip's current text even if its
  // widgets are replaced. A match needs a label's whole text, not a part of it.
  const auto chip = [this] {
    QStringList textos;
    for (QLabel* l : screen_->areaDeStatus()->findChildren<QLabel*>()) textos << l->text();
    return textos;
  };
  abrir();
  QTRY_VERIFY_WITH_TIMEOUT(chip().contains(QStringLiteral("NFC-e: Configuração Incompleta")), 8000);

  // the last missing setting, saved as the fiscal settings screen saves it
  CadastroFiscalPedido p;
  // Everything is read back from the database so that the request carries the stored values
  // unchanged; the CSC goes in its own field, as the one new piece of data.
  p.empresa = EmpresaRepository(db).getPorId(e.id);
  p.configuracao = FiscalConfigService::instance().getConfiguracaoFiscal(e.id);
  p.certificado = FiscalConfigService::instance().getCertificadoDigital(e.id);
  p.valores = *p.configuracao;
  p.uf = QStringLiteral("PA");
  p.crt = QStringLiteral("1");
  p.origemCertificado = QStringLiteral("ARQUIVO");
  p.cscIdToken = QStringLiteral("000001");
  p.cscNfce = QStringLiteral("CSC-DA-LOJA");
  // saved by whoever manages the company
  QString gerente;
  // Creating the manager is preparation, so it runs outside the guard's watch. The cashier's
  // stored rights do not include COMPANY_MANAGE, hence the change of user before the save.
  guarda_.semVigiar(
      [&] { gerente = usuarioComDireitos(db, QStringLiteral("gerente-fiscal"), {QStringLiteral("COMPANY_MANAGE")}); });
  entrarComo(db, gerente);
  const CadastroFiscalResultado r = EmpresaCadastroFiscalService().salvar(p);
  ASSERT_TRUE(r.sucesso()) << r.mensagem.toStdString();
  // The screen is still the one opened before the save, so the chip has to change by itself,
  // without the counter being opened again.
  QTRY_VERIFY_WITH_TIMEOUT(chip().contains(QStringLiteral("NFC-e Homologação")), 8000);

  // the counter opens anew: the chip starts from the diagnosis, not from a leftover state
  screen_.reset();
  // The old screen was destroyed just above; without that, abrir() would build the new one while
  // the old one was still alive, and its state could reach the new chip.
  abrir();
  QTRY_VERIFY_WITH_TIMEOUT(chip().contains(QStringLiteral("NFC-e Homologação")), 8000);
}

}  // namespace
