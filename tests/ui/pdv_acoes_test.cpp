// The counter's keyboard map and actions over a stand-in cart, with the real dialogs.
#include "screens/pdv/pdv_acoes.h"
#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/operation/operation_progress_controller.h"
#include "core/security/protecao_segredos.h"
#include "doubles/impressora_fake.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "models/permissoes_efetivas_model.h"
#include "models/usuario_model.h"
#include "providers/caixa_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/pagamento_integracao_repository.h"
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"
#include "screens/pdv/pdv_acoes_fiscais.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "screenshot.h"
#include "services/payments/stone_payment_service.h"
#include "services/printing/impressao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/usuario_do_teste.h"
#include "widgets/form/app_text_field.h"
#include "widgets/form/leitor_codigo_guarda.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A cart held in memory that stands in for the real one. Tests fill its public fields directly and
// read back what the actions did to it. Its totals are all zero, so nothing tested here may depend
// on an amount from the cart.
class CarrinhoDuplo : public CarrinhoDoBalcao {
 public:
  QList<LinhaVendaEmEdicao> itens;
  // The id of the stored draft. With it set, clearing the cart goes through the payments of that
  // sale; without it they are not read.
  std::optional<QString> rascunho;
  std::optional<QString> cpf;
  std::optional<ClienteModel> clienteAtual;
  std::optional<QString> ident;
  // The index of each removal as it was at that moment, so a number can repeat: a cart that
  // shrinks from three lines may record 2, 0, 0.
  QList<int> removidos;
  int limpezas = 0;
  QList<LinhaVendaEmEdicao> linhas() const override { return itens; }
  qint64 subtotalCentavos() const override { return 0; }
  qint64 descontoVendaCentavos() const override { return 0; }
  qint64 acrescimoCentavos() const override { return 0; }
  qint64 totalCentavos() const override { return 0; }
  std::optional<ClienteModel> cliente() const override { return clienteAtual; }
  std::optional<QString> identificador() const override { return ident; }
  std::optional<QString> vendaEmAbertoId() const override { return rascunho; }
  int quantidadeVendasSuspensas() const override { return 0; }
  void aplicarDescontoVendaCentavos(qint64) override {}
  void aplicarDescontoVendaPorcentagem(double) override {}
  void suspenderVendaAtual(const QString&, const std::optional<QString>&, const std::optional<QString>&,
                           const std::optional<ClienteModel>&, std::function<void(bool)> done) override {
    // Suspending is answered with a failure straight away, before the call returns.
    done(false);
  }
  // The callback is dropped, so a change to the cart is not announced to anyone; tests call the
  // actions themselves.
  void observar(QObject*, std::function<void()>) override {}
  std::optional<QString> cpfAvulso() const override { return cpf; }
  void removerItem(int i) override {
    // The index is noted before the line goes. removeAt needs an index inside the list, so the
    // caller must have brought a stale selection into range by now.
    removidos << i;
    itens.removeAt(i);
  }
  std::optional<QString> definirCliente(const std::optional<ClienteModel>& c) override {
    clienteAtual = c;
    return std::nullopt;
  }
  void definirIdentificador(const std::optional<QString>& i) override { ident = i; }
  void definirCpfAvulso(const std::optional<QString>& d) override { cpf = d; }
  // Empties the lines and the draft id but leaves the client, the identifier and the document as
  // they were. A default client seen after a clearing was therefore put there by the actions.
  void limparCarrinho() override {
    ++limpezas;
    itens.clear();
    rascunho.reset();
  }
  void autoSalvarVendaEmAberto(const QString&) override {}
  void carregarVendasSuspensas(const QString&) override {}
  // The refusal for lines below their cost; no value means that nothing stands in the way of the
  // payment.
  std::optional<QString> abaixoDoCusto;
  QStringList liberacoesAbaixoDoCusto;
  std::optional<QString> recusaAbaixoDoCusto() const override { return abaixoDoCusto; }
  // Records the release as "id|name" and drops the refusal, so the next check passes without
  // asking again.
  void liberarAbaixoDoCusto(const QString& id, const QString& nome) override {
    liberacoesAbaixoDoCusto << id + "|" + nome;
    abaixoDoCusto.reset();
  }
};

// Only the first field varies; the rest are fixed values that these tests do not look at.
LinhaVendaEmEdicao linha(const QString& d) { return {d, "1", {}, 1, 100, 100, 0}; }

// Finds an open dialog of type T among the top-level widgets, by object name if one is given, or
// returns null. Without a name it returns the first visible one it meets, so a test has to close
// one dialog before it looks for the next, or it may get the old one.
template <typename T = QDialog>
T* dialogoAbertoPdv(const QString& nome = {}) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && (nome.isEmpty() || d->objectName() == nome)) return d;
  return nullptr;
}

// Looks for a piece of text in the labels below the given widget, at whatever depth. It matches
// part of a label and does not check that the label is shown. The widget must not be null, which
// is why callers first confirm that the dialog is open.
bool textoVisivel(QWidget* raiz, const QString& parte) {
  for (auto* l : raiz->findChildren<QLabel*>())
    if (l->text().contains(parte)) return true;
  return false;
}

// Runs the real actions with a cart double and with ports that record what they are asked. SetUp
// fills the ports; a test may replace some of them and must then call criar(), which hands them to
// the actions. Answers such as gavetaOk_ and supervisorNome_ are read when a port is called, so
// they can change between two key presses.
class PdvAcoesTest : public ::testing::Test {
 protected:
  // Armed at the end of criar() and checked in TearDown. Rows that a test writes itself as
  // preparation go through semVigiar, so that they do not count as work of the actions.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    // Each test works on its own copy of the database, in its own temporary folder.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    tela_ = new QWidget;
    tela_->resize(1100, 760);
    auto* v = new QVBoxLayout(tela_);
    codigo_ = new QLineEdit;
    v->addWidget(codigo_);
    usuarios_ = std::make_unique<UsuarioProvider>();
    // Notes the printer and answers at once, so a test can check the result right after the key
    // press.
    portas_.abrirGaveta = [this](const QString& impressora, std::function<void(bool)> done) {
      gavetas_ << impressora;
      done(gavetaOk_);
    };
    // This port and the next record in the same list, as "title|permission", and take their answer
    // from supervisorNome_. This one passes the name on, the next only says whether there is one.
    portas_.autorizacaoSuperior = [this](const QString&, const QString& titulo, const QString& necessaria,
                                         std::function<void(std::optional<QString>)> done) {
      pedidosSupervisor_ << titulo + "|" + necessaria;
      done(supervisorNome_);
    };
    portas_.supervisor = [this](const QString& titulo, const QString& permissao, std::function<void(bool)> done) {
      pedidosSupervisor_ << titulo + "|" + permissao;
      done(supervisorNome_.has_value());
    };
    portas_.clientePadrao = [] {
      return std::optional<ClienteModel>(ClienteModel(QStringLiteral("Consumidor Final")));
    };
    portas_.tocarSom = [this](const QString& s) { sons_ << s; };
    portas_.requestBarcodeFocus = [this] { codigo_->setFocus(); };
    portas_.textoCodigo = [this] { return codigo_->text(); };
    portas_.abrirModalPesquisa = [this](const QString& q) { pesquisas_ << q; };
  }
  // Builds the actions and puts them to work. The window must be exposed before the code field can
  // take the focus, and the guard is armed last, so that building the screen is not watched.
  // Without a cash provider the actions run with no session.
  void criar(CaixaProvider* caixa = nullptr) {
    acoes_ = new PdvAcoes(tela_, &carrinho_, caixa, usuarios_.get(), nullptr, nullptr, nullptr, portas_);
    acoes_->instalarTecladoGlobal();
    acoes_->instalarNoCampo(codigo_);
    tela_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela_));
    codigo_->setFocus();
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  // The order matters. Dialogs and the window go first, then the user provider, whose raw pointer
  // the actions were given. The guard is checked while the database it was armed with is still
  // open, and the database is closed last, before the temporary folder is removed along with the
  // fixture.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    delete tela_;
    QCoreApplication::processEvents();
    usuarios_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  // Makes a user with exactly these permission codes the current one. The codes go both into the
  // model and into the database, so the two agree. It may be called again during a test to change
  // the rights; the id stays the same.
  void logar(const QSet<QString>& codigos, bool admin = false) {
    UsuarioModel u(QStringLiteral("u-1"), QStringLiteral("Bia"), QStringLiteral("bia"), {}, QStringLiteral("Operador"),
                   admin);
    u.effectivePermissions = PermissoesEfetivasModel{codigos, {}};
    guarda_.semVigiar([&] { gravarUsuarioDoTeste(u, codigos); });
    usuarios_->selecionarUsuarioDireto(u);
  }

  AppliedTheme tema_;
  QTemporaryDir dir_;
  QWidget* tela_ = nullptr;
  QLineEdit* codigo_ = nullptr;
  std::unique_ptr<UsuarioProvider> usuarios_;
  CarrinhoDuplo carrinho_;
  PdvAcoesPortas portas_;
  PdvAcoes* acoes_ = nullptr;
  QStringList gavetas_, pedidosSupervisor_, sons_, pesquisas_;
  bool gavetaOk_ = true;
  // A name means that the supervisor agrees, which is the default; no value means that the request
  // was cancelled.
  std::optional<QString> supervisorNome_ = QStringLiteral("Carlos Supervisor");
};

TEST_F(PdvAcoesTest, OneF5PressInTheCodeFieldRemovesExactlyOneLine) {
  logar({"PDV_REMOVE_ITEM"});
  carrinho_.itens = {linha("a"), linha("b"), linha("c")};
  criar();
  QTest::keyClick(codigo_, Qt::Key_F5);
  // Nothing is selected, so the last of the three lines goes, index 2. A key handled both by the
  // field and by the global keyboard would have removed two.
  EXPECT_EQ(carrinho_.removidos, QList<int>{2}) << "the newest line, once";
  acoes_->setLinhaSelecionada(0);
  QTest::keyClick(codigo_, Qt::Key_F5, Qt::ShiftModifier);  // modifiers are not looked at
  EXPECT_EQ(carrinho_.removidos, (QList<int>{2, 0}));
  // Index 5 lies outside a cart of one line, so the newest line is taken instead, now index 0, and
  // the selection is cleared.
  acoes_->setLinhaSelecionada(5);  // past the end after the cart shrank: the newest
  QTest::keyClick(codigo_, Qt::Key_F5);
  EXPECT_EQ(carrinho_.removidos, (QList<int>{2, 0, 0}));
  EXPECT_FALSE(acoes_->linhaSelecionada().has_value());
  EXPECT_EQ(sons_.count("venda_item_cancelado"), 3);
}

TEST_F(PdvAcoesTest, RemovalWithoutTheRightIsRefusedWithItsPopup) {
  // The user is logged in but holds no permission at all.
  logar({});
  carrinho_.itens = {linha("a"), linha("b")};
  criar();
  QTest::keyClick(codigo_, Qt::Key_F5);
  // the base rule refuses without asking a supervisor: the refusal popup
  EXPECT_TRUE(carrinho_.removidos.isEmpty());
  ASSERT_NE(dialogoAbertoPdv(), nullptr);
  EXPECT_TRUE(textoVisivel(dialogoAbertoPdv(), "Remoção Não Permitida"));
}

TEST_F(PdvAcoesTest, FunctionKeysAreInertUnderADialogAndF2CarriesTheTypedText) {
  logar({"PDV_REMOVE_ITEM"});
  carrinho_.itens = {linha("a")};
  criar();
  // The spaces around the text are there to show that the search gets it trimmed.
  codigo_->setText(QStringLiteral("  arroz  "));
  QTest::keyClick(codigo_, Qt::Key_F2);
  EXPECT_EQ(pesquisas_, QStringList{"arroz"});
  auto* d = IdentificacaoNfceDialog::exibir(tela_, std::nullopt, {});
  // The keys are tested under the dialog, so it must really be the active modal widget before they
  // are sent.
  QTRY_VERIFY(QApplication::activeModalWidget() == d);
  QTest::keyClick(d->campo()->input(), Qt::Key_F12);
  QTest::keyClick(d->campo()->input(), Qt::Key_F2);
  EXPECT_TRUE(gavetas_.isEmpty());
  // Still the one search from before the dialog: F2 inside it did not get through.
  EXPECT_EQ(pesquisas_.size(), 1);
  d->reject();
  QCoreApplication::processEvents();
  // With the dialog gone the same key works again, so it was held back by the dialog and not
  // switched off for good.
  codigo_->setFocus();
  QTest::keyClick(codigo_, Qt::Key_F2);
  EXPECT_EQ(pesquisas_.size(), 2);
}

TEST_F(PdvAcoesTest, DrawerWithoutTheRightAsksASupervisorAndReportsTheJobsOwnResult) {
  logar({});
  criar();
  QTest::keyClick(codigo_, Qt::Key_F12);
  EXPECT_EQ(pedidosSupervisor_, QStringList{"Autorização: Abrir Gaveta|abrir_gaveta"});
  // With no printer configured, the job goes to the name that stands for the system default.
  EXPECT_EQ(gavetas_, QStringList{ImpressoraBackend::nomePadraoSistema()});
  // a success with a supervisor floats as a toast; a failed job is a warning card
  gavetaOk_ = false;
  QTest::keyClick(codigo_, Qt::Key_F12);
  auto* aviso = dialogoAbertoPdv();
  ASSERT_NE(aviso, nullptr);
  EXPECT_TRUE(textoVisivel(aviso, "Abertura de Gaveta"));
  EXPECT_TRUE(textoVisivel(
      aviso, "Não foi possível enviar o comando para a impressora \"" + ImpressoraBackend::nomePadraoSistema() + "\""));
  // The warning must not also claim that the drawer is open.
  EXPECT_FALSE(textoVisivel(aviso, "Gaveta Aberta"));
  saveScreenshot(aviso, "pdv_gaveta_falhou");
  aviso->reject();
  QCoreApplication::processEvents();
  supervisorNome_.reset();  // cancelled: nothing is sent
  QTest::keyClick(codigo_, Qt::Key_F12);
  // Two requests so far, the successful one and the failed one. The cancelled authorisation added
  // none, and the administrator's key press below brings the count to three.
  EXPECT_EQ(gavetas_.size(), 2);
  logar({}, true);  // an administrator opens it alone
  pedidosSupervisor_.clear();
  gavetaOk_ = true;
  QTest::keyClick(codigo_, Qt::Key_F12);
  EXPECT_TRUE(pedidosSupervisor_.isEmpty());
  EXPECT_EQ(gavetas_.size(), 3);
}

TEST_F(PdvAcoesTest, DrawerKickReachesThePrinterBackendAsItsRawBytesAndAFailedJobIsNotAnOpenDrawer) {
  // The fake takes the place of the printer backend, so the real service runs down to the raw job
  // without a printer.
  auto fake = ImpressoraFake::instalar();
  portas_.abrirGaveta = {};  // the real printing service
  logar({});
  criar();
  QTest::keyClick(codigo_, Qt::Key_F12);
  QTRY_COMPARE(fake->jobs().size(), 1);
  EXPECT_EQ(pedidosSupervisor_, QStringList{"Autorização: Abrir Gaveta|abrir_gaveta"});
  // The length is given because the data holds a zero byte; without it the array would end there,
  // after two bytes instead of eleven.
  const QByteArray esperado("\x1b\x70\x00\x19\xfa\x1b\x70\x01\x19\xfa\x07", 11);
  EXPECT_EQ(fake->jobs()[0].dados, esperado);
  EXPECT_EQ(fake->jobs()[0].titulo, "Abertura Gaveta PDV");
  EXPECT_EQ(fake->jobs()[0].impressora, "Termica-80mm") << "the default printer for \"Padrão do Windows\"";
  // Leaves time for a late dialog to open before its absence is checked.
  QTest::qWait(50);
  EXPECT_EQ(dialogoAbertoPdv(), nullptr) << "success floats as a toast";

  // Sets how the next job ends, so the same key press now meets a failure.
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
  QTest::keyClick(codigo_, Qt::Key_F12);
  QTRY_VERIFY(dialogoAbertoPdv() != nullptr);
  EXPECT_TRUE(textoVisivel(dialogoAbertoPdv(), "Abertura de Gaveta"));
  EXPECT_FALSE(textoVisivel(dialogoAbertoPdv(), "Gaveta Aberta"));
  dialogoAbertoPdv()->reject();
  QCoreApplication::processEvents();

  // a job the spooler accepted but never finished did not open the drawer either
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::naFila;
  // Starts as true, the opposite of the expected answer, so that a callback that never changed it
  // could not pass for a refusal.
  bool resposta = true;
  bool chegou = false;
  ImpressaoService::instance().abrirGaveta(QStringLiteral("Laser-A4"), [&](bool ok) {
    resposta = ok;
    chegou = true;
  });
  // The answer may come later, and the callback writes to locals of this test, so the test waits
  // for it before going on.
  QTRY_VERIFY(chegou);
  EXPECT_FALSE(resposta);
  EXPECT_EQ(fake->jobs().last().impressora, "Laser-A4");
}

TEST_F(PdvAcoesTest, EscapeOnADraftWithAnApprovedPaymentListsItAndAFailedReversalKeepsTheCart) {
  logar({"PDV_SALE_CANCEL_CURRENT"});
  carrinho_.itens = {linha("a")};
  carrinho_.rascunho = QStringLiteral("venda-1");
  QStringList lidas;
  // One approved card payment of 5000 cents, which the dialog has to show as R$ 50,00.
  portas_.pagamentosDaVenda = [&](const QString& id) {
    lidas << id;
    return QList<PagamentoAEstornar>{{"t1", "STONE", "CREDITO", 5000, false}};
  };
  QList<QList<PagamentoAEstornar>> reversoes;
  // Refuses the reversal, which is the case in which the sale has to stay open.
  portas_.reverterPagamentos = [&](const QList<PagamentoAEstornar>& ps, const QString& motivo,
                                   std::function<void(bool)> done) {
    reversoes << ps;
    EXPECT_EQ(motivo, "Cancelamento de venda pelo operador na tela do carrinho");
    done(false);
  };
  criar();
  QTest::keyClick(codigo_, Qt::Key_Escape);
  // Escape comes twice, as a key press and as a direct call, yet the payments are read once and
  // the supervisor is asked once.
  acoes_->escapeNoCodigo();
  EXPECT_EQ(lidas, QStringList{"venda-1"});
  EXPECT_EQ(pedidosSupervisor_, QStringList{"Cancelar Venda em Aberto|PDV_SALE_CANCEL_CURRENT"});
  auto* d = dialogoAbertoPdv("dialogoEstornoPagamentos");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(textoVisivel(d, "Stone / Ton • CREDITO"));
  EXPECT_TRUE(textoVisivel(d, "R$ 50,00"));
  saveScreenshot(d, "pdv_estorno_pagamentos");
  // Return confirms the dialog, and that leads to a single call of the reversal port.
  QTest::keyClick(d, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_EQ(reversoes.size(), 1);
  // The refused reversal leaves the cart, its line and its draft id untouched, so the sale can be
  // cancelled again later.
  EXPECT_EQ(carrinho_.limpezas, 0);
  EXPECT_EQ(carrinho_.itens.size(), 1);
  EXPECT_EQ(carrinho_.rascunho.value_or(""), "venda-1");
  auto* erro = dialogoAbertoPdv();
  ASSERT_NE(erro, nullptr);
  EXPECT_TRUE(textoVisivel(erro, "Não foi possível cancelar a venda"));
}

// The default reversal goes to the provider on a worker: the counter stays responsive, the
// cart stays while the refund is refused, and goes once it is confirmed.
TEST_F(PdvAcoesTest, StoredPaymentsOfTheDraftAreReversedOffTheUiThreadAndTheCartStaysUntilTheyAre) {
  auto db = DatabaseHelper::instance().database();
  // The passphrase is shared by the whole process, so the old one is kept and put back at the end
  // for the tests that follow.
  const QString fraseAntes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-balcao-01"));
  ProvedorPagamentoStandIn stone;
  stone.start();
  // The scope covers the rows written as preparation. It is held in an optional so that reset()
  // can end it before the part under test begins.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  ConfiguracaoRepository(db).set(StonePaymentService::kChaveUrlProducao, stone.baseUrl() + "/v1");
  PagamentoIntegracaoModel integracao(QStringLiteral("empresa-principal"), PaymentProviderType::STONE);
  integracao.stoneApiKey = QStringLiteral("sk_balcao");
  PagamentoIntegracaoRepository(db, &SyncOutboxPort::padrao()).save(integracao);
  // Stores a payment of the draft. The other ids are built from its own, "k-" for the idempotency
  // key and "tx-" for the provider's transaction, and the paths prepared below rely on that:
  // t-stone is refunded under tx-t-stone, and t-incerta is looked up under k-t-incerta.
  auto pagamento = [&](const QString& id, const QString& prov, const QString& tipo, qint64 valor, const QString& st,
                       const QString& criado) {
    db->insert("payment_transactions", {{"id", id},
                                        {"idempotency_key", "k-" + id},
                                        {"empresa_id", "empresa-principal"},
                                        {"sale_id", "venda-rasc"},
                                        {"provider", prov},
                                        {"provider_transaction_id", "tx-" + id},
                                        {"amount_cents", valor},
                                        {"payment_method_tipo", tipo},
                                        {"status", st},
                                        {"criado_em", criado}});
  };
  pagamento("t-stone", "STONE", "CREDITO", 5000, "APPROVED", "2026-12-17T10:00:00.000Z");
  // declined: nothing to give back; uncertain: asked about, and refunded since it still stands
  pagamento("t-mp", "MERCADO_PAGO", "PIX", 1990, "DECLINED", "2026-12-17T10:01:00.000Z");
  pagamento("t-incerta", "STONE", "DEBITO", 700, "RECONCILIATION_REQUIRED", "2026-12-17T10:02:00.000Z");
  preparo.reset();
  // Two answers are queued for the same refund, so the first attempt is refused and the second
  // goes through.
  stone.enfileirar("POST", "/v1/pos/transactions/tx-t-stone/refund",
                   {422, R"({"message":"refund refused"})", "application/json", 300});
  stone.enfileirar("POST", "/v1/pos/transactions/tx-t-stone/refund", {200, R"({"status":"refunded"})"});
  // The uncertain payment is looked up by its idempotency key. The provider reports it as paid, so
  // it has to be refunded as well.
  stone.fixar("GET", "/v1/pos/orders/k-t-incerta", {200, R"({"status":"PAID"})"});
  stone.fixar("POST", "/v1/pos/transactions/tx-t-incerta/refund", {200, R"({"status":"refunded"})"});
  logar({"PDV_SALE_CANCEL_CURRENT"});
  carrinho_.itens = {linha("a")};
  carrinho_.rascunho = QStringLiteral("venda-rasc");
  criar();
  acoes_->confirmarLimparCarrinho();
  EXPECT_EQ(pedidosSupervisor_, QStringList{"Cancelar Venda em Aberto|PDV_SALE_CANCEL_CURRENT"});
  auto* d = dialogoAbertoPdv("dialogoEstornoPagamentos");
  ASSERT_NE(d, nullptr);
  // Three payments are stored but two are listed, because the declined one took no money.
  EXPECT_EQ(d->findChildren<QWidget*>("pagamentoAEstornar").size(), 2) << "the approved and the uncertain one";
  EXPECT_TRUE(textoVisivel(d, "Stone / Ton • CREDITO"));
  EXPECT_TRUE(textoVisivel(d, "R$ 50,00"));
  d->accept();
  QCoreApplication::processEvents();
  // the provider is still answering: the UI thread is free and nothing was decided
  EXPECT_EQ(carrinho_.limpezas, 0);
  // The question has closed and the result has not come yet, so no dialog is open at this point.
  // Had the request blocked the screen, the failure would already be showing.
  EXPECT_EQ(dialogoAbertoPdv(), nullptr);
  QTRY_VERIFY(dialogoAbertoPdv() != nullptr);
  EXPECT_TRUE(textoVisivel(dialogoAbertoPdv(), "A venda permanece aberta para segurança do caixa."));
  EXPECT_EQ(carrinho_.limpezas, 0);
  EXPECT_EQ(carrinho_.rascunho.value_or(""), "venda-rasc");
  dialogoAbertoPdv()->reject();
  QCoreApplication::processEvents();

  // The draft is still there, so the whole cancellation can be started again.
  acoes_->confirmarLimparCarrinho();
  auto* d2 = dialogoAbertoPdv("dialogoEstornoPagamentos");
  ASSERT_NE(d2, nullptr);
  d2->accept();
  // The cart is emptied only after the provider has confirmed, so the count is waited for.
  QTRY_COMPARE(carrinho_.limpezas, 1);
  // One refused request and one accepted.
  EXPECT_EQ(stone.pedidos("POST", "/v1/pos/transactions/tx-t-stone/refund").size(), 2);
  EXPECT_EQ(db->rawQuery("SELECT status FROM payment_transactions WHERE id = 't-stone'").first().value("status"),
            "REFUNDED");
  EXPECT_EQ(db->rawQuery("SELECT status FROM payment_transactions WHERE id = 't-incerta'").first().value("status"),
            "REFUNDED");
  // Over both attempts the uncertain payment is refunded just once, so a repeated cancellation
  // does not give the same money back twice.
  EXPECT_EQ(stone.pedidos("POST", "/v1/pos/transactions/tx-t-incerta/refund").size(), 1);
  stone.stop();
  ProtecaoSegredos::setPassphrase(fraseAntes);
}

TEST_F(PdvAcoesTest, EscapeOnACartNeverSavedClearsAfterTheConfirmationWithoutReadingPayments) {
  logar({"PDV_SALE_CANCEL_CURRENT"});
  carrinho_.itens = {linha("a"), linha("b")};
  // Counts the reads of stored payments. The cart has no draft id, so it has to stay at zero.
  int leituras = 0;
  portas_.pagamentosDaVenda = [&](const QString&) {
    ++leituras;
    return QList<PagamentoAEstornar>{};
  };
  criar();
  acoes_->setLinhaSelecionada(1);
  // Escape undoes one thing at a time: the selection goes first, and only the next press brings up
  // the question.
  acoes_->escapeNoCodigo();  // first Escape clears the selection
  EXPECT_FALSE(acoes_->linhaSelecionada().has_value());
  EXPECT_EQ(dialogoAbertoPdv(), nullptr);
  acoes_->escapeNoCodigo();
  auto* d = dialogoAbertoPdv("dialogoLimparCarrinho");
  ASSERT_NE(d, nullptr);
  saveScreenshot(d, "pdv_limpar_carrinho");
  QTest::keyClick(d, Qt::Key_Escape);  // no
  QCoreApplication::processEvents();
  EXPECT_EQ(carrinho_.limpezas, 0);
  acoes_->escapeNoCodigo();
  d = dialogoAbertoPdv("dialogoLimparCarrinho");
  ASSERT_NE(d, nullptr);
  // Enter on the keypad confirms, just as Escape above declined.
  QTest::keyClick(d, Qt::Key_Enter);  // yes
  QCoreApplication::processEvents();
  EXPECT_EQ(carrinho_.limpezas, 1);
  EXPECT_EQ(leituras, 0);
  // A cart that was never saved needs no supervisor, only the confirmation.
  EXPECT_TRUE(pedidosSupervisor_.isEmpty());
  // The double does not touch the client when it is cleared, so this name came from the
  // clientePadrao port.
  EXPECT_EQ(carrinho_.cliente().value_or(ClienteModel()).nome, "Consumidor Final");
  EXPECT_TRUE(sons_.contains("venda_cancelada"));
}

// The scanner types a whole code and Enter faster than a hand: that Enter is the next product,
// never a yes to the question that empties the cart, whether it came before the question held the
// keys or after. A hand's Enter, even right after a slow digit, still answers yes.
TEST_F(PdvAcoesTest, AScanIntoTheClearCartQuestionKeepsTheCart) {
  logar({"PDV_SALE_CANCEL_CURRENT"});
  carrinho_.itens = {linha("a"), linha("b")};
  criar();
  acoes_->escapeNoCodigo();
  // Held in a QPointer because the answer may destroy the dialog while the test still refers to
  // it.
  QPointer<QDialog> d = dialogoAbertoPdv("dialogoLimparCarrinho");
  ASSERT_NE(d, nullptr);
  // The keys go to whatever holds the focus at this moment, as those of a scanner would, or to the
  // dialog if nothing has it.
  QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : d.data(),
                   QStringLiteral("7891000000014"));
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.data(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(carrinho_.limpezas, 0);
  EXPECT_EQ(carrinho_.itens.size(), 2);
  // typed before the question held the keys, the scan answered nothing: the question waits for an
  // answer of its own
  if (d) d->reject();
  QCoreApplication::processEvents();
  // a scan into the question that holds the keys is answered no
  acoes_->escapeNoCodigo();
  d = dialogoAbertoPdv("dialogoLimparCarrinho");
  ASSERT_NE(d, nullptr);
  // This time the code is sent to the question itself, with no gap between the digits and the
  // Enter.
  QTest::keyClicks(d, QStringLiteral("7891000000014"));
  QTest::keyClick(d, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(carrinho_.limpezas, 0);
  EXPECT_TRUE(d.isNull() || !d->isVisible()) << "the question stays over the counter";
  acoes_->escapeNoCodigo();
  d = dialogoAbertoPdv("dialogoLimparCarrinho");
  ASSERT_NE(d, nullptr);
  QTest::keyClick(d, Qt::Key_1);
  // Waiting three times the longest gap allowed inside a scan makes the digit and the Enter count
  // as typed by hand.
  QTest::qWait(int(LeitorCodigoGuarda::kIntervaloMaximoMs) * 3);
  QTest::keyClick(d, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(carrinho_.limpezas, 1);
}

TEST_F(PdvAcoesTest, ArrowsWalkTheCartFromTheNewestLine) {
  // Nobody is logged in: moving the selection needs no permission.
  carrinho_.itens = {linha("a"), linha("b"), linha("c")};
  criar();
  QList<std::optional<int>> visto;
  for (int i = 0; i < 4; ++i) {
    acoes_->moverSelecaoParaBaixo();
    visto << acoes_->linhaSelecionada();
  }
  // Down starts at the newest line, index 2, and goes towards the oldest; the fourth step stays at
  // 0 and does not wrap around.
  EXPECT_EQ(visto, (QList<std::optional<int>>{2, 1, 0, 0}));
  acoes_->setLinhaSelecionada(2);
  acoes_->moverSelecaoParaCima();
  // Going up from the newest line leaves the list, so nothing is selected.
  EXPECT_FALSE(acoes_->linhaSelecionada().has_value());
}

TEST_F(PdvAcoesTest, ConsumerDocumentFromTheCounter) {
  carrinho_.cpf = QStringLiteral("52998224725");
  criar();
  acoes_->abrirIdentificacaoNfce();
  auto* d = dialogoAbertoPdv<IdentificacaoNfceDialog>();
  ASSERT_NE(d, nullptr);
  // The cart keeps bare digits and the dialog shows them with the punctuation of the document.
  EXPECT_EQ(d->campo()->text(), "529.982.247-25");
  d->naoInformar();
  QCoreApplication::processEvents();
  EXPECT_FALSE(carrinho_.cpf.has_value()) << "an empty answer removes the document";
  acoes_->abrirIdentificacaoNfce();
  d = dialogoAbertoPdv<IdentificacaoNfceDialog>();
  // The same field also takes a company document of 14 digits, and it reaches the cart as digits
  // only.
  d->campo()->input()->setText(QStringLiteral("11222333000181"));
  d->confirmar();
  QCoreApplication::processEvents();
  EXPECT_EQ(carrinho_.cpf.value_or(""), "11222333000181");
}

// A cash sale recorded straight into the session, as the finalisation leaves it.
void vendaNoCaixa(const QString& caixaId, const QString& id, const QString& forma, qint64 valor) {
  auto d = DatabaseHelper::instance().database();
  d->insert("vendas", {{"id", id},
                       {"caixa_id", caixaId},
                       {"numero_venda", id},
                       {"data_hora", "2026-01-01T10:00:00.000Z"},
                       {"subtotal_centavos", valor},
                       {"total_centavos", valor},
                       {"status", "FINALIZADA"}});
  d->insert("venda_pagamentos", {{"id", id + "-p"},
                                 {"venda_id", id},
                                 {"forma_pagamento_nome", forma},
                                 {"valor_centavos", valor},
                                 {"valor_recebido_centavos", valor},
                                 {"data_hora", "2026-01-01T10:00:00.000Z"}});
}

// A line below its cost is released by a supervisor before the payment opens: refused, no
// payment; released, the cart keeps the release and the payment opens.
TEST_F(PdvAcoesTest, ALineBelowItsCostAsksASupervisorBeforeThePayment) {
  logar({}, true);
  // Declared before the provider, which keeps a pointer to it, so that it is destroyed after it.
  OutboxDeTeste outbox;
  CaixaProvider caixa(DatabaseHelper::instance().database(), &outbox);
  ASSERT_TRUE(caixa.abrirCaixa(15000, std::nullopt, QStringLiteral("u-1"))) << caixa.erro().value_or("").toStdString();
  int pagamentos = 0;
  // Only counts the openings and never calls back, so the cart stays as it is and the payment can
  // be opened again.
  portas_.abrirCheckout = [&](const QString&, const std::optional<ClienteModel>&, std::function<void(bool)>) {
    ++pagamentos;
  };
  QStringList motivos;
  // No value stands for a refused release. The port reads this variable when it is called, so
  // assigning it later changes the answer for the next attempt.
  std::optional<std::pair<QString, QString>> liberacao;
  portas_.liberarAbaixoDoCusto = [&](const QString& motivo,
                                     std::function<void(std::optional<std::pair<QString, QString>>)> done) {
    motivos << motivo;
    done(liberacao);
  };
  carrinho_.itens = {linha("Arroz")};
  carrinho_.abaixoDoCusto = QStringLiteral("Vendido abaixo do custo: Arroz.");
  criar(&caixa);

  acoes_->abrirModalFinalizarVenda();
  EXPECT_EQ(motivos, QStringList{"Vendido abaixo do custo: Arroz."});
  // The refusal stops the flow before the payment, and the cart records no release.
  EXPECT_EQ(pagamentos, 0);
  EXPECT_TRUE(carrinho_.liberacoesAbaixoDoCusto.isEmpty());

  liberacao = std::pair(QStringLiteral("lib-1"), QStringLiteral("Carlos Supervisor"));
  acoes_->abrirModalFinalizarVenda();
  EXPECT_EQ(carrinho_.liberacoesAbaixoDoCusto, QStringList{"lib-1|Carlos Supervisor"});
  EXPECT_EQ(pagamentos, 1);
  // nothing below cost: straight to the payment
  acoes_->abrirModalFinalizarVenda();
  // Still two requests after three attempts: the release took the refusal off the cart, so the
  // third went straight through.
  EXPECT_EQ(motivos.size(), 2);
  EXPECT_EQ(pagamentos, 2);
}

TEST_F(PdvAcoesTest, EveryCashDialogShowsTheDrawerAsTheRecordsHaveItAndF10InTheSummaryCloses) {
  logar({}, true);
  OutboxDeTeste outbox;
  CaixaProvider caixa(DatabaseHelper::instance().database(), &outbox);
  ASSERT_TRUE(caixa.abrirCaixa(15000, std::nullopt, QStringLiteral("u-1"))) << caixa.erro().value_or("").toStdString();
  // The sales below are tied to this session by its id.
  const QString id = caixa.caixaAtual()->id;
  criar(&caixa);
  // sold since the holder last loaded: the dialogs must count them
  guarda_.semVigiar([&] { vendaNoCaixa(id, "v1", "Dinheiro", 5740); });
  guarda_.semVigiar([&] { vendaNoCaixa(id, "v2", "PIX", 2000); });

  // Reads the balance shown in the open dialog and closes it, so that the next lookup finds the
  // new one. A lambda that returns a value cannot use ASSERT_NE, so it checks for null by hand and
  // returns an empty text, which then fails the comparison.
  const auto saldoDoDialogo = [] {
    auto* d = dialogoAbertoPdv<PdvMovimentoCaixaDialog>();
    EXPECT_NE(d, nullptr);
    if (!d) return QString();
    const QString texto = d->saldoTexto();
    d->done(QDialog::Rejected);
    QCoreApplication::processEvents();
    return texto;
  };
  acoes_->abrirModalSuprimento();
  EXPECT_EQ(saldoDoDialogo(), QStringLiteral("R$ 207,40"));
  ASSERT_TRUE(caixa.realizarSuprimento(1000, QStringLiteral("Troco"), QStringLiteral("u-1")));
  // 207,40 plus the supply of 10,00 and this sale of 5,00 gives 222,40.
  guarda_.semVigiar([&] { vendaNoCaixa(id, "v3", "Dinheiro", 500); });
  acoes_->abrirModalSangria();
  EXPECT_EQ(saldoDoDialogo(), QStringLiteral("R$ 222,40"));
  ASSERT_TRUE(caixa.realizarSangria(2240, QStringLiteral("Cofre"), QStringLiteral("u-1")));
  // 222,40 less the withdrawal of 22,40, plus this sale of 1,00, gives 201,00.
  guarda_.semVigiar([&] { vendaNoCaixa(id, "v4", "Dinheiro", 100); });
  acoes_->abrirModalSuprimento();
  EXPECT_EQ(saldoDoDialogo(), QStringLiteral("R$ 201,00"));

  // the summary shows the same figure, and F10 goes on to the closing with it
  guarda_.semVigiar([&] { vendaNoCaixa(id, "v5", "Dinheiro", 50); });
  acoes_->abrirModalResumoCaixa();
  auto* resumo = dialogoAbertoPdv<PdvResumoCaixaDialog>();
  ASSERT_NE(resumo, nullptr);
  EXPECT_EQ(resumo->textoCartao(0), QStringLiteral("R$ 201,50"));
  QTRY_VERIFY(QApplication::activeModalWidget() == resumo);
  QWidget* foco = QApplication::focusWidget();
  // The key goes to the focused widget if it belongs to the summary, otherwise to the summary
  // itself, so the result does not depend on which control has the focus.
  QTest::keyClick(foco && resumo->isAncestorOf(foco) ? foco : resumo, Qt::Key_F10);
  QCoreApplication::processEvents();
  auto* fechamento = dialogoAbertoPdv<PdvFechamentoCaixaDialog>();
  ASSERT_NE(fechamento, nullptr) << "F10 in the summary opens the closing";
  // The amount in cents and the text on the next line are both checked, so that what is shown
  // agrees with what is used.
  EXPECT_EQ(fechamento->esperadoCentavos(), 20150);
  EXPECT_EQ(fechamento->textoEsperado(), QStringLiteral("R$ 201,50"));
  fechamento->done(QDialog::Rejected);
  QCoreApplication::processEvents();
}

}  // namespace

namespace {

// A smaller setup for the fiscal messages: a window, a database copy and a sale with a number, but
// no cart, user or guard. Each test brings its own ports.
class PdvFiscalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    tela_.resize(900, 700);
    tela_.show();
    venda_.numeroVenda = QStringLiteral("000123");
  }
  // Dialogs left open are parted with before the database is closed and the window, a member here,
  // is destroyed.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    DatabaseHelper::instance().close();
  }
  AppliedTheme tema_;
  QTemporaryDir dir_;
  QWidget tela_;
  VendaModel venda_;
};

// Builds the result of an issue. The message is the same in each result, a rejection text, so the
// tests tell the cases apart by the two flags and the code, not by the message.
ResultadoEmissaoDocumentoFiscal resultado(bool autorizado, bool contingencia, const QString& codigo,
                                          std::optional<QString> protocolo = {}) {
  ResultadoEmissaoDocumentoFiscal r;
  r.autorizado = autorizado;
  r.emContingencia = contingencia;
  r.codigo = codigo;
  r.mensagem = QStringLiteral("Rejeição: 539 Duplicidade de NF-e");
  r.protocolo = protocolo;
  return r;
}

// Returns the value of the "Ambiente" row of the technical details. Without such a row it gives an
// empty text, which matches no environment name and so fails the comparison.
QString ambienteDos(const FiscalResolvedMessage& m) {
  for (const auto& [k, v] : m.technicalDetails)
    if (k == "Ambiente") return v;
  return {};
}

TEST_F(PdvFiscalTest, FailureStatesTheConfiguredEnvironmentAndOffersARetryOnConnectionLoss) {
  PdvAcoesFiscais::Portas portas;
  portas.ambiente = [] { return QStringLiteral("Homologação"); };
  int reenvios = 0;
  // Counts the resends and answers at once with a contingency, so the retry also comes to an end.
  portas.reenviar = [&](const VendaModel&, std::function<void(ResultadoEmissaoDocumentoFiscal)> done) {
    ++reenvios;
    done(resultado(false, true, "CONTINGENCIA"));
  };
  PdvAcoesFiscais acoes(&tela_, portas);
  auto* ctrl = acoes.exibirFalhaFiscalPdv(venda_, resultado(false, false, "ERRO_COMUNICACAO"));
  ASSERT_TRUE(ctrl->finished());
  ASSERT_TRUE(ctrl->errorMessage().has_value());
  EXPECT_EQ(ambienteDos(*ctrl->errorMessage()), "Homologação");
  EXPECT_EQ(ctrl->errorMessage()->primaryAction.label, "Tentar novamente");
  ASSERT_TRUE(ctrl->errorMessage()->secondaryAction.has_value());
  EXPECT_EQ(ctrl->errorMessage()->secondaryAction->label, "Fechar");
  // Runs the action behind the button directly, which shows that "Tentar novamente" really sends
  // the document again.
  ctrl->errorMessage()->primaryAction.callback();
  EXPECT_EQ(reenvios, 1);
}

TEST_F(PdvFiscalTest, ResendTitlesItsRealOutcome) {
  struct Caso {
    ResultadoEmissaoDocumentoFiscal r;
    bool sucesso;
    QString titulo, mensagem;
  };
  // An issue in contingency counts as a success although it is not authorised, with a title of its
  // own. Only the rejection, with both flags false, fails, so it needs no title or message here.
  const QList<Caso> casos{
      {resultado(true, false, "AUTORIZADA", QString("135260000000001")), true, "NFC-e autorizada",
       "Documento autorizado com sucesso pela SEFAZ."},
      {resultado(false, true, "CONTINGENCIA"), true, "NFC-e emitida em contingência",
       "Documento emitido em Contingência Offline com sucesso."},
      {resultado(false, false, "REJEITADA"), false, {}, {}},
  };
  for (const auto& c : casos) {
    PdvAcoesFiscais::Portas portas;
    portas.ambiente = [] { return QStringLiteral("Produção"); };
    // The answer comes before the call returns, so the controller can be checked right away
    // without waiting.
    portas.reenviar = [&](const VendaModel&, std::function<void(ResultadoEmissaoDocumentoFiscal)> done) { done(c.r); };
    PdvAcoesFiscais acoes(&tela_, portas);
    auto* ctrl = acoes.executarReenvioNfceComProgresso(venda_);
    if (c.sucesso) {
      EXPECT_TRUE(ctrl->finished() && ctrl->success());
      EXPECT_EQ(ctrl->resultTitle(), c.titulo);
      EXPECT_EQ(ctrl->resultMessage(), c.mensagem);
      // Only the authorised case has a protocol; for the contingency the controller must give an
      // empty text.
      EXPECT_EQ(ctrl->protocol(), c.r.protocolo.value_or(QString()));
    } else {
      EXPECT_FALSE(ctrl->success());
      // The error belongs to the fourth step. The three before it stay successful, so the operator
      // sees how far the document got.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(ctrl->steps()[i].status, OperationStepStatus::success);
      EXPECT_EQ(ctrl->steps()[3].status, OperationStepStatus::error);
      ASSERT_TRUE(ctrl->errorMessage().has_value());
      EXPECT_EQ(ambienteDos(*ctrl->errorMessage()), "Produção");
      saveScreenshot(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &tela_,
                     "pdv_reenvio_nfce_rejeitado");
    }
    // Closes the dialogs of this case, so that the next one does not start with an old one on
    // screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->close();
  }
}

}  // namespace
