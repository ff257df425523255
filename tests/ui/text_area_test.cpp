// The notes box: new lines on Enter, Tab onward, read-only, height between min and max lines.
#include <gtest/gtest.h>

#include "applied_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "core/widgets/app_theme.h"
#include "widgets/form/app_field_box.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

namespace {

// Puts the notes box between two plain line edits, so a test can tell from the focus whether Tab
// or Shift+Tab left it and in which direction. `window` owns the three controls by Qt parentage;
// the pointers only reach them.
struct Host {
  QWidget window;
  QLineEdit* before = nullptr;
  AppTextArea* area = nullptr;
  QLineEdit* after = nullptr;
  QStringList changes;

  explicit Host(AppTextArea::Options options) {
    auto* col = new QVBoxLayout(&window);
    before = new QLineEdit(&window);
    col->addWidget(before);
    // Replaces whatever handler the caller put in the options. It has to be set before the move
    // below, and it captures `this`, so it records into this very Host.
    options.onChanged = [this](const QString& t) { changes << t; };
    area = new AppTextArea(std::move(options), &window);
    col->addWidget(area);
    after = new QLineEdit(&window);
    col->addWidget(after);
    // The narrow width matters to the height test, whose 400-character text must wrap.
    window.resize(360, 300);
    window.show();
  }
  QPlainTextEdit* input() const { return area->input(); }
  double lineHeight() const { return area->lineHeight(); }
};

AppTextArea::Options notes(int minLines = 2, int maxLines = 3) {
  AppTextArea::Options o;
  o.label = QStringLiteral("Observações ao Fornecedor");
  o.hint = QStringLiteral("Ex: Contatar antes, descarregar portão 2, horário 8h-16h...");
  o.minLines = minLines;
  o.maxLines = maxLines;
  return o;
}

// The theme as the program applies it at start (application font, palette and sheet),
// taken back off when the test ends.

void expectHeightGrowsFromMinToMaxLinesThenScrolls();

}  // namespace

TEST(AppTextArea, EnterBreaksTheLineAndTabLeavesTheBox) {
  Host h(notes());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  h.input()->setFocus();
  // Focus arrives only once the window system has activated the window, so the check is retried
  // while events run; keys sent earlier could be lost.
  QTRY_VERIFY(h.input()->hasFocus());
  QTest::keyClicks(h.input(), QStringLiteral("Portao 2"));
  QTest::keyClick(h.input(), Qt::Key_Return);
  QTest::keyClicks(h.input(), QStringLiteral("8h"));
  // The keypad's Enter is a different key code from Return; both have to break the line, and this
  // one leaves the final "\n" in the expected text.
  QTest::keyClick(h.input(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(h.area->text(), QStringLiteral("Portao 2\n8h\n"));
  // The handler receives the whole text after each edit, not just the piece typed.
  EXPECT_EQ(h.changes.last(), h.area->text());
  EXPECT_TRUE(h.input()->hasFocus()) << "Enter does not move on";

  QTest::keyClick(h.input(), Qt::Key_Tab);
  EXPECT_TRUE(h.after->hasFocus()) << "Tab moves to the next control";
  EXPECT_EQ(h.area->text(), QStringLiteral("Portao 2\n8h\n")) << "no tab character";
  // Qt reports Shift+Tab as Key_Backtab, so going back needs this code and not Key_Tab with a
  // modifier.
  QTest::keyClick(h.after, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(h.input()->hasFocus());
  QTest::keyClick(h.input(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(h.before->hasFocus());
}

// A text the program puts in the box (a service's description copied into its discrimination): what
// the user types next follows it, never goes before it.
TEST(AppTextArea, TextPutByTheProgramIsFollowedByWhatIsTyped) {
  Host h(notes());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  h.input()->setFocus();
  QTRY_VERIFY(h.input()->hasFocus());
  // The second text has two lines, so a cursor left at the end of the first line would also fail.
  // Each round replaces what the previous one left.
  for (const QString& copiado : {QStringLiteral("Troca de tela"), QStringLiteral("Troca de tela\nModelo X")}) {
    SCOPED_TRACE(copiado.toStdString());
    h.area->setText(copiado);
    QTest::keyClicks(h.input(), QStringLiteral(" e bateria"));
    EXPECT_EQ(h.area->text(), copiado + QStringLiteral(" e bateria"));
  }
}

TEST(AppTextArea, ReadOnlyRefusesTypingButTakesFocus) {
  AppTextArea::Options o = notes();
  o.readOnly = true;
  o.initialValue = QStringLiteral("Entregar pela manhã");
  Host h(std::move(o));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  h.input()->setFocus();
  QTRY_VERIFY(h.input()->hasFocus());
  QTest::keyClicks(h.input(), QStringLiteral("xyz"));
  QTest::keyClick(h.input(), Qt::Key_Return);
  QTest::keyClick(h.input(), Qt::Key_Backspace);
  EXPECT_EQ(h.area->text(), QStringLiteral("Entregar pela manhã"));
  // Neither the initial value nor the refused keys count as an edit.
  EXPECT_TRUE(h.changes.isEmpty());
  auto* box = h.area->findChild<AppFieldBox*>();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->state().focused);
  EXPECT_TRUE(box->state().enabled) << "read-only keeps the enabled look";

  // Disabling goes further than read-only: the editor itself is switched off and the frame carries
  // the "disabled" property.
  h.area->setFieldEnabled(false);
  EXPECT_FALSE(h.input()->isEnabled());
  EXPECT_EQ(box->property("disabled").toBool(), true);
}

TEST(AppTextArea, HeightGrowsFromMinToMaxLinesThenScrolls) { expectHeightGrowsFromMinToMaxLinesThenScrolls(); }

TEST(AppTextArea, HeightGrowsFromMinToMaxLinesThenScrollsUnderTheAppliedTheme) {
  // Built before the helper makes its window, so the box is created under the theme, and destroyed
  // after that window is gone.
  AppliedTheme theme;
  expectHeightGrowsFromMinToMaxLinesThenScrolls();
}

namespace {

void expectHeightGrowsFromMinToMaxLinesThenScrolls() {
  Host h(notes(2, 4));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  h.input()->setFocus();
  QTRY_VERIFY(h.input()->hasFocus());
  // The height of the empty two-line box is the base for every later measure, which keeps margins
  // out of the sums.
  const int emptyHeight = h.input()->height();
  EXPECT_EQ(h.area->visibleLines(), 2);
  EXPECT_GE(emptyHeight, 2 * h.lineHeight());
  // The margins may add to two lines, but never enough for a third.
  EXPECT_LT(emptyHeight, 3 * h.lineHeight());

  // `typed` is added to what the box already holds, and `lines` is the number of lines the box
  // should then show, held between 2 and 4.
  struct Step {
    const char* typed;
    int lines;
  };
  // one line, a second, a third, a fourth, then beyond the maximum
  const Step steps[] = {{"a", 2}, {"\nb", 2}, {"\nc", 3}, {"\nd", 4}, {"\ne\nf", 4}};
  for (const Step& s : steps) {
    // "\ne\nf" splits into "", "e" and "f": nothing is typed for the first part, then Return goes
    // before each of the others.
    const QStringList parts = QString::fromUtf8(s.typed).split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
      if (i > 0) QTest::keyClick(h.input(), Qt::Key_Return);
      QTest::keyClicks(h.input(), parts[i]);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(h.area->visibleLines(), s.lines) << s.typed;
    // each line beyond the minimum adds one line's height
    EXPECT_NEAR(h.input()->height(), emptyHeight + (s.lines - 2) * h.lineHeight(), 1) << s.typed;
    // Below the maximum the whole text fits, so there is nothing to scroll.
    if (s.lines < 4) {
      EXPECT_EQ(h.input()->verticalScrollBar()->maximum(), 0) << s.typed;
    }
  }
  EXPECT_GT(h.input()->verticalScrollBar()->maximum(), 0) << "six lines scroll in a four-line box";

  // a long line wraps and counts as several
  h.area->setText(QString(400, QLatin1Char('x')).replace(QStringLiteral("xxxxx"), QStringLiteral("xxxx ")));
  // The text above is 80 groups of four letters and a space, which gives the wrapping places to
  // break.
  QCoreApplication::processEvents();
  EXPECT_EQ(h.area->visibleLines(), 4);
  EXPECT_NEAR(h.input()->height(), emptyHeight + 2 * h.lineHeight(), 1) << "four of the wrapped lines";
  EXPECT_GT(h.input()->verticalScrollBar()->maximum(), 0);
  h.area->setText(QString());
  QCoreApplication::processEvents();
  EXPECT_EQ(h.area->visibleLines(), 2);
  EXPECT_EQ(h.input()->height(), emptyHeight);
  EXPECT_EQ(h.input()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(h.changes.last(), QStringLiteral("a\nb\nc\nd\ne\nf")) << "setText is not an edit";
}

}  // namespace

TEST(AppTextArea, AShownBoxFitsItsLinesAgainWhenTheFontChanges) {
  AppTextArea::Options o = notes(2, 4);
  // Three lines lie strictly between the limits, so neither limit decides the height and it must
  // follow the font.
  o.initialValue = QStringLiteral("Portao 2\nHorario 8h-16h\nContatar antes");
  Host h(std::move(o));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  QCoreApplication::processEvents();
  const double before = h.lineHeight();
  // a family of another line height; the size stays the editor's own
  QString family;
  for (const char* f : {"DejaVu Serif", "Nimbus Roman", "Droid Sans Fallback", "Nimbus Mono PS", "DejaVu Sans"}) {
    QFont probe(QString::fromLatin1(f));
    // With the same pixel size, a difference in height can come only from the family.
    probe.setPixelSize(h.input()->font().pixelSize());
    // QFont accepts a name that is not installed and silently substitutes another; QFontInfo tells
    // which family was really matched.
    if (QFontInfo(probe).family() == QString::fromLatin1(f) &&
        QFontMetrics(probe).height() != QFontMetrics(h.input()->font()).height()) {
      family = QString::fromLatin1(f);
      break;
    }
  }
  if (family.isEmpty()) GTEST_SKIP() << "no installed family of another line height";
  h.input()->setFont(QFont(family));
  QCoreApplication::processEvents();
  ASSERT_EQ(h.input()->font().family(), family);
  ASSERT_NE(h.lineHeight(), before);
  EXPECT_EQ(h.area->visibleLines(), 3);
  const double margin = h.input()->document()->documentMargin();
  // Three lines, the document's margin above and below, and one pixel more, with one pixel of
  // tolerance for rounding.
  EXPECT_NEAR(h.input()->height(), 3 * h.lineHeight() + 2 * margin + 1, 1) << family.toStdString();
  EXPECT_EQ(h.input()->verticalScrollBar()->maximum(), 0) << family.toStdString();
}

TEST(AppFieldBox, FollowsThePointerOnlyWhileEnabled) {
  AppTextField::Options o;
  o.label = QStringLiteral("Descrição");
  AppTextField campo(o);
  AppTextArea area(notes());
  for (QWidget* w : {static_cast<QWidget*>(&campo), static_cast<QWidget*>(&area)}) {
    auto* box = w->findChild<AppFieldBox*>();
    ASSERT_NE(box, nullptr);
    // The events are sent straight to the frame, so the test needs neither a shown window nor a
    // real pointer.
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(box, &entra);
    EXPECT_TRUE(box->property("hovered").toBool());
    QEvent sai(QEvent::Leave);
    QApplication::sendEvent(box, &sai);
    EXPECT_FALSE(box->property("hovered").toBool());
    // The pointer enters again and no Leave follows, so disabling the field must itself clear the
    // hover.
    QApplication::sendEvent(box, &entra);
    // QWidget has no setFieldEnabled, so each type is tried; the cast that does not match gives
    // null and is skipped.
    if (auto* c = qobject_cast<AppTextField*>(w)) c->setFieldEnabled(false);
    if (auto* a = qobject_cast<AppTextArea*>(w)) a->setFieldEnabled(false);
    EXPECT_FALSE(box->property("hovered").toBool());  // a disabled box shows no hover
  }
}
