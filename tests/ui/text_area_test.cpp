// The notes box: new lines on Enter, Tab onward, read-only, height between min and max lines.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/form/app_field_box.h"
#include "widgets/form/app_text_area.h"

namespace {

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
    options.onChanged = [this](const QString& t) { changes << t; };
    area = new AppTextArea(std::move(options), &window);
    col->addWidget(area);
    after = new QLineEdit(&window);
    col->addWidget(after);
    window.resize(360, 300);
    window.show();
  }
  QPlainTextEdit* input() const { return area->input(); }
  int lineHeight() const { return QFontMetrics(input()->font()).lineSpacing(); }
};

AppTextArea::Options notes(int minLines = 2, int maxLines = 3) {
  AppTextArea::Options o;
  o.label = QStringLiteral("Observações ao Fornecedor");
  o.hint = QStringLiteral("Ex: Contatar antes, descarregar portão 2, horário 8h-16h...");
  o.minLines = minLines;
  o.maxLines = maxLines;
  return o;
}

}  // namespace

TEST(AppTextArea, EnterBreaksTheLineAndTabLeavesTheBox) {
  Host h(notes());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  h.input()->setFocus();
  QTRY_VERIFY(h.input()->hasFocus());
  QTest::keyClicks(h.input(), QStringLiteral("Portao 2"));
  QTest::keyClick(h.input(), Qt::Key_Return);
  QTest::keyClicks(h.input(), QStringLiteral("8h"));
  QTest::keyClick(h.input(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(h.area->text(), QStringLiteral("Portao 2\n8h\n"));
  EXPECT_EQ(h.changes.last(), h.area->text());
  EXPECT_TRUE(h.input()->hasFocus()) << "Enter does not move on";

  QTest::keyClick(h.input(), Qt::Key_Tab);
  EXPECT_TRUE(h.after->hasFocus()) << "Tab moves to the next control";
  EXPECT_EQ(h.area->text(), QStringLiteral("Portao 2\n8h\n")) << "no tab character";
  QTest::keyClick(h.after, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(h.input()->hasFocus());
  QTest::keyClick(h.input(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(h.before->hasFocus());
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
  EXPECT_TRUE(h.changes.isEmpty());
  auto* box = h.area->findChild<AppFieldBox*>();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->state().focused);
  EXPECT_TRUE(box->state().enabled) << "read-only keeps the enabled look";

  h.area->setFieldEnabled(false);
  EXPECT_FALSE(h.input()->isEnabled());
  EXPECT_EQ(box->property("disabled").toBool(), true);
}

TEST(AppTextArea, HeightGrowsFromMinToMaxLinesThenScrolls) {
  Host h(notes(2, 4));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
  h.input()->setFocus();
  QTRY_VERIFY(h.input()->hasFocus());
  const int emptyHeight = h.input()->height();
  EXPECT_EQ(h.area->visibleLines(), 2);
  EXPECT_GE(emptyHeight, 2 * h.lineHeight());
  EXPECT_LT(emptyHeight, 3 * h.lineHeight());

  struct Step {
    const char* typed;
    int lines;
  };
  // one line, a second, a third, a fourth, then beyond the maximum
  const Step steps[] = {{"a", 2}, {"\nb", 2}, {"\nc", 3}, {"\nd", 4}, {"\ne\nf", 4}};
  for (const Step& s : steps) {
    const QStringList parts = QString::fromUtf8(s.typed).split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
      if (i > 0) QTest::keyClick(h.input(), Qt::Key_Return);
      QTest::keyClicks(h.input(), parts[i]);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(h.area->visibleLines(), s.lines) << s.typed;
    // each line beyond the minimum adds one line's height
    EXPECT_NEAR(h.input()->height(), emptyHeight + (s.lines - 2) * h.lineHeight(), 1) << s.typed;
    if (s.lines < 4) EXPECT_EQ(h.input()->verticalScrollBar()->maximum(), 0) << s.typed;
  }
  EXPECT_GT(h.input()->verticalScrollBar()->maximum(), 0) << "six lines scroll in a four-line box";

  // a long line wraps and counts as several
  h.area->setText(QString(400, QLatin1Char('x')).replace(QStringLiteral("xxxxx"), QStringLiteral("xxxx ")));
  QCoreApplication::processEvents();
  EXPECT_EQ(h.area->visibleLines(), 4);
  h.area->setText(QString());
  QCoreApplication::processEvents();
  EXPECT_EQ(h.area->visibleLines(), 2);
  EXPECT_EQ(h.input()->height(), emptyHeight);
  EXPECT_EQ(h.input()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(h.changes.last(), QStringLiteral("a\nb\nc\nd\ne\nf")) << "setText is not an edit";
}
