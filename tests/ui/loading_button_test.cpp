// The confirm button of the cash-register dialogs: filled while active, grey and deaf while
// loading or without an action, spinner in place of the icon.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_spinner.h"

namespace {

// Puts two confirm buttons in one window, one with an action and one without, and checks their
// colours, spinner and response to input in each state. The helpers read what is really shown: the
// text colour from the label's palette and the fill from a grabbed picture. The same button is
// switched between states, with events processed after each switch before anything is read.
const QColor kGreen(0x16, 0xA3, 0x4A);

QColor textColour(AppLoadingButton* b) {
  // Style sheet colours reach the palette when the label is polished, so that is forced before
  // reading.
  auto* text = b->findChild<QLabel*>(QStringLiteral("appButtonText"));
  text->ensurePolished();
  return text->palette().color(QPalette::WindowText);
}

// Samples 6 pixels from the left edge at half the height, not the middle of the button.
QColor centrePixel(AppLoadingButton* b) { return b->grab().toImage().pixelColor(6, b->height() / 2); }

}  // namespace

TEST(AppLoadingButton, LooksByStateAndIgnoresClicksWhileLoading) {
  QWidget host;
  int runs = 0;
  auto* button = new AppLoadingButton(
      QStringLiteral("ABRIR CAIXA"), QStringLiteral("lock_open_rounded"), kGreen, [&runs] { ++runs; }, &host);
  // A null action gives the grey look even with loading off, as the third case checks.
  auto* idle =
      new AppLoadingButton(QStringLiteral("ENCERRAR DIA"), QStringLiteral("check_rounded"), kGreen, nullptr, &host);
  auto* col = new QVBoxLayout(&host);
  col->addWidget(button);
  col->addWidget(idle);
  host.resize(320, 140);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  auto* spinner = button->findChild<AppSpinner*>(QStringLiteral("appButtonSpinner"));
  auto* icon = button->findChild<QLabel*>(QStringLiteral("appButtonIcon"));
  // Both pointers are used further down, so a missing child ends the test here.
  ASSERT_TRUE(spinner && icon);

  struct Case {
    const char* name;
    AppLoadingButton* button;
    bool loading;
    QColor fill;
    QColor text;
  };
  const Case cases[] = {
      {"active", button, false, kGreen, QColor(0x0F, 0x17, 0x2A)},
      {"loading", button, true, QColor(0xF8, 0xFA, 0xFC), QColor(0x94, 0xA3, 0xB8)},
      {"no action", idle, false, QColor(0xF8, 0xFA, 0xFC), QColor(0x94, 0xA3, 0xB8)},
  };
  for (const Case& c : cases) {
    c.button->setLoading(c.loading);
    QCoreApplication::processEvents();
    // panelColor() tells the fill the button reports, and the pixel tells the one it painted.
    EXPECT_EQ(c.button->panelColor(), c.fill) << c.name;
    EXPECT_EQ(centrePixel(c.button), c.fill) << c.name;
    EXPECT_EQ(textColour(c.button), c.text) << c.name;
    EXPECT_EQ(c.button->height(), AppLoadingButton::kHeight) << c.name;
  }

  button->setLoading(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_FALSE(icon->isVisible()) << "the spinner takes the icon's place";
  QTest::mouseClick(button, Qt::LeftButton);
  button->setFocus();
  // Return is tried as well, so the keyboard is covered along with the mouse.
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(runs, 0) << "clicks while loading are ignored";

  button->setLoading(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(spinner->isVisible());
  EXPECT_TRUE(icon->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  // Exactly one run also shows that the input ignored during loading was not kept and replayed.
  EXPECT_EQ(runs, 1);
}
