// Page headers, the totals card and the page frames' keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <utility>

#include "applied_theme.h"
#include "core/navigation/app_navigator.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_elided_label.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Returns the key hints of the header buttons that exist, in a fixed order of object names. A
// missing button is skipped, so the length of the list tells how many were built; a button whose
// hint is left out still adds an empty string. A header with back, import, help and new gives four
// entries even when three are blank.
QStringList hints(AppPageHeader& h) {
  QStringList out;
  for (const char* name : {"headerBack", "headerImport", "headerHelp", "headerPrint", "headerExport", "headerNew"}) {
    if (auto* b = h.findChild<AppButton*>(QString::fromLatin1(name))) out << b->shortcutLabel();
  }
  return out;
}

}  // namespace

TEST(PageHeader, KeyHintsLeftOutWhenShortOfWidth) {
  auto noop = [] {};
  AppPageHeader::Options four;
  four.title = QStringLiteral("Clientes");
  four.subtitle = QStringLiteral("Cadastros > Clientes");
  // Setting a callback is what makes the header build the matching button, so an empty lambda is
  // enough here.
  four.onBack = noop;
  four.onImport = noop;
  four.onHelp = noop;
  four.onNew = noop;
  AppPageHeader h(four);
  h.show();
  // The same header is resized instead of rebuilt, which also checks that the hints come back.
  // Four buttons are compact at 1000 and no longer at 1100, so the limit for four lies between the
  // two widths.
  h.resize(1000, 80);
  EXPECT_TRUE(h.isCompact());
  EXPECT_EQ(hints(h), (QStringList{QString(), QString(), QString(), QStringLiteral("F2")}));
  // the key left out of the button still works, and its tooltip says which
  for (const auto& [nome, tecla] :
       {std::pair{"headerBack", "ESC"}, std::pair{"headerImport", "Ctrl+I"}, std::pair{"headerHelp", "F9"}}) {
    // The tooltip must end in the key in brackets, for example " (F9)"; what comes before it is
    // left open.
    auto* b = h.findChild<AppButton*>(QString::fromLatin1(nome));
    ASSERT_NE(b, nullptr) << nome;
    EXPECT_TRUE(b->toolTip().endsWith(QStringLiteral(" (%1)").arg(QString::fromLatin1(tecla)))) << nome;
  }
  h.resize(1100, 80);
  EXPECT_FALSE(h.isCompact());
  EXPECT_EQ(hints(h),
            (QStringList{QStringLiteral("ESC"), QStringLiteral("Ctrl+I"), QStringLiteral("F9"), QStringLiteral("F2")}));

  // Two buttons at 900 keep their hints while four at 1000 lose them, so compactness depends on
  // the number of actions as well as on the width.
  AppPageHeader::Options two;
  two.title = QStringLiteral("Regras");
  two.onHelp = noop;
  two.onNew = noop;
  AppPageHeader small(two);
  small.show();
  small.resize(900, 80);
  EXPECT_FALSE(small.isCompact());
  EXPECT_EQ(hints(small), (QStringList{QStringLiteral("F9"), QStringLiteral("F2")}));
  // At 600 the header gives up its single line. The lookup goes by object name and also finds
  // hidden widgets, so it proves that the keyboard button exists, not that it is on screen.
  small.resize(600, 80);
  EXPECT_FALSE(small.isSingleLine());
  EXPECT_NE(small.findChild<AppIconButton*>(QStringLiteral("headerKeyboard")), nullptr);
}

// At the width a 1366 screen leaves, a title reads whole while the actions can wrap into more
// rows; a title or breadcrumb longer than its room, also one set later, ends in "…" and reads
// whole in its tooltip.
TEST(PageHeader, TheTitleReadsWholeWhileTheActionsCanWrap) {
  AppliedTheme tema;
  auto noop = [] {};
  // On these labels text() is the string as displayed, which may be cut; the whole one is read
  // from the tooltip or from title() and subtitle() of the header.
  const auto titulo = [](AppPageHeader& h) { return h.findChild<AppElidedLabel*>(QStringLiteral("pageHeaderTitle")); };
  const auto trilha = [](AppPageHeader& h) {
    return h.findChild<AppElidedLabel*>(QStringLiteral("pageHeaderSubtitle"));
  };
  AppPageHeader::Options o;
  o.title = QStringLiteral("Livro Caixa & Fluxo de Caixa");
  o.subtitle = QStringLiteral("Financeiro > Livro Caixa");
  o.onPrint = noop;
  o.onExport = noop;
  o.onNew = noop;
  o.extraActions = {AppButton::secondary(QStringLiteral("Nova Saída / Despesa"), noop),
                    AppButton::secondary(QStringLiteral("Transferência entre Contas"), noop)};
  AppPageHeader h(o);
  h.resize(1110, 120);
  h.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
  // The text depends on the width the layout gives the label, so QTRY_COMPARE keeps the event loop
  // running until it matches or times out.
  QTRY_COMPARE(titulo(h)->text(), o.title);
  EXPECT_TRUE(titulo(h)->toolTip().isEmpty());
  // Equal text alone would not show that it fits: the label must also be at least as wide as the
  // drawn title.
  EXPECT_GE(titulo(h)->width(), titulo(h)->fontMetrics().horizontalAdvance(o.title));

  // a breadcrumb set after the load, longer than the room left
  AppPageHeader::Options n = o;
  // The options hold pointers to the extra buttons, and the first header already has them. The
  // list is emptied so that two headers do not share the same widgets.
  n.extraActions = {};
  AppPageHeader estreito(n);
  estreito.resize(900, 160);
  estreito.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&estreito));
  const QString longa = QStringLiteral(
      "Fiscal > Notas Fiscais (NF-e 55) • Homologação • Série 1 • Filial Centro • Caixa 2 • Operador "
      "Ana Souza • Turno da manhã");
  estreito.setSubtitle(longa);
  QTRY_VERIFY(trilha(estreito)->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(trilha(estreito)->toolTip(), longa);
  EXPECT_EQ(estreito.subtitle(), longa);
  // The shortened breadcrumb, ellipsis included, has to fit in the label.
  EXPECT_LE(trilha(estreito)->fontMetrics().horizontalAdvance(trilha(estreito)->text()), trilha(estreito)->width());
  estreito.setTitle(QStringLiteral("DRE — Demonstrativo do Resultado do Exercício e da Margem de Contribuição"));
  QTRY_VERIFY(titulo(estreito)->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(titulo(estreito)->toolTip(), estreito.title());
  // the detail page's bar: its line reads whole beside four actions
  const QString linha = QStringLiteral("Realizada em 29/12/2026 14:32 • Caixa #Caixa Principal (Ana Souza)");
  AdminTopBar barra(QStringLiteral("Venda #000123"), linha, QStringLiteral("Vendas"), noop,
                    {AppButton::secondary(QStringLiteral("Cancelar Venda"), noop),
                     AppButton::secondary(QStringLiteral("Emitir NFC-e 65"), noop),
                     AppButton::secondary(QStringLiteral("Emitir NF-e 55"), noop),
                     AppButton::secondary(QStringLiteral("Reimprimir Cupom"), noop)});
  barra.resize(1110, 120);
  barra.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
  auto* sub = barra.findChild<AppElidedLabel*>(QStringLiteral("adminSubtitle"));
  ASSERT_NE(sub, nullptr);
  QTRY_COMPARE(sub->text(), linha);
  EXPECT_TRUE(sub->toolTip().isEmpty());

  // back to a short one: whole again, no tooltip
  estreito.setSubtitle(QStringLiteral("Fiscal > NF-e"));
  QTRY_COMPARE(trilha(estreito)->text(), QStringLiteral("Fiscal > NF-e"));
  EXPECT_TRUE(trilha(estreito)->toolTip().isEmpty());
}

TEST(PageHeader, NewCaptionsAndSpacers) {
  // newCaption drops a leading plus sign and the spaces after it, be there none, one or three. A
  // key written at the end, as in "(F2)", stays.
  EXPECT_EQ(AppPageHeader::newCaption(QStringLiteral("+ Nova Regra")), QStringLiteral("Nova Regra"));
  EXPECT_EQ(AppPageHeader::newCaption(QStringLiteral("+   Novo Cliente")), QStringLiteral("Novo Cliente"));
  EXPECT_EQ(AppPageHeader::newCaption(QStringLiteral("+Nova")), QStringLiteral("Nova"));
  EXPECT_EQ(AppPageHeader::newCaption(QStringLiteral("Novo Pedido (F2)")), QStringLiteral("Novo Pedido (F2)"));

  // The three extras differ in what is fixed: the first has just a width, the second has a height,
  // the third is a real button. They are made without a parent because the header takes them in.
  auto* bare = new QWidget();
  bare->setFixedWidth(12);
  auto* tall = new QWidget();
  tall->setFixedHeight(10);
  auto* button = AppButton::secondary(QStringLiteral("Filtros"), [] {});
  // QPointer turns null when its widget is destroyed. No event loop runs between the constructor
  // and the check, so the header has to delete the spacer at once; a deferred deletion would fail
  // here.
  QPointer<QWidget> bareWatch(bare);
  AppPageHeader::Options o;
  o.title = QStringLiteral("Promoções");
  o.onNew = [] {};
  o.newLabel = QStringLiteral("+ Nova Promoção");
  o.extraActions = {bare, tall, button};
  AppPageHeader h(o);
  EXPECT_TRUE(bareWatch.isNull()) << "a bare spacer is dropped";
  // The kept spacer sits two levels down: its parent is an inner container, whose parent is the
  // header.
  EXPECT_EQ(tall->parentWidget()->parentWidget(), &h) << "a spacer with a height stays";
  EXPECT_EQ(h.findChild<AppButton*>(QStringLiteral("headerNew"))->label(), QStringLiteral("Nova Promoção"));
  h.show();
  h.resize(1000, 80);
  // Had the dropped spacer been counted, there would be four actions, and four are compact at 1000
  // in the first test of these headers.
  EXPECT_FALSE(h.isCompact()) << "two extras and the new button count three";
}

TEST(SummaryHeader, WrappingRules) {
  struct Case {
    int width;
    int items;
    int columns;
  };
  // Four items mark the edge: 600 gives 0 and 599 gives 2. A single item gives 0 even at 100, and
  // more items get 2 or 3 columns by width, as 719 gives 2 and 800 gives 3. A width of zero must
  // still give a usable count, here 3.
  const Case cases[] = {{700, 4, 0}, {700, 6, 2}, {600, 4, 0}, {599, 4, 2}, {400, 3, 1},
                        {800, 6, 3}, {800, 7, 3}, {100, 1, 0}, {0, 9, 3},   {719, 5, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(SummaryHeader::columnsFor(c.width, c.items), c.columns) << c.width << " " << c.items;
  }
  SummaryHeader empty({}, QStringLiteral("TOTALIZADORES"));
  // Without items the card takes no room at all, even though it has a title.
  EXPECT_EQ(empty.sizeHint(), QSize(0, 0));

  QList<SummaryCardItem> six;
  for (int i = 0; i < 6; ++i) six.append({QStringLiteral("Item %1").arg(i), QStringLiteral("R$ 1.234,56"), {}, {}, {}});
  SummaryHeader header(six, QStringLiteral("TOTALIZADORES"));
  // 700 inside the card: 24 + 16 on each side around it
  header.resize(700 + 2 * 40, 400);
  header.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&header));
  // Six items at 700 go into two columns with a gap of 16 between them: (700 - 16) / 2 = 342.
  EXPECT_EQ(header.itemWidgets().first()->width(), 342);
  // Items fill the rows from left to right, so index 2 starts below index 1, one item height plus
  // a row gap of 16 further down.
  EXPECT_EQ(header.itemWidgets().at(2)->y(),
            header.itemWidgets().at(1)->y() + 0 + header.itemWidgets().at(1)->height() + 16)
      << "two columns: the third item opens the second row";
}

TEST(SummaryHeader, OnlyRedsAreHonoured) {
  const QColor dark(0x0F, 0x17, 0x2A);
  // The second argument is the fallback: a colour that is not honoured gives it back unchanged.
  EXPECT_EQ(SummaryHeader::textColorFor(QColor(0x16, 0xA3, 0x4A), dark), dark);
  EXPECT_EQ(SummaryHeader::textColorFor(QColor(0xDC, 0x26, 0x26), dark), QColor(0xDC, 0x26, 0x26));
  // A darker red is honoured but not kept as it is: it comes out as the same red as the line
  // above.
  EXPECT_EQ(SummaryHeader::textColorFor(QColor(0xB9, 0x1C, 0x1C), dark), QColor(0xDC, 0x26, 0x26));
  // The lightness is (239 + 68) / 510 = 0.602, just over the limit.
  EXPECT_EQ(SummaryHeader::textColorFor(QColor(0xEF, 0x44, 0x44), dark), dark) << "lightness 0.60 is not below 0.6";
  EXPECT_EQ(SummaryHeader::textColorFor(QColor::fromHslF(0.0f, 0.8f, 0.8f), dark), dark) << "pale red";
  // Amber has a lightness of (217 + 6) / 510 = 0.437, well under the limit, so it is not lightness
  // that rules it out.
  EXPECT_EQ(SummaryHeader::textColorFor(QColor(0xD9, 0x77, 0x06), dark), dark);
  EXPECT_EQ(SummaryHeader::textColorFor(std::nullopt, dark), dark);
}

TEST(PageFrames, EscapeClosesAPushedScreenButNotTheFirst) {
  QWidget window;
  auto* nav = new AppNavigatorView(&window);
  // The installed navigator is shared state outside this test. It is set before the first push and
  // cleared at the end, while the window that owns the view is still alive.
  AppNavigator::install(nav);
  window.resize(900, 600);
  nav->resize(900, 600);
  AppPageHeader::Options first;
  first.title = QStringLiteral("Início");
  auto* home = new AppPage(new AppPageHeader(first), nullptr, new QLabel(QStringLiteral("corpo")));
  nav->push(home);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // With nothing beneath it to go back to, the first page must not take Escape.
  EXPECT_FALSE(home->hasEscapeBinding());

  int printed = 0;
  AppPageHeader::Options second;
  second.title = QStringLiteral("Relatório");
  second.onPrint = [&printed] { ++printed; };
  auto* report = new AppPage(new AppPageHeader(second), nullptr, new QLabel(QStringLiteral("corpo")));
  nav->push(report);
  QTest::qWait(20);
  // The second page has no onBack, so the binding comes from its having been pushed over another
  // page.
  EXPECT_TRUE(report->hasEscapeBinding());
  QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(printed, 1);
  QTest::qWait(300);
  QTest::keyClick(&window, Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_EQ(nav->top(), home);
  AppNavigator::install(nullptr);
}

TEST(PageFrames, OperationalPageUsesItsOwnEscapeAndRefresh) {
  // One counter for each callback, so that a key that reaches the wrong one shows up by name.
  int back = 0;
  int escaped = 0;
  int refreshed = 0;
  int extra = 0;
  AppPageHeader::Options o;
  o.title = QStringLiteral("Caixa");
  o.onBack = [&back] { ++back; };
  AppOperationalPage::Options p;
  p.header = new AppPageHeader(o);
  p.summary =
      new SummaryHeader({{QStringLiteral("Saldo"), QStringLiteral("R$ 10,00"), {}, {}, {}}}, QStringLiteral("RESUMO"));
  p.body = new QLabel(QStringLiteral("movimentos"));
  // The header's onBack and the page's onEscape both could answer Escape. The counts at the end, 1
  // for the page and 0 for the header, show that the page's own callback wins and that the two do
  // not both run.
  p.onEscape = [&escaped] { ++escaped; };
  p.onRefresh = [&refreshed] { ++refreshed; };
  p.extraShortcuts = {{QKeySequence(Qt::Key_F6), AppAction([&extra] { ++extra; })}};
  AppOperationalPage page(p);
  page.resize(900, 500);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::keyClick(&page, Qt::Key_Escape);
  QTest::qWait(300);
  QTest::keyClick(&page, Qt::Key_F5);
  QTest::qWait(300);
  QTest::keyClick(&page, Qt::Key_F6);
  EXPECT_EQ(escaped, 1);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(extra, 1);
}

TEST(PageFrames, TheKeysAHeaderShowsWorkOnceWithOrWithoutAPage) {
  // a header inside a tab, with the focus on the tab bar, as the users screen places it
  int novos = 0;
  int impressos = 0;
  AppPageHeader::Options o;
  o.title = QStringLiteral("Usuários e Contas");
  o.onNew = [&novos] { ++novos; };
  o.onPrint = [&impressos] { ++impressos; };
  QWidget window;
  auto* col = new QVBoxLayout(&window);
  auto* abas = new QTabWidget;
  auto* lista = new QWidget;
  auto* dentro = new QVBoxLayout(lista);
  // The header goes straight into a plain layout without an AppPage, so its keys have to work with
  // no page to bind them.
  dentro->addWidget(new AppPageHeader(o));
  abas->addTab(lista, QStringLiteral("Usuários do Sistema"));
  abas->addTab(new QLabel(QStringLiteral("perfis")), QStringLiteral("Perfis de Acesso"));
  col->addWidget(abas);
  window.resize(1000, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The tab bar lies outside the header, so the key must be heard across the window and not just
  // by the header and its children.
  abas->tabBar()->setFocus();
  QTest::keyClick(abas->tabBar(), Qt::Key_F2);
  EXPECT_EQ(novos, 1);
  QTest::qWait(300);
  QTest::keyClick(abas->tabBar(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(impressos, 1);
  // another tab hides the header and its keys
  QTest::qWait(300);
  // The counter staying at 1 after F2 shows that a header on a hidden tab no longer answers.
  abas->setCurrentIndex(1);
  QTest::keyClick(abas->tabBar(), Qt::Key_F2);
  EXPECT_EQ(novos, 1);

  // inside a page both see the key; it still runs once
  int naPagina = 0;
  AppPageHeader::Options p;
  p.title = QStringLiteral("Clientes");
  p.onNew = [&naPagina] { ++naPagina; };
  AppPage page(new AppPageHeader(p), nullptr, new QLabel(QStringLiteral("corpo")));
  page.resize(900, 400);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::keyClick(&page, Qt::Key_F2);
  // The wait gives a second, late run time to happen before the count is read.
  QTest::qWait(400);
  EXPECT_EQ(naPagina, 1);
}
