// Filter drop-downs and the filter row that wraps on narrow widths.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_page.h"

namespace {

// The values differ from the labels, so a test can tell a reported value ("ATIVO") from the text
// shown for it ("Ativos").
QList<AppFilterEntry> situations() {
  return {{QStringLiteral("ATIVO"), QStringLiteral("Ativos")}, {QStringLiteral("INATIVO"), QStringLiteral("Inativos")}};
}

// The box has no parent yet; the row it is handed to takes it in.
QWidget* box(int w, int h = 40) {
  auto* b = new QWidget;
  b->setFixedSize(w, h);
  return b;
}

// Centres are compared, not tops, so boxes of different heights centred on one line pass: 40 high
// at y 0 and 30 high at y 5 both have their centre at 19. The geometry is relative to the parent,
// so the widgets must share one. An empty list gives true.
bool oneLine(const QList<QWidget*>& widgets) {
  for (QWidget* w : widgets) {
    if (w->geometry().center().y() != widgets.first()->geometry().center().y()) return false;
  }
  return true;
}

}  // namespace

TEST(FilterDropdown, OwnFirstEntryTurnsTheFilterOff) {
  QList<QVariant> reported;
  // The callback holds a reference to the list, so the list is declared first and outlives the
  // drop-down.
  FilterDropdown drop({QStringLiteral("INATIVO"), situations(), [&](const QVariant& v) { reported.append(v); },
                       QStringLiteral("Situação")});
  // Two situations plus the entry the drop-down puts in front of them, which carries the hint.
  ASSERT_EQ(drop.combo()->count(), 3);
  EXPECT_EQ(drop.combo()->itemText(0), QStringLiteral("Situação"));
  EXPECT_EQ(drop.displayText(), QStringLiteral("Inativos"));
  EXPECT_FALSE(drop.showsHint());

  drop.choose(0);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_FALSE(reported.first().isValid()) << "the filter-off entry reports no value";
  EXPECT_TRUE(drop.showsHint());
  EXPECT_EQ(drop.displayText(), QStringLiteral("Situação"));

  // Indexes count the added entry, so 1 is "ATIVO", the first of the given situations.
  drop.choose(1);
  EXPECT_EQ(reported.last(), QVariant(QStringLiteral("ATIVO")));
  EXPECT_EQ(filterValueAs<QString>(reported.last()), QStringLiteral("ATIVO"));
  // An invalid QVariant turns into nullopt, which is how a caller tells "no filter" from a value.
  EXPECT_EQ(filterValueAs<QString>(reported.first()), std::nullopt);

  // a fresh one without a value shows the hint on its own first entry
  FilterDropdown none({{}, situations(), {}, QStringLiteral("Situação")});
  EXPECT_EQ(none.combo()->currentIndex(), 0);
  EXPECT_TRUE(none.showsHint());
  EXPECT_EQ(none.displayText(), QStringLiteral("Situação"));
  EXPECT_EQ(none.height(), 42);
}

TEST(AppFilterDropdown, AddsNoEntryAndShowsTheHintWithoutValue) {
  QList<QVariant> reported;
  // The values mix a string with integers, so they must be compared as QVariant, without assuming
  // one type.
  const QList<AppFilterEntry> items = {{QStringLiteral("TODOS"), QStringLiteral("Todos os tipos")},
                                       {1, QStringLiteral("Receita")},
                                       {2, QStringLiteral("Despesa")}};
  AppFilterDropdown drop({{}, items, [&](const QVariant& v) { reported.append(v); }, QStringLiteral("Tipo")});
  EXPECT_EQ(drop.combo()->count(), 3) << "only the screen's entries";
  EXPECT_EQ(drop.entries().first().value, QVariant(QStringLiteral("TODOS")));
  EXPECT_TRUE(drop.showsHint());
  EXPECT_EQ(drop.displayText(), QStringLiteral("Tipo"));
  EXPECT_EQ(drop.height(), 40);

  drop.choose(0);
  EXPECT_EQ(reported, QList<QVariant>({QStringLiteral("TODOS")})) << "the sentinel is the screen's own value";
  drop.setValue(2);
  EXPECT_EQ(drop.displayText(), QStringLiteral("Despesa"));
  drop.setValue(99);  // a value no entry has
  EXPECT_TRUE(drop.showsHint());
  // Only choose(0) was reported; neither setValue call added to the list.
  EXPECT_EQ(reported.size(), 1) << "the screen's rebuild reports nothing back";
}

TEST(AppFilterRow, OneRowFromTheBreakpointWrappedBelow) {
  QWidget window;
  auto* col = new QVBoxLayout(&window);
  col->setContentsMargins(0, 0, 0, 0);
  QWidget* a = box(300);
  QWidget* b = box(300);
  QWidget* c = box(300, 30);
  QWidget* wide = box(100);
  // setFixedSize pinned both the minimum and the maximum width. Both are opened again so the child
  // can stretch, while its height stays at 40.
  wide->setMinimumWidth(0);
  wide->setMaximumWidth(QWIDGETSIZE_MAX);
  wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new AppFilterRow(
      {a, AppFilterRowItem::spacer(12), b, AppFilterRowItem::spacer(12), c, AppFilterRowItem::fill(wide)});
  col->addWidget(row);
  col->addStretch(1);
  window.resize(1000, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_FALSE(row->isWrapped());
  EXPECT_TRUE(oneLine({a, b, c, wide}));
  // QRect::right() is x + width - 1, hence the + 1: with a at x 0 it is 299, so b starts at 312.
  EXPECT_EQ(b->x(), a->geometry().right() + 1 + 12) << "spacers keep their gap in a row";
  // 1000 - 900 - 24 leaves 76 pixels.
  EXPECT_EQ(wide->width(), 1000 - 3 * 300 - 24) << "the filling child takes the rest";

  // One pixel less than the three boxes need even without gaps, so a and b share a line and c
  // cannot join them.
  window.resize(899, 400);
  // The new width reaches the row through the event loop, so the check is retried instead of made
  // once.
  QTRY_VERIFY(row->isWrapped());
  EXPECT_EQ(b->x(), a->geometry().right() + 1 + AppFilterRow::kWrapGap) << "spacers are dropped once wrapped";
  EXPECT_EQ(c->y(), a->geometry().bottom() + 1 + AppFilterRow::kWrapGap) << "the third goes to the next line";
  EXPECT_EQ(wide->width(), 899) << "a filling child takes the whole line";
  EXPECT_GT(wide->y(), c->y());
  EXPECT_GE(row->height(), wide->geometry().bottom() + 1) << "the row grows to hold its lines";
}

TEST(AppFilterRow, HorizontallyScrollingParentKeepsOneRow) {
  QScrollArea area;
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* row =
      new AppFilterRow({box(260), AppFilterRowItem::spacer(12), box(260), AppFilterRowItem::spacer(12), box(260)});
  area.setWidget(row);  // not resized to the view: its width is its own
  area.resize(500, 200);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  EXPECT_EQ(row->availableWidth(row->width()), AppFilterRow::kUnbounded);
  EXPECT_FALSE(row->isWrapped());
  // 804 pixels, wider than the 500 of the view: the row overflows and is scrolled instead of
  // wrapped.
  EXPECT_EQ(row->width(), 3 * 260 + 24);
  const auto children = row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_TRUE(oneLine(children));
}

TEST(AppFilterRow, ListActionBarOffersItsActionsWidth) {
  QWidget window;
  QList<QWidget*> drops;
  for (const char* hint : {"Situação", "Tipo", "Categoria"}) {
    // The hints hold accented letters in a char array, so they are decoded as UTF-8.
    drops.append(new FilterDropdown({{}, situations(), {}, QString::fromUtf8(hint)}));
  }
  auto* row =
      new AppFilterRow({drops[0], AppFilterRowItem::spacer(8), drops[1], AppFilterRowItem::spacer(8), drops[2]});
  ListActionBar::Options o;
  o.searchHint = QStringLiteral("Buscar");
  o.onSearchChanged = [](const QString&) {};
  o.filters = row;
  auto* bar = new ListActionBar(o, &window);
  (new QVBoxLayout(&window))->addWidget(bar);
  window.resize(1300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // the row itself is only as wide as its drop-downs, yet the bar gives it room for one row
  EXPECT_LT(row->width(), 900);
  EXPECT_FALSE(row->isWrapped());
  EXPECT_TRUE(oneLine(drops));

  // The bar, not the row's own width, sets the room on offer, so narrowing the window is what
  // makes the row wrap.
  window.resize(700, 300);
  QTRY_VERIFY(row->isWrapped());
}
