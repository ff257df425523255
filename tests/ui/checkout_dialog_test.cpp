// The checkout driven by keyboard over a real local file: paying with change, the checks
// on bad values, concluding once, the on-account limit with its release and audit row, the
// manual PIX confirmation, an integrated error and leaving with an unfound transaction.
#include <gtest/gtest.h>

#include <memory>
#include "doubles/outbox_teste.h"
#include "support/banco_modelo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/pagamento_integracao_repository.h"
#include "screens/pdv/checkout/checkout_dialogos.h"
#include "screens/pdv/checkout/checkout_estorno_dialogos.h"
#include "screens/pdv/checkout/finalizar_venda_dialog.h"
#include "screenshot.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// The warning and error toasts are alerts that wait for the operator.
void fecharAlertaCheckout() {
  // Matches alerts by object name and visibility, and has no early exit, so a test that raised two
  // toasts gets both dismissed. An alert that is already closed but still waiting for deletion is
  // skipped by the visibility check.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QStringLiteral("appAlert"))
      d->reject();
  QCoreApplication::processEvents();
}

// The counter's cart as the checkout sees it; records what it is asked to do.
class VendaDeTeste : public CheckoutVendaPort {
 public:
  // Hands back the public field, so a test sets `valores` before it opens the checkout to choose
  // the sale's amounts.
  CheckoutValoresVenda valoresVenda() const override { return valores; }
  int quantidadeItens() const override { return 3; }
  // This id ties the parts together: `tentativaDaVenda()` stamps the same text as the sale of its
  // attempts, and the charge test expects it in the recorded request. Changing it here alone
  // breaks those matches.
  std::optional<QString> vendaAtualId() const override { return QStringLiteral("venda-aberta"); }
  std::optional<QString> cpfAvulso() const override { return cpf; }
  void definirCpfAvulso(const std::optional<QString>& c) override { cpf = c; }
  void definirCliente(const ClienteModel& c) override { cliente = c.nome; }
  // Answers synchronously: the request is recorded, the hook runs, one progress step is reported
  // and `pronto` is called exactly once, all before returning. With `falhar` set, `pronto`
  // receives nothing and the reason has to be fetched through `ultimoErro()`.
  void finalizarVenda(const PedidoFinalizacaoVenda& p, std::function<void(int, const QString&)> progresso,
                      std::function<void(std::optional<VendaConcluida>)> pronto) override {
    // Recorded before the outcome is chosen, so the list counts attempts to conclude, failed ones
    // included, and not finished sales.
    pedidos << p;
    // Runs while the checkout is still waiting for its answer, which lets a test press keys in the
    // middle of a recording.
    if (durante) durante();
    progresso(2, QStringLiteral("Gerando NFC-e"));
    if (falhar) {
      pronto(std::nullopt);
      return;
    }
    VendaConcluida v;
    v.vendaId = QStringLiteral("v1");
    v.numeroVenda = QStringLiteral("000001");
    v.fiscal = fiscal;
    // The fiscal model goes with a fiscal result; a sale without one leaves `modeloFiscal` unset.
    if (fiscal) v.modeloFiscal = QStringLiteral("65");
    pronto(v);
  }
  // Derived from the flag and not from the last call, so it goes back to empty as soon as a test
  // clears `falhar`.
  QString ultimoErro() const override { return falhar ? QStringLiteral("Estoque insuficiente.") : QString(); }
  // Keeps the flag of each call: the length of the list tells how often the cart was cleared, and
  // the values tell how.
  void limparCarrinho(bool descartar) override { limpezas << descartar; }

  // Amounts are in centavos: 10000 is the sale of R$ 100,00 that the field suggests as "100,00"
  // when the checkout opens.
  CheckoutValoresVenda valores{10000, 0, 0};
  std::optional<QString> cpf;
  QString cliente;
  QList<PedidoFinalizacaoVenda> pedidos;
  std::function<void()> durante;
  bool falhar = false;
  std::optional<ResultadoFiscalResumo> fiscal;
  QList<bool> limpezas;
};

// Runs the real dialog and real providers over a private copy of the database, while the cart,
// sounds, questions and results go to recorders held by the fixture. A test adjusts the context or
// the recorders, opens the checkout, sends keys, and then reads the dialog's state next to what
// was recorded.
class CheckoutDialogTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  // The copy is put in place before the database is first asked for, since the providers take that
  // handle. A failed assertion here makes googletest skip the test body, but `TearDown()` still
  // runs, with some of the providers possibly null.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    auto d = DatabaseHelper::instance().database();
    formas_ = std::make_unique<FormaPagamentoProvider>(std::make_shared<FormaPagamentoRepository>(d, outbox_));
    caixa_ = std::make_unique<CaixaProvider>(d, &outbox_);
    // The conclusion test reads `caixaAtual()->id` and expects it in the recorded sale, so a
    // session has to be open. It is opened before the guard is armed, which keeps this preparatory
    // write out of the period being watched.
    ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, QStringLiteral("u1")));
    clientes_ = std::make_unique<ClienteProvider>();
    usuarios_ = std::make_unique<UsuarioProvider>();
    host_.resize(1280, 860);
    host_.show();
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  // The order matters. Dialogs are scheduled for deletion first because their contexts hold raw
  // pointers to the providers; the providers go next because two of them were given the database
  // handle; the guard is verified while the database is still open, and the file is closed after
  // that.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    formas_.reset();
    caixa_.reset();
    clientes_.reset();
    usuarios_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    PagamentoHubService::instance().invalidarCache();  // integrations of this test's file
    AuditContext::clear();
  }

  // Builds a fresh context with friendly answers: no NFC-e is issued and the limit question is
  // accepted. Tests replace single callbacks before calling `abrir()`. The lambdas capture the
  // fixture and the pointers are borrowed, so the context must not be used once the fixture is
  // torn down.
  CheckoutContexto contexto() {
    CheckoutContexto c;
    c.venda = &venda_;
    c.formas = formas_.get();
    c.clientes = clientes_.get();
    c.usuarios = usuarios_.get();
    c.caixa = caixa_.get();
    c.tocarSom = [this](const QString& e) { sons_ << e; };
    c.emitirNfce = [] { return false; };
    c.posVenda = [this](const PosVendaPedido& p) { posVenda_ << p; };
    // Says yes every time, which leaves the outcome of an over-limit line to
    // `liberacaoSupervisor`. The list counts how often the operator was asked and with which
    // figures.
    c.confirmarLimite = [this](const DadosLiberacaoFiado& d, std::function<void(bool)> cb) {
      confirmacoes_ << d;
      cb(true);
    };
    // Reads `supervisor_` when it is called, so a test can refuse a release and then grant one in
    // the same open checkout. An empty value means refused; a name is returned together with the
    // fixed grant id "lib-1".
    c.liberacaoSupervisor = [this](const DadosLiberacaoFiado&,
                                   std::function<void(std::optional<LiberacaoFiado::Concedida>)> cb) {
      cb(supervisor_ ? std::optional(LiberacaoFiado::Concedida{*supervisor_, QStringLiteral("lib-1")}) : std::nullopt);
    };
    return c;
  }

  // The context is taken by value, so a test can open a second checkout from the same one. The
  // closing result is appended to `resultados_`, which is why tests read an empty list as "the
  // checkout has not finished".
  FinalizarVendaDialog* abrir(CheckoutContexto c, std::optional<ClienteModel> cliente = std::nullopt) {
    auto* d = FinalizarVendaDialog::abrir(&host_, std::move(c), QString(), cliente,
                                          [this](const ResultadoCheckout& r) { resultados_ << r; });
    QCoreApplication::processEvents();
    return d;
  }

  // Setting the text replaces the suggested amount instead of appending to it. The Return goes to
  // the inner input, so the amount passes through the dialog's own key handling and not through a
  // direct call.
  void digitar(FinalizarVendaDialog* d, const QString& valor) {
    d->campoValor()->setText(valor);
    QTest::keyClick(d->campoValor()->input(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }

  // Returns null when no visible dialog bears the name. Checking visibility keeps out dialogs that
  // were closed but not yet deleted, which matters when a test opens the same kind of dialog
  // twice.
  static QDialog* dialogoAberto(const QString& nome) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == nome) return d;
    return nullptr;
  }
  // Visibility is judged relative to `raiz`, so labels hidden inside the dialog are left out
  // whatever the state of the windows above it. The entries are whole label texts: `contains` on
  // the returned list needs an exact match, not a fragment.
  static QStringList textosDe(QWidget* raiz) {
    QStringList r;
    for (auto* l : raiz->findChildren<QLabel*>())
      if (l->isVisibleTo(raiz)) r << l->text();
    return r;
  }
  static void clicar(QWidget* raiz, const QString& nome) {
    AppButton* b = nullptr;
    // With several visible buttons of the same name the last one found is kept.
    for (auto* x : raiz->findChildren<AppButton*>(nome))
      if (x->isVisibleTo(raiz)) b = x;
    // An assertion in a helper returns from the helper alone; the calling test continues and
    // should check the effect of the click itself.
    ASSERT_NE(b, nullptr) << nome.toStdString();
    // Waits a little longer than the button's guard interval, so that the click does not fall
    // inside it.
    QTest::qWait(AppButton::kGuardMs + 10);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }

  FormaPagamentoModel formaPorNome(const QString& nome) {
    for (const auto& f : formas_->formas())
      if (f.nome == nome) return f;
    ADD_FAILURE() << qPrintable(nome);
    return {};
  }

  // Writes straight to the tables under fixed ids, so it can be called once per test, and callers
  // wrap it in `semVigiar` because these rows are preparation. A limit of 100000 with 80000 open
  // leaves 20000 centavos of credit.
  ClienteModel clienteComLimite(qint64 limite, qint64 aberto) {
    auto d = DatabaseHelper::instance().database();
    d->insert("clientes", {{"id", "cli-1"},
                           {"nome", "Maria da Silva"},
                           {"limite_credito_centavos", limite},
                           {"criado_em", "2026-01-01T00:00:00.000Z"}});
    // With nothing open no receivable is created, so the customer starts with the whole limit
    // free.
    if (aberto > 0)
      d->insert("contas_receber", {{"id", "cr-1"},
                                   {"descricao", "Venda anterior"},
                                   {"cliente_id", "cli-1"},
                                   {"valor_centavos", aberto},
                                   {"data_emissao", "2026-01-01"},
                                   {"data_vencimento", "2099-01-01"},
                                   {"status", "PENDENTE"},
                                   {"criado_em", "2026-01-01T00:00:00.000Z"}});
    // Read back through the repository so the test holds a customer loaded the way the repository
    // loads one. The dereference relies on the insert above having succeeded.
    return *clientes_->repository().getClienteById("cli-1");
  }

  QTemporaryDir dir_;
  AppliedTheme theme_;
  QWidget host_;
  // Declared before `caixa_`, which was given its address; members are destroyed in reverse order,
  // so the outbox outlives the provider.
  OutboxDeTeste outbox_;
  std::unique_ptr<FormaPagamentoProvider> formas_;
  std::unique_ptr<CaixaProvider> caixa_;
  std::unique_ptr<ClienteProvider> clientes_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  VendaDeTeste venda_;
  QStringList sons_;
  QList<ResultadoCheckout> resultados_;
  QList<PosVendaPedido> posVenda_;
  QList<DadosLiberacaoFiado> confirmacoes_;
  std::optional<QString> supervisor_;
};

}  // namespace

// Cash may exceed the amount due. On a sale of 10000, typing 150,00 gives a line of 10000 and 5000
// of change, and the recorded sale then carries 15000 as received, the sum of both.
TEST_F(CheckoutDialogTest, CashWithChangeThenEnterConcludesOnceWithOneRowPerLine) {
  auto* d = abrir(contexto());
  ASSERT_EQ(d->estado().formaSelecionada->nome, "Dinheiro");
  EXPECT_EQ(d->campoValor()->text(), "100,00");
  digitar(d, QStringLiteral("150,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  EXPECT_EQ(d->estado().pagamentos[0].valorCentavos, 10000);
  EXPECT_EQ(d->estado().trocoTotalCentavos(), 5000);
  EXPECT_TRUE(sons_.contains("venda_troco_efetuado"));

  // a second F5 while the sale is being recorded is ignored
  venda_.durante = [d] { QTest::keyClick(d, Qt::Key_F5); };
  QTest::keyClick(d->campoValor()->input(), Qt::Key_F5);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The double records a request before it answers, so one entry here shows that the F5 sent from
  // inside the recording started no second conclusion.
  ASSERT_EQ(venda_.pedidos.size(), 1);
  const PedidoFinalizacaoVenda& p = venda_.pedidos.first();
  EXPECT_EQ(p.pagamentos.size(), 1);
  EXPECT_EQ(p.descricaoPagamento, "Dinheiro");
  EXPECT_EQ(p.valorRecebidoCentavos, 15000);
  EXPECT_EQ(p.trocoCentavos, 5000);
  EXPECT_EQ(p.caixaId, caixa_->caixaAtual()->id);
  ASSERT_EQ(resultados_.size(), 1);
  EXPECT_TRUE(resultados_.first().vendaConcluida);
  EXPECT_EQ(resultados_.first().tipo, ResultadoCheckout::Tipo::nenhum);
  ASSERT_EQ(posVenda_.size(), 1);
  // Follows from `emitirNfce` returning false in the shared context: the step after the sale is
  // told that no fiscal document was attempted, yet it still gets the change to hand back.
  EXPECT_FALSE(posVenda_.first().nfceTentada);
  EXPECT_EQ(posVenda_.first().trocoCentavos, 5000);
}

// Covers refusals at three points: concluding with money missing, adding a zero amount, and a
// recording that fails. In each case the checkout has to stay usable with the payments it already
// had.
TEST_F(CheckoutDialogTest, BadValuesAndIncompletePaymentKeepTheCheckoutOpen) {
  auto* d = abrir(contexto());
  QTest::keyClick(d->campoValor()->input(), Qt::Key_F5);
  EXPECT_EQ(d->mensagemErro().value_or(""), "Pagamento incompleto. Faltam R$ 100,00 para concluir a venda.");

  d->campoValor()->setText("0,00");
  // Calls the add step directly, which shows that the zero check belongs to that step and does not
  // depend on the Enter key.
  d->adicionarPagamentoAtual();
  EXPECT_EQ(d->mensagemErro().value_or(""), "Informe um valor maior que zero para adicionar.");
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());

  // a method without change takes only the remaining
  QTest::keyClick(d, Qt::Key_F8);
  ASSERT_EQ(d->estado().formaSelecionada->nome, "Outros");
  digitar(d, QStringLiteral("30,00"));
  // After the first line of 3000, 7000 centavos remain. Typing 200,00 is therefore cut down to
  // 7000 and yields no change, unlike cash.
  digitar(d, QStringLiteral("200,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 2);
  EXPECT_EQ(d->estado().pagamentos[1].valorCentavos, 7000);
  EXPECT_EQ(d->estado().pagamentos[1].trocoCentavos, 0);
  EXPECT_EQ(d->estado().restanteCentavos(), 0);
  digitar(d, QStringLiteral("10,00"));  // Enter on a paid checkout concludes
  ASSERT_EQ(venda_.pedidos.size(), 1);
  // Two lines of the same method are described once, not as a repeated name.
  EXPECT_EQ(venda_.pedidos.first().descricaoPagamento, "Outros");

  // a failed record keeps the lines and says why
  venda_.falhar = true;
  venda_.pedidos.clear();
  auto* outro = abrir(contexto());
  digitar(outro, QStringLiteral("100,00"));
  QTest::keyClick(outro->campoValor()->input(), Qt::Key_F5);
  QCoreApplication::processEvents();
  // The text comes from the port's `ultimoErro()` and reaches the screen unchanged. Together with
  // `processando()` being false and the line still present, it means the operator can try again
  // without typing the payment anew.
  EXPECT_EQ(outro->mensagemErro().value_or(""), "Estoque insuficiente.");
  EXPECT_FALSE(outro->processando());
  EXPECT_EQ(outro->estado().pagamentos.size(), 1);
  EXPECT_TRUE(sons_.contains("venda_falha_finalizacao"));
}

// The arithmetic behind the steps: the limit is 100000 and 80000 is already open. A line of 20000
// lands exactly on the limit and passes; one more centavo makes 100001 and an excess of 1; adding
// 30000 instead makes 130000 and an excess of 30000.
TEST_F(CheckoutDialogTest, OnAccountAtTheLimitPassesAndOneCentavoOverAsksForRelease) {
  ClienteModel maria;
  // The customer and the old debt are preparation, so they are written with the guard suspended;
  // otherwise they would fall within the period it watches.
  guarda_.semVigiar([&] { maria = clienteComLimite(100000, 80000); });
  venda_.valores = {50000, 0, 0};
  auto* d = abrir(contexto(), maria);
  QTest::keyClick(d, Qt::Key_F7);
  ASSERT_TRUE(d->estado().formaSelecionada->nome.startsWith("Fiado"));
  // the store's credit is told as such, never as a credit card
  auto* descricao = d->findChild<QLabel*>(QStringLiteral("formaSelecionadaDescricao"));
  ASSERT_NE(descricao, nullptr);
  EXPECT_EQ(descricao->text(), QStringLiteral("Crédito em conta do cliente."))
      << d->estado().formaSelecionada->nome.toStdString();
  digitar(d, QStringLiteral("200,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  EXPECT_TRUE(confirmacoes_.isEmpty());

  supervisor_.reset();  // release refused
  digitar(d, QStringLiteral("0,01"));
  ASSERT_EQ(confirmacoes_.size(), 1);
  EXPECT_EQ(confirmacoes_.first().excedenteCentavos, 1);
  EXPECT_EQ(confirmacoes_.first().saldoAposVendaCentavos(), 100001);
  // The refused centavo leaves the earlier line of 20000 untouched, so the balance for the next
  // try starts from the same place.
  EXPECT_EQ(d->estado().pagamentos.size(), 1);
  EXPECT_EQ(d->mensagemErro().value_or(""), "Venda fiado acima do limite não autorizada.");

  supervisor_ = QStringLiteral("Gerente Ana");
  digitar(d, QStringLiteral("300,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 2);
  ASSERT_TRUE(d->estado().autorizacaoFiado.has_value());
  // The release covers the on-account total of this sale, 20000 plus 30000, and not just the line
  // that went over the limit.
  EXPECT_EQ(d->estado().autorizacaoFiado->novoFiadoCentavos, 50000);
  const DbRows audit = DatabaseHelper::instance().database()->rawQuery(
      "SELECT * FROM audit_logs WHERE evento = 'PDV_AUTORIZACAO_FIADO_LIMITE_EXCEDIDO'");
  // One row after two over-limit attempts: the refused one left nothing under this event.
  ASSERT_EQ(audit.size(), 1);
  const QString detalhes = audit.first().value("detalhes_json").toString();
  // Looks for fragments so that the order of the keys does not matter. The fragments have no space
  // after the colon, so they do depend on compact JSON.
  for (const char* parte :
       {"\"supervisor_responsavel\":\"Gerente Ana\"", "\"autorizacao_propria\":false", "\"excedente_centavos\":30000",
        "\"novo_fiado_centavos\":50000", "\"resultado\":\"AUTORIZADO\""})
    EXPECT_TRUE(detalhes.contains(QString::fromUtf8(parte))) << parte << "\n" << qPrintable(detalhes);

  // the release covers the conclusion: no second question, the note names it
  QTest::keyClick(d->campoValor()->input(), Qt::Key_F5);
  QCoreApplication::processEvents();
  // The two entries are the refused centavo and the authorised 300,00. Concluding adds none,
  // because the release already held covers the same total.
  EXPECT_EQ(confirmacoes_.size(), 2);
  ASSERT_EQ(venda_.pedidos.size(), 1);
  EXPECT_TRUE(venda_.pedidos.first().observacao.value_or("").endsWith("[Fiado autorizado por: Gerente Ana]"));
  EXPECT_EQ(venda_.pedidos.first().clienteId, "cli-1");
  // the release goes down with the sale, where the recording checks the limit again
  EXPECT_EQ(venda_.pedidos.first().fiadoLiberadoCentavos, 50000);
  EXPECT_EQ(venda_.pedidos.first().fiadoLiberacaoId, "lib-1");  // the grant goes down for the write to judge
}

// A method shown with F11 (the eighth, "Fiado Mensal" of kind Outros, takes the last free key)
// is chosen by F11 after a first payment, which stays; with no method on F11 the key removes the
// last line as before, and Alt+Delete always does.
TEST_F(CheckoutDialogTest, F11ChoosesTheMethodItsButtonShowsAndKeepsThePaymentsMade) {
  ClienteModel maria;
  guarda_.semVigiar([&] {
    // Customer and method are both stored before `abrir()`, since the shortcut is expected in the
    // checkout opened right afterwards.
    maria = clienteComLimite(100000, 0);
    DatabaseHelper::instance().database()->insert("formas_pagamento", {{"id", "fp-fiado-mensal"},
                                                                       {"nome", "Fiado Mensal"},
                                                                       {"tipo", "OUTROS"},
                                                                       {"icone", "payments"},
                                                                       {"cor_hex", "#16A34A"},
                                                                       {"ordem", 8},
                                                                       {"criado_em", "2026-01-01T00:00:00.000Z"}});
  });
  venda_.valores = {9500, 0, 0};
  auto* d = abrir(contexto(), maria);
  // Looking up a missing id yields a default entry, so a lost shortcut shows up as a wrong label
  // and not as a crash.
  ASSERT_EQ(d->atalhos().value("fp-fiado-mensal").rotulo, "F11");
  digitar(d, QStringLiteral("45,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  QTest::keyClick(d->campoValor()->input(), Qt::Key_F11);
  // The count is the point of this check: if F11 still meant "remove the last line", the 4500 just
  // paid would be gone.
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  EXPECT_EQ(d->estado().pagamentos[0].valorCentavos, 4500);
  ASSERT_EQ(d->estado().formaSelecionada->nome, "Fiado Mensal");
  // The sale is 9500 and 4500 is paid, so 50,00 closes it exactly and both lines are kept under
  // their own methods.
  digitar(d, QStringLiteral("50,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 2);
  EXPECT_EQ(d->estado().pagamentos[1].nome, "Fiado Mensal");
  EXPECT_EQ(d->estado().restanteCentavos(), 0);
  // Removal must stay reachable while F11 is taken by a method, hence the separate key
  // combination.
  QTest::keyClick(d->campoValor()->input(), Qt::Key_Delete, Qt::AltModifier);
  EXPECT_EQ(d->estado().pagamentos.size(), 1);

  // no method on F11: the key removes the last line
  guarda_.semVigiar([] {
    DatabaseHelper::instance().database()->rawUpdate("DELETE FROM formas_pagamento WHERE id = 'fp-fiado-mensal'");
  });
  // A new checkout is opened after the row is gone, so that its shortcuts are built without that
  // method.
  auto* outro = abrir(contexto(), maria);
  for (const auto& f : outro->atalhos()) EXPECT_NE(f.rotulo, "F11");
  digitar(outro, QStringLiteral("45,00"));
  ASSERT_EQ(outro->estado().pagamentos.size(), 1);
  QTest::keyClick(outro->campoValor()->input(), Qt::Key_F11);
  EXPECT_TRUE(outro->estado().pagamentos.isEmpty());
}

// On a 1366 x 768 screen the customer's credit summary keeps every row at its height: the
// figures read whole ("R$ 1.200,50", never cut through the comma).
TEST_F(CheckoutDialogTest, TheCreditSummaryKeepsItsRowsAt1366x768) {
  // The host is resized before the checkout opens over it, so the dialog is laid out for the small
  // screen from the start. The limit of 120050 is chosen to produce a figure with thousands and
  // centavos, "R$ 1.200,50".
  host_.resize(1366, 768);
  ClienteModel maria;
  guarda_.semVigiar([&] { maria = clienteComLimite(120050, 80000); });
  venda_.valores = {50000, 0, 0};
  auto* d = abrir(contexto(), maria);
  QTest::keyClick(d, Qt::Key_F7);
  ASSERT_TRUE(d->estado().formaSelecionada->nome.startsWith("Fiado"));
  QWidget* resumo = nullptr;
  // The summary may appear some time after the method is chosen, so it is polled for. The lambda
  // also stores the pointer it finds, which the checks below use.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (resumo = d->findChild<QWidget*>(QStringLiteral("resumoCredito"))); }));
  // Lets pending layout and resize events run before anything is measured; sizes read too early
  // could belong to an unfinished layout.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  saveScreenshot(d, QStringLiteral("checkout_credito_1366x768"));
  ASSERT_TRUE(resumo->isVisible());
  int linhas = 0;
  for (QLabel* l : resumo->findChildren<QLabel*>()) {
    if (!l->isVisible()) continue;
    ++linhas;
    // A label lower than its font or narrower than its text is one whose figure is drawn cut, even
    // though `text()` would still return it whole.
    EXPECT_GE(l->height(), l->fontMetrics().height()) << l->text().toStdString();
    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
    // inside the window
    const QRect r(l->mapTo(d, QPoint(0, 0)), l->size());
    EXPECT_TRUE(d->rect().contains(r)) << l->text().toStdString();
  }
  // Guards against an empty pass: with no visible labels the loop above would check nothing and
  // the test would succeed.
  EXPECT_GE(linhas, 10);
}

TEST_F(CheckoutDialogTest, ManualPixIsAddedOnlyWhenConfirmed) {
  bool resposta = false;
  auto c = contexto();
  QList<qint64> perguntas;
  // The answer is captured by reference and read at each question, so the same checkout is first
  // told no and then yes. Each question carries the amount in centavos: 40,00 arrives as 4000.
  c.confirmarPixManual = [&](qint64 v, std::function<void(bool)> cb) {
    perguntas << v;
    cb(resposta);
  };
  auto* d = abrir(c);
  QTest::keyClick(d, Qt::Key_F2);
  digitar(d, QStringLiteral("40,00"));
  EXPECT_EQ(perguntas, QList<qint64>({4000}));
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());
  resposta = true;
  digitar(d, QStringLiteral("40,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  // A PIX confirmed by hand has integration type "2" and no transaction id. A line that comes from
  // the card machine has type "1" and its id, which is how the two can be told apart later.
  EXPECT_EQ(d->estado().pagamentos[0].tipoIntegracao, "2");
  EXPECT_FALSE(d->estado().pagamentos[0].paymentTransactionId.has_value());
}

TEST_F(CheckoutDialogTest, TotalPaidShowsWhatWasPaidAndEscAsksBeforeDroppingAConfirmedPix) {
  auto c = contexto();
  c.confirmarPixManual = [](qint64, std::function<void(bool)> cb) { cb(true); };
  QList<int> perguntas;
  bool descartar = false;
  // Records how many lines the operator would lose. The answer is read from `descartar` at the
  // time of the question, so the test can change it between two presses of Esc.
  c.confirmarDescartePagamentos = [&](const QList<PagamentoItem>& linhas, std::function<void(bool)> cb) {
    perguntas << static_cast<int>(linhas.size());
    cb(descartar);
  };
  auto* d = abrir(c);
  auto pagoMostrado = [d] {
    // Rows replaced by a redraw stay children of the dialog until their deferred deletion runs.
    // Without this flush `findChild` could return an old row and its old total.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the rows of the last redraw
    auto* linha = d->findChild<QWidget*>(QStringLiteral("linhaTotalPago"));
    QStringList textos;
    if (linha)
      for (QLabel* l : linha->findChildren<QLabel*>()) textos << l->text();
    return textos.join(QLatin1Char('|'));
  };
  // the suggested amount stands in the field: nothing is paid yet
  ASSERT_FALSE(d->campoValor()->text().isEmpty());
  EXPECT_TRUE(pagoMostrado().contains(QStringLiteral("R$ 0,00"))) << qPrintable(pagoMostrado());

  QTest::keyClick(d, Qt::Key_F2);
  digitar(d, QStringLiteral("40,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  EXPECT_TRUE(pagoMostrado().contains(QStringLiteral("R$ 40,00"))) << qPrintable(pagoMostrado());

  // Esc asks; staying keeps the payment and the checkout
  QTest::keyClick(d->campoValor()->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  // One question about one line. Declining it must leave three things alone: the dialog, the
  // result list and the payment.
  EXPECT_EQ(perguntas, QList<int>({1}));
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(resultados_.isEmpty());
  EXPECT_EQ(d->estado().pagamentos.size(), 1);

  // confirmed: the checkout closes, the cart untouched
  descartar = true;
  QTest::keyClick(d->campoValor()->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(perguntas, QList<int>({1, 1}));
  ASSERT_EQ(resultados_.size(), 1);
  EXPECT_FALSE(resultados_.first().vendaConcluida);
  // Leaving the checkout is not cancelling the sale: the operator returns to the counter with the
  // items still in the cart.
  EXPECT_TRUE(venda_.limpezas.isEmpty());

  // nothing paid: Esc leaves at once
  auto* d2 = abrir(c);
  QTest::keyClick(d2->campoValor()->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  // The count stays at 2, so the third Esc asked nothing, while the second entry in `resultados_`
  // shows that the checkout did close.
  EXPECT_EQ(perguntas.size(), 2);
  EXPECT_EQ(resultados_.size(), 2);
}

TEST_F(CheckoutDialogTest, TheChangeDueStaysOnScreenAfterTheSaleUntilEnter) {
  auto* d = abrir(contexto());
  digitar(d, QStringLiteral("150,00"));
  // The first Enter paid the whole sale, so this second one on the same field concludes it.
  QTest::keyClick(d->campoValor()->input(), Qt::Key_Return);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(resultados_.size(), 1);
  EXPECT_EQ(resultados_.first().trocoCentavos, 5000);

  bool fechou = false;
  // The change dialog is opened here by the test, fed from the checkout's result, so the amount
  // shown is the one the checkout reported: 5000 centavos as "R$ 50,00".
  auto* troco = new TrocoDevidoDialog(&host_, resultados_.first().trocoCentavos, [&] { fechou = true; });
  troco->openOver();
  QCoreApplication::processEvents();
  auto* valor = troco->findChild<QLabel*>(QStringLiteral("trocoValor"));
  ASSERT_TRUE(valor);
  EXPECT_EQ(valor->text(), QStringLiteral("R$ 50,00"));
  saveScreenshot(troco, QStringLiteral("checkout_troco_devido"));
  // The dialog may delete itself on closing. The guarded pointer turns null in that case, so the
  // last check accepts either a deleted or a hidden dialog.
  QPointer<TrocoDevidoDialog> vivo(troco);
  QTest::keyClick(troco, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fechou);
  EXPECT_TRUE(!vivo || !vivo->isVisible());
}

// The keys a cashier closes the change with, sent where a keyboard sends them (the focused
// control of the active window) after the checkout that just closed handed the activation
// back to the counter's window.
TEST(TrocoDevidoTeclado, EnterKeypadEnterSpaceAndEscCloseItFromTheKeyboard) {
  AppliedTheme theme;
  // Held by pointer so that the window can be destroyed before the test ends and its leftover
  // deletions run within the test.
  auto hospedeiro = std::make_unique<QWidget>();
  QWidget& host = *hospedeiro;
  host.resize(900, 600);
  host.show();
  // Qt reports a focus widget just for an active window, so the keys below need the activation to
  // have really happened.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  // The keypad's Enter is a different key code from Return and carries the keypad modifier, so
  // handling one does not cover the other.
  const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> teclas = {{Qt::Key_Return, Qt::NoModifier},
                                                               {Qt::Key_Enter, Qt::KeypadModifier},
                                                               {Qt::Key_Space, Qt::NoModifier},
                                                               {Qt::Key_Escape, Qt::NoModifier}};
  for (const auto& [tecla, mod] : teclas) {
    bool fechou = false;
    auto* troco = new TrocoDevidoDialog(&host, 1050, [&] { fechou = true; });
    troco->openOver();
    // Takes the activation away from the dialog on purpose, after it has opened, to recreate the
    // moment when the closing checkout gives it back to the counter.
    host.activateWindow();
    QTest::qWait(60);
    // With no focused control the key goes to the active window, as it would from a keyboard.
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(alvo, nullptr) << tecla;
    QTest::keyClick(alvo, tecla, mod);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fechou) << "tecla " << tecla << " foi para " << alvo->metaObject()->className() << " "
                        << alvo->objectName().toStdString();
    // A key that failed to close the dialog must not leave it open for the next one, where it
    // could receive the key instead. It also ends the use of `fechou`, which lives for one round
    // of the loop.
    if (!fechou) troco->reject();
    QTest::qWait(20);
  }
  // timers the dialogs left pending are deleted later with their window: run that deletion now,
  // on a slow machine the process could otherwise end before it
  hospedeiro.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ModalConfirmarPixManualTest, KeysAnswerTheSelectedButton) {
  AppliedTheme theme;
  QWidget host;
  host.resize(800, 600);
  host.show();
  struct Caso {
    QList<int> teclas;
    std::optional<bool> esperado;
  };
  // The expected answers trace the selection. Return at once confirms, so the confirming button
  // starts selected; Left moves to the refusal; two Tabs come round to the confirmation again; Esc
  // refuses whatever is selected; a letter answers nothing.
  const Caso casos[] = {{{Qt::Key_Return}, true},
                        {{Qt::Key_Left, Qt::Key_Return}, false},
                        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, true},
                        {{Qt::Key_Right, Qt::Key_Escape}, false},
                        {{Qt::Key_A}, std::nullopt}};
  for (const Caso& c : casos) {
    std::optional<bool> r;
    auto* d = new ModalConfirmarPixManualDialog(&host, 2590, [&r](bool v) { r = v; });
    d->openOver();
    for (int k : c.teclas) QTest::keyClick(d, static_cast<Qt::Key>(k));
    EXPECT_EQ(r, c.esperado);
    // The unanswered dialog is closed within its own round, because its callback writes to `r`,
    // which goes out of scope at the end of it.
    if (!r) QTest::keyClick(d, Qt::Key_Escape);
    QCoreApplication::processEvents();
  }
}

TEST_F(CheckoutDialogTest, AnIntegratedErrorAddsNoLine) {
  auto c = contexto();
  // Throws at the point where the checkout looks for a machine. The dialog has to catch it, show
  // its text and record no payment, since nothing was charged.
  c.terminaisCompativeis = [](const QString&) -> QStringList { throw AppException("terminal respondeu lixo"); };
  auto* d = abrir(c);
  QTest::keyClick(d, Qt::Key_F3);
  ASSERT_EQ(d->estado().formaSelecionada->nome, "Cartão de Débito");
  digitar(d, QStringLiteral("100,00"));
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());
  EXPECT_TRUE(d->mensagemErro().value_or("").contains("terminal respondeu lixo"));
}

TEST_F(CheckoutDialogTest, LeavingWithAnUnfoundTransactionKeepsTheCheckoutAndTheCart) {
  auto c = contexto();
  // The line has a transaction id, but its lookup finds nothing, so the checkout cannot tell
  // whether money has to be returned.
  c.carregarTransacao = [](const QString&) { return std::optional<TransacaoPagamentoResumo>(); };
  c.perguntarSaida = [](const QList<PagamentoItem>&, std::function<void(QString)> cb) {
    cb(QStringLiteral("cancelar_tudo"));
  };
  bool revertido = false;
  c.reverterLote = [&](const QList<TransacaoPagamentoResumo>&, const QString&) {
    revertido = true;
    return LoteReversaoResultado{true, {}};
  };
  auto* d = abrir(c);
  TransacaoPagamentoResumo t;
  t.id = "tx-1";
  t.provider = "STONE";
  t.amountCents = 4000;
  t.status = "APPROVED";
  t.paymentMethodType = "CREDITO";
  d->vincularPagamentoAprovado(t);
  // The second call repeats the same transaction id; a duplicate line would count the 4000
  // centavos twice.
  d->vincularPagamentoAprovado(t);  // the same approval twice is bound once
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  QTest::keyClick(d, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(resultados_.isEmpty());
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(venda_.limpezas.isEmpty());
  // With no transaction to act on, no reversal may be requested even though the operator chose to
  // cancel everything. The cart and the line stay, so the approved payment is not lost from view.
  EXPECT_FALSE(revertido);
  EXPECT_TRUE(d->mensagemErro().value_or("").contains("Verifique a situação do pagamento"));
  EXPECT_EQ(d->estado().pagamentos.size(), 1);

  // with the transaction found and reversed, the cart is cleared and the checkout leaves
  d->close();
  auto c2 = contexto();
  c2.carregarTransacao = [t](const QString&) { return std::optional<TransacaoPagamentoResumo>(t); };
  c2.perguntarSaida = c.perguntarSaida;
  c2.reverterLote = [](const QList<TransacaoPagamentoResumo>& ts, const QString&) {
    // Both the batch and its one item report success, which is what allows the cart to be cleared.
    return LoteReversaoResultado{true, {{ts.first(), true, std::nullopt}}};
  };
  auto* d2 = abrir(c2);
  d2->vincularPagamentoAprovado(t);
  QTest::keyClick(d2, Qt::Key_Escape);
  QCoreApplication::processEvents();
  // The cart is cleared as soon as the reversal succeeds, before the operator acknowledges it. The
  // same check after the click shows that closing the dialog does not clear it a second time.
  EXPECT_EQ(venda_.limpezas, QList<bool>({true}));
  QDialog* ok = dialogoAberto("estornoConcluidoDialog");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(textosDe(ok).contains("VENDA CANCELADA"));
  EXPECT_TRUE(textosDe(ok).contains("Stone / Ton • R$ 40,00"));
  EXPECT_TRUE(resultados_.isEmpty()) << "the checkout waits for the success dialog";
  saveScreenshot(ok, "checkout_venda_cancelada");
  clicar(ok, "concluirEstorno");
  ASSERT_EQ(resultados_.size(), 1);
  EXPECT_EQ(resultados_.first().tipo, ResultadoCheckout::Tipo::saiuComEstorno);
  EXPECT_EQ(venda_.limpezas, QList<bool>({true}));
}

TEST_F(CheckoutDialogTest, ScreenshotWithTwoPayments) {
  auto* d = abrir(contexto());
  // The shared context offers no card machine, so this card amount becomes a line directly, with
  // no integrated dialog in between. The figures are 3000 plus 5000 of 10000, leaving 2000.
  QTest::keyClick(d, Qt::Key_F4);
  d->campoValor()->setText("30,00");
  d->handleInputEnter();
  QTest::keyClick(d, Qt::Key_F1);
  d->campoValor()->setText("50,00");
  d->handleInputEnter();
  ASSERT_EQ(d->estado().pagamentos.size(), 2);
  EXPECT_EQ(d->estado().restanteCentavos(), 2000);
  saveScreenshot(d, QStringLiteral("checkout_dois_pagamentos"));
}

TEST_F(CheckoutDialogTest, RemovingAnAuthorisedLineWaitsForItsReversal) {
  TransacaoPagamentoResumo t;
  t.id = "tx-9";
  t.provider = "TEF";
  t.amountCents = 3000;
  t.status = "APPROVED";
  t.paymentMethodType = "DEBITO";
  bool aceita = false;
  auto c = contexto();
  c.carregarTransacao = [t](const QString&) { return std::optional<TransacaoPagamentoResumo>(t); };
  c.confirmarEstorno = [](const PagamentoItem&, std::function<void(bool)> cb) { cb(true); };
  // Reads `aceita` at each call, so the first reversal is refused and the next one accepted in the
  // same checkout.
  c.reverterLote = [&aceita](const QList<TransacaoPagamentoResumo>& ts, const QString& motivo) {
    EXPECT_EQ(motivo, "Remoção de pagamento pelo operador");
    return LoteReversaoResultado{aceita, {{ts.first(), aceita, QStringLiteral("Adquirente recusou")}}};
  };
  auto* d = abrir(c);
  digitar(d, QStringLiteral("20,00"));
  d->vincularPagamentoAprovado(t);
  ASSERT_EQ(d->estado().pagamentos.size(), 2);

  QTest::keyClick(d, Qt::Key_F11);  // the last line: refused at the acquirer, it stays
  // The money is still with the acquirer, so dropping the line would leave a charge that the sale
  // knows nothing about.
  EXPECT_EQ(d->estado().pagamentos.size(), 2);
  QDialog* falha = dialogoAberto("falhaEstornoDialog");
  ASSERT_NE(falha, nullptr);
  EXPECT_EQ(falha->findChild<QLabel*>("motivoFalhaEstorno")->text(), "Motivo: Adquirente recusou");
  saveScreenshot(falha, "checkout_falha_estorno");
  falha->accept();
  aceita = true;
  d->removerPagamento(1);
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  // The successful retry also has to clear the message left by the refusal.
  EXPECT_FALSE(d->mensagemErro().has_value());
  d->removerPagamento(0);  // cash leaves at once
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());
  // With both lines gone the suggestion returns to the whole sale, not to the amount of the line
  // removed last.
  EXPECT_EQ(d->campoValor()->text(), "100,00");
}

// ---- integrated card and PIX ----

namespace {

// Builds an attempt that belongs to the open sale of `VendaDeTeste` and equals its default total
// of 10000. Tests change the amount or the provider afterwards when they need another case.
PagamentoTransacaoModel tentativaDaVenda(const QString& id, PaymentTransactionStatus s,
                                         const QString& tipo = "DEBITO") {
  PagamentoTransacaoModel t;
  t.id = id;
  t.saleId = QStringLiteral("venda-aberta");
  t.provider = PaymentProviderType::STONE;
  t.amountCents = 10000;
  t.paymentMethodTipo = tipo;
  t.status = s;
  return t;
}

// The id "m1" has to match what the tests return from `terminaisCompativeis`, since that list
// names machines by id.
PagamentoTerminalModel maquininhaDoBalcao() {
  PagamentoTerminalModel m(QStringLiteral("emp-1"), PaymentProviderType::STONE, QStringLiteral("STN-1"),
                           QStringLiteral("Balcão"));
  m.id = QStringLiteral("m1");
  return m;
}

}  // namespace

TEST_F(CheckoutDialogTest, ACardLineComesFromTheMachineAndAnApprovalOnTwoStreamsBindsOneLine) {
  // A tracking service of the test's own, not the process-wide one, so the test can emit its
  // signals by hand and nothing else feeds it.
  PagamentoAcompanhamentoService acomp;
  auto c = contexto();
  c.acompanhamento = &acomp;
  c.transacaoNaoResolvida = [](const QString&) { return std::optional<PagamentoTransacaoModel>(); };
  c.terminaisCompativeis = [](const QString&) { return QStringList{"m1"}; };
  QStringList cobrancas;
  c.portasCartao.listar = [](const QString&) { return QList<PagamentoTerminalModel>{maquininhaDoBalcao()}; };
  c.portasCartao.resolver = [](const QString&, const QString&) { return std::optional<PagamentoTerminalModel>(); };
  c.portasCartao.naoResolvida = c.transacaoNaoResolvida;
  // Notes amount, type and sale in one string, so a single comparison checks both the arguments
  // and the number of charges. The attempt returned is still waiting, so the approval has to
  // arrive through the tracking service.
  c.portasCartao.cobrar = [&](qint64 v, std::function<void(QString)>, const QString& tipo,
                              const std::optional<QString>& venda, const PagamentoTerminalModel&) {
    cobrancas << QStringLiteral("%1|%2|%3").arg(v).arg(tipo, venda.value_or("-"));
    return tentativaDaVenda("tx-c1", PaymentTransactionStatus::WAITING_TERMINAL);
  };
  // Short pauses keep the staged dialog from slowing the test; the wait of 40 ms further down
  // relies on the closing delay being just 10 ms.
  c.portasCartao.pausaEtapaMs = 1;
  c.portasCartao.fecharAposAprovacaoMs = 10;
  auto* d = abrir(c);
  QTest::keyClick(d, Qt::Key_F3);
  digitar(d, QStringLiteral("100,00"));
  // The dialog closes by itself after an approval, so it is watched through a guarded pointer.
  QPointer<PagamentoIntegradoDialog> pg(
      qobject_cast<PagamentoIntegradoDialog*>(dialogoAberto("pagamentoIntegradoDialog")));
  ASSERT_TRUE(pg);
  EXPECT_TRUE(d->dialogoIntegradoAberto());
  // Return is sent once loading has finished, when there is a machine to choose.
  QTRY_VERIFY(!pg->carregando());
  QTest::keyClick(pg, Qt::Key_Return);
  QTRY_COMPARE(pg->etapa(), 4);
  EXPECT_EQ(cobrancas, QStringList{"10000|CARTAO_DEBITO|venda-aberta"});
  auto aprovada = tentativaDaVenda("tx-c1", PaymentTransactionStatus::APPROVED);
  aprovada.nsu = QStringLiteral("NSU-1");
  aprovada.cardBrand = QStringLiteral("VISA");
  // The same approval arrives through two signals, and once more after the dialog has gone. The
  // transaction id is what lets the checkout recognise it and keep a single line.
  emit acomp.pagamentoAprovado(aprovada);
  emit acomp.transacaoAtualizada(aprovada);
  QTRY_COMPARE(d->estado().pagamentos.size(), 1);
  QTest::qWait(40);
  emit acomp.pagamentoAprovado(aprovada);  // repeated after the dialog closed
  QCoreApplication::processEvents();
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  const PagamentoItem& l = d->estado().pagamentos.first();
  EXPECT_EQ(l.nome, "Cartão de Débito");
  EXPECT_EQ(l.paymentTransactionId.value_or(""), "tx-c1");
  EXPECT_EQ(l.tipoIntegracao, "1");
  EXPECT_EQ(l.nsu.value_or(""), "NSU-1");
  EXPECT_EQ(l.cardBrand.value_or(""), "VISA");
  EXPECT_EQ(l.provider.value_or(""), "STONE");
  EXPECT_TRUE(sons_.contains("pag_aprovado"));
  EXPECT_FALSE(d->dialogoIntegradoAberto());
}

TEST_F(CheckoutDialogTest, AnUndeterminedAttemptOfTheSaleNeverStartsASecondCharge) {
  PagamentoAcompanhamentoService acomp;
  auto c = contexto();
  c.acompanhamento = &acomp;
  // UNKNOWN means the outcome of the earlier charge is not known. The customer may already have
  // paid, so a new charge could take the money twice.
  c.transacaoNaoResolvida = [](const QString&) {
    return std::optional(tentativaDaVenda("tx-u", PaymentTransactionStatus::UNKNOWN));
  };
  c.terminaisCompativeis = [](const QString&) { return QStringList{"m1"}; };
  int cobrancas = 0;
  c.portasCartao.listar = [](const QString&) { return QList<PagamentoTerminalModel>{maquininhaDoBalcao()}; };
  c.portasCartao.naoResolvida = c.transacaoNaoResolvida;
  c.portasCartao.cobrar = [&](qint64, std::function<void(QString)>, const QString&, const std::optional<QString>&,
                              const PagamentoTerminalModel&) {
    ++cobrancas;
    return tentativaDaVenda("tx-novo", PaymentTransactionStatus::WAITING_TERMINAL);
  };
  auto* d = abrir(c);
  QTest::keyClick(d, Qt::Key_F4);
  // Done twice because dismissing the warning must not count as settling the attempt: the second
  // try has to be stopped just like the first.
  for (int vez = 0; vez < 2; ++vez) {
    digitar(d, QStringLiteral("100,00"));
    EXPECT_TRUE(d->mensagemErro().value_or("").contains(
        "Existe um pagamento em andamento nesta venda (Stone / Ton - UNKNOWN). Acompanhe ou verifique"));
    auto* pg = qobject_cast<PagamentoIntegradoDialog*>(dialogoAberto("pagamentoIntegradoDialog"));
    ASSERT_NE(pg, nullptr);
    QTRY_VERIFY(!pg->carregando());
    EXPECT_EQ(pg->fluxo(), PagamentoIntegradoDialog::Fluxo::failed);
    EXPECT_TRUE(pg->conciliacaoNecessaria());
    if (vez == 0) saveScreenshot(d, "checkout_pagamento_incerto");
    // Return is the key that starts a charge in the normal flow; here it must do nothing of the
    // kind, which the counter confirms after the loop.
    QTest::keyClick(pg, Qt::Key_Return);
    QTest::keyClick(pg, Qt::Key_Escape);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(cobrancas, 0);
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());
}

// An approval of this sale left by a run that ended before the sale was written: offered to be
// linked when the checkout opens and again before any new charge or the conclusion; while the
// operator declines, nothing is charged and the sale is not concluded.
TEST_F(CheckoutDialogTest, AnEarlierApprovalOfTheSaleIsOfferedBeforeAnyNewCharge) {
  PagamentoAcompanhamentoService acomp;
  auto c = contexto();
  c.acompanhamento = &acomp;
  c.transacaoNaoResolvida = [](const QString&) { return std::optional<PagamentoTransacaoModel>(); };
  auto anterior = tentativaDaVenda("tx-antes", PaymentTransactionStatus::APPROVED);
  anterior.amountCents = 4000;
  anterior.nsu = QStringLiteral("445566");
  // Answers for this sale's id and returns nothing for any other, so the offer also depends on the
  // checkout asking about the right sale.
  c.aprovadasSemPagamento = [&](const QString& venda) {
    return venda == "venda-aberta" ? QList<PagamentoTransacaoModel>{anterior} : QList<PagamentoTransacaoModel>{};
  };
  bool vincular = false;
  QStringList ofertas;
  c.oferecerVinculo = [&](const PagamentoTransacaoModel& t, std::function<void(bool)> cb) {
    ofertas << t.id;
    cb(vincular);
  };
  c.terminaisCompativeis = [](const QString&) { return QStringList{"m1"}; };
  int cobrancas = 0;
  c.portasCartao.listar = [](const QString&) { return QList<PagamentoTerminalModel>{maquininhaDoBalcao()}; };
  c.portasCartao.naoResolvida = c.transacaoNaoResolvida;
  c.portasCartao.cobrar = [&](qint64, std::function<void(QString)>, const QString&, const std::optional<QString>&,
                              const PagamentoTerminalModel&) {
    ++cobrancas;
    return tentativaDaVenda("tx-novo", PaymentTransactionStatus::WAITING_TERMINAL);
  };
  auto* d = abrir(c);
  // The offer made on opening may come after `abrir()` has returned, so it is waited for. The
  // count then follows the steps: 1 on opening, 2 before the card charge, 3 on trying to conclude.
  QTRY_COMPARE(ofertas.size(), 1);  // on opening
  QTest::keyClick(d, Qt::Key_F4);
  digitar(d, QStringLiteral("100,00"));
  EXPECT_EQ(ofertas.size(), 2);
  ASSERT_EQ(dialogoAberto("pagamentoIntegradoDialog"), nullptr) << "a second charge went to the machine";
  EXPECT_TRUE(d->mensagemErro().value_or("").contains("continua sem registro"))
      << d->mensagemErro().value_or("").toStdString();
  // cash for the whole: not concluded while the approval is undecided
  QTest::keyClick(d, Qt::Key_F1);
  ASSERT_EQ(d->estado().formaSelecionada->nome, "Dinheiro");
  digitar(d, QStringLiteral("100,00"));
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  d->concluirVenda();
  QCoreApplication::processEvents();
  EXPECT_EQ(ofertas.size(), 3);
  ASSERT_TRUE(venda_.pedidos.isEmpty()) << "concluded with the approval undecided";
  EXPECT_EQ(cobrancas, 0);

  // linked: a line of the approval, and a further charge is no longer held back by it
  vincular = true;
  // The cash line covered the whole sale and has to go first, otherwise nothing would be left to
  // charge.
  d->removerPagamento(0);
  QCoreApplication::processEvents();
  QTest::keyClick(d, Qt::Key_F4);
  digitar(d, QStringLiteral("60,00"));
  ASSERT_GE(d->estado().pagamentos.size(), 1);
  // The offer is accepted before the typed amount is dealt with, so the earlier approval of 4000
  // becomes the first line, keeping its own id and amount.
  EXPECT_EQ(d->estado().pagamentos.first().paymentTransactionId.value_or(""), "tx-antes");
  EXPECT_EQ(d->estado().pagamentos.first().valorCentavos, 4000);
  EXPECT_EQ(cobrancas, 0);
}

// A PIX charge left payable (its window closed with Esc) holds the conclusion back: the sale is
// not finished in cash while the QR code can still be paid.
TEST_F(CheckoutDialogTest, ASaleIsNotConcludedWhileOneOfItsChargesCanStillBePaid) {
  PagamentoAcompanhamentoService acomp;
  auto c = contexto();
  c.acompanhamento = &acomp;
  // The lookup below captures this by reference, so resetting it later is all it takes to make the
  // pending charge disappear for the checkout.
  std::optional<PagamentoTransacaoModel> aberta =
      tentativaDaVenda("tx-pix", PaymentTransactionStatus::WAITING_TERMINAL, "PIX");
  aberta->provider = PaymentProviderType::MERCADO_PAGO;
  c.transacaoNaoResolvida = [&](const QString&) { return aberta; };
  c.aprovadasSemPagamento = [](const QString&) { return QList<PagamentoTransacaoModel>{}; };
  auto* d = abrir(c);
  ASSERT_EQ(d->estado().formaSelecionada->nome, "Dinheiro");
  digitar(d, QStringLiteral("100,00"));
  // The cash line itself is accepted; the open PIX stops the conclusion and not the entering of
  // payments.
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  d->concluirVenda();
  QCoreApplication::processEvents();
  ASSERT_TRUE(venda_.pedidos.isEmpty()) << "concluded while its PIX could still be paid";
  EXPECT_TRUE(
      d->mensagemErro().value_or("").contains("R$ 100,00 (PIX - WAITING_TERMINAL) desta venda ainda pode ser paga"))
      << d->mensagemErro().value_or("").toStdString();
  // cancelled at the provider: the sale goes
  aberta.reset();
  d->concluirVenda();
  QCoreApplication::processEvents();
  EXPECT_EQ(venda_.pedidos.size(), 1);
}

// PIX through the hub and the process-wide tracking against the Mercado Pago stand-in: the
// charge is shown, closed and shown again without a second charge, its cancellation is
// refused, and the payment made afterwards still reaches the sale.
TEST_F(CheckoutDialogTest, APixChargeIsReusedAndAPaymentAfterARefusedCancellationIsStillBound) {
  auto db = DatabaseHelper::instance().database();
  // The passphrase is shared by the whole process, so the old one is kept and put back at the end
  // for the tests that follow.
  const QString fraseAntes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-pix-01"));
  ProvedorPagamentoStandIn mp;
  mp.start();
  {
    // The guard object covers just this block, so the setting is stored as preparation and what
    // the checkout writes later is still watched.
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db).set(MercadoPagoPaymentService::kChaveUrl, mp.baseUrl());
  }
  QString empresa;
  if (auto e = EmpresaRepository().getEmpresaPrincipal()) empresa = e->id;
  PagamentoIntegracaoModel integracao(empresa, PaymentProviderType::MERCADO_PAGO);
  integracao.ativo = true;
  integracao.mpAccessToken = QStringLiteral("APP_USR-teste");
  integracao.formasHabilitadas = PagamentoIntegracaoModel::formasPadrao();
  {
    const auto preparo = preparoDoTeste();
    PagamentoIntegracaoRepository(db, &SyncOutboxPort::padrao()).save(integracao);
  }
  // The integration was saved behind the hub's back; dropping its cache makes it read the new row.
  PagamentoHubService::instance().invalidarCache();
  auto& rastreio = PagamentoAcompanhamentoService::instance();
  // The process-wide service is made to poll every 200 ms so that the late approval arrives
  // quickly. It keeps the value, so the normal interval is restored below.
  rastreio.setIntervaloMs(200);
  mp.enfileirar("POST", "/v1/payments",
                {201, R"({"id":123456789,"status":"pending","point_of_interaction":{"transaction_data":)"
                      R"({"qr_code":"00020126PIXCOPIAECOLA","qr_code_base64":"iVBORw0"}}})"});
  // The status is polled repeatedly, so it needs a standing answer: pending until the test
  // replaces it further down.
  mp.fixar("GET", "/v1/payments/123456789", {200, R"({"status":"pending"})"});
  // The cancellation is answered with a 404 and an HTML page, so the client has to cope with a
  // refusal whose body is not JSON.
  mp.fixar("PUT", "/v1/payments/123456789", {404, "<html>not found</html>", "text/html", 0});

  auto c = contexto();
  c.portasPix.intervaloConsultaMs = 100;
  c.portasPix.fecharAposAprovacaoMs = 10;
  auto* d = abrir(c);
  QTest::keyClick(d, Qt::Key_F2);
  digitar(d, QStringLiteral("40,00"));
  auto* pix = qobject_cast<ModalPixMercadoPagoDialog*>(dialogoAberto("pixMercadoPagoDialog"));
  ASSERT_NE(pix, nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(pix->estado(), ModalPixMercadoPagoDialog::Estado::aguardando, 5000);
  const QString id = pix->transacao()->id;
  saveScreenshot(d, "checkout_pix_aguardando");
  QTest::keyClick(pix, Qt::Key_Escape);  // closed without cancelling: the tracking keeps it
  QCoreApplication::processEvents();
  // The closed dialog may be deleted at any event round, so the pointer is dropped instead of
  // being reused.
  pix = nullptr;
  EXPECT_TRUE(rastreio.acompanhando(id));
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());

  digitar(d, QStringLiteral("40,00"));
  pix = qobject_cast<ModalPixMercadoPagoDialog*>(dialogoAberto("pixMercadoPagoDialog"));
  ASSERT_NE(pix, nullptr) << "a pending PIX charge is shown again by the PIX dialog";
  QTRY_COMPARE_WITH_TIMEOUT(pix->estado(), ModalPixMercadoPagoDialog::Estado::aguardando, 5000);
  EXPECT_EQ(pix->transacao()->id, id);
  // The same local id and a single POST show that the waiting charge was picked up again. A second
  // one would leave the customer with two payable codes.
  EXPECT_EQ(mp.pedidos("POST", "/v1/payments").size(), 1) << "no second charge";

  QPointer<ModalPixMercadoPagoDialog> aberto(pix);
  pix->cancelar();
  QTRY_COMPARE_WITH_TIMEOUT(mp.pedidos("PUT", "/v1/payments/123456789").size(), 1, 5000);
  QTRY_VERIFY(!aberto || !aberto->isVisible());
  QTest::qWait(30);
  // The refused cancellation may raise an alert that waits for the operator; it is dismissed so
  // that it does not stand in front of the checkout.
  fecharAlertaCheckout();
  EXPECT_TRUE(d->estado().pagamentos.isEmpty());
  EXPECT_TRUE(rastreio.acompanhando(id)) << "refused: still followed";

  // the customer pays after all
  mp.fixar("GET", "/v1/payments/123456789",
           {200, R"({"id":123456789,"status":"approved","transaction_amount":40.0,"acquirer_reference":"AR1"})"});
  // No PIX dialog is open by now, so the line can come just from the tracking service, which went
  // on polling after the refusal and hands the approval to the checkout.
  QTRY_COMPARE_WITH_TIMEOUT(d->estado().pagamentos.size(), 1, 5000);
  EXPECT_EQ(d->estado().pagamentos.first().paymentTransactionId.value_or(""), id);
  EXPECT_EQ(d->estado().pagamentos.first().nome, "Pix");
  EXPECT_EQ(d->estado().pagamentos.first().valorCentavos, 4000);
  rastreio.setIntervaloMs(PagamentoAcompanhamentoService::kIntervaloMs);
  mp.stop();
  ProtecaoSegredos::setPassphrase(fraseAntes);
}

TEST_F(CheckoutDialogTest, LeavingWithOneReversalRefusedShowsEachResultAndRetriesOnlyTheUnconfirmed) {
  TransacaoPagamentoResumo a;
  a.id = "tx-a";
  a.provider = "STONE";
  a.amountCents = 1250;
  a.status = "APPROVED";
  a.paymentMethodType = "CREDITO";
  TransacaoPagamentoResumo b = a;
  b.id = "tx-b";
  b.provider = "MERCADO_PAGO";
  b.amountCents = 8750;
  auto c = contexto();
  // The two amounts, 1250 and 8750, add up to the sale of 10000, so it is fully paid when the
  // operator leaves.
  c.carregarTransacao = [a, b](const QString& id) { return std::optional(id == "tx-a" ? a : b); };
  QList<QStringList> perguntas;
  c.perguntarSaida = [&](const QList<PagamentoItem>& linhas, std::function<void(QString)> cb) {
    QStringList ids;
    for (const auto& l : linhas) ids << *l.paymentTransactionId;
    perguntas << ids;
    // Cancels on the first question and stays on the second. Without that change the retry would
    // run the same refused reversal over again.
    cb(perguntas.size() == 1 ? QStringLiteral("cancelar_tudo") : QStringLiteral("permanecer"));
  };
  // A mixed batch: tx-a is returned and tx-b is not, so the batch as a whole is reported as failed
  // while each item keeps its own result and reason.
  c.reverterLote = [](const QList<TransacaoPagamentoResumo>& ts, const QString&) {
    LoteReversaoResultado r;
    for (const auto& t : ts)
      r.itens.append({t, t.id == "tx-a",
                      t.id == "tx-a" ? std::nullopt
                                     : std::optional<QString>("Estorno recusado ou não confirmado "
                                                              "pela adquirente.")});
    r.sucesso = false;
    return r;
  };
  auto* d = abrir(c);
  d->vincularPagamentoAprovado(a);
  d->vincularPagamentoAprovado(b);
  QTest::keyClick(d, Qt::Key_Escape);
  QCoreApplication::processEvents();
  QDialog* falha = dialogoAberto("estornoPendenteDialog");
  ASSERT_NE(falha, nullptr);
  const QStringList t = textosDe(falha);
  EXPECT_TRUE(t.join(QLatin1Char(0x0A)).contains(QStringLiteral("ATENÇÃO — ESTORNO PENDENTE")));
  EXPECT_TRUE(t.contains("Stone / Ton • R$ 12,50"));
  EXPECT_TRUE(t.contains("Mercado Pago • R$ 87,50"));
  EXPECT_TRUE(t.contains("Estornado"));
  EXPECT_TRUE(t.contains("Não Confirmado"));
  EXPECT_TRUE(t.contains("Estorno recusado ou não confirmado pela adquirente."));
  saveScreenshot(falha, "checkout_estorno_pendente");
  // The reversed line is removed although the batch failed. Keeping it would count money already
  // given back and send it for reversal a second time.
  ASSERT_EQ(d->estado().pagamentos.size(), 1);
  EXPECT_EQ(d->estado().pagamentos.first().paymentTransactionId.value_or(""), "tx-b");
  EXPECT_TRUE(venda_.limpezas.isEmpty()) << "the cart stays, even when cancelling the sale";
  clicar(falha, "tentarEstornoNovamente");
  ASSERT_EQ(perguntas.size(), 2);
  // The retry starts from the lines that are left, so tx-a is not offered again.
  EXPECT_EQ(perguntas[1], QStringList{"tx-b"});
  EXPECT_TRUE(resultados_.isEmpty());
  EXPECT_TRUE(d->isVisible());
}

TEST_F(CheckoutDialogTest, TheReceiptPopupAndTheProgressOfAReversal) {
  PagamentoItem linha;
  linha.nome = QStringLiteral("Cartão de Crédito");
  linha.valorCentavos = 4590;
  linha.provider = QStringLiteral("STONE");
  linha.nsu = QStringLiteral("NSU-L");
  TransacaoPagamentoResumo t;
  t.id = "tx-r";
  t.provider = "TEF";
  // The transaction is given no NSU, to make the popup fall back on the line's "NSU-L". Its
  // provider, on the other hand, wins over the line's: TEF is shown although the line says STONE.
  t.authorizationCode = QStringLiteral("AUT-1");
  t.criadoEm = QDateTime(QDate(2026, 12, 17), QTime(14, 30));
  auto* r = new ComprovantePagamentoDialog(&host_, linha, t);
  r->openOver();
  QStringList textos = textosDe(r);
  EXPECT_TRUE(textos.contains("Cartão de Crédito • R$ 45,90"));
  EXPECT_TRUE(textos.contains("TEF (SiTef / PayGo / Linx)"));
  EXPECT_TRUE(textos.contains("NSU-L")) << "the line's NSU when the transaction has none";
  EXPECT_TRUE(textos.contains("AUT-1"));
  saveScreenshot(r, "checkout_comprovante_pagamento");
  r->reject();
  t.viaCliente = QStringLiteral("VIA DO CLIENTE\nAPROVADO");
  auto* r2 = new ComprovantePagamentoDialog(&host_, linha, t);
  r2->openOver();
  ASSERT_NE(r2->findChild<QLabel*>("viaCliente"), nullptr);
  EXPECT_EQ(r2->findChild<QLabel*>("viaCliente")->text(), "VIA DO CLIENTE\nAPROVADO");
  r2->reject();

  // leaving with an approved payment: its receipt is a link, never its markup as text
  TransacaoPagamentoResumo aprovada = t;
  aprovada.status = QStringLiteral("APPROVED");
  linha.paymentTransactionId = aprovada.id;
  // The transaction is passed in a map keyed by its id, and the line points to it through
  // `paymentTransactionId`; the two must agree for the receipt link to appear.
  auto* sair = new SairCheckoutDialog(&host_, {linha}, [](const QString&) {}, {{aprovada.id, aprovada}});
  sair->openOver();
  const QList<QLabel*> links = sair->findChildren<QLabel*>(QStringLiteral("linkComprovante"));
  ASSERT_FALSE(links.isEmpty());
  for (QLabel* l : links) {
    QTRY_VERIFY(l->isVisible());
    // Checks that the label really renders markup; a label forced to plain text would show the
    // link's tags to the operator.
    EXPECT_TRUE(RotulosTextoSimples::mostraComoMarcacao(l)) << l->text().toStdString();
  }
  QTest::keyClick(sair, Qt::Key_Escape);

  auto* p = new ProgressoEstornoDialog(&host_, true);
  p->openOver();
  EXPECT_EQ(p->textoAtual(), "Localizando transações autorizadas...");
  p->definirTexto(QStringLiteral("Solicitando estorno de R$ 12,50 junto à Stone / Ton..."));
  // A reversal under way cannot be abandoned from the keyboard, so Esc is ignored and the dialog
  // goes away when the code calls `encerrar()`.
  QTest::keyClick(p, Qt::Key_Escape);
  EXPECT_TRUE(p->isVisible()) << "the operator cannot close it";
  EXPECT_TRUE(textosDe(p).contains("Cancelando Venda"));
  saveScreenshot(p, "checkout_progresso_estorno");
  p->encerrar();
  EXPECT_FALSE(p->isVisible());
}
