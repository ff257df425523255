// The sale cancellation dialog and the origin banner's sale dialog: the plan shown, the
// reason rules, who may cancel alone, the live run and its result, and the way back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/audit/operation_policy_violation.h"
#include "core/utils/currency_formatter.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "screenshot.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/origin/origin_reference_banner.h"

namespace {

using St = StatusEtapaCancelamentoVenda;

VendaModel vendaDeTeste() {
  VendaModel v;
  v.id = QStringLiteral("venda-1");
  v.numeroVenda = QStringLiteral("000123");
  v.totalCentavos = 4500;
  VendaItemModel a;
  a.descricaoProduto = QStringLiteral("Café Torrado 500g");
  a.quantidade = 2;
  a.precoUnitarioCentavos = 1000;
  a.totalCentavos = 2000;
  VendaItemModel b;
  b.descricaoProduto = QStringLiteral("Açúcar 1kg");
  b.quantidade = 1;
  b.precoUnitarioCentavos = 2500;
  b.totalCentavos = 2500;
  v.itens = {a, b};
  return v;
}

// Builds an approved attempt; a test that needs another state changes the status afterwards.
PagamentoTransacaoModel cartao(const QString& id, PaymentProviderType p, const QString& tipo, qint64 valor) {
  PagamentoTransacaoModel t;
  t.id = id;
  t.provider = p;
  t.paymentMethodTipo = tipo;
  t.amountCents = valor;
  t.status = PaymentTransactionStatus::APPROVED;
  return t;
}

// A sale paid by two card transactions and cash, with an authorised NFC-e.
CancellationPlan planoDeTeste(const VendaModel& v) {
  // Cash 1500 plus cards of 2000 and 1000 make 4500, the sale's total.
  VendaPagamentoModel dinheiro;
  dinheiro.formaPagamentoNome = QStringLiteral("Dinheiro");
  dinheiro.valorCentavos = 1500;
  FiscalDocumentoModel doc;
  doc.id = QStringLiteral("doc-1");
  doc.statusFiscal = StatusDocumentoFiscal::autorizado;
  doc.chaveAcesso = QStringLiteral("35260112345678000190650010000001231000001237");
  // The orchestrator gets empty dependencies because the plan is built from the objects passed in.
  CancellationOrchestrator::Dependencias d;
  return CancellationOrchestrator(d).construirPlanoComObjetos(
      {}, doc, {dinheiro},
      {cartao("t1", PaymentProviderType::STONE, "CREDITO", 2000),
       cartao("t2", PaymentProviderType::MERCADO_PAGO, "DEBITO", 1000)},
      v);
}

// Returns the texts in the order the labels are found, which the tests compare too. An empty list
// means that no such label exists.
QStringList textos(QWidget* w, const QString& nome) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>(nome)) out << l->text();
  return out;
}

// A notice with that text: a passing card, or an alert (warnings and errors), which is closed
// so that it does not hold the windows under it.
bool haToast(const QString& texto) {
  // Notices can be top-level windows of their own or live inside one, so every top-level widget is
  // searched. Part of the text is enough to match.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QLabel* l : top->findChildren<QLabel*>(QStringLiteral("toastMessage")))
      if (l->text().contains(texto)) return true;
    // An alert already closed may still wait for its deletion; the visibility test keeps it from
    // being found again.
    if (top->objectName() == QStringLiteral("appAlert") && top->isVisible())
      for (QLabel* l : top->findChildren<QLabel*>(QStringLiteral("alertMessage")))
        if (l->text().contains(texto)) {
          // Accepting uses the alert up: asking again for the same text finds it no more, unlike a
          // passing card.
          static_cast<QDialog*>(top)->accept();
          return true;
        }
  }
  return false;
}

class CancelamentoDialogTest : public ::testing::Test {
 protected:
  // The sale comes before the plan, which is built from it. The user gets a name only here, after
  // logado was copied from the blank one, so a test that checks the operator's name assigns logado
  // again.
  void SetUp() override {
    host.resize(1100, 800);
    host.show();
    venda = vendaDeTeste();
    plano = planoDeTeste(venda);
    usuario.id = QStringLiteral("u1");
    usuario.nome = QStringLiteral("Olga");
    usuario.cargo = QStringLiteral("Operador");
  }

  // Stand-ins that record what the dialog asked; the run delivers the events a finished
  // run of the plan would, ending in `final`.
  CancelamentoVendaDialogDeps deps() {
    CancelamentoVendaDialogDeps d;
    // Any text in erroPlano makes the load fail with that message; an empty one lets the plan
    // through.
    d.montarPlano = [this](const QString&, bool) {
      if (!erroPlano.isEmpty()) throw AppException(erroPlano);
      return plano;
    };
    // Runs outside the interface thread: a held step sleeps here while the test goes on reading
    // the dialog. It therefore touches no widget and reports through the listener alone.
    d.executar = [this](const PedidoCancelamentoVenda& p, const CancellationOrchestrator::Ouvinte& ouvinte) {
      // Recorded before anything else, so a blocked run counts as a request too.
      pedidos << p;
      CancelamentoVendaModel r(QStringLiteral("c1"), QStringLiteral("emp"), p.plano.venda.id,
                               StatusCancelamentoVenda::PROCESSING, p.reasonCode, p.reasonDescription, p.operador.nome,
                               p.supervisor ? std::optional(p.supervisor->nome) : std::nullopt,
                               QDateTime::currentDateTimeUtc());
      // The steps are copied and given the run's id, leaving the plan's own untouched for the next
      // opening.
      for (const auto& e : p.plano.etapas) r.steps << e.copyWith({.cancellationId = r.id});
      QList<CancellationLogEntry> logs{
          {QDateTime::currentDateTime(), QStringLiteral("Cancelamento iniciado"), false, false}};
      // A blocked run reports FAILED with the end flag set and then throws, before any step has
      // started.
      if (bloqueado) {
        logs << CancellationLogEntry{QDateTime::currentDateTime(), QStringLiteral("CANCELAMENTO BLOQUEADO: x"), true,
                                     false};
        ouvinte({r.copyWith({.status = StatusCancelamentoVenda::FAILED}), std::nullopt, logs, true});
        throw OperationPolicyViolationException(QStringLiteral("Cancelamento bloqueado"));
      }
      // The first event names no current step; it only tells the dialog that the run has begun.
      ouvinte({r, std::nullopt, logs, false});
      // Each step gives two events, one when it starts and one when it ends. A plan with 4 steps
      // gives 8, between the opening event and the closing one.
      for (int i = 0; i < r.steps.size(); ++i) {
        r.steps[i] = r.steps[i].copyWith({.status = St::RUNNING});
        ouvinte({r, r.steps[i], logs, false});
        // The hold comes after the RUNNING event, so the dialog already shows the step as in
        // progress. With pausa at -1 no index matches and nothing is held.
        if (i == pausa)
          while (!liberar) QThread::msleep(10);
        // A step with no outcome set by the test ends in SUCCESS with no message.
        const auto desfecho = desfechos.value(i, QPair<St, QString>(St::SUCCESS, QString()));
        r.steps[i] = r.steps[i].copyWith({.status = desfecho.first});
        if (!desfecho.second.isEmpty()) r.steps[i].errorMessage = desfecho.second;
        logs << CancellationLogEntry{QDateTime::currentDateTime(), QStringLiteral("✓ ") + r.steps[i].description, false,
                                     true};
        ouvinte({r, r.steps[i], logs, false});
      }
      // The final status is the one the test chose, not one worked out from the steps, so a test
      // must set outcomes that go with it.
      r = r.copyWith({.status = final, .finishedAt = QDateTime::currentDateTime()});
      ouvinte({r, std::nullopt, logs, true});
      return r;
    };
    d.usuarioAtual = [this] { return logado; };
    d.temPermissaoAcao = [this](const QString&, const QString& acao) { return permissoes.contains(acao); };
    d.recusaDoPlano = [this](const CancellationPlan&) { return recusaDoPlano; };
    // Joins message, title and required right into one string, so that a single comparison covers
    // all three. The answer comes at once; an empty supervisor stands for a refusal.
    d.pedirSupervisor = [this](QWidget*, const QString& mensagem, const QString& titulo, const QString& acao,
                               std::function<void(std::optional<UsuarioDoTerminal>)> done) {
      pedidosSupervisor << (mensagem + QLatin1Char('|') + titulo + QLatin1Char('|') + acao);
      done(supervisor);
    };
    d.caixaAbertoId = [] { return std::optional<QString>(QStringLiteral("caixa-1")); };
    d.imprimirComprovante = [this](const CancelamentoVendaModel&, const VendaModel&) {
      ++impressoes;
      return true;
    };
    d.recarregar = [this] { ++recargas; };
    return d;
  }

  // Waits for the loading to end, whether it worked or not. Without a callback of its own, a test
  // finds each closing answer in resultados.
  QPointer<ModalCancelamentoVendaDialog> abrir(std::function<void(bool)> fim = {}) {
    if (!fim) fim = [this](bool r) { resultados << r; };
    QPointer<ModalCancelamentoVendaDialog> d = ModalCancelamentoVendaDialog::abrir(&host, venda, fim, deps());
    QTRY_VERIFY(!d->carregando());
    return d;
  }

  QWidget host;
  AppliedTheme tema;
  VendaModel venda;
  CancellationPlan plano;
  QString erroPlano;
  bool bloqueado = false;
  int pausa = -1;
  // Written by the test and read by the run's thread, hence atomic.
  std::atomic<bool> liberar{false};
  StatusCancelamentoVenda final = StatusCancelamentoVenda::COMPLETED;
  QMap<int, QPair<St, QString>> desfechos;  // by step index: how it ends, and what it saw
  UsuarioDoTerminal usuario;
  // Copied while usuario is still blank: somebody is logged in by default, but without id or name.
  std::optional<UsuarioDoTerminal> logado = usuario;
  QStringList permissoes{QStringLiteral("cancelar_venda")};
  std::optional<UsuarioDoTerminal> supervisor;
  // The reason the plan would be refused despite the right; empty when there is none.
  std::optional<QString> recusaDoPlano;
  QList<PedidoCancelamentoVenda> pedidos;
  QStringList pedidosSupervisor;
  // One entry per closing answer: true from the way back to the counter, false from a plain close.
  QList<bool> resultados;
  int impressoes = 0;
  int recargas = 0;
};

// The full path with nothing changed: plan shown, run confirmed, receipt printed, back to the
// counter. The operator holds the right, so no supervisor is asked.
TEST_F(CancelamentoDialogTest, ShowsThePlanRunsItAndGoesBackToTheCounter) {
  // Taken again now that SetUp has filled in the name, which the request is checked for below.
  logado = usuario;
  auto d = abrir();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->findChild<QLabel*>("cancelamentoTitulo")->text(), QStringLiteral("Cancelar Venda #000123"));
  // both transactions and the drawer's cash before any step runs
  const QStringList linhas = textos(d, QStringLiteral("cancelamentoLinhaPagamento"));
  // The total comes first, then the cash, then the cards in the plan's order.
  EXPECT_EQ(linhas, (QStringList{"Total da Venda", "Dinheiro (Saída de Caixa)", "Stone / Ton (CREDITO)",
                                 "Mercado Pago (DEBITO)"}));
  // The 2 counts the sale's lines, not its units: 2 of one product and 1 of the other would be 3.
  EXPECT_EQ(d->findChild<QLabel*>("cancelamentoInfoItens")->text(),
            QStringLiteral("2 produto(s) serão devolvidos ao estoque local automaticamente."));
  saveScreenshot(d, QStringLiteral("cancelamento_venda_confirmacao"));

  QTest::mouseClick(d->findChild<AppButton*>("cancelamentoConfirmar"), Qt::LeftButton);
  QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
  ASSERT_EQ(pedidos.size(), 1);
  // No reason was picked, so the one selected at the start goes out, as code and as description.
  EXPECT_EQ(pedidos[0].reasonCode, QStringLiteral("Venda lançada incorretamente"));
  EXPECT_EQ(pedidos[0].reasonDescription, QStringLiteral("Venda lançada incorretamente"));
  EXPECT_EQ(pedidos[0].caixaAbertoId, QStringLiteral("caixa-1"));
  EXPECT_EQ(pedidos[0].operador.nome, QStringLiteral("Olga"));
  EXPECT_FALSE(pedidos[0].supervisor.has_value());
  EXPECT_TRUE(pedidosSupervisor.isEmpty());
  EXPECT_EQ(d->findChild<QLabel*>("cancelamentoResultadoTitulo")->text(),
            QStringLiteral("Venda #000123 cancelada com sucesso!"));
  // The close button is there again once the run has ended; the progress view has none.
  EXPECT_EQ(d->findChild<QToolButton*>("cancelamentoFechar") != nullptr, true);
  saveScreenshot(d, QStringLiteral("cancelamento_venda_resultado"));

  QTest::mouseClick(d->findChild<AppButton*>("cancelamentoImprimir"), Qt::LeftButton);
  QTRY_COMPARE(impressoes, 1);
  QTRY_VERIFY(haToast(QStringLiteral("Comprovante de cancelamento enviado para impressão.")));
  // Waits out the button's guard time, with a small margin, so that the next click is taken.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(d->findChild<AppButton*>("cancelamentoVoltarPdv"), Qt::LeftButton);
  QTRY_VERIFY(!d);
  // Going back to the counter answers true and reloads once; the plain close tested further down
  // does neither.
  EXPECT_EQ(resultados, (QList<bool>{true}));
  EXPECT_EQ(recargas, 1);
}

// Only the attempts the run refunds are listed as money back; a charge still open at its
// machine is listed apart, to be cancelled; declined, cancelled and refunded ones not at all.
TEST_F(CancelamentoDialogTest, RefundsAreListedApartFromChargesToCancel) {
  // One approved attempt stands beside a declined, a cancelled and a waiting one, all with
  // different amounts, so that each line can be traced to its attempt.
  PagamentoTransacaoModel recusada = cartao("t3", PaymentProviderType::STONE, "DEBITO", 700);
  recusada.status = PaymentTransactionStatus::DECLINED;
  PagamentoTransacaoModel cancelada = cartao("t4", PaymentProviderType::STONE, "PIX", 800);
  cancelada.status = PaymentTransactionStatus::CANCELED;
  PagamentoTransacaoModel aberta = cartao("t5", PaymentProviderType::INFINITE_PAY, "CREDITO", 900);
  aberta.status = PaymentTransactionStatus::WAITING_TERMINAL;
  VendaPagamentoModel dinheiro;
  dinheiro.formaPagamentoNome = QStringLiteral("Dinheiro");
  dinheiro.valorCentavos = 1500;
  plano = CancellationOrchestrator(CancellationOrchestrator::Dependencias{})
              .construirPlanoComObjetos(
                  {}, std::nullopt, {dinheiro},
                  {cartao("t1", PaymentProviderType::STONE, "CREDITO", 2000), recusada, cancelada, aberta}, venda);
  auto d = abrir();
  ASSERT_TRUE(d);
  // Of the four attempts only the approved 2000 is money back. The open 900 goes to the list
  // checked next, and the 700 and 800 appear nowhere.
  EXPECT_EQ(textos(d, QStringLiteral("cancelamentoLinhaPagamento")),
            (QStringList{"Total da Venda", "Dinheiro (Saída de Caixa)", "Stone / Ton (CREDITO)"}));
  EXPECT_EQ(textos(d, QStringLiteral("cancelamentoLinhaCobranca")), (QStringList{"InfinitePay (CREDITO)"}));
  EXPECT_EQ(textos(d, QStringLiteral("cancelamentoTituloCobrancas")).size(), 1);
  d->fechar();
  QTRY_VERIFY(!d);
}

// A run that did not end in full says so, in words, whatever its status: never "cancelled" or
// "concluded", never the status's code; a refund with no answer names the steps it held back.
TEST_F(CancelamentoDialogTest, ARunNotCompletedIsNeverShownAsConcluded) {
  // The positions are searched for, so the test does not depend on the plan's order. -1 means not
  // found, and the asserts below stop the test in that case.
  int estorno = -1, estoque = -1;
  for (int i = 0; i < plano.etapas.size(); ++i) {
    // Keeps the first refund only; the plan has one for each card.
    if (estorno < 0 && plano.etapas[i].type == TipoEtapaCancelamentoVenda::PAYMENT_REFUND) estorno = i;
    if (plano.etapas[i].type == TipoEtapaCancelamentoVenda::STOCK_REVERSAL) estoque = i;
  }
  ASSERT_GE(estorno, 0);
  ASSERT_GE(estoque, 0);
  const struct {
    StatusCancelamentoVenda status;
    const char* titulo;
  } casos[] = {
      {StatusCancelamentoVenda::RECONCILIATION_REQUIRED, "Cancelamento pendente: estorno não confirmado"},
      {StatusCancelamentoVenda::PARTIALLY_REVERSED, "Cancelamento incompleto"},
      {StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION, "Cancelamento com pendência fiscal"},
  };
  for (const auto& c : casos) {
    final = c.status;
    // Cleared so that the next case does not inherit the timeout and the skipped step.
    desfechos.clear();
    if (c.status == StatusCancelamentoVenda::RECONCILIATION_REQUIRED) {
      // The refund had no answer and the stock step was held back because of it; the result must
      // list both with these messages.
      desfechos[estorno] = {St::TIMEOUT_UNKNOWN, QStringLiteral("Timeout na solicitação de estorno Stone.")};
      desfechos[estoque] = {St::SKIPPED, QStringLiteral("Aguardando confirmação financeira.")};
    }
    auto d = abrir();
    d->confirmar();
    // This stage only means that the run is over; whether the sale was cancelled is told by the
    // texts.
    QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
    const QString titulo = d->findChild<QLabel*>("cancelamentoResultadoTitulo")->text();
    const QString texto = d->findChild<QLabel*>("cancelamentoResultadoTexto")->text();
    EXPECT_EQ(titulo, QString::fromUtf8(c.titulo));
    // Title and text are both checked, since a reassuring word in either would mislead the
    // operator.
    for (const QString& t : {titulo, texto}) {
      EXPECT_FALSE(t.contains(CancelamentoVendaTexto::nome(c.status))) << t.toStdString();
      EXPECT_FALSE(t.contains(QStringLiteral("concluído"))) << t.toStdString();
      EXPECT_FALSE(t.contains(QStringLiteral("com sucesso"))) << t.toStdString();
    }
    if (c.status == StatusCancelamentoVenda::RECONCILIATION_REQUIRED) {
      EXPECT_TRUE(texto.contains(QStringLiteral("Reconciliar / Retentar"))) << texto.toStdString();
      saveScreenshot(d, QStringLiteral("cancelamento_venda_estorno_incerto"));
      // Only the two steps that did not succeed are listed, each as its description, a colon and
      // what it saw.
      EXPECT_EQ(textos(d, QStringLiteral("cancelamentoResultadoEtapa")),
                (QStringList{plano.etapas[estorno].description + ": Timeout na solicitação de estorno Stone.",
                             plano.etapas[estoque].description + ": Aguardando confirmação financeira."}));
    }
    d->fechar();
    QTRY_VERIFY(!d);
  }
}

TEST_F(CancelamentoDialogTest, TheProgressViewFollowsTheRun) {
  pausa = 1;  // held while the first refund runs
  auto d = abrir();
  d->confirmar();
  // The label may first show the step before, so its text is waited for and not just its presence.
  QTRY_VERIFY(d->findChild<QLabel*>("cancelamentoEtapaAtual") != nullptr &&
              d->findChild<QLabel*>("cancelamentoEtapaAtual")->text().contains(QStringLiteral("Estorno")));
  EXPECT_EQ(d->etapa(), ModalCancelamentoEtapa::executando);
  EXPECT_EQ(d->findChild<QLabel*>("cancelamentoEtapaAtual")->text(),
            QStringLiteral("Executando: Estorno de Pagamento (Em execução)"));
  // Every step of the plan has its row from the start, including those not yet run.
  EXPECT_EQ(textos(d, QStringLiteral("cancelamentoEtapa")).size(), plano.etapas.size());
  EXPECT_TRUE(textos(d, QStringLiteral("cancelamentoLinhaLog")).contains(QStringLiteral("Cancelamento iniciado")));
  EXPECT_NE(d->findChild<QLabel*>("cancelamentoProcessando"), nullptr);
  // neither closing nor confirming again while it runs
  EXPECT_EQ(d->findChild<QToolButton*>("cancelamentoFechar"), nullptr);
  EXPECT_EQ(d->findChild<AppButton*>("cancelamentoConfirmar"), nullptr);
  // Both calls must be ignored during the run: the dialog stays, and a single request is counted
  // at the end.
  d->fechar();
  d->confirmar();
  EXPECT_TRUE(d);
  saveScreenshot(d, QStringLiteral("cancelamento_venda_progresso"));
  // Lets the run's thread go on; until this is set it keeps sleeping in its loop.
  liberar = true;
  QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
  EXPECT_EQ(pedidos.size(), 1);
  d->fechar();
}

// Covers the free description, its removal when a listed reason is chosen, and the answer given by
// a plain close.
TEST_F(CancelamentoDialogTest, TheReasonRules) {
  auto d = abrir();
  d->escolherMotivo(QStringLiteral("Outro"));
  auto* area = d->findChild<AppTextArea*>("cancelamentoDescricao");
  ASSERT_NE(area, nullptr);
  // Blanks alone count as no description, so confirming is refused and the dialog stays where it
  // was.
  QTest::keyClicks(area->input(), QStringLiteral("   "));
  d->confirmar();
  EXPECT_TRUE(pedidos.isEmpty());
  EXPECT_EQ(d->etapa(), ModalCancelamentoEtapa::confirmacao);
  QTRY_VERIFY(haToast(QStringLiteral("Por favor, descreva o motivo do cancelamento.")));

  // typed, then another reason chosen: that reason is both code and description
  QTest::keyClicks(d->findChild<AppTextArea*>("cancelamentoDescricao")->input(), QStringLiteral("Produto errado"));
  QComboBox* combo = d->findChild<AppDropdown*>("cancelamentoMotivo")->combo();
  combo->setCurrentIndex(1);
  // Changing the index from code does not emit activated, so the test sends it as a user's choice
  // would.
  emit combo->activated(1);
  // The description field leaves with the reason that needed it, and the text typed there must not
  // reach the request.
  QTRY_VERIFY(!d->findChild<AppTextArea*>("cancelamentoDescricao"));
  d->confirmar();
  QTRY_COMPARE(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].reasonCode, QStringLiteral("Cliente desistiu"));
  EXPECT_EQ(pedidos[0].reasonDescription, QStringLiteral("Cliente desistiu"));
  QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
  // after a finished run "Fechar" answers false: the caller reloads nothing
  QTest::mouseClick(d->findChild<QToolButton*>("cancelamentoFechar"), Qt::LeftButton);
  QTRY_VERIFY(!d);
  // The sale was cancelled, yet a plain close still answers false; only the way back to the
  // counter answers true.
  EXPECT_EQ(resultados, (QList<bool>{false}));
  EXPECT_EQ(recargas, 0);
}

// A reason picked by the keyboard stays picked: the drop-down opened again shows it, the field
// keeps the focus for the next key, and the run receives the last one picked.
TEST_F(CancelamentoDialogTest, TheReasonPickedStaysWhenTheDropDownIsOpenedAgain) {
  auto d = abrir();
  // Searches again at each call, because the dialog rebuilds its body and a replaced drop-down may
  // still exist, hidden, for a moment. A pointer kept from before could be that one.
  const auto combo = [&] {
    QComboBox* c = nullptr;
    for (AppDropdown* a : d->findChildren<AppDropdown*>("cancelamentoMotivo"))
      if (a->isVisibleTo(d)) c = a->combo();
    return c;
  };
  // the body the plan's arrival rebuilt is shown on the next turn of the loop
  QTRY_VERIFY(combo() != nullptr);
  // Key focus needs an active window; without it the focus checks below could fail for no fault of
  // the dialog.
  d->activateWindow();
  (void)QTest::qWaitForWindowActive(d);
  ASSERT_NE(combo(), nullptr);
  combo()->setFocus(Qt::TabFocusReason);
  // One step down from the first reason, index 0, to "Cliente desistiu" at index 1.
  QTest::keyClick(combo(), Qt::Key_Down);
  // Gives the event loop time for a rebuild after the choice, so the checks see the drop-down that
  // stays.
  QTest::qWait(50);
  ASSERT_NE(combo(), nullptr);
  EXPECT_EQ(combo()->currentText(), QStringLiteral("Cliente desistiu"));
  combo()->showPopup();
  QTest::qWait(50);
  // The open list must stand on the chosen row 1 and not fall back to row 0.
  EXPECT_EQ(combo()->view()->currentIndex().row(), 1);
  combo()->hidePopup();
  QTest::qWait(50);
  EXPECT_EQ(combo()->currentText(), QStringLiteral("Cliente desistiu"));
  // the next key goes on from there
  ASSERT_EQ(QApplication::focusWidget(), combo());
  // The key goes to whatever holds the focus, as a real one would. From index 1 it must reach
  // index 2, "Pagamento incorreto"; a lost selection would give index 1 again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::qWait(50);
  EXPECT_EQ(combo()->currentText(), QStringLiteral("Pagamento incorreto"));
  d->confirmar();
  QTRY_COMPARE(pedidos.size(), 1);
  EXPECT_EQ(pedidos[0].reasonCode, QStringLiteral("Pagamento incorreto"));
  QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
  d->fechar();
}

// A supervisor is asked only when the operator holds neither the cancel right nor full rights;
// the one asked for must hold "cancelar_venda".
TEST_F(CancelamentoDialogTest, ASupervisorIsAskedOnlyWithoutTheRights) {
  // The supervisor who grants the cases that need one; the others leave it empty, which is a
  // refusal.
  UsuarioDoTerminal gerente;
  gerente.id = QStringLiteral("g1");
  gerente.nome = QStringLiteral("Gerson");
  gerente.cargo = QStringLiteral("Gerente");
  // pergunta says whether a supervisor must be asked, roda whether the run must start. They
  // differ: asked and refused is true and false.
  struct Caso {
    const char* nome;
    bool admin;
    QStringList permissoes;
    std::optional<UsuarioDoTerminal> supervisor;
    bool pergunta;
    bool roda;
    std::optional<QString> teto = std::nullopt;  // what the writer would refuse past the right
  };
  const QString acimaDoTeto =
      QStringLiteral("O valor (25,00) passa do limite do seu perfil (20,00) para cancelar vendas.");
  const QList<Caso> casos = {
      {"administrador", true, {}, std::nullopt, false, true},
      {"pode cancelar", false, {"cancelar_venda"}, std::nullopt, false, true},
      // the return right alone does not cancel a sale: the writer asks for the cancel right
      {"só devolução", false, {"devolucao_venda"}, std::nullopt, true, false},
      {"sem direito, supervisor recusa", false, {}, std::nullopt, true, false},
      {"sem direito, supervisor autoriza", false, {}, gerente, true, true},
      // the right, but the money back passes the profile's ceiling: asked, with the amount and why
      {"acima do teto, supervisor recusa", false, {"cancelar_venda"}, std::nullopt, true, false, acimaDoTeto},
      {"acima do teto, supervisor autoriza", false, {"cancelar_venda"}, gerente, true, true, acimaDoTeto},
      {"administrador acima do teto", true, {}, std::nullopt, false, true, acimaDoTeto},
  };
  for (const Caso& c : casos) {
    // The records add up across openings, so they are emptied for the counts below to speak of
    // this case alone.
    pedidos.clear();
    pedidosSupervisor.clear();
    // Set before the copy into logado, since the dialog reads the copy.
    usuario.isAdmin = c.admin;
    logado = usuario;
    permissoes = c.permissoes;
    supervisor = c.supervisor;
    recusaDoPlano = c.teto;
    auto d = abrir();
    d->confirmar();
    // A refused case never reaches the concluded stage, so waiting for it there would only time
    // out.
    if (c.roda) {
      QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
    }
    EXPECT_EQ(pedidosSupervisor.size(), c.pergunta ? 1 : 0) << c.nome;
    if (c.pergunta && !c.teto) {
      EXPECT_EQ(pedidosSupervisor.value(0),
                QStringLiteral("Autorização necessária para cancelamento da Venda #000123|Autorização de "
                               "Cancelamento|cancelar_venda"))
          << c.nome;
    }
    // The refusal is placed inside the sentence: its first letter becomes lower case and its full
    // stop goes. "O valor (25,00) ... vendas." turns into "(o valor (25,00) ... vendas)", after
    // the amount the plan gives back.
    if (c.pergunta && c.teto) {
      EXPECT_EQ(pedidosSupervisor.value(0),
                QStringLiteral("o cancelamento da Venda #000123, que devolve %1 (o valor (25,00) passa do limite do "
                               "seu perfil (20,00) para cancelar vendas)|Autorização de Cancelamento|cancelar_venda")
                    .arg(CurrencyFormatter::formatCentavos(plano.valorDevolvidoCentavos())))
          << c.nome;
    }
    // An assert and not an expect, because the checks below read the first request.
    ASSERT_EQ(pedidos.size(), c.roda ? 1 : 0) << c.nome;
    if (c.roda) {
      // The request names a supervisor only when one answered, so the operator's own right leaves
      // it empty.
      EXPECT_EQ(pedidos[0].supervisor.has_value(), c.supervisor.has_value()) << c.nome;
    }
    if (c.supervisor && c.roda) {
      EXPECT_EQ(pedidos[0].supervisor->nome, QStringLiteral("Gerson"));
    }
    if (!c.roda) {
      EXPECT_EQ(d->etapa(), ModalCancelamentoEtapa::confirmacao) << c.nome;
    }
    d->fechar();
    QTRY_VERIFY(!d);
  }
  // nobody logged in: refused before anything
  logado.reset();
  pedidos.clear();
  auto d = abrir();
  d->confirmar();
  EXPECT_TRUE(pedidos.isEmpty());
  QTRY_VERIFY(haToast(QStringLiteral("Nenhum usuário autenticado no PDV.")));
  EXPECT_EQ(d->etapa(), ModalCancelamentoEtapa::confirmacao);
  d->fechar();
}

// Two endings without a cancellation: a run refused by policy, and a plan that could not be loaded
// and is then tried again.
TEST_F(CancelamentoDialogTest, ABlockedPlanOrAFailedLoadEndsWithoutChanges) {
  bloqueado = true;
  auto d = abrir();
  d->confirmar();
  // A blocked run also reaches the concluded stage; its title carries the bad news.
  QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
  EXPECT_EQ(d->findChild<QLabel*>("cancelamentoResultadoTitulo")->text(), QStringLiteral("Cancelamento não concluído"));
  d->fechar();
  QTRY_VERIFY(!d);

  bloqueado = false;
  pedidos.clear();
  erroPlano = QStringLiteral("A Venda #000123 já está cancelada.");
  d = ModalCancelamentoVendaDialog::abrir(&host, venda, {}, deps());
  QTRY_VERIFY(!d->carregando());
  EXPECT_EQ(d->findChild<QLabel*>("cancelamentoErro")->text(),
            QStringLiteral("Erro ao carregar dados da venda: A Venda #000123 já está cancelada."));
  // With no plan loaded there is nothing to confirm, so no request may go out.
  d->confirmar();
  EXPECT_TRUE(pedidos.isEmpty());
  erroPlano.clear();
  QTest::mouseClick(d->findChild<AppButton*>("cancelamentoTentarNovamente"), Qt::LeftButton);
  QTRY_VERIFY(d->plano().has_value());
  EXPECT_NE(d->findChild<AppButton*>("cancelamentoConfirmar"), nullptr);
  d->fechar();
}

// The origin banner's sale dialog: the sale as read, its cancellation through the dialog
// above and the after-action called once; a cancelled sale offers no cancellation.
TEST_F(CancelamentoDialogTest, TheBannersSaleDialogCancelsThroughTheDialog) {
  // The banner's source returns this variable at each reading, so changing it later changes the
  // sale the next dialog shows.
  std::optional<VendaModel> lida = venda;
  // Keeps each cancellation dialog the banner opened; the QPointers turn null as the dialogs are
  // deleted.
  QList<QPointer<ModalCancelamentoVendaDialog>> abertos;
  OriginReferenceBanner::definirFontesVenda({[&](const QString& id) -> std::optional<VendaModel> {
                                               if (!lida || lida->id != id) return std::nullopt;
                                               return lida;
                                             },
                                             [&](QWidget* ctx, const VendaModel& v, std::function<void(bool)> done) {
                                               abertos << ModalCancelamentoVendaDialog::abrir(ctx, v, std::move(done),
                                                                                              deps());
                                             }});
  int depois = 0;
  // The banner is a local with host as its parent; it is destroyed first and takes itself off the
  // parent.
  OriginReferenceBanner banner(
      EntityType::SALE, venda.id, {}, [&depois] { ++depois; }, &host);
  banner.show();
  EXPECT_EQ(banner.botao()->text(), QStringLiteral("Ver Venda de Origem"));
  QTest::mouseClick(banner.botao(), Qt::LeftButton);
  QDialog* dv = nullptr;
  QTRY_VERIFY((dv = host.window()->findChild<QDialog*>(QStringLiteral("origemVendaDialogo"))) != nullptr);
  EXPECT_EQ(dv->findChild<QLabel*>("origemVendaTitulo")->text(), QStringLiteral("Detalhes da Venda #000123"));
  EXPECT_EQ(dv->findChild<QLabel*>("origemVendaStatus")->text(), QStringLiteral("FINALIZADA"));
  // 4500 cents shown as currency.
  EXPECT_EQ(dv->findChild<QLabel*>("origemVendaTotal")->text(), QStringLiteral("R$ 45,00"));
  EXPECT_EQ(textos(dv, QStringLiteral("origemVendaItem")), (QStringList{"Café Torrado 500g", "Açúcar 1kg"}));
  // The quantity line is looked for among all labels by its exact text: 1 unit at 2500 cents.
  bool linhaQuantidade = false;
  for (QLabel* l : dv->findChildren<QLabel*>())
    linhaQuantidade = linhaQuantidade || l->text() == QStringLiteral("1 x R$ 25,00");
  EXPECT_TRUE(linhaQuantidade);
  saveScreenshot(dv, QStringLiteral("origem_venda_dialogo"));

  QTest::mouseClick(dv->findChild<QPushButton*>("origemVendaCancelar"), Qt::LeftButton);
  QTRY_COMPARE(abertos.size(), 1);
  auto d = abertos[0];
  QTRY_VERIFY(d && !d->carregando());
  d->confirmar();
  QTRY_VERIFY(d->etapa() == ModalCancelamentoEtapa::concluido);
  // This way out answers true, and that answer is what makes the banner call the after-action.
  d->voltarAoPdv();
  QTRY_VERIFY(!d);
  EXPECT_EQ(depois, 1);

  // closing the cancellation without cancelling calls nothing
  QTest::mouseClick(banner.botao(), Qt::LeftButton);
  QTRY_VERIFY((dv = host.window()->findChild<QDialog*>(QStringLiteral("origemVendaDialogo"))) != nullptr);
  QTest::mouseClick(dv->findChild<QPushButton*>("origemVendaCancelar"), Qt::LeftButton);
  QTRY_COMPARE(abertos.size(), 2);
  QTRY_VERIFY(abertos[1] && !abertos[1]->carregando());
  // A plain close answers false, so the counter stays at 1.
  abertos[1]->fechar();
  QTRY_VERIFY(!abertos[1]);
  EXPECT_EQ(depois, 1);

  // a cancelled sale: red status, no cancellation
  lida->status = StatusVenda::CANCELADA;
  // The previous sale dialog must be gone first, or the search below could find it with its old
  // status.
  QTRY_VERIFY(!host.window()->findChild<QDialog*>(QStringLiteral("origemVendaDialogo")));
  QTest::mouseClick(banner.botao(), Qt::LeftButton);
  QTRY_VERIFY((dv = host.window()->findChild<QDialog*>(QStringLiteral("origemVendaDialogo"))) != nullptr);
  EXPECT_EQ(dv->findChild<QLabel*>("origemVendaStatus")->text(), QStringLiteral("CANCELADA"));
  EXPECT_TRUE(dv->findChild<QLabel*>("origemVendaStatus")->styleSheet().contains(QStringLiteral("#DC2626")));
  // The button is absent altogether, not merely disabled.
  EXPECT_EQ(dv->findChild<QPushButton*>("origemVendaCancelar"), nullptr);
  dv->reject();
  QTRY_VERIFY(!host.window()->findChild<QDialog*>(QStringLiteral("origemVendaDialogo")));

  // a sale not on this file: only the warning
  lida.reset();
  QTest::mouseClick(banner.botao(), Qt::LeftButton);
  // No sale was found, so there is no sale number to show and the warning uses the id given to the
  // banner.
  QTRY_VERIFY(haToast(QStringLiteral("Venda #venda-1 não encontrada no banco local.")));
  EXPECT_EQ(host.window()->findChild<QDialog*>(QStringLiteral("origemVendaDialogo")), nullptr);
  // The sources are static and hold this test's locals by reference, so they are removed before
  // those go out of scope.
  OriginReferenceBanner::definirFontesVenda({});
}

}  // namespace
