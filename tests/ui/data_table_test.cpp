// The list table driven by keys and clicks: walking, selection across loads, opening,
// load-more by keys and by scrolling, action cells and the footer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "applied_theme.h"
#include "core/utils/plural.h"
#include "core/widgets/app_loading_indicator.h"
#include "widgets/list/app_data_table.h"

namespace {

// Builds n records whose keys match the columns' keys in Fixture: rows(2) gives codigo "1000" and
// "1001" with nome "Produto 0" and "Produto 1". Codes restart at 1000 on every call, so two
// batches carry the same codes and differ only by prefix. n = 0 gives an empty list.
QList<QVariantMap> rows(int n, const QString& prefix = QStringLiteral("Produto")) {
  QList<QVariantMap> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    out.append({{QStringLiteral("codigo"), QString::number(1000 + i)},
                {QStringLiteral("nome"), QStringLiteral("%1 %2").arg(prefix).arg(i)}});
  }
  return out;
}

// A shown window holding one table, plus the counters its callbacks write to. The callbacks
// capture this, so a Fixture has to stay where it was built. The window is the table's parent and
// deletes it.
struct Fixture {
  QWidget window;
  AppDataTable* table = nullptr;
  // Requests are only counted. Nothing is appended in answer, so the list keeps its length and a
  // later request near the end counts again.
  int loadMoreCalls = 0;
  // Rows passed to onRowTap, in order. Clicks land here, and so does Enter when no row action was
  // given.
  QList<int> taps;
  // Stays empty unless the fixture was built with withRowAction, which sends Enter and F3 here
  // instead of to taps.
  QList<int> actions;
  QList<int> rowButtons;

  // Returns only after the window is exposed, or the wait has failed, so tests can read cell
  // rectangles and scroll ranges straight away. The height decides how many rows fit, and with it
  // the scroll range.
  explicit Fixture(int n, bool withRowAction = false, int height = 500) {
    AppDataTable::Options o;
    o.columns = {AppDataColumn{QStringLiteral("Código"), 1, 90.0, Qt::AlignLeft, {}, QStringLiteral("codigo")},
                 AppDataColumn{QStringLiteral("Nome"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("nome")}};
    // Column 2 has no data key, only a button. Tests that aim at the button use column index 2.
    AppDataColumn acoes{QStringLiteral("Ações"), 1, 120.0, Qt::AlignRight};
    acoes.actions = {AppRowAction{QStringLiteral("edit_outlined"), QStringLiteral("Editar"),
                                  [this](int i) { rowButtons.append(i); }}};
    o.columns.append(acoes);
    o.emptyTitle = QStringLiteral("Nenhum produto encontrado");
    o.itemLabel = QStringLiteral("produtos no estoque");
    o.onLoadMore = [this] { ++loadMoreCalls; };
    o.onRowTap = [this](int i) { taps.append(i); };
    // Left unset by default: the presence of this callback changes where Enter goes, so tests that
    // expect Enter in taps need it absent.
    if (withRowAction) o.onRowAction = [this](int i) { actions.append(i); };
    table = new AppDataTable(o, &window);
    (new QVBoxLayout(&window))->addWidget(table);
    // Filled before the window is shown, which already selects row 0 when n > 0.
    table->setItems(rows(n));
    window.resize(700, height);
    window.show();
    window.activateWindow();
    // An EXPECT, because gtest's fatal ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QTableView* view() const { return table->view(); }
  // Sends the key to the view itself, which is the widget that has to handle it.
  void key(Qt::Key k) { QTest::keyClick(view(), k); }
  // The point is in viewport coordinates, so clicks made with it must go to view()->viewport(),
  // not to the view.
  QPoint cellCentre(int row, int col) const { return table->visualRect(row, col).center(); }
};

}  // namespace

// With no rows the indicator and the empty state take turns, and keys must neither select, open
// nor fetch anything.
TEST(AppDataTable, EmptyAndLoadingStatesLetKeysThrough) {
  Fixture f(0);
  f.table->setLoading(true);
  auto* loading = f.table->findChild<AppLoadingIndicator*>();
  auto* empty = f.table->findChild<EmptyState*>();
  // Fatal, since both pointers are dereferenced below and findChild returns null when there is no
  // such child.
  ASSERT_TRUE(loading && empty);
  EXPECT_TRUE(loading->isVisible());
  f.table->setLoading(false);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_FALSE(loading->isVisible());
  // -1 means no selection, the only valid value for an empty list.
  EXPECT_EQ(f.table->selectedIndex(), -1);
  f.view()->setFocus();
  f.key(Qt::Key_Down);
  f.key(Qt::Key_Return);
  EXPECT_EQ(f.table->selectedIndex(), -1);
  EXPECT_TRUE(f.taps.isEmpty());
  // The end has not been marked as reached here, so it is the empty list alone that keeps Down
  // from asking for more.
  EXPECT_EQ(f.loadMoreCalls, 0);
}

TEST(AppDataTable, KeyboardWalking) {
  Fixture f(20);
  // Rules out load-more requests, leaving the walk as the only effect of the keys.
  f.table->setHasReachedEnd(true);
  f.view()->setFocus();
  QTRY_VERIFY(f.view()->hasFocus());
  EXPECT_EQ(f.table->selectedIndex(), 0) << "setItems selects the first row";
  struct Step {
    Qt::Key key;
    int expected;
  };
  // Each step starts from the row the previous one left, so their order matters. A page is eight
  // rows at this window height: 19, 11, 3, then 0 instead of -5; going down, 0, 8, 16. End and
  // Down on row 19 and Up on row 0 stay put.
  const Step steps[] = {{Qt::Key_Down, 1},     {Qt::Key_End, 19},      {Qt::Key_End, 19},   {Qt::Key_Down, 19},
                        {Qt::Key_PageUp, 11},  {Qt::Key_PageUp, 3},    {Qt::Key_PageUp, 0}, {Qt::Key_Up, 0},
                        {Qt::Key_PageDown, 8}, {Qt::Key_PageDown, 16}, {Qt::Key_Home, 0},   {Qt::Key_Space, 0}};
  for (const Step& s : steps) {
    f.key(s.key);
    EXPECT_EQ(f.table->selectedIndex(), s.expected) << "after key " << s.key;
  }
  EXPECT_TRUE(f.taps.isEmpty()) << "Space neither opens nor toggles";
  // walking down brings the selected row into view
  f.key(Qt::Key_End);
  // Retried, as scrolling may finish after the key press returns. The centre of the cell has to be
  // inside the viewport, so a row showing only its edge does not pass.
  QTRY_VERIFY(f.view()->viewport()->rect().contains(f.table->visualRect(19, 1).center()));
}

// A downward move asks for more when the row it ends on is at least count - 3, here row 7 of 10.
// The counter is cumulative, so each check depends on the ones before it.
TEST(AppDataTable, LoadMoreByKeysNearTheEnd) {
  Fixture f(10);
  f.view()->setFocus();
  f.table->setSelectedIndex(5);
  // A full page from row 5 would pass the end, so the selection stops at row 9.
  f.key(Qt::Key_PageDown);
  EXPECT_EQ(f.table->selectedIndex(), 9);
  EXPECT_EQ(f.loadMoreCalls, 1) << "9 >= 10 - 3";
  // The selection cannot move any further, yet the request must still go out; otherwise a user
  // resting on the last row could not fetch the next page.
  f.key(Qt::Key_PageDown);
  EXPECT_EQ(f.loadMoreCalls, 2) << "Page Down on the last row checks again";
  f.key(Qt::Key_Home);
  f.key(Qt::Key_End);
  EXPECT_EQ(f.table->selectedIndex(), 9);
  EXPECT_EQ(f.loadMoreCalls, 2) << "End does not ask for more";
  // Setting the index from code puts the selection back outside the zone, so the next two Downs
  // cross its border one row at a time: 6 < 7, then 7 >= 7.
  f.table->setSelectedIndex(5);
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.loadMoreCalls, 2) << "row 6 is not near the end";
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.loadMoreCalls, 3) << "row 7 is";

  // The selection goes on from row 7 to 8 and then 9, both inside the zone, so only the two flags
  // can be what holds the requests back.
  f.table->setLoadingMore(true);
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.loadMoreCalls, 3) << "not while a page is being fetched";
  f.table->setLoadingMore(false);
  f.table->setHasReachedEnd(true);
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.loadMoreCalls, 3) << "nor when everything is loaded";
}

TEST(AppDataTable, LoadMoreWhenScrolledToTheEnd) {
  Fixture f(100, false, 400);
  QScrollBar* bar = f.view()->verticalScrollBar();
  // Guards the numbers below: with a range over 400 px, a third of the way down still leaves more
  // than 266 px to go, well clear of the 150 px used next.
  ASSERT_GT(bar->maximum(), 400);
  bar->setValue(bar->maximum() / 3);
  EXPECT_EQ(f.loadMoreCalls, 0);
  // 150 px short of the bottom already counts as the end, so the next page is asked for before the
  // user reaches the last row.
  bar->setValue(bar->maximum() - 150);
  EXPECT_EQ(f.loadMoreCalls, 1);

  // the next page arrives: scroll position and selection stay where they were
  f.table->setSelectedIndex(40);
  const int before = bar->value();
  // Setting the selection may scroll the view. The wait lets that finish, so the position compared
  // after the append is a resting one.
  QTest::qWait(200);
  const int settled = bar->value();
  // The added rows reuse codes 1000 to 1049. They are kept as rows of their own: 100 + 50 gives
  // 150, with nothing merged by code.
  f.table->appendItems(rows(50, QStringLiteral("Mais")));
  EXPECT_EQ(f.table->items().size(), 150);
  EXPECT_EQ(f.table->selectedIndex(), 40);
  EXPECT_EQ(bar->value(), settled);
  (void)before;

  f.table->setHasReachedEnd(true);
  // Taken afresh, because the steps above may have raised the counter; only requests made after
  // the end is reached matter here.
  const int calls = f.loadMoreCalls;
  bar->setValue(bar->maximum());
  EXPECT_EQ(f.loadMoreCalls, calls);
  // No total was set, so the footer counts the loaded rows.
  EXPECT_EQ(f.table->footerText(), QStringLiteral("Todos os 150 produtos no estoque foram carregados."));
}

TEST(AppDataTable, SelectionAcrossReloadsAndFooter) {
  Fixture f(20);
  f.table->setSelectedIndex(12);
  // The selection is kept by index, not by record: row 12 now holds different text and is still
  // the selected one.
  f.table->setItems(rows(20, QStringLiteral("Outro")));
  EXPECT_EQ(f.table->selectedIndex(), 12) << "a selection still in range stays";
  // Index 12 is past the last row, 4, so it goes back to 0 rather than to the nearest remaining
  // row.
  f.table->setItems(rows(5));
  EXPECT_EQ(f.table->selectedIndex(), 0) << "a shrunken list selects row 0";
  f.table->setItems({});
  EXPECT_EQ(f.table->selectedIndex(), -1);
  // Coming from no selection, the first row is selected again, as on the first load.
  f.table->setItems(rows(3));
  EXPECT_EQ(f.table->selectedIndex(), 0);

  EXPECT_EQ(f.table->footerText(), QString()) << "no footer while more may come";
  f.table->setHasReachedEnd(true);
  // A total takes precedence over the loaded rows: 57 is shown although only 3 are in the table.
  f.table->setTotalCount(57);
  EXPECT_EQ(f.table->footerText(), QStringLiteral("Todos os 57 produtos no estoque foram carregados."));
  // Zero counts as no total, so the footer returns to the 3 loaded rows instead of announcing
  // none.
  f.table->setTotalCount(0);
  EXPECT_EQ(f.table->footerText(), QStringLiteral("Todos os 3 produtos no estoque foram carregados."));
  // The end is still marked as reached; the loading text wins over the finished one.
  f.table->setLoadingMore(true);
  EXPECT_EQ(f.table->footerText(), QStringLiteral("Carregando mais registros..."));
}

// The footer agrees with its number and with the word's gender.
TEST(AppDataTable, FooterAgreesWithOneAndWithFeminineWords) {
  // Never shown: the footer's text can be read without any layout.
  QWidget janela;
  struct Caso {
    const char* plural;
    const char* singular;
    bool feminino;
    int total;
    const char* esperado;
  };
  const Caso casos[] = {
      {"vendas em espera", "venda em espera", true, 1, "1 venda em espera carregada."},
      {"vendas em espera", "venda em espera", true, 2, "Todas as 2 vendas em espera foram carregadas."},
      {"clientes", "cliente", false, 1, "1 cliente carregado."},
      {"clientes", "cliente", false, 1500, "Todos os 1.500 clientes foram carregados."},
  };
  for (const Caso& c : casos) {
    AppDataTable::Options o;
    o.columns = {AppDataColumn{QStringLiteral("Nome"), 1, {}, Qt::AlignLeft, {}, QStringLiteral("nome")}};
    o.itemLabel = QString::fromUtf8(c.plural);
    o.itemLabelSingular = QString::fromUtf8(c.singular);
    o.itemFeminino = c.feminino;
    auto* t = new AppDataTable(o, &janela);
    // One loaded row in every case, so the number in the footer can only come from the total.
    t->setItems(rows(1));
    t->setHasReachedEnd(true);
    t->setTotalCount(c.total);
    EXPECT_EQ(t->footerText(), QString::fromUtf8(c.esperado));
    // Deleting a child also takes it off its parent, so the window will not delete it a second
    // time.
    delete t;
  }
  // Only 1 takes the singular; 0 takes the plural. The same dot grouping applies here.
  EXPECT_EQ(Plural::contagem(1, QStringLiteral("computador"), QStringLiteral("computadores")), "1 computador");
  EXPECT_EQ(Plural::contagem(0, QStringLiteral("armazém"), QStringLiteral("armazéns")), "0 armazéns");
  EXPECT_EQ(Plural::contagem(2345, QStringLiteral("registro"), QStringLiteral("registros")), "2.345 registros");
}

// The interval runs from the last accepted press. The second press, at about 300 ms, is dropped;
// the third, at about 600 ms, opens. If a dropped press restarted the interval, the third would
// come only 300 ms into it and be dropped too. Return and Enter share one interval.
TEST(AppDataTable, EnterOpensAtMostOncePer550ms) {
  Fixture f(10);
  f.view()->setFocus();
  f.table->setSelectedIndex(3);
  f.key(Qt::Key_Return);
  QTest::qWait(300);
  f.key(Qt::Key_Enter);
  EXPECT_EQ(f.taps, QList<int>({3}));
  QTest::qWait(300);
  f.key(Qt::Key_Return);
  EXPECT_EQ(f.taps, QList<int>({3, 3}));
}

TEST(AppDataTable, ClicksAndDoubleClicksOpenTheRowOnce) {
  // Built with a row action, so that clicks and keys have separate places to report to.
  Fixture f(10, true);
  QWidget* vp = f.view()->viewport();
  // a real double click: press, release, double-click press, release
  QTest::mouseClick(vp, Qt::LeftButton, {}, f.cellCentre(4, 1));
  QTest::mouseDClick(vp, Qt::LeftButton, {}, f.cellCentre(4, 1));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, f.cellCentre(4, 1));
  EXPECT_EQ(f.table->selectedIndex(), 4);
  EXPECT_EQ(f.taps, QList<int>({4})) << "the double click's second click falls in the row's 550 ms";
  EXPECT_TRUE(f.view()->hasFocus());
  EXPECT_TRUE(f.actions.isEmpty()) << "clicks use the row's tap, not the keyboard action";

  // Enter acts straight after the clicks, so the mouse's interval does not hold the keyboard back.
  // F3 follows at once and is swallowed, leaving a single entry.
  f.key(Qt::Key_Return);
  f.key(Qt::Key_F3);
  EXPECT_EQ(f.actions, QList<int>({4})) << "Enter and F3 share the keyboard throttle";

  // the empty part of an action cell is inert; its button acts on its row
  const QRect cell = f.table->visualRect(7, 2);
  // The buttons are packed to the right of the 120 px cell, so 10 px from its left edge there is
  // none. Such a click neither selects nor opens row 7.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
  EXPECT_EQ(f.table->selectedIndex(), 4);
  EXPECT_EQ(f.taps, QList<int>({4}));
  // 30 px in from the right edge falls on the cell's last button.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(cell.right() - 16 - 14, cell.center().y()));
  EXPECT_EQ(f.rowButtons, QList<int>({7}));
  // Pressing a button acts on row 7 without selecting it, so row 4 stays the target of the next
  // key.
  EXPECT_EQ(f.table->selectedIndex(), 4);
}

// How fast is bench/data_table_bench.cpp's: a timed check here fails on a loaded machine, not on a slow table.
TEST(AppDataTable, TenThousandRowsLoadWalkToTheEndAndFilter) {
  Fixture f(0);
  f.table->setItems(rows(10000));
  f.view()->setFocus();
  f.key(Qt::Key_End);
  EXPECT_EQ(f.table->selectedIndex(), 9999);
  QTest::qWait(200);
  // The selection at 9999 lies beyond the 2500 rows now loaded, which sends it back to row 0.
  f.table->setItems(rows(2500, QStringLiteral("Filtrado")));
  // Lets work queued by the reload run first, so the check also covers what it does to the
  // selection.
  QApplication::processEvents();
  EXPECT_EQ(f.table->selectedIndex(), 0);
}

TEST(AppDataTable, NarrowFlexColumnsKeepRoomForTheirCaptions) {
  // a wide share beside long captions: the captions take room from the wide column first
  QWidget window;
  AppDataTable::Options o;
  // By shares alone the two narrow columns would get at most (520 - 100) / 5 = 84 px each.
  // Whatever more their captions need has to come from the first column, not from the fixed one.
  o.columns = {AppDataColumn{QStringLiteral("Cliente"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("a")},
               AppDataColumn{QStringLiteral("Data e hora"), 1, {}, Qt::AlignLeft, {}, QStringLiteral("b")},
               AppDataColumn{QStringLiteral("Caixa / operador"), 1, {}, Qt::AlignLeft, {}, QStringLiteral("c")},
               AppDataColumn{QStringLiteral("Valor"), 1, 100.0, Qt::AlignLeft, {}, QStringLiteral("d")}};
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  // Only the first column has a value, so in the others the caption is the only text asking for
  // width.
  table->setItems({{{QStringLiteral("a"), QStringLiteral("x")}}});
  window.resize(520, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QHeaderView* header = table->view()->horizontalHeader();
  const QFontMetrics fm = header->fontMetrics();
  const int viewport = table->view()->viewport()->width();
  for (int i = 1; i <= 2; ++i) {
    // Read from the model, so the text measured is the text the header is given.
    const QString caption = table->view()->model()->headerData(i, Qt::Horizontal).toString();
    // A section needs 16 px beyond its caption's own width; without them the text would fit only
    // by touching its edges.
    EXPECT_GE(header->sectionSize(i), fm.horizontalAdvance(caption) + 16) << caption.toStdString();
  }
  EXPECT_EQ(header->sectionSize(3), 100);  // fixed widths stay
  // The columns together must not outgrow the viewport, or a horizontal scroll would be needed.
  // One pixel is allowed for rounding.
  EXPECT_LE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2) + 100, viewport + 1);

  // wide enough: the shares as given
  window.resize(1400, 300);
  // About 1300 px over 5 shares gives some 260 px each. The 200 px condition cannot hold in the
  // old narrow layout, so the retry waits for the new one. A rounding of one pixel in the second
  // column counts three times in the comparison, hence the 3 px.
  QTRY_VERIFY(header->sectionSize(1) > 200 && std::abs(header->sectionSize(0) - 3 * header->sectionSize(1)) <= 3);
}

// What the cells say is read whole where the table has room: a fixed column grows to its figure, a
// short name keeps its line, and only a description longer than what is left is shortened, whole
// in its tooltip.
TEST(AppDataTable, ColumnsMakeRoomForWhatTheirCellsSay) {
  QWidget window;
  AppDataTable::Options o;
  // Shares 3 and 1 beside a column fixed at 90 px, which is too little for the text it gets below.
  o.columns = {AppDataColumn{QStringLiteral("Descrição"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("a")},
               AppDataColumn{QStringLiteral("Cliente"), 1, {}, Qt::AlignLeft, {}, QStringLiteral("b")},
               AppDataColumn{QStringLiteral("Quantidade"), 1, 90.0, Qt::AlignLeft, {}, QStringLiteral("c")}};
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  // longer than the row's two lines at the room left
  const QString longa = QStringLiteral(
      "Controle físico de mercadorias, inventário, ajustes e transferências entre "
      "depósitos da loja e do centro de distribuição, com as contagens do mês, as perdas registradas, "
      "as avarias do recebimento e as devoluções aos fornecedores de cada uma das filiais");
  table->setItems({{{QStringLiteral("a"), longa},
                    {QStringLiteral("b"), QStringLiteral("CJ  Cliente Joao da Silva")},
                    {QStringLiteral("c"), QStringLiteral("ajustado para 1.250 PAC (+13)")}}});
  window.resize(900, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The cut checks depend on the column widths, so they wait until the viewport has its real size.
  QTRY_VERIFY(table->view()->viewport()->width() > 800);
  EXPECT_FALSE(table->cellIsCut(0, 2)) << "the figure's fixed column grew";
  EXPECT_FALSE(table->cellIsCut(0, 1)) << "the short name is whole";
  // The description must still be cut at this width. If it were whole, the two checks above would
  // prove nothing about who gets room first.
  EXPECT_TRUE(table->cellIsCut(0, 0));
  QHeaderView* header = table->view()->horizontalHeader();
  EXPECT_LE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
            table->view()->viewport()->width() + 1);
  // a page appended is measured too
  table->appendItems({{{QStringLiteral("a"), QStringLiteral("x")},
                       {QStringLiteral("b"), QStringLiteral("Y")},
                       {QStringLiteral("c"), QStringLiteral("ajustado para 12.345,678 KG (-1.234,5)")}}});
  // This figure is longer than the first row's, so the column has to grow again after the append.
  // Retried, since the measuring may come later than the call.
  QTRY_VERIFY(!table->cellIsCut(1, 2));
  // wide enough for everything: nothing is cut and the long description reads whole
  window.resize(1800, 300);
  QTRY_VERIFY(!table->cellIsCut(0, 0));
}

// Where the one-line texts of all columns do not fit, the room goes first to what each needs on the
// row's two lines: a stock movement's kind and its reason break onto the second line, whole, and
// the long product descriptions beside them take what is left ("⇅" over "Correçã…" otherwise).
TEST(AppDataTable, ShortTextsGetTheirTwoLinesBeforeALongDescriptionGetsMore) {
  QWidget window;
  AppDataTable::Options o;
  // By shares alone, at most 600 px over 8 shares would go to the flexible columns: 150 px to the
  // kind and 225 px each to the product and the reason, though the product's text is by far the
  // longest.
  o.columns = {AppDataColumn{QStringLiteral("Tipo"), 2, {}, Qt::AlignLeft, {}, QStringLiteral("a")},
               AppDataColumn{QStringLiteral("Produto / código"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("b")},
               AppDataColumn{QStringLiteral("Motivo"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("c")},
               AppDataColumn{QStringLiteral("Local"), 1, 120.0, Qt::AlignLeft, {}, QStringLiteral("d")}};
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  const QStringList tipos{QStringLiteral("⇅ Correção de Saldo"), QStringLiteral("↑ Recebimento de Compra"),
                          QStringLiteral("⇅ Diferença de Inventário"), QStringLiteral("↑ Transferência (Entrada)")};
  QList<QVariantMap> linhas;
  // The rows differ only in their kind, so each one puts a different short text against the same
  // long description.
  for (const QString& tipo : tipos)
    linhas.append({{QStringLiteral("a"), tipo},
                   {QStringLiteral("b"), QStringLiteral("Biscoito Recheado Sabor Chocolate com Morango Pacote "
                                                        "Econômico 140g  ·  Cód: 7891000100103")},
                   {QStringLiteral("c"), QStringLiteral("Contagem do inventário de dezembro")},
                   {QStringLiteral("d"), QStringLiteral("Armazém Principal")}});
  table->setItems(linhas);
  window.resize(720, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY(table->view()->viewport()->width() > 650);
  QHeaderView* header = table->view()->horizontalHeader();
  for (int r = 0; r < tipos.size(); ++r) {
    SCOPED_TRACE(tipos.at(r).toStdString());
    EXPECT_FALSE(table->cellIsCut(r, 0)) << "kind in " << header->sectionSize(0) << " px";
    EXPECT_FALSE(table->cellIsCut(r, 2)) << "reason in " << header->sectionSize(2) << " px";
    EXPECT_FALSE(table->cellIsCut(r, 3)) << "warehouse in " << header->sectionSize(3) << " px";
    // Shows that room really is scarce here; with everything whole, the order of priority would
    // not be tested.
    EXPECT_TRUE(table->cellIsCut(r, 1)) << "the description takes what is left: " << header->sectionSize(1) << " px";
  }
  int soma = 0;
  for (int i = 0; i < header->count(); ++i) soma += header->sectionSize(i);
  EXPECT_LE(soma, table->view()->viewport()->width() + 1);
  // wide enough for every line: the description reads whole as well
  window.resize(1800, 400);
  QTRY_VERIFY(!table->cellIsCut(0, 1));
}

// The payables' list at 1366: fixed columns wider than their captions and figures give up that
// blank room before a caption is cut ("DESCRIÇÃO DA DESF", "FORNECEDOR" cut while "SALDO" kept 110 px).
TEST(AppDataTable, AFixedColumnGivesUpItsBlankRoomBeforeACaptionIsCut) {
  // Declared before the window, so it is in place when the widgets are built and is destroyed
  // after them.
  AppliedTheme tema;
  QWidget window;
  AppDataTable::Options o;
  // The fixed columns ask for 140 + 5 × 110 = 690 px. In a 1000 px window that leaves at most 310
  // px for the two flexible ones, about 177 and 133 px by their shares of 4 and 3, beside the two
  // longest captions.
  o.columns = {
      AppDataColumn::of(QStringLiteral("DOCUMENTO"), 1, 140.0, Qt::AlignLeft, QStringLiteral("doc")),
      AppDataColumn::of(QStringLiteral("DESCRIÇÃO DA DESPESA"), 4, {}, Qt::AlignLeft, QStringLiteral("d")),
      AppDataColumn::of(QStringLiteral("FORNECEDOR / BENEFICIÁRIO"), 3, {}, Qt::AlignLeft, QStringLiteral("f")),
      AppDataColumn::of(QStringLiteral("VENCIMENTO"), 1, 110.0, Qt::AlignLeft, QStringLiteral("v")),
      AppDataColumn::of(QStringLiteral("VALOR TOTAL"), 1, 110.0, Qt::AlignRight, QStringLiteral("t")),
      AppDataColumn::of(QStringLiteral("VALOR PAGO"), 1, 110.0, Qt::AlignRight, QStringLiteral("p")),
      AppDataColumn::of(QStringLiteral("SALDO"), 1, 110.0, Qt::AlignRight, QStringLiteral("s")),
      AppDataColumn::of(QStringLiteral("STATUS"), 1, 110.0, Qt::AlignCenter, QStringLiteral("st"))};
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  table->setItems({{{QStringLiteral("doc"), QStringLiteral("PAG-0001")},
                    {QStringLiteral("d"), QStringLiteral("Compra de mercadorias para revenda do mês")},
                    {QStringLiteral("f"), QStringLiteral("Distribuidora de Alimentos Serra Verde Ltda")},
                    {QStringLiteral("v"), QStringLiteral("30/01/2027")},
                    {QStringLiteral("t"), QStringLiteral("R$ 1.250,50")},
                    {QStringLiteral("p"), QStringLiteral("R$ 0,00")},
                    {QStringLiteral("s"), QStringLiteral("R$ 1.250,50")},
                    {QStringLiteral("st"), QStringLiteral("Em aberto")}}});
  window.resize(1000, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QHeaderView* header = table->view()->horizontalHeader();
  QTRY_VERIFY(table->view()->viewport()->width() > 900);
  // Runs any width work still queued after the resize, since the checks below do not retry.
  QCoreApplication::processEvents();
  for (int i = 0; i < header->count(); ++i) {
    const QString caption = header->model()->headerData(i, Qt::Horizontal).toString();
    // The model gives a caption a tooltip only when it is cut, so an empty tooltip means it is
    // drawn whole.
    EXPECT_TRUE(header->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
        << caption.toStdString() << " cortada em " << header->sectionSize(i) << " px";
  }
  // The fixed columns, which must not give up so much that their own values are cut. Columns 1 and
  // 2 are left out: their long texts may be shortened.
  for (int c : {0, 3, 4, 5, 6, 7}) EXPECT_FALSE(table->cellIsCut(0, c)) << "coluna " << c;
  int soma = 0;
  for (int i = 0; i < header->count(); ++i) soma += header->sectionSize(i);
  EXPECT_LE(soma, table->view()->viewport()->width() + 1);
  // with room for all, the fixed columns keep their widths
  window.resize(1800, 300);
  // SALDO is back at its given 110 px, so widths are worked out from the options on each resize
  // and not from the previously shrunken ones.
  QTRY_COMPARE(header->sectionSize(6), 110);
}

// Under the program's style sheet the captions are painted with the font they are measured with:
// a caption that fits is drawn as wide as measured; one that does not is elided and reads whole in
// its tooltip.
TEST(AppDataTable, CaptionsPaintWithTheFontTheyAreMeasuredWith) {
  AppliedTheme tema;
  QWidget window;
  AppDataTable::Options o;
  // The fixed columns take 64 + 140 = 204 of the 300 px, leaving under 100 px for the long first
  // caption.
  o.columns = {AppDataColumn{QStringLiteral("Descrição da despesa"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("a")},
               AppDataColumn{QStringLiteral("Fornecedor"), 1, 64.0, Qt::AlignLeft, {}, QStringLiteral("b")},
               AppDataColumn{QStringLiteral("Vencimento"), 1, 140.0, Qt::AlignLeft, {}, QStringLiteral("c")}};
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  table->setItems({{{QStringLiteral("a"), QStringLiteral("x")}}});
  // too narrow for all the captions: the captions that do not fit are cut
  window.resize(300, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QHeaderView* header = table->view()->horizontalHeader();
  // Image pixels are read below as header coordinates, which holds at a device pixel ratio of 1.
  const QImage img = header->grab().toImage();
  // The corner pixel stands for the background, so no text or border may be painted there.
  const QColor fundo = img.pixelColor(1, 1);
  const QFontMetrics fm = header->fontMetrics();
  for (int i = 0; i < 3; ++i) {
    const QString caption = header->model()->headerData(i, Qt::Horizontal).toString();
    SCOPED_TRACE(caption.toStdString());
    // the painted ink of the section, the bottom border left out
    int esquerda = -1;
    int direita = -1;
    const int x0 = header->sectionViewportPosition(i);
    // Scans the section column by column, and the first dark or light enough pixel settles a
    // column. The first such x stays as the left edge while the right edge moves along with each
    // later one.
    for (int x = x0; x < x0 + header->sectionSize(i); ++x)
      for (int y = 2; y < img.height() - 3; ++y)
        if (qAbs(img.pixelColor(x, y).lightness() - fundo.lightness()) > 40) {
          if (esquerda < 0) esquerda = x;
          direita = x;
          break;
        }
    // Without this stop, a blank section would leave both edges at -1, giving a width of 1 that
    // passes the "not too wide" check.
    ASSERT_GE(esquerda, 0) << "nothing painted";
    // Both edges are inked, hence the + 1: ink from x = 8 to x = 50 is 43 px wide.
    const int tinta = direita - esquerda + 1;
    const int espaco = header->sectionSize(i) - 16;
    const QString dica = header->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString();
    // The measured width picks the branch, so the check holds for whatever font is in use. If
    // painting used another font than measuring, the ink would miss the expected width.
    if (fm.horizontalAdvance(caption) <= espaco) {
      // Ink and advance differ slightly, as an advance includes the blank space at both sides of
      // the glyphs.
      EXPECT_NEAR(tinta, fm.horizontalAdvance(caption), 4);
      EXPECT_TRUE(dica.isEmpty());
    } else {
      EXPECT_LE(tinta, espaco);
      // The tooltip has to be the full label from the options, not the shortened text.
      EXPECT_EQ(dica, o.columns.at(i).label);
    }
  }
  // the narrow fixed column is the one cut
  EXPECT_FALSE(header->model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
  EXPECT_EQ(header->textElideMode(), Qt::ElideRight);
}

// An action shown on some rows only: the row's shown actions are packed and each click
// reaches the one drawn under it.
TEST(AppDataTable, RowActionsShownOnlyOnTheirRows) {
  QWidget window;
  QStringList cliques;
  AppDataTable::Options o;
  o.columns = {AppDataColumn{QStringLiteral("Código"), 1, 90.0, Qt::AlignLeft, {}, QStringLiteral("codigo")}};
  AppDataColumn acoes{QStringLiteral("Ações"), 1, 120.0, Qt::AlignRight};
  AppRowAction sempre{QStringLiteral("edit_outlined"), QStringLiteral("Editar"),
                      [&cliques](int i) { cliques << QStringLiteral("editar:%1").arg(i); }};
  AppRowAction par{QStringLiteral("undo"), QStringLiteral("Reverter"),
                   [&cliques](int i) { cliques << QStringLiteral("reverter:%1").arg(i); }};
  // Receives the row's own record, so whether a button shows depends on the data and not on the
  // row's position.
  par.shownFor = [](const QVariantMap& r) { return r.value(QStringLiteral("codigo")).toInt() % 2 == 0; };
  // Buttons are drawn in this order, so the conditional one is the rightmost where it shows.
  acoes.actions = {sempre, par};
  o.columns.append(acoes);
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  table->setItems({{{QStringLiteral("codigo"), 0}}, {{QStringLiteral("codigo"), 1}}});
  window.resize(500, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* vp = table->view()->viewport();
  for (int row : {0, 1}) {
    const QRect cell = table->visualRect(row, 1);
    // The same spot in both rows, over the rightmost button. Row 0 has both, so it hits
    // "Reverter"; in row 1 that one is hidden and "Editar" has moved into its place.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(cell.right() - 16 - 14, cell.center().y()));
  }
  EXPECT_EQ(cliques, (QStringList{QStringLiteral("reverter:0"), QStringLiteral("editar:1")}));
}

// The row's action buttons reached by keys: the Menu key or Shift+F10 lists exactly the buttons
// the selected row draws, and choosing one runs it for that row; a row with none opens nothing.
TEST(AppDataTable, RowActionsReachedByKeys) {
  QWidget window;
  QStringList cliques;
  AppDataTable::Options o;
  o.columns = {AppDataColumn{QStringLiteral("Código"), 1, 90.0, Qt::AlignLeft, {}, QStringLiteral("codigo")}};
  AppDataColumn acoes{QStringLiteral("Ações"), 1, 120.0, Qt::AlignRight};
  AppRowAction baixar{QStringLiteral("check"), QStringLiteral("Baixar"),
                      [&cliques](int i) { cliques << QStringLiteral("baixar:%1").arg(i); }};
  AppRowAction cancelar{QStringLiteral("cancel"), QStringLiteral("Cancelar Título"),
                        [&cliques](int i) { cliques << QStringLiteral("cancelar:%1").arg(i); }};
  // Hides the second action on the row with code 1 only, so the two rows offer different menus.
  cancelar.shownFor = [](const QVariantMap& r) { return r.value(QStringLiteral("codigo")).toInt() != 1; };
  acoes.actions = {baixar, cancelar};
  o.columns.append(acoes);
  auto* table = new AppDataTable(o, &window);
  (new QVBoxLayout(&window))->addWidget(table);
  table->setItems({{{QStringLiteral("codigo"), 0}}, {{QStringLiteral("codigo"), 1}}});
  window.resize(500, 300);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  table->view()->setFocus();
  QTRY_VERIFY(table->view()->hasFocus());

  // Null both when no popup is open and when the open one is not a menu.
  const auto menuAberto = []() -> QMenu* { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  const auto rotulos = [](QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) out << a->text();
    return out;
  };
  // One case per way of opening the menu: the row, the key with its modifier, the labels expected
  // in order, and the one entry that must run.
  struct Caso {
    int linha;
    Qt::KeyboardModifiers mod;
    Qt::Key tecla;
    QStringList oferecidas;
    int descer;  // Down presses before Enter
    QString feito;
  } casos[] = {
      {0,
       Qt::NoModifier,
       Qt::Key_Menu,
       {QStringLiteral("Baixar"), QStringLiteral("Cancelar Título")},
       1,
       QStringLiteral("cancelar:0")},
      {1, Qt::ShiftModifier, Qt::Key_F10, {QStringLiteral("Baixar")}, 0, QStringLiteral("baixar:1")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.feito.toStdString());
    // Emptied for each case, so the comparison below also catches an action that runs twice.
    cliques.clear();
    // With two rows, Home and End are enough to reach either one.
    QTest::keyClick(table->view(), c.linha == 0 ? Qt::Key_Home : Qt::Key_End);
    ASSERT_EQ(table->selectedIndex(), c.linha);
    // The key press has to return with the menu still open. A menu that ran its own event loop
    // here would block before the keys below could be sent.
    QTest::keyClick(table->view(), c.tecla, c.mod);
    QTRY_VERIFY(menuAberto() != nullptr);
    QMenu* m = menuAberto();
    EXPECT_EQ(rotulos(m), c.oferecidas);
    // No Down is needed for the first entry, so the menu must open with it already active; one
    // Down moves to "Cancelar Título".
    for (int i = 0; i < c.descer; ++i) QTest::keyClick(m, Qt::Key_Down);
    QTest::keyClick(m, Qt::Key_Return);
    QTRY_COMPARE(cliques, QStringList{c.feito});
    // Waits for the menu to close, otherwise the next case could pick up this one as its own.
    QTRY_VERIFY(menuAberto() == nullptr);
  }
  // F10 alone is the screen's, not the table's
  QTest::keyClick(table->view(), Qt::Key_F10);
  EXPECT_EQ(menuAberto(), nullptr);
}
