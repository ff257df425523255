// The list page: search field and table tied together, and the page's function keys; the list/form
// stack and the bars over the table.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "core/navigation/app_list_page_scope.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

// Drives list pages, their form stack and their bars with simulated keys and clicks, then checks
// the counters and lists that the callbacks fill. `Page` wires a table, a search bar and a page
// into one window for the tests that need all three; the others build just the widgets they look
// at. Waits of 300 ms stand between shortcut presses, because a press that follows too soon is
// dropped by the debounce. Where a widget is deleted later, the test sends the deferred deletions
// itself before checking that it is gone.
QList<QVariantMap> listRows(int n) {
  QList<QVariantMap> out;
  for (int i = 0; i < n; ++i) out.append({{QStringLiteral("nome"), QStringLiteral("Cliente %1").arg(i)}});
  return out;
}

// The callbacks capture `this`, so an object must stay where it was built; the QWidget member
// already rules out copying. Each callback only records its call, which lets a test check both
// that something ran and that nothing else did.
struct Page {
  QWidget window;
  AppListPage* page = nullptr;
  AppDataTable* table = nullptr;
  ListActionBar* bar = nullptr;
  QStringList searches;
  int news = 0, refreshes = 0, loadMores = 0, backs = 0, clears = 0;
  QList<int> opened;

  // `withRefresh` decides what F5 does: with it the page calls `onRefresh` and `refreshes` grows,
  // without it the table is asked for more and `loadMores` grows.
  explicit Page(bool withRefresh) {
    AppDataTable::Options o;
    o.columns = {AppDataColumn{QStringLiteral("Nome"), 1, {}, Qt::AlignLeft, {}, QStringLiteral("nome")}};
    o.emptyTitle = QStringLiteral("Nenhum cliente");
    o.onLoadMore = [this] { ++loadMores; };
    o.onRowTap = [this](int i) { opened.append(i); };
    table = new AppDataTable(o, &window);
    // The rows are in place before any key is pressed, since moving down from the search needs a
    // row 0 to select.
    table->setItems(listRows(15));
    ListActionBar::Options b;
    b.searchHint = QStringLiteral("F1 - Buscar cliente por nome, CPF, CNPJ ou telefone...");
    b.onSearchChanged = [this](const QString& t) { searches.append(t); };
    b.onClearFilters = [this] { ++clears; };
    bar = new ListActionBar(b, &window);
    AppPageHeader::Options h;
    h.title = QStringLiteral("Clientes");
    h.onNew = [this] { ++news; };
    h.onBack = [this] { ++backs; };
    AppListPage::Options p;
    p.header = new AppPageHeader(h);
    p.actionBar = bar;
    p.body = table;
    if (withRefresh) p.onRefresh = [this] { ++refreshes; };
    page = new AppListPage(p, &window);
    (new QVBoxLayout(&window))->addWidget(page);
    window.resize(900, 600);
    window.show();
    // Only a widget in the active window can have keyboard focus, and the tests check hasFocus().
    window.activateWindow();
    // EXPECT and not ASSERT: a failing ASSERT does a plain return with a value-less macro form
    // that a constructor can't use.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  QLineEdit* search() const { return bar->searchField()->input(); }
};

}  // namespace

TEST(AppListPage, SearchAndTableHandTheFocusOver) {
  Page p(true);
  // No test code sets this focus, so the page itself must put it in the search; it may arrive a
  // few events late, hence the polling.
  QTRY_VERIFY(p.search()->hasFocus());
  EXPECT_EQ(p.page->scope()->tableFocus(), p.table->view());
  QTest::keyClick(p.search(), Qt::Key_Down);
  EXPECT_TRUE(p.table->view()->hasFocus());
  EXPECT_EQ(p.table->selectedIndex(), 0);
  // Down goes to row 1 and Up back to row 0, both inside the table. Only the next Up, pressed
  // while already on row 0, leaves it.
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
  // The two Escapes do different things, so the second must count as a press of its own and not
  // fall within the debounce of the first.
  QTest::qWait(300);
  QTest::keyClick(p.search(), Qt::Key_Escape);
  EXPECT_EQ(p.backs, 1) << "with an empty search, Escape leaves the page";
}

TEST(AppListPage, FunctionKeysReachTheTable) {
  Page p(false);
  QTest::keyClick(p.search(), Qt::Key_Down);
  // The Down from the search selected row 0 and this one moves to row 1, which is the index F3
  // reports below.
  QTest::keyClick(p.table->view(), Qt::Key_Down);
  QTest::keyClick(p.table->view(), Qt::Key_F3);
  // Comparing the whole list also catches a key handled by both the page and the table, which
  // would give 1 twice.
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
  // Nothing is reported while typing goes on. After the pause a single entry "ana" arrives, not
  // "a", "an" and "ana".
  EXPECT_TRUE(p.searches.isEmpty());
  QTRY_COMPARE(p.searches, QStringList({QStringLiteral("ana")}));
  QTest::qWait(300);
  QTest::keyClick(p.search(), Qt::Key_F5);
  EXPECT_EQ(p.refreshes, 1);
  EXPECT_EQ(p.loadMores, 0);

  AppButton* clear = nullptr;
  // The button is found by its visible label, so changing that text in the bar breaks this lookup.
  for (auto* b : p.bar->findChildren<AppButton*>()) {
    if (b->label() == QStringLiteral("Limpar filtros")) clear = b;
  }
  ASSERT_NE(clear, nullptr);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(p.clears, 1);
  EXPECT_TRUE(p.search()->text().isEmpty());
  // Read straight after the click with no wait: clearing reports the empty text at once, without
  // the typing pause.
  EXPECT_EQ(p.searches.last(), QString());
}

TEST(ListActionBar, LineRulesByWidth) {
  // The limit depends on both arguments: 720 is enough for 2 but 719 is too little even for 1, and
  // 800 is too little for 3 while 920 holds 5.
  EXPECT_TRUE(ListActionBar::singleLine(720, 2));
  EXPECT_FALSE(ListActionBar::singleLine(719, 1));
  EXPECT_FALSE(ListActionBar::singleLine(800, 3));
  EXPECT_TRUE(ListActionBar::singleLine(920, 5));
}

namespace {

// Counts the keys that reach it, to see which ones the page left alone.
class KeySink : public QWidget {
 public:
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // A simulated Ctrl+E also sends a press of Ctrl itself, which would add an extra entry. The
    // base handler isn't called, so the event stays accepted and goes no further up.
    if (e->key() != Qt::Key_Control) keys.append(e->key());
  }
};

}  // namespace

TEST(AppListPage, HeaderActionsAreThePageKeys) {
  QWidget window;
  QStringList ran;
  AppPageHeader::Options h;
  h.title = QStringLiteral("Produtos");
  h.onPrint = [&] { ran << "print"; };
  h.onHelp = [&] { ran << "header help"; };
  h.onImport = [&] { ran << "header import"; };
  // no onExport, no onNew, no onBack: those keys stay with the focused control
  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.onImport = [&] { ran << "page import"; };
  auto* sink = new KeySink;
  sink->setFocusPolicy(Qt::StrongFocus);
  p.body = sink;
  auto* page = new AppListPage(p, &window);
  (new QVBoxLayout(&window))->addWidget(page);
  window.resize(900, 500);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  sink->setFocus();

  // The first three keys have an action and must end up in `ran`; the last three have none and
  // must reach the sink. Both lists are compared in order, so reordering the presses changes the
  // expected values.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } presses[] = {{Qt::Key_P, Qt::ControlModifier}, {Qt::Key_F9, Qt::NoModifier}, {Qt::Key_I, Qt::ControlModifier},
                 {Qt::Key_E, Qt::ControlModifier}, {Qt::Key_F2, Qt::NoModifier}, {Qt::Key_Escape, Qt::NoModifier}};
  for (const auto& press : presses) {
    QTest::keyClick(sink, press.key, press.mods);
    QTest::qWait(300);  // past the shortcut debounce
  }
  EXPECT_EQ(ran, QStringList({"print", "header help", "page import"})) << "the page's own import wins";
  EXPECT_EQ(sink->keys, QList<int>({Qt::Key_E, Qt::Key_F2, Qt::Key_Escape}));
}

TEST(AppListFormStack, AFormOpensOverTheListAndClosingItClearsRemovesAndDeletesIt) {
  QWidget screen;
  QStackedWidget* stack = AppListFormStack::fill(&screen);
  ASSERT_EQ(stack->parentWidget(), &screen);
  EXPECT_EQ(screen.layout()->contentsMargins(), QMargins());
  AppPageHeader::Options h;
  h.title = QStringLiteral("Serviços");
  AppListPage* list = AppListFormStack::addList(stack, h, new QWidget, nullptr, new QWidget);
  EXPECT_EQ(stack->currentWidget(), list);

  // a raw pointer and a QPointer, as the screens hold their forms
  QWidget* raw = new QWidget;
  AppListFormStack::open(stack, raw, QStringLiteral("novo"));
  EXPECT_EQ(stack->currentWidget(), raw);
  EXPECT_EQ(raw->objectName(), QStringLiteral("novo"));
  // Taken before closing, because closeForm sets the caller's pointer to null and the form could
  // not be followed afterwards.
  QPointer<QWidget> rawSeen(raw);
  EXPECT_TRUE(AppListFormStack::closeForm(stack, list, raw));
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(stack->currentWidget(), list);
  EXPECT_EQ(stack->count(), 1);
  ASSERT_TRUE(rawSeen);
  // At this point the form is out of the stack and hidden but still alive, as its deletion is only
  // scheduled.
  EXPECT_FALSE(rawSeen->isVisible());
  // Deferred deletions normally wait for the event loop, which isn't running here, so they are
  // sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(rawSeen);

  QPointer<QWidget> guarded = new QWidget;
  guarded->setObjectName(QStringLiteral("antes"));
  AppListFormStack::open(stack, guarded);
  EXPECT_EQ(guarded->objectName(), QStringLiteral("antes"));  // no name given: its own stays
  // A second guard is needed, since `guarded` itself is cleared by closeForm whether or not the
  // widget is deleted.
  QPointer<QWidget> guardedSeen(guarded);
  EXPECT_TRUE(AppListFormStack::closeForm(stack, list, guarded));
  EXPECT_TRUE(guarded.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guardedSeen);
  // nothing open any more: nothing to close
  EXPECT_FALSE(AppListFormStack::closeForm(stack, list, guarded));
  EXPECT_EQ(stack->currentWidget(), list);
}

TEST(AppListBars, TheSummaryIsReplacedAndClearFiltersFollowsTheFilters) {
  QWidget window;
  QVBoxLayout* column = nullptr;
  // `column` is an output: it starts null and comes back as the layout inside the returned box.
  QWidget* box = AppListBars::summaryBox(column);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->parentWidget(), box);
  EXPECT_EQ(column->contentsMargins(), QMargins());
  auto cards = [](int n) {
    QList<SummaryCardItem> out;
    for (int i = 0; i < n; ++i) out.append({QStringLiteral("Total %1").arg(i), QString::number(i), {}, {}, {}});
    return out;
  };
  // Four cards and then two, so leftovers would show either as a second header or as a wrong
  // number of items.
  AppListBars::showSummary(column, cards(4));
  AppListBars::showSummary(column, cards(2));
  // A widget waiting for deferred deletion is still found among its parent's children, so the
  // queue is emptied before counting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto headers = box->findChildren<SummaryHeader*>();
  ASSERT_EQ(headers.size(), 1);  // the old figures went, not piled up under the new
  EXPECT_EQ(headers.first()->itemWidgets().size(), 2);
  EXPECT_EQ(column->count(), 1);

  int clears = 0;
  auto* filter = new QWidget;
  ListActionBar* bar = AppListBars::filterBar(
      QStringLiteral("Buscar viagem por número ou CIOT..."), filter, [](const QString&) {}, [&] { ++clears; });
  bar->setParent(&window);
  (new QVBoxLayout(&window))->addWidget(bar);
  window.resize(900, 200);
  window.show();
  EXPECT_TRUE(
      bar->searchField()->input()->placeholderText().endsWith(QStringLiteral("Buscar viagem por número ou CIOT...")));
  EXPECT_TRUE(bar->isAncestorOf(filter));
  AppButton* clear = nullptr;
  for (auto* b : bar->findChildren<AppButton*>())
    if (b->label() == QStringLiteral("Limpar filtros")) clear = b;
  ASSERT_NE(clear, nullptr);
  // The second true checks that the button comes back after being hidden, and leaves it visible
  // for the click below. isVisible() also needs the window to be shown already.
  for (bool narrowed : {true, false, true}) {
    AppListBars::showClearFilters(bar, narrowed);
    EXPECT_EQ(clear->isVisible(), narrowed);
  }
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(clears, 1);
  AppListBars::showClearFilters(nullptr, true);  // a screen whose bar is not built yet
}
