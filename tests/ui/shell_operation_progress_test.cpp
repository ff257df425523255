/*
 * Drives an operation controller through its steps and checks what it reports and how the progress
 * dialog follows it. The controller holds the step list, the current position and the outcome;
 * completing or starting a known step changes them and emits changed. The dialog follows the
 * controller it was shown with, and layoutFor picks the progress, success or rejection layout from
 * that same state. While the operation runs, Escape and Enter do nothing; once it has finished
 * they close the notice. The last test takes the message resolver by itself and compares its texts
 * for two statuses.
 */
#include "core/operation/operation_progress_controller.h"
#include "services/fiscal/fiscal_message_resolver.h"
#include "widgets/button/app_button.h"
#include "widgets/operation_progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Keys run from 1 to 5 as text, one more than the zero-based index that currentStep() reports.
// Title and detail differ in each step, so a check can tell which of the two is shown.
QList<OperationStep> fiveSteps() {
  QList<OperationStep> s;
  const char* titles[] = {"Validando dados", "Gerando NFC-e", "Assinando", "Enviando para SEFAZ",
                          "Aguardando resposta"};
  for (int i = 0; i < 5; ++i)
    s.append({QString::number(i + 1), QString::fromUtf8(titles[i]), QStringLiteral("detalhe %1").arg(i + 1)});
  return s;
}

// Puts the statuses in one list, so a single comparison covers all steps and also catches a change
// in a step that the call should have left alone.
QList<OperationStepStatus> statuses(const OperationProgressController& c) {
  QList<OperationStepStatus> out;
  for (const auto& s : c.steps()) out.append(s.status);
  return out;
}

// A message whose main action has a label and no callback; a test that counts presses sets one.
// The detail value Duplicidade differs from the longer explanation, so an exact comparison finds
// the technical details alone.
FiscalResolvedMessage rejeicao() {
  FiscalResolvedMessage m;
  m.title = QStringLiteral("Rejeição 539");
  m.explanation = QStringLiteral("Duplicidade de NF-e.");
  m.nextStepsHeading = QStringLiteral("O que fazer agora?");
  m.nextSteps = QStringLiteral("Consulte a nota.");
  m.technicalDetails = {{QStringLiteral("cStat"), QStringLiteral("539")},
                        {QStringLiteral("xMotivo"), QStringLiteral("Duplicidade")}};
  m.primaryAction.label = QStringLiteral("Entendi");
  return m;
}

using S = OperationStepStatus;

}  // namespace

TEST(ShellOperationProgress, ControllerMovesStepByStep) {
  OperationProgressController c(fiveSteps(), QStringLiteral("sub"), QStringLiteral("Reenviando NFC-e"));
  // Connected after construction, so the start of step 1, which the constructor has already made,
  // is not counted.
  QSignalSpy spy(&c, &OperationProgressController::changed);
  EXPECT_EQ(statuses(c), (QList<S>{S::running, S::pending, S::pending, S::pending, S::pending}));
  EXPECT_EQ(c.currentDetail(), QStringLiteral("detalhe 1"));
  // Completing a step marks it done and starts the next. After three calls the position is 3, the
  // fourth step counted from zero.
  c.completeStep(QStringLiteral("1"));
  c.completeStep(QStringLiteral("2"));
  c.completeStep(QStringLiteral("3"));
  EXPECT_EQ(c.currentStep(), 3);
  // A step begun by the completion of the one before shows its title with dots and not its own
  // detalhe 4. The first step, begun by the constructor, shows its detail.
  EXPECT_EQ(c.currentDetail(), QStringLiteral("Enviando para SEFAZ..."));
  // Step 4 is already running; starting it again replaces the text on show.
  c.startStep(QStringLiteral("4"), QStringLiteral("Transmitindo documento para a SEFAZ..."));
  c.startStep(QStringLiteral("x"), QStringLiteral("nada"));  // unknown key: no change, no notification
  // Three completions and one start make four notifications.
  EXPECT_EQ(spy.count(), 4);
  EXPECT_EQ(c.currentDetail(), QStringLiteral("Transmitindo documento para a SEFAZ..."));
  c.completeStep(QStringLiteral("4"));
  c.completeStep(QStringLiteral("5"));  // the last one stays current
  EXPECT_EQ(c.currentStep(), 4);
  c.finishSuccess({{QStringLiteral("Fechar"), {}, false, {}}}, {}, QStringLiteral("135"),
                  QStringLiteral("NFC-e autorizada"));
  EXPECT_TRUE(c.finished() && c.success());
  EXPECT_EQ(statuses(c), (QList<S>{S::success, S::success, S::success, S::success, S::success}));
  // No dialog is opened here: layoutFor works from the controller alone.
  EXPECT_EQ(OperationProgressDialog::layoutFor(c), OperationProgressDialog::Layout::success);
}

TEST(ShellOperationProgress, ControllerEdgeCases) {
  {  // a completed step does not restart a next step that has already ended
    OperationProgressController c(fiveSteps(), {}, {});
    // Step 2 fails while step 1 is still the current one. Completing step 1 afterwards finds the
    // next already ended, so neither its status nor the detail on show moves on.
    c.failStep(QStringLiteral("2"), std::nullopt);
    c.completeStep(QStringLiteral("1"));
    EXPECT_EQ(statuses(c)[1], S::error);
    EXPECT_EQ(c.currentDetail(), QStringLiteral("detalhe 1"));
  }
  {  // failing an unknown key still ends with the rejection
    OperationProgressController c(fiveSteps(), {}, {});
    // No step matches, so the first stays running and is not marked as failed; the message still
    // ends the operation and picks the layout.
    c.failStep(QStringLiteral("nenhum"), rejeicao());
    EXPECT_TRUE(c.finished());
    EXPECT_EQ(OperationProgressDialog::layoutFor(c), OperationProgressDialog::Layout::rejection);
    EXPECT_EQ(statuses(c)[0], S::running);
  }
  {  // an error without message keeps the progress layout, failed step in red
    OperationProgressController c(fiveSteps(), {}, {});
    // Without a key the failure falls on the current step. The rejection layout needs a message to
    // show, hence progress here.
    c.finishError(std::nullopt);
    EXPECT_EQ(statuses(c)[0], S::error);
    EXPECT_EQ(OperationProgressDialog::layoutFor(c), OperationProgressDialog::Layout::progress);
  }
  {  // success leaves pending steps pending
    OperationProgressController c(fiveSteps(), {}, {});
    // Just the running step turns to success, as the four after it were not begun. In the first
    // test all five are done because each was completed.
    c.finishSuccess();
    EXPECT_EQ(statuses(c), (QList<S>{S::success, S::pending, S::pending, S::pending, S::pending}));
  }
  {
    // With no steps there is no current one to read or mark: the detail is empty, and a message
    // still leads to the rejection.
    OperationProgressController c({}, {}, {});
    EXPECT_TRUE(c.currentDetail().isEmpty());
    c.completeStep(QStringLiteral("1"));
    c.finishError(rejeicao());
    EXPECT_EQ(OperationProgressDialog::layoutFor(c), OperationProgressDialog::Layout::rejection);
  }
}

TEST(ShellOperationProgress, DialogCannotBeClosedWhileRunningAndFollowsTheController) {
  QMainWindow window;
  window.resize(1000, 700);
  window.show();
  OperationProgressController c({}, QStringLiteral("sub"), QStringLiteral("Consultando"));
  // QPointer turns null when the dialog is deleted. Closing may delete the dialog or just hide it,
  // so the checks after a close accept either.
  QPointer<OperationProgressDialog> d = OperationProgressDialog::show(&window, &c);
  auto* detail = d->findChild<QLabel*>(QStringLiteral("operationCurrentDetail"));
  ASSERT_NE(detail, nullptr);
  // With no steps the controller has no detail to give, so the dialog shows a text of its own.
  EXPECT_EQ(detail->text(), QStringLiteral("Processando operação..."));
  QTest::keyClick(d, Qt::Key_Escape);
  // Runs the event loop, so a close that the key had merely queued would take effect before the
  // check.
  QTest::qWait(20);
  ASSERT_TRUE(d && d->isVisible());

  c.finishError(rejeicao());
  QTest::qWait(20);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->currentLayout(), OperationProgressDialog::Layout::rejection);
  auto* toggle = d->findChild<QPushButton*>(QStringLiteral("operationDetailsToggle"));
  ASSERT_NE(toggle, nullptr);
  bool shown = false;
  // findChildren also returns hidden labels, so no label at all may hold the detail value while
  // the details are closed. The text has to match in full, as the explanation starts with the same
  // word.
  for (auto* l : d->findChildren<QLabel*>()) shown |= l->text() == QLatin1String("Duplicidade");
  EXPECT_FALSE(shown);
  toggle->click();
  QTest::qWait(20);
  EXPECT_TRUE(d->detailsOpen());
  for (auto* l : d->findChildren<QLabel*>()) shown |= l->text() == QLatin1String("Duplicidade");
  EXPECT_TRUE(shown);
  // The key that was ignored before now closes the dialog, as the operation has finished.
  QTest::keyClick(d, Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_TRUE(!d || !d->isVisible());
}

TEST(ShellOperationProgress, AThrowingActionStillClosesAndIsOnlyPrinted) {
  QMainWindow window;
  window.resize(1000, 700);
  window.show();
  OperationProgressController c(fiveSteps(), {}, {});
  QPointer<OperationProgressDialog> d = OperationProgressDialog::show(&window, &c);
  c.finishSuccess({{QStringLiteral("Imprimir"), [] { throw std::runtime_error("impressora desligada"); }, false, {}}});
  QTest::qWait(20);
  auto* action = d->findChild<AppButton*>(QStringLiteral("operationAction"));
  ASSERT_NE(action, nullptr);
  // Capture starts right before the click and ends right after it. click() calls its handlers
  // directly, so the message has to be written within that call and not later from the event loop.
  testing::internal::CaptureStderr();
  action->click();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[OperationProgressDialog] Erro na ação \"Imprimir\": impressora desligada"), std::string::npos)
      << err;
  QTest::qWait(20);
  EXPECT_TRUE(!d || !d->isVisible());
}

TEST(ShellOperationProgress, EnterAnswersAFinishedNoticeWithItsMainAction) {
  QMainWindow window;
  window.resize(1000, 700);
  window.show();
  OperationProgressController c({}, QStringLiteral("sub"), QStringLiteral("Emissão da NFC-e"));
  QPointer<OperationProgressDialog> d = OperationProgressDialog::show(&window, &c);
  QTest::keyClick(d, Qt::Key_Return);  // still running: nothing
  QTest::qWait(20);
  ASSERT_TRUE(d && d->isVisible());
  int entendido = 0;
  FiscalResolvedMessage m = rejeicao();
  // The callback has to be in the message before finishError hands it over. It counts, so a key
  // handled twice would show as 2.
  m.primaryAction.callback = [&] { ++entendido; };
  c.finishError(m);
  QTest::qWait(20);
  ASSERT_TRUE(d);
  // whatever holds the focus inside the notice, Enter closes it and never opens the details
  if (auto* w = QApplication::focusWidget(); w && d->isAncestorOf(w))
    QTest::keyClick(w, Qt::Key_Return);
  else
    QTest::keyClick(d, Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_EQ(entendido, 1);
  EXPECT_TRUE(!d || !d->isVisible());
  EXPECT_TRUE(!d || !d->detailsOpen());
}

TEST(ShellOperationProgress, ARejectionAndALostConnectionAreToldApart) {
  struct Caso {
    const char* codigo;
    const char* titulo;
    bool pedeCorrecao;
  };
  // Both cases get the same SEFAZ text, which speaks of a rejection, and differ in the status
  // alone. So the status decides: a lost connection is not reported as a document to correct, even
  // with such a text.
  const Caso casos[] = {{"REJEITADA", "Informação fiscal precisa ser corrigida", true},
                        {"ERRO_COMUNICACAO", "Sem conexão com a SEFAZ", false}};
  for (const Caso& caso : casos) {
    FiscalMessageContext ctx;
    ctx.status = QString::fromLatin1(caso.codigo);
    ctx.mensagemSefaz = QStringLiteral("SEFAZ rejeitou o documento: [225] Falha no Schema XML");
    const FiscalResolvedMessage m = FiscalMessageResolver::resolve(ctx);
    EXPECT_EQ(m.title, QString::fromUtf8(caso.titulo)) << caso.codigo;
    // Compares presence with the expected flag, so the request to correct before sending again
    // must be there in one case and absent in the other.
    EXPECT_EQ(m.nextSteps.contains(QStringLiteral("antes de reenviar")), caso.pedeCorrecao) << caso.codigo;
  }
}
