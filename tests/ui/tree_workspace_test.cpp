// The tree workspace: search matching, opening of matching branches, leaf counts, the
// chevron and row taps, the narrow layout and the filter bar's quiet search.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "widgets/button/app_button.h"
#include "widgets/tree_workspace/app_tree_workspace.h"

namespace {

// Leaving out the secondary label stores an empty optional rather than an empty string, so a plain
// leaf has no second line at all.
AppTreeNodePtr leaf(const QString& id, const QString& label, std::optional<QString> secondary = {}) {
  auto n = std::make_shared<AppTreeNode>();
  n->id = id;
  n->label = label;
  n->secondaryLabel = secondary;
  return n;
}

// The list is taken by value and moved into the node. No count is set here, so totalLeafCount has
// to work from the children unless a test fills count in itself.
AppTreeNodePtr group(const QString& id, const QString& label, QList<AppTreeNodePtr> children) {
  auto n = std::make_shared<AppTreeNode>();
  n->id = id;
  n->label = label;
  n->isGroup = true;
  n->children = std::move(children);
  return n;
}

// Receitas > Vendas > (Balcão, Delivery "ENTREGA"); Despesas > (Água, Luz)
QList<AppTreeNodePtr> sampleTree() {
  // The row numbers and ids expected below depend on this shape: 2 rows closed, 5 with the first
  // branch open, 7 with both open.
  return {
      group(QStringLiteral("1"), QStringLiteral("Receitas"),
            {group(QStringLiteral("1.1"), QStringLiteral("Vendas"),
                   {leaf(QStringLiteral("1.1.1"), QStringLiteral("Balcão")),
                    leaf(QStringLiteral("1.1.2"), QStringLiteral("Delivery"), QStringLiteral("ENTREGA"))})}),
      group(QStringLiteral("2"), QStringLiteral("Despesas"),
            {leaf(QStringLiteral("2.1"), QStringLiteral("Água")), leaf(QStringLiteral("2.2"), QStringLiteral("Luz"))})};
}

}  // namespace

TEST(AppTreeNode, SearchMatchingAndLeafCounts) {
  const auto tree = sampleTree();
  // The question is put to the root, but the hit is the secondary line of a node two levels down,
  // so a group answers for its whole branch.
  EXPECT_TRUE(tree[0]->matchesSearch(QStringLiteral("entrega"))) << "lower case finds the upper-case secondary line";
  EXPECT_FALSE(tree[1]->matchesSearch(QStringLiteral("agua"))) << "accents are not folded";
  EXPECT_TRUE(tree[1]->matchesSearch(QStringLiteral("   "))) << "spaces only match everything";

  // expandIfMatches answers and changes the nodes in one call: a branch with a match is left open,
  // a branch without one keeps isExpanded false.
  EXPECT_TRUE(tree[0]->expandIfMatches(QStringLiteral("deliv")));
  EXPECT_TRUE(tree[0]->isExpanded);
  EXPECT_TRUE(tree[0]->children[0]->isExpanded) << "every ancestor of the match opens";
  EXPECT_FALSE(tree[1]->expandIfMatches(QStringLiteral("deliv")));
  EXPECT_FALSE(tree[1]->isExpanded);

  auto counted = group(QStringLiteral("g"), QStringLiteral("G"), {leaf("a", "A"), leaf("b", "B"), leaf("c", "C")});
  // A count set on the node wins over the children: three leaves are present, yet the total is 7.
  counted->count = 7;
  EXPECT_EQ(counted->totalLeafCount(), 7);
  auto mixed =
      group(QStringLiteral("m"), QStringLiteral("M"),
            {leaf("x", "X"), leaf("y", "Y"),
             group(QStringLiteral("s"), QStringLiteral("S"), {leaf("1", "1"), leaf("2", "2"), leaf("3", "3")})});
  // Two direct leaves plus three inside the nested group make 5; the nested group itself adds
  // nothing.
  EXPECT_EQ(mixed->totalLeafCount(), 5);
  EXPECT_EQ(group(QStringLiteral("e"), QStringLiteral("E"), {})->totalLeafCount(), 0);
}

TEST(AppTreePanel, SearchShowsOnlyMatchingBranchesAndTapsSelect) {
  QWidget window;
  QStringList selected;
  int toggles = 0;
  auto* panel = new AppTreePanel(
      {QStringLiteral("Plano de contas"), [&](const AppTreeNodePtr& n) { selected << n->id; }, [&] { ++toggles; }, {}},
      &window);
  panel->resize(340, 500);
  window.show();
  const auto tree = sampleTree();
  panel->setTree(tree, {}, false, {});
  EXPECT_EQ(panel->canvas()->rows().size(), 2) << "groups start closed";

  panel->setTree(tree, {}, false, QStringLiteral("delivery"));
  QStringList shown;
  for (const auto& r : panel->canvas()->rows()) shown << r.node->id;
  EXPECT_EQ(shown, QStringList({"1", "1.1", "1.1.2"})) << "siblings without matches are hidden";

  // The same node objects are passed again, so what the search opened is still open: 1, 1.1,
  // 1.1.1, 1.1.2 and the closed 2 make five rows.
  panel->setTree(tree, {}, false, {});
  EXPECT_EQ(panel->canvas()->rows().size(), 5) << "the opened branches stay open after the search";

  // chevron toggles without selecting; the rest of the row selects
  const auto& despesas = panel->canvas()->rows().last();
  // The rectangle is worked out before the click is sent, so the reference into rows() is no
  // longer read once the click has changed the list.
  QTest::mouseClick(panel->canvas(), Qt::LeftButton, {}, panel->canvas()->chevronRect(despesas).center());
  EXPECT_TRUE(selected.isEmpty());
  EXPECT_EQ(panel->canvas()->rows().size(), 7);
  // With both branches open the order is 1, 1.1, 1.1.1, 1.1.2, 2, 2.1, 2.2, which puts "Água" at
  // index 5.
  const auto& agua = panel->canvas()->rows().at(5);
  QTest::mouseClick(panel->canvas(), Qt::LeftButton, {}, agua.rect.center());
  EXPECT_EQ(selected, QStringList({"2.1"}));

  QTest::mouseClick(panel->expandAllButton(), Qt::LeftButton);
  EXPECT_EQ(toggles, 1);
  panel->setTree({}, {}, false, {});
  EXPECT_TRUE(panel->showsNothingFound());
}

TEST(AppTreeWorkspace, NarrowWindowShowsOneSide) {
  QWidget window;
  int backs = 0;
  auto* panel = new AppTreePanel({QStringLiteral("Árvore"), {}, {}, {}});
  auto* detail = new QWidget;
  auto* ws = new AppTreeWorkspace(
      panel, detail, [&] { ++backs; }, 340, &window);
  window.show();
  ws->setShowDetail(true);
  // The two widths tried are one pixel apart, 727 and 728, and pin the exact point where the
  // layout changes.
  ws->resize(679 + 48, 500);
  EXPECT_FALSE(ws->isWide());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(detail->isVisible());
  EXPECT_TRUE(ws->backButton()->isVisible());
  QTest::mouseClick(ws->backButton(), Qt::LeftButton);
  EXPECT_EQ(backs, 1);
  ws->resize(680 + 48, 500);
  EXPECT_TRUE(ws->isWide());
  // The detail flag set earlier still stands; in the wide layout it no longer hides the panel.
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(detail->isVisible());
  EXPECT_FALSE(ws->backButton()->isVisible());
}

TEST(AppFilterBar, ReportsAfterQuietAndClearSendsOnlyEmpty) {
  QWidget window;
  QStringList reports;
  int clears = 0;
  auto* bar = new AppFilterBar(
      {QStringLiteral("Buscar..."), [&](const QString& t) { reports << t; }, {}, [] {}, [&] { ++clears; }, false},
      &window);
  bar->resize(1000, 60);
  window.show();
  EXPECT_FALSE(bar->clearFiltersButton()->isVisible());
  bar->input()->setFocus();
  QTest::keyClicks(bar->input(), QStringLiteral("abc"));
  EXPECT_TRUE(bar->clearFiltersButton()->isVisible()) << "text counts as an active filter";
  // The comparison is retried until the quiet time has passed. A report for each key would have
  // put "a" first in the list, and the comparison could then never hold.
  QTRY_COMPARE(reports, QStringList({QStringLiteral("abc")}));
  QTest::keyClicks(bar->input(), QStringLiteral("d"));
  // The clear comes while the report for "abcd" is still waiting, so it has to drop that report
  // and send the empty text at once.
  QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
  // Long enough for a report that was not dropped to arrive and spoil the list.
  QTest::qWait(400);
  EXPECT_EQ(reports, QStringList({QStringLiteral("abc"), QString()})) << "nothing after the clear";
  // The text is empty again by now, so the button needs this outside flag to count a filter as
  // active and be there for the click.
  bar->setHasActiveFilters(true);
  QTest::mouseClick(bar->clearFiltersButton(), Qt::LeftButton);
  EXPECT_EQ(clears, 1);
}
