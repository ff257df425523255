// The card-machine charge dialog driven as a cashier would on the offscreen platform: the
// machine choice, approval through the tracking's two streams, a decline and its retry, a
// provider error, an undetermined outcome with its audited manual reconciliation, the
// cancellation refused then accepted, a resumed charge, and the receipt's real print outcome.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include "applied_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "screens/pdv/checkout/pagamento_integrado_dialog.h"
#include "screenshot.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"

namespace {

// The warning and error toasts are alerts that wait for the operator.
void fecharAlertaCartao() {
  // Searches all widgets, since these alerts may be children of a window instead of top-level
  // ones. Only visible dialogs with one of the two alert names are rejected, so the charge dialog
  // under test stays open.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w);
        d && d->isVisible() &&
        (d->objectName() == QStringLiteral("appAlert") || d->objectName() == QStringLiteral("avisoFalhaImpressao")))
      d->reject();
  QCoreApplication::processEvents();
}

using StPi = PaymentTransactionStatus;
using PvPi = PaymentProviderType;
using FluxoPi = PagamentoIntegradoDialog::Fluxo;

// The id also builds the external id and the name: "m1" gives "EXT-m1" and "Balcão m1". It is set
// after construction because the charge port records the machine by it.
PagamentoTerminalModel maquininhaPi(const QString& id, PvPi p, const QString& status = "ONLINE") {
  PagamentoTerminalModel m(QStringLiteral("emp-1"), p, QStringLiteral("EXT-") + id, QStringLiteral("Balcão ") + id);
  m.id = id;
  m.statusConexao = status;
  return m;
}

// The sale and the 4590 cents match what abrir() passes to the dialog, so an answer looks like the
// outcome of that same charge. The provider stays STONE whichever machine was used; tests set NSU,
// authorization or error text on the returned object.
PagamentoTransacaoModel cobrancaPi(const QString& id, StPi status, const QString& tipo = "CREDITO") {
  PagamentoTransacaoModel t;
  t.id = id;
  t.saleId = QStringLiteral("venda-1");
  t.provider = PvPi::STONE;
  t.amountCents = 4590;
  t.paymentMethodTipo = tipo;
  t.status = status;
  t.providerOrderId = QStringLiteral("ord-") + id;
  return t;
}

// Puts the dialog over a real host window and replaces everything it would reach outside with
// lambdas over this fixture. A test sets the answer fields, acts on the dialog and then reads the
// recorded lists. Most ports read their field at the moment of the call, so liberacao or
// aceitaCancelar can change while a dialog is open; fecharMs is copied by portas() and has to be
// set before abrir().
class PagamentoIntegradoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.resize(1100, 860);
    host_.show();
  }
  void TearDown() override {
    // the ports run on workers and answer into this fixture: the dialogs go first (their
    // timers with them), then the workers already started end
    QList<QPointer<QDialog>> abertos;
    // Held by QPointer because deleting one dialog may take another with it; the pointer is then
    // null and the delete does nothing.
    for (QDialog* d : host_.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) abertos << d;
    for (const auto& d : abertos) delete d.data();
    // The port lambdas capture this, so a worker still running after the fixture is gone would
    // touch destroyed members.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) d->deleteLater();
    QCoreApplication::processEvents();
  }

  // Builds a fresh set of ports for each dialog, so a test may alter its own copy, as the printing
  // test does with the closing delay.
  PagamentoIntegradoDialog::Portas portas() {
    PagamentoIntegradoDialog::Portas p;
    p.listar = [this](const QString&) { return terminais; };
    // An empty resolvido means no machine was settled beforehand, which leaves the choice to the
    // dialog.
    p.resolver = [this](const QString&, const QString&) { return resolvido; };
    // Records the request first, so a charge that ends in an error is counted too. It then reports
    // a progress text and either throws, hands out the next queued answer, or falls back to a
    // waiting "tx-x". A charge of 4590 for venda-1 on m1 is recorded as "4590|CREDITO|venda-1|m1";
    // a charge with no sale has "-" in the third place.
    p.cobrar = [this](qint64 valor, std::function<void(QString)> status, const QString& tipo,
                      const std::optional<QString>& venda, const PagamentoTerminalModel& t) {
      cobrancas << QStringLiteral("%1|%2|%3|%4").arg(valor).arg(tipo, venda.value_or("-"), t.id);
      status(QStringLiteral("Aguardando cartão..."));
      if (erroCobranca) throw std::runtime_error(erroCobranca->toStdString());
      return respostas.isEmpty() ? cobrancaPi("tx-x", StPi::WAITING_TERMINAL) : respostas.takeFirst();
    };
    p.naoResolvida = [this](const QString&) { return aberta; };
    // Answers inside the call itself, so a test can check the new state right after the click
    // without waiting.
    p.cancelar = [this](const PagamentoTransacaoModel& t, std::function<void(bool)> cb) {
      canceladas << t.id;
      cb(aceitaCancelar);
    };
    p.seguir = [this](const PagamentoTransacaoModel& t) { seguidas << t.id; };
    // Changes nothing but the status, and the default PROCESSING keeps the outcome open.
    p.verificar = [this](const PagamentoTransacaoModel& t, std::function<void(PagamentoTransacaoModel)> cb) {
      cb(t.copyWith({.status = verificada}));
    };
    // The flag is written as 1 or 0 and an empty receipt leaves its place empty, as in
    // "1||Comprovante aprovado impresso|Ana Caixa". The authorizer goes to a list of its own, so
    // the tests can check it separately.
    p.conciliar = [this](bool aprovar, const QString& comprovante, const QString& justificativa,
                         const QString& operador, const PagamentoTransacaoModel& t, const QString& autorizador) {
      conciliacoes << QStringLiteral("%1|%2|%3|%4").arg(aprovar).arg(comprovante, justificativa, operador);
      autorizadores << autorizador;
      return t.copyWith({.status = aprovar ? StPi::APPROVED : StPi::CANCELED});
    };
    // Three answers are possible: no value refuses the release, an empty id lets the operator go
    // on alone, and any other id names the supervisor who released it.
    p.liberarConciliacao = [this](const PagamentoTransacaoModel& t, std::function<void(std::optional<QString>)> cb) {
      liberacoesPedidas << t.id;
      cb(liberacao);
    };
    // An error set in erroImprimir wins over impressao, and the attempt is recorded in both cases.
    p.imprimir = [this](const std::optional<QString>&, const PagamentoTransacaoModel& t) {
      impressos << t.id;
      if (erroImprimir) throw std::runtime_error(erroImprimir->toStdString());
      return impressao;
    };
    p.operador = [] { return QStringLiteral("Ana Caixa"); };
    // The dialog gets the fixture's own tracking and clock, so a test can emit a signal or advance
    // the time under an open dialog. Both outlive it, as TearDown deletes the dialogs before the
    // members go.
    p.acompanhamento = &acomp;
    p.relogio = &relogio;
    // One millisecond between steps keeps the charge's staged progress from slowing the tests.
    p.pausaEtapaMs = 1;
    p.fecharAposAprovacaoMs = fecharMs;
    return p;
  }

  // Opens a dialog for 4590 cents and returns once its loading has ended. Each return to the
  // caller is appended to retornos, an empty one included, so the size of that list counts the
  // closings.
  PagamentoIntegradoDialog* abrir(const QString& tipo = "CREDITO", const QString& titulo = "Cartão de Crédito") {
    PagamentoIntegradoDialog::Entrada e{titulo, tipo, 4590, QStringLiteral("caixa-1"), QStringLiteral("venda-1")};
    auto* d = new PagamentoIntegradoDialog(
        &host_, e, [this](std::optional<PagamentoTransacaoModel> t) { retornos << t; }, portas());
    d->openOver();
    // The machines come from a worker; without this wait terminal() and the buttons would be
    // checked before the choice is made.
    QTRY_VERIFY(!d->carregando());
    QCoreApplication::processEvents();
    return d;
  }

  // Visibility is taken relative to the given root, so labels on the dialog's hidden parts are
  // left out.
  static QStringList textos(QWidget* raiz) {
    QStringList r;
    for (auto* l : raiz->findChildren<QLabel*>())
      if (l->isVisibleTo(raiz)) r << l->text();
    return r;
  }
  // Finds a value by the "rotulo" property of its label. The marker for a missing row keeps it
  // apart from a row that is present and shows "-".
  static QString info(QWidget* d, const QString& rotulo) {
    for (auto* l : d->findChildren<QLabel*>("infoValor"))
      if (l->isVisibleTo(d) && l->property("rotulo").toString() == rotulo) return l->text();
    return QStringLiteral("<ausente>");
  }
  // Returns the first visible button of that name, and null when it is hidden or absent, which
  // tests use to show that an action is not offered.
  static AppButton* botao(QWidget* d, const QString& nome) {
    for (auto* b : d->findChildren<AppButton*>(nome))
      if (b->isVisibleTo(d)) return b;
    return nullptr;
  }
  // Labels of every open window: the toasts and alerts are their own.
  static bool naTela(const QString& trecho) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text().contains(trecho)) return true;
    return false;
  }
  // Looks among the top-level windows first and then among all widgets, since a dialog opened over
  // another may be its child. A closed dialog is skipped, so the result is null once it has gone
  // from the screen.
  static QDialog* dialogo(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == nome) return d;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == nome) return d;
    return nullptr;
  }
  // The first wait lets an alert still on its way appear before it is looked for; the second lets
  // its closing settle.
  static void fecharAlerta() {
    QTest::qWait(20);
    fecharAlertaCartao();
    QTest::qWait(20);
  }
  // Waits a little longer than the button's guard time so that the click counts. A null button
  // fails the assertion and leaves this helper only: the calling test goes on.
  static void tocar(AppButton* b) {
    ASSERT_NE(b, nullptr);
    QTest::qWait(AppButton::kGuardMs + 10);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }

  AppliedTheme theme_;
  QWidget host_;
  // Time moves only when a test advances it, which makes elapsed times exact.
  ManualClock relogio{QDateTime(QDate(2026, 12, 17), QTime(15, 0), QTimeZone::utc())};
  // Declared after the clock because it takes its address: it is built later and destroyed first.
  PagamentoAcompanhamentoService acomp{nullptr, &relogio};
  // Both machines belong to one provider, so by default the dialog takes the first without asking.
  QList<PagamentoTerminalModel> terminais{maquininhaPi("m1", PvPi::STONE), maquininhaPi("m2", PvPi::STONE)};
  std::optional<PagamentoTerminalModel> resolvido;
  QList<PagamentoTransacaoModel> respostas;
  std::optional<QString> erroCobranca;
  std::optional<PagamentoTransacaoModel> aberta;
  bool aceitaCancelar = false;
  StPi verificada = StPi::PROCESSING;
  ResultadoImpressaoRaw impressao;
  std::optional<QString> erroImprimir;
  // Short enough for an approved dialog to close by itself within the waits; tests that look at
  // the approved screen use a longer delay.
  int fecharMs = 30;
  QStringList cobrancas, canceladas, seguidas, conciliacoes, impressos, autorizadores, liberacoesPedidas;
  std::optional<QString> liberacao = QString();  // empty id: the operator's own right
  QList<std::optional<PagamentoTransacaoModel>> retornos;
};

TEST_F(PagamentoIntegradoDialogTest, EnterChargesTheMachineAndAnApprovalOnBothStreamsClosesOnce) {
  fecharMs = 1500;  // the approved screen stays long enough to be looked at
  auto* d = abrir();
  ASSERT_EQ(d->fluxo(), FluxoPi::initial);
  ASSERT_TRUE(d->terminal());
  EXPECT_EQ(d->terminal()->id, "m1") << "one provider: the first machine";
  EXPECT_EQ(info(d, "Provedor"), "Stone / Ton");
  EXPECT_EQ(info(d, "Modelo"), "S920");
  // online or offline only: no made-up signal figure anywhere
  for (const QString& t : textos(d)) EXPECT_FALSE(t.contains('%') || t.contains("Sinal")) << t.toStdString();
  EXPECT_TRUE(textos(d).contains("Terminal pronto para uso"));
  saveScreenshot(d->card(), "pagamento_integrado_inicial");

  QTest::keyClick(d, Qt::Key_Return);
  QTRY_COMPARE(cobrancas.size(), 1);
  EXPECT_EQ(cobrancas.first(), "4590|CREDITO|venda-1|m1");
  // the provider's own progress text shows first (step 4 already), then the charge's answer
  QTRY_COMPARE(d->status(), QStringLiteral("Aguardando pagamento na maquininha..."));
  // Step 4 of seven: the three before it are done, it is the current one and three are pending, as
  // the list of states below shows.
  EXPECT_EQ(d->etapa(), 4);
  EXPECT_EQ(d->fluxo(), FluxoPi::processing);
  QTest::keyClick(d, Qt::Key_Return);  // ignored while the charge runs
  QCoreApplication::processEvents();
  EXPECT_EQ(cobrancas.size(), 1);
  EXPECT_FALSE(botao(d, "trocarMaquininha")->isActive()) << "no machine switch while charging";
  QList<QWidget*> etapas = d->findChildren<QWidget*>("etapaCobranca");
  QStringList estados;
  for (QWidget* e : etapas)
    if (e->isVisibleTo(d)) estados << e->property("estado").toString();
  EXPECT_EQ(estados, QStringList({"feito", "feito", "feito", "atual", "pendente", "pendente", "pendente"}));
  saveScreenshot(d->card(), "pagamento_integrado_processando");

  auto aprovada = cobrancaPi("tx-x", StPi::APPROVED);
  aprovada.nsu = QStringLiteral("NSU77");
  aprovada.authorizationCode = QStringLiteral("AUT9");
  // Advanced between the start of the charge and its approval, so the total time has to read
  // exactly 12 seconds.
  relogio.advanceSecs(12);
  // The same approval arrives through both signals. The second must not schedule another closing,
  // or the sale would receive the payment twice.
  emit acomp.pagamentoAprovado(aprovada);
  emit acomp.transacaoAtualizada(aprovada);
  EXPECT_EQ(d->fluxo(), FluxoPi::approved);
  // The charge has no provider transaction id, so the NSU is shown as its code.
  EXPECT_EQ(info(d, "Código da transação"), "NSU77");
  EXPECT_EQ(info(d, "Autorização"), "AUT9");
  EXPECT_EQ(info(d, "Tempo total"), "12 segundos");
  saveScreenshot(d->card(), "pagamento_integrado_aprovado");
  QTRY_COMPARE(retornos.size(), 1);
  // The extra wait gives a second closing the time to show up before the returns are counted.
  QTest::qWait(60);
  ASSERT_EQ(retornos.size(), 1) << "closed once";
  EXPECT_EQ(retornos.first()->status, StPi::APPROVED);
}

TEST_F(PagamentoIntegradoDialogTest, ADeclineShowsWhyAndEnterChargesAgain) {
  struct Caso {
    QString tipo;
    std::optional<QString> erro;
    QString esperado;
  };
  // Without a message from the provider the text depends on the payment type, card or Pix; a
  // message of its own, as in the DEBITO case, is shown unchanged.
  const Caso casos[] = {{"CREDITO", std::nullopt, "A transação foi recusada pelo emissor do cartão."},
                        {"PIX", std::nullopt, "A cobrança Pix foi cancelada ou não foi concluída."},
                        {"DEBITO", QStringLiteral("Saldo insuficiente"), "Saldo insuficiente"}};
  for (const Caso& c : casos) {
    // Cleared for each case because the retry is recognised by a count of two. The returns are
    // kept across cases, so the last one is read further down.
    cobrancas.clear();
    auto recusada = cobrancaPi("tx-r", StPi::DECLINED, c.tipo);
    recusada.errorMessage = c.erro;
    // The decline answers the first Enter, and the second entry is there for the retry.
    respostas = {recusada, cobrancaPi("tx-2", StPi::WAITING_TERMINAL, c.tipo)};
    auto* d = abrir(c.tipo);
    QTest::keyClick(d, Qt::Key_Return);
    QTRY_COMPARE(d->fluxo(), FluxoPi::failed);
    EXPECT_EQ(d->codigoErro(), "403");
    EXPECT_EQ(d->mensagemErro(), c.esperado);
    EXPECT_FALSE(d->conciliacaoNecessaria());
    if (c.tipo == "CREDITO") saveScreenshot(d->card(), "pagamento_integrado_recusado");
    QTest::keyClick(d, Qt::Key_Return);  // definite failure: Enter retries on the same machine
    QTRY_COMPARE(cobrancas.size(), 2);
    // the new attempt's answer is what the wait is for: the step may already read 4 before it
    QTRY_VERIFY(d->transacao() && d->transacao()->id == "tx-2");
    EXPECT_EQ(d->etapa(), 4);
    QTest::keyClick(d, Qt::Key_Escape);  // closed while charging: the pending attempt goes back
    ASSERT_FALSE(retornos.isEmpty());
    EXPECT_EQ(retornos.last()->id, "tx-2");
  }
}

TEST_F(PagamentoIntegradoDialogTest, AHubErrorIsADefiniteFailureWithItsOwnText) {
  // The "Exception: " prefix must not reach the cashier: the expected message is the rest of this
  // text.
  erroCobranca = QStringLiteral("Exception: A integração com Stone / Ton está desativada ou não foi configurada.");
  auto* d = abrir();
  QTest::keyClick(d, Qt::Key_Return);
  QTRY_COMPARE(d->fluxo(), FluxoPi::failed);
  // A thrown error gives 500, where a decline gives 403 and an undetermined outcome 504.
  EXPECT_EQ(d->codigoErro(), "500");
  EXPECT_EQ(d->mensagemErro(), "A integração com Stone / Ton está desativada ou não foi configurada.");
  // Opened first because textos() reads only visible labels. No transaction came back from the
  // charge, so its id reads "local".
  tocar(botao(d, "verDetalhesTecnicos"));
  EXPECT_TRUE(textos(d).join('\n').contains("Raw Code: 500"));
  EXPECT_TRUE(textos(d).join('\n').contains("Transação ID: local"));
}

TEST_F(PagamentoIntegradoDialogTest, AnUndeterminedOutcomeNeverChargesTwiceAndIsReconciledUnderAudit) {
  respostas = {cobrancaPi("tx-u", StPi::UNKNOWN)};
  auto* d = abrir();
  QTest::keyClick(d, Qt::Key_Return);
  QTRY_COMPARE(d->fluxo(), FluxoPi::failed);
  EXPECT_TRUE(d->conciliacaoNecessaria());
  EXPECT_EQ(d->codigoErro(), "504");
  // The retry button is missing as well, so neither the mouse nor Enter can start a second charge.
  EXPECT_EQ(botao(d, "tentarNovamente"), nullptr);
  saveScreenshot(d->card(), "pagamento_integrado_conferencia");
  QTest::keyClick(d, Qt::Key_Return);
  // Leaves time for a wrongly started charge to be recorded before the count is checked.
  QTest::qWait(20);
  EXPECT_EQ(cobrancas.size(), 1) << "a payment that may have gone through is not charged again";

  // the status check still answers pending: nothing changes
  tocar(botao(d, "verificarSituacao"));
  EXPECT_EQ(d->fluxo(), FluxoPi::failed);

  tocar(botao(d, "conciliarManual"));
  QDialog* c = dialogo("conciliacaoManualDialog");
  ASSERT_NE(c, nullptr);
  saveScreenshot(static_cast<AppOverlayDialog*>(c)->card(), "pagamento_integrado_conciliacao_manual");
  // Spaces alone do not count as a justification: the dialog has to stay open with its error and
  // store nothing.
  c->findChild<QPlainTextEdit*>("justificativaConciliacao")->setPlainText("   ");
  AppButton* aprovar = nullptr;
  for (auto* b : c->findChildren<AppButton*>())
    if (b->label() == "Confirmar Aprovação") aprovar = b;
  tocar(aprovar);
  EXPECT_TRUE(c->isVisible());
  EXPECT_EQ(c->findChild<QLabel*>("erroJustificativa")->text(), "Informe a justificativa.");
  // The outer spaces are trimmed before the text is handed over, so "  Comprovante aprovado
  // impresso " is recorded without them.
  c->findChild<QPlainTextEdit*>("justificativaConciliacao")->setPlainText("  Comprovante aprovado impresso ");
  tocar(aprovar);
  ASSERT_EQ(conciliacoes.size(), 1);
  EXPECT_EQ(conciliacoes.first(), "1||Comprovante aprovado impresso|Ana Caixa");
  EXPECT_EQ(d->fluxo(), FluxoPi::approved);
  QTRY_COMPARE(retornos.size(), 1);
  EXPECT_EQ(retornos.first()->status, StPi::APPROVED);
}

// An operator without the right to reconcile waits for a supervisor's release: without it the
// decision is not stored; released, the supervisor goes with it to the service, which checks it.
TEST_F(PagamentoIntegradoDialogTest, AManualReconciliationWithoutTheRightWaitsForASupervisorsRelease) {
  respostas = {cobrancaPi("tx-u", StPi::UNKNOWN)};
  auto* d = abrir();
  QTest::keyClick(d, Qt::Key_Return);
  QTRY_COMPARE(d->fluxo(), FluxoPi::failed);
  // Goes through one whole reconciliation, up to the dialog's disappearance. That last wait
  // matters because the lambda runs twice, and the second run must find the new dialog and not the
  // old one.
  const auto aprovar = [&] {
    tocar(botao(d, "conciliarManual"));
    QDialog* c = dialogo("conciliacaoManualDialog");
    ASSERT_NE(c, nullptr);
    c->findChild<QPlainTextEdit*>("justificativaConciliacao")->setPlainText("Comprovante aprovado impresso");
    AppButton* b = nullptr;
    for (auto* x : c->findChildren<AppButton*>())
      if (x->label() == "Confirmar Aprovação") b = x;
    tocar(b);
    QTRY_VERIFY(dialogo("conciliacaoManualDialog") == nullptr);
  };
  // Refused release: the request is recorded but no decision follows, and the charge stays open
  // for another try.
  liberacao = std::nullopt;
  aprovar();
  EXPECT_EQ(liberacoesPedidas, QStringList{"tx-u"});
  EXPECT_TRUE(conciliacoes.isEmpty());
  EXPECT_EQ(d->fluxo(), FluxoPi::failed);

  // Can be set with the dialog already open, since the port reads it when the release is asked
  // for.
  liberacao = QStringLiteral("sup-1");
  aprovar();
  EXPECT_EQ(autorizadores, QStringList{"sup-1"});
  EXPECT_EQ(d->fluxo(), FluxoPi::approved);
}

TEST_F(PagamentoIntegradoDialogTest, ARefusedCancellationKeepsTheChargeFollowedAndAnAcceptedOneEndsIt) {
  auto* d = abrir();
  QTest::keyClick(d, Qt::Key_Return);
  // the charge's answer in (the provider's progress text alone shows step 4 before it)
  QTRY_COMPARE(d->status(), QStringLiteral("Aguardando pagamento na maquininha..."));
  tocar(botao(d, "cancelarCobranca"));
  QDialog* pergunta = dialogo("confirmarCancelamentoCobranca");
  ASSERT_NE(pergunta, nullptr);
  AppButton* sim = nullptr;
  for (auto* b : pergunta->findChildren<AppButton*>())
    if (b->label() == "Sim, cancelar") sim = b;
  tocar(sim);
  // "tx-x" is the port's fallback answer, as this test queues none.
  EXPECT_EQ(canceladas, QStringList{"tx-x"});
  EXPECT_EQ(d->fluxo(), FluxoPi::processing);
  EXPECT_EQ(seguidas, QStringList{"tx-x"}) << "a refused cancellation leaves a payable charge: it is followed";
  EXPECT_EQ(d->status(), "Não foi possível cancelar no terminal. Verifique a maquininha.");
  QTRY_VERIFY(naTela("Não foi possível cancelar no terminal"));
  // The alert is closed before the next click, as it waits for the operator and would stay over
  // the dialog.
  fecharAlerta();

  aceitaCancelar = true;
  tocar(botao(d, "cancelarCobranca"));
  pergunta = dialogo("confirmarCancelamentoCobranca");
  ASSERT_NE(pergunta, nullptr);
  // The second question has buttons of its own, so the one found before cannot be used again.
  for (auto* b : pergunta->findChildren<AppButton*>())
    if (b->label() == "Sim, cancelar") sim = b;
  tocar(sim);
  EXPECT_EQ(d->fluxo(), FluxoPi::failed);
  EXPECT_EQ(d->codigoErro(), "403");
  EXPECT_EQ(d->mensagemErro(), "Cobrança cancelada.");
  EXPECT_EQ(d->transacao()->status, StPi::CANCELED);
  // Still the single entry left by the refusal: a charge that was cancelled is not followed.
  EXPECT_EQ(seguidas.size(), 1);
}

TEST_F(PagamentoIntegradoDialogTest, CancellingBeforeTheHubAnswersReturnsNothing) {
  auto* d = abrir();
  // Called directly, with no event processing before the cancellation, so the answer of the charge
  // cannot reach the dialog in between and there is no transaction yet.
  d->dispararCobranca();
  EXPECT_EQ(d->fluxo(), FluxoPi::processing);
  d->solicitarCancelamentoComConfirmacao();  // no attempt yet: closes without cancelling
  ASSERT_EQ(retornos.size(), 1);
  EXPECT_FALSE(retornos.first().has_value());
  EXPECT_TRUE(canceladas.isEmpty());
}

TEST_F(PagamentoIntegradoDialogTest, TheSalesOpenAttemptIsResumedInsteadOfAskingForAMachine) {
  struct Caso {
    StPi status;
    FluxoPi fluxo;
    QString codigo;
  };
  // A waiting attempt goes back to the processing screen, an undetermined one to the 504 failure
  // that asks for reconciliation, and an approved one straight to the approval.
  const Caso casos[] = {{StPi::WAITING_TERMINAL, FluxoPi::processing, ""},
                        {StPi::RECONCILIATION_REQUIRED, FluxoPi::failed, "504"},
                        {StPi::APPROVED, FluxoPi::approved, ""}};
  for (const Caso& c : casos) {
    retornos.clear();
    aberta = cobrancaPi("tx-aberta", c.status);
    auto* d = abrir();
    EXPECT_EQ(d->fluxo(), c.fluxo);
    EXPECT_EQ(d->codigoErro(), c.codigo);
    EXPECT_FALSE(d->terminal()) << "no machine is looked up";
    if (c.status == StPi::WAITING_TERMINAL) {
      EXPECT_EQ(d->etapa(), 4);
      EXPECT_EQ(info(d, "Tempo total"), "<ausente>");
      // the tracking finishes it
      emit acomp.transacaoAtualizada(cobrancaPi("tx-aberta", StPi::APPROVED));
      EXPECT_EQ(info(d, "Tempo total"), "-") << "this dialog did not start the charge";
    }
    // Only this case needs a key: the two approved dialogs close by themselves after fecharMs,
    // while a failure stays until the operator leaves it.
    if (c.status == StPi::RECONCILIATION_REQUIRED) QTest::keyClick(d, Qt::Key_Escape);
    QTRY_COMPARE(retornos.size(), 1);
    EXPECT_EQ(retornos.first()->id, "tx-aberta");
  }
  // Across all three cases, resuming must never send a new charge.
  EXPECT_TRUE(cobrancas.isEmpty());
}

TEST_F(PagamentoIntegradoDialogTest, OfflineMachinesAndMachinesOfTwoProviders) {
  terminais = {maquininhaPi("m1", PvPi::STONE, "OFFLINE"), maquininhaPi("m2", PvPi::MERCADO_PAGO)};
  auto* d = abrir();
  EXPECT_FALSE(d->terminal()) << "two providers and none resolved: none chosen";
  EXPECT_TRUE(textos(d).contains("Selecione a maquininha desejada para processar esta cobrança:"));
  // A copy of the offline m1: the choice is now settled although there are two providers, and
  // changing its status later does not touch the list of machines.
  resolvido = terminais.first();
  auto* d2 = abrir();
  ASSERT_TRUE(d2->terminal());
  EXPECT_FALSE(botao(d2, "enviarCobranca")->isActive());
  EXPECT_TRUE(textos(d2).contains("Terminal offline"));
  QTest::keyClick(d2, Qt::Key_Return);
  // The key must have no effect, so the test gives a charge the time to appear before checking
  // that there is none.
  QTest::qWait(20);
  EXPECT_TRUE(cobrancas.isEmpty());
  // "ATIVO" counts as online
  resolvido->statusConexao = QStringLiteral("ATIVO");
  auto* d3 = abrir();
  EXPECT_TRUE(botao(d3, "enviarCobranca")->isActive());
}

TEST_F(PagamentoIntegradoDialogTest, EnterDuringLoadingSendsOnceAMachineIsChosen) {
  // Built by hand because abrir() returns only after loading, and this key has to arrive before
  // that. The sale is left out, hence the "-" in the recorded charge.
  PagamentoIntegradoDialog::Entrada e{"Cartão de Débito", "DEBITO", 4590, QStringLiteral("caixa-1"), std::nullopt};
  auto* d = new PagamentoIntegradoDialog(
      &host_, e, [this](std::optional<PagamentoTransacaoModel> t) { retornos << t; }, portas());
  d->openOver();
  ASSERT_TRUE(d->carregando());
  QTest::keyClick(d, Qt::Key_Return);
  QTRY_COMPARE(cobrancas.size(), 1);
  EXPECT_EQ(cobrancas.first(), "4590|DEBITO|-|m1");
}

TEST_F(PagamentoIntegradoDialogTest, PrintingTheReceiptReportsWhatThePrinterDid) {
  struct Caso {
    ResultadoImpressaoRaw::Situacao situacao;
    QString texto;
    std::optional<QString> excecao;  // the print itself threw
  };
  // The second case reports a finished print but also throws: the exception comes first, so its
  // text is the one shown and the success message must not appear.
  const Caso casos[] = {
      {ResultadoImpressaoRaw::Situacao::falhou, "O comprovante do pagamento não foi impresso: Impressora offline", {}},
      {ResultadoImpressaoRaw::Situacao::concluido, "O comprovante do pagamento não foi impresso: porta USB fechada",
       QStringLiteral("porta USB fechada")},
      {ResultadoImpressaoRaw::Situacao::concluido, "Comprovante enviado para a impressora.", {}}};
  for (const Caso& c : casos) {
    retornos.clear();
    impressos.clear();
    impressao.situacao = c.situacao;
    impressao.mensagem = c.situacao == ResultadoImpressaoRaw::Situacao::falhou ? "Impressora offline" : "";
    erroImprimir = c.excecao;
    respostas = {cobrancaPi("tx-p", StPi::APPROVED)};
    PagamentoIntegradoDialog::Entrada e{"Cartão de Crédito", "CREDITO", 4590, QStringLiteral("caixa-1"),
                                        QStringLiteral("venda-1")};
    auto p = portas();
    // A minute keeps the approved dialog from closing by itself while the receipt is printed and
    // its message read.
    p.fecharAposAprovacaoMs = 60000;
    auto* d = new PagamentoIntegradoDialog(
        &host_, e, [this](std::optional<PagamentoTransacaoModel> t) { retornos << t; }, p);
    d->openOver();
    QTRY_VERIFY(!d->carregando());
    QTest::keyClick(d, Qt::Key_Return);
    QTRY_COMPARE(d->fluxo(), FluxoPi::approved);
    tocar(botao(d, "imprimirComprovante"));
    QTRY_COMPARE(impressos.size(), 1);
    QTRY_VERIFY(naTela(c.texto)) << c.texto.toStdString();
    if (c.situacao == ResultadoImpressaoRaw::Situacao::falhou || c.excecao) {
      EXPECT_FALSE(naTela("Comprovante enviado para a impressora."));
    }
    fecharAlerta();
    // Closes the approved screen at once, and the approval must be returned exactly once.
    QTest::keyClick(d, Qt::Key_Return);  // "Concluir"
    ASSERT_EQ(retornos.size(), 1);
    EXPECT_EQ(retornos.first()->id, "tx-p");
  }
}

TEST(PagamentoIntegradoFormatosTest, TerminalAndTimeTexts) {
  const QDateTime agora(QDate(2026, 12, 17), QTime(15, 0), QTimeZone::utc());
  PagamentoTerminalModel t(QStringLiteral("e"), PvPi::STONE, QStringLiteral("X"));
  struct Caso {
    QString status;
    std::optional<qint64> minutosAtras;
    QString esperado;
  };
  // An offline machine shows no time even with a check 5 minutes old, and an online one never
  // checked shows "-". Below an hour the text counts minutes; from there it counts whole hours, so
  // 150 minutes read as 2.
  const Caso casos[] = {{"OFFLINE", 5, "Sem conexão"},
                        {"ONLINE", std::nullopt, "-"},
                        {"ONLINE", 0, "Poucos segundos"},
                        {"ATIVO", 59, "59 minutos"},
                        {"ONLINE", 150, "2 horas"}};
  for (const Caso& c : casos) {
    t.statusConexao = c.status;
    t.ultimaVerificacao = c.minutosAtras ? std::optional(agora.addSecs(-*c.minutosAtras * 60)) : std::nullopt;
    EXPECT_EQ(PagamentoIntegradoDialog::formatarTempoConexao(t, agora), c.esperado) << c.esperado.toStdString();
  }
  PagamentoTransacaoModel x;
  x.id = QStringLiteral("0190abcd-1234-7000-8000-000000000000");
  // With neither a provider id nor an NSU, the code is the first 12 characters of the local id.
  // The checks that follow add an NSU, which replaces it, and then a provider transaction id,
  // which comes before both.
  EXPECT_EQ(PagamentoIntegradoDialog::codigoTransacao(x), "0190abcd-123");
  x.nsu = QStringLiteral("N1");
  EXPECT_EQ(PagamentoIntegradoDialog::codigoTransacao(x), "N1");
  x.providerTransactionId = QStringLiteral("PT");
  EXPECT_EQ(PagamentoIntegradoDialog::codigoTransacao(x), "PT");
  EXPECT_EQ(PagamentoIntegradoDialog::formatarHora(QDateTime(QDate(2026, 1, 2), QTime(7, 5, 9))), "07:05:09");
}

}  // namespace
