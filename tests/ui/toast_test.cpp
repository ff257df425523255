// Toasts and alerts: plain-language errors, the masked error log line, one alert at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"

namespace {

// Shows toasts, alerts and the delete dialog over a real window and reads the outcome back from
// the widgets and the log file. An alert is a top-level window of its own, so alertLabel looks for
// it there and gives null when no visible one exists. The short qWait after an action lets the
// event loop run before any state is read.
QLabel* alertLabel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QStringLiteral("appAlert") && w->isVisible())
      return w->findChild<QLabel*>(QString::fromLatin1(name));
  }
  return nullptr;
}

}  // namespace

TEST(AppToast, HostLookupErrorShowsPlainTextLogsOneMaskedLineAndDropsSecondAlert) {
  QStandardPaths::setTestModeEnabled(true);
  // The log is a file that outlasts a run, so older lines would spoil the count of one line end
  // below.
  QFile::remove(AppToast::errorLogPath());
  QWidget screen;
  screen.resize(800, 600);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

  AppToast::error(&screen, QStringLiteral("Erro ao sincronizar: SocketException: Failed host lookup"),
                  QStringLiteral("SocketException: Failed host lookup: 'http://10.0.0.5:8080/api' Bearer abc.def"));
  QTest::qWait(20);
  ASSERT_TRUE(AppToast::isAlertOpen());
  ASSERT_NE(alertLabel("alertMessage"), nullptr);
  EXPECT_EQ(alertLabel("alertMessage")->text(),
            QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão com a internet e tente "
                           "novamente."));
  EXPECT_EQ(alertLabel("alertTitle")->text(), QStringLiteral("Atenção: Ocorreu um Erro"));

  QFile log(AppToast::errorLogPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString content = QString::fromUtf8(log.readAll());
  // Message and details share one line: a single CRLF, with the details following " | Detalhes: ".
  EXPECT_EQ(content.count(QStringLiteral("\r\n")), 1);
  EXPECT_TRUE(content.contains(QStringLiteral(" [AppToast.error] Erro ao sincronizar")));
  EXPECT_TRUE(content.contains(QStringLiteral(" | Detalhes: ")));
  EXPECT_FALSE(content.contains(QStringLiteral("10.0.0.5"))) << content.toStdString();

  // The first alert is still open here; had this one replaced it, the title would read "Troca de
  // empresa".
  AppToast::warning(&screen, QStringLiteral("segundo"), std::nullopt, QStringLiteral("Troca de empresa"));
  QTest::qWait(20);
  EXPECT_EQ(alertLabel("alertTitle")->text(), QStringLiteral("Atenção: Ocorreu um Erro")) << "the second is dropped";

  // Closing the alert frees the place: the same kind of warning that was dropped above is shown
  // once nothing is open.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_FALSE(AppToast::isAlertOpen());
  AppToast::warning(&screen, QStringLiteral("depois"), std::nullopt, QStringLiteral("Troca de empresa"));
  QTest::qWait(20);
  ASSERT_NE(alertLabel("alertTitle"), nullptr);
  EXPECT_EQ(alertLabel("alertTitle")->text(), QStringLiteral("Troca de empresa"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_FALSE(AppToast::isAlertOpen());
}

TEST(AppToast, MessageRulesAndCards) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The "Exception:" prefix is cut and the rest trimmed, so "Exception:  falhou " gives "falhou".
  // The match minds case: "exception: falhou" comes back untouched.
  const Case cases[] = {
      {"Exception:  falhou ", "falhou"},
      {"exception: falhou", "exception: falhou"},
      {"SocketException: timed out",
       "Não foi possível conectar ao servidor. Verifique sua conexão com a internet e "
       "tente novamente."},
      {"HTTP 401", "Acesso não autorizado. Verifique suas credenciais de acesso ou perfil de usuário."},
  };
  for (const Case& c : cases) EXPECT_EQ(AppToast::friendlyMessage(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
  // A title is left out when it is the plain "Sucesso", spaces aside, or when the message already
  // says it: "loja" is found in "Loja alterada" whatever the case, "Troca de loja" is not.
  EXPECT_FALSE(AppToast::cardShowsTitle(QStringLiteral("  Sucesso "), QStringLiteral("x")));
  EXPECT_TRUE(AppToast::cardShowsTitle(QStringLiteral("Troca de loja"), QStringLiteral("Loja alterada")));
  EXPECT_FALSE(AppToast::cardShowsTitle(QStringLiteral("loja"), QStringLiteral("Loja alterada")));

  QWidget screen;
  screen.resize(600, 400);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  AppToast::success(&screen, QStringLiteral("primeiro"));
  AppToast::info(&screen, QStringLiteral("segundo"), 150);
  QTest::qWait(20);
  const auto cards = screen.findChildren<QWidget*>(QStringLiteral("appToastCard"));
  // Only visible cards are counted, since a replaced card may still be a child of the screen until
  // it is deleted.
  int visible = 0;
  for (QWidget* c : cards) visible += c->isVisible() ? 1 : 0;
  EXPECT_EQ(visible, 1) << "the newest card replaces the current one";
  // The second card lasts 150 ms; 20 + 250 ms of waiting goes past that.
  QTest::qWait(250);
  EXPECT_TRUE(screen.findChildren<QWidget*>(QStringLiteral("appToastCard")).isEmpty()) << "gone after its duration";
}

TEST(ConfirmDeleteDialog, ActionThatClosesTheDialogIsNotClosedTwice) {
  QWidget screen;
  screen.resize(600, 400);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  int results = 0;
  // Declared before open() because the action captures it by reference and reads it only on the
  // click, when it has been assigned.
  ConfirmDeleteDialog* dialog = nullptr;
  dialog = ConfirmDeleteDialog::open(
      &screen, QStringLiteral("Excluir Motorista?"), QStringLiteral("Tem certeza?"), [&] { dialog->reject(); },
      [&](bool) { ++results; });
  QTest::qWait(20);
  auto* confirm = dialog->findChild<AppButton*>(QStringLiteral("deleteConfirm"));
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm, Qt::LeftButton);
  QTest::qWait(20);
  // The action rejects the dialog by itself, so the result callback must have run once and not
  // again when the action returns.
  EXPECT_EQ(results, 1);
  EXPECT_TRUE(screen.isVisible());
}
