// The list page: search field and table tied together, and the page's function keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "core/navigation/app_list_page_scope.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_page.h"

namespace {

QList<QVariantMap> rows(int n) {
  QList<QVariantMap> out;
  for (int i = 0; i < n; ++i) out.append({{QStringLiteral("nome"), QStringLiteral("Cliente %1").arg(i)}});
  return out;
}

struct Page {
  QWidget window;
  AppListPage* page = nullptr;
  AppDataTable* table = nullptr;
  ListActionBar* bar = nullptr;
  QStringList searches;
  int news = 0, refreshes = 0, loadMores = 0, backs = 0, clears = 0;
  QList<int> opened;

  explicit Page(bool withRefresh) {
    AppDataTable::Options o;
    o.columns = {AppDataColumn{QStringLiteral("Nome"), 1, {}, Qt::AlignLeft, {}, QStringLiteral("nome")}};
    o.emptyTitle = QStringLiteral("Nenhum cliente");
    o.onLoadMore = [this] { ++loadMores; };
    o.onRowTap = [this](int i) { opened.append(i); };
    table = new AppDataTable(o, &window);
    table->setItems(rows(15));
    ListActionBar::Options b;
    b.searchHint = QStringLiteral("F1 - Buscar cliente por nome, CPF, CNPJ ou telefone...");
    b.onSearchChanged = [this](const QString& t) { searches.append(t); };
    b.onClearFilters = [this] { ++clears; };
    bar = new ListActionBar(b, &window);
    AppListPage::Options p;
    p.actionBar = bar;
    p.body = table;
    p.headerActions.onNew = [this] { ++news; };
    p.headerActions.onBack = [this] { ++backs; };
    if (withRefresh) p.onRefresh = [this] { ++refreshes; };
    page = new AppListPage(p, &window);
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QLineEdit* search() const { return bar->searchField()->input(); }
};

}  // namespace

TEST(AppListPage, SearchAndTableHandTheFocusOver) {
  Page p(true);
  QTRY_VERIFY(p.search()->hasFocus());
  EXPECT_EQ(p.page->scope()->tableFocus(), p.table->view());
  QTest::keyClick(p.search(), Qt::Key_Down);
  EXPECT_TRUE(p.table->view()->hasFocus());
  EXPECT_EQ(p.table->selectedIndex(), 0);
  QTest::keyClick(p.table->view(), Qt::Key_Down);
  QTest::keyClick(p.table->view(), Qt::Key_Up);
  EXPECT_TRUE(p.table->view()->hasFocus());
  QTest::keyClick(p.table->view(), Qt::Key_Up);
  EXPECT_TRUE(p.search()->hasFocus()) << "Arrow Up on row 0 goes back to the search";

  QTest::keyClick(p.search(), Qt::Key_Down);
  QTest::qWait(300);
  QTest::keyClick(p.table->view(), Qt::Key_Escape);
  EXPECT_TRUE(p.search()->hasFocus()) << "Escape in the table goes to the search first";
  EXPECT_EQ(p.backs, 0);
  QTest::qWait(300);
  QTest::keyClick(p.search(), Qt::Key_Escape);
  EXPECT_EQ(p.backs, 1) << "with an empty search, Escape leaves the page";
}

TEST(AppListPage, FunctionKeysReachTheTable) {
  Page p(false);
  QTest::keyClick(p.search(), Qt::Key_Down);
  QTest::keyClick(p.table->view(), Qt::Key_Down);
  QTest::keyClick(p.table->view(), Qt::Key_F3);
  EXPECT_EQ(p.opened, QList<int>({1})) << "one F3 opens the row once";
  QTest::qWait(300);
  QTest::keyClick(p.table->view(), Qt::Key_F5);
  EXPECT_EQ(p.loadMores, 1) << "without onRefresh F5 asks the table for more";
  QTest::qWait(300);
  QTest::keyClick(p.table->view(), Qt::Key_F2);
  EXPECT_EQ(p.news, 1);
  QTest::qWait(300);
  QTest::keyClick(p.table->view(), Qt::Key_F1);
  EXPECT_TRUE(p.search()->hasFocus());
}

TEST(AppListPage, SearchReportsAfterQuietAndClearFiltersResets) {
  Page p(true);
  QTRY_VERIFY(p.search()->hasFocus());
  QTest::keyClicks(p.search(), QStringLiteral("ana"));
  EXPECT_TRUE(p.searches.isEmpty());
  QTRY_COMPARE(p.searches, QStringList({QStringLiteral("ana")}));
  QTest::qWait(300);
  QTest::keyClick(p.search(), Qt::Key_F5);
  EXPECT_EQ(p.refreshes, 1);
  EXPECT_EQ(p.loadMores, 0);

  AppButton* clear = nullptr;
  for (auto* b : p.bar->findChildren<AppButton*>()) {
    if (b->label() == QStringLiteral("Limpar filtros")) clear = b;
  }
  ASSERT_NE(clear, nullptr);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(p.clears, 1);
  EXPECT_TRUE(p.search()->text().isEmpty());
  EXPECT_EQ(p.searches.last(), QString());
}

TEST(ListActionBar, LineRulesByWidth) {
  EXPECT_TRUE(ListActionBar::singleLine(720, 2));
  EXPECT_FALSE(ListActionBar::singleLine(719, 1));
  EXPECT_FALSE(ListActionBar::singleLine(800, 3));
  EXPECT_TRUE(ListActionBar::singleLine(920, 5));
}
