// A whole list page (header, totals, search with filter drop-downs, table of records)
// with the application style sheet. With BALCORA_GALLERY_PNG set, the picture is saved
// there; with BALCORA_GALLERY_HOLD_MS the window stays up that long (for a screen grab).
#include <gtest/gtest.h>

#include <QImage>
#include <QTableView>
#include <QTest>

#include "applied_theme.h"
#include "core/theme/app_style.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

// Builds a product list page with two filters and eight records, shows it at 1280 and then at 760
// pixels wide, and checks where the filters land at each width. The options are filled first, then
// turned into widgets that the page takes by pointer. `filters`, `situation`, `group` and `table`
// are kept as locals because the checks read their geometry and model after the page has laid them
// out. The layout checks run on every run, while the pictures and the final wait depend on the
// environment.
TEST(Gallery, ListPageWithFilters) {
  // A named local, so it lasts for the whole test; `page` is declared later and is therefore
  // destroyed before it.
  const AppliedTheme theme;  // as the running program shows them
  auto noop = [] {};
  AppPageHeader::Options h;
  h.title = QStringLiteral("Produtos");
  h.subtitle = QStringLiteral("Cadastros > Produtos");
  h.onBack = noop;
  h.onPrint = noop;
  h.onExport = noop;
  h.onNew = noop;
  h.newLabel = QStringLiteral("Novo Produto");
  const QList<SummaryCardItem> totals = {
      {QStringLiteral("PRODUTOS"), QStringLiteral("1.248"), QStringLiteral("cadastrados"), {}, {}},
      {QStringLiteral("ATIVOS"), QStringLiteral("1.190"), {}, QColor(0x16, 0xA3, 0x4A), {}},
      {QStringLiteral("SEM ESTOQUE"), QStringLiteral("37"), {}, QColor(0xDC, 0x26, 0x26), {}},
  };

  const QList<AppFilterEntry> situations = {{QStringLiteral("ATIVO"), QStringLiteral("Ativos")},
                                            {QStringLiteral("INATIVO"), QStringLiteral("Inativos")}};
  const QList<AppFilterEntry> groups = {{1, QStringLiteral("Bebidas")}, {2, QStringLiteral("Mercearia")}};
  auto* situation =
      new FilterDropdown({QStringLiteral("ATIVO"), situations, [](const QVariant&) {}, QStringLiteral("Situação")});
  // Starts with an empty value, which matches neither key 1 nor 2, while `situation` starts on the
  // key of its first entry.
  auto* group = new FilterDropdown({{}, groups, [](const QVariant&) {}, QStringLiteral("Grupo")});
  auto* filters = new AppFilterRow({situation, AppFilterRowItem::spacer(8), group});
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("F1 - Buscar produto por código, descrição ou código de barras...");
  b.onSearchChanged = [](const QString&) {};
  b.onClearFilters = noop;
  b.filters = filters;

  AppDataTable::Options t;
  t.columns = {AppDataColumn{QStringLiteral("Código"), 1, 90.0, Qt::AlignLeft, {}, QStringLiteral("codigo")},
               AppDataColumn{QStringLiteral("Descrição"), 3, {}, Qt::AlignLeft, {}, QStringLiteral("nome")},
               AppDataColumn{QStringLiteral("Preço"), 1, 110.0, Qt::AlignRight, {}, QStringLiteral("preco")},
               AppDataColumn{QStringLiteral("Situação"), 1, 110.0, Qt::AlignLeft, {}, QStringLiteral("situacao")}};
  t.emptyTitle = QStringLiteral("Nenhum produto encontrado");
  t.itemLabel = QStringLiteral("produtos");
  t.onRowTap = [](int) {};
  auto* table = new AppDataTable(t);
  const QStringList names = {"Água mineral 500 ml", "Arroz tipo 1 5 kg",   "Feijão carioca 1 kg", "Café torrado 500 g",
                             "Açúcar cristal 1 kg", "Óleo de soja 900 ml", "Leite integral 1 l",  "Biscoito recheado"};
  QList<QVariantMap> rows;
  // Row 5, for example, gets code 1006, the name at index 5, the price R$ 13,90 (3 + 5 * 2) and,
  // alone among the eight, the inactive status.
  for (int i = 0; i < names.size(); ++i) {
    rows.append({{QStringLiteral("codigo"), QString::number(1001 + i)},
                 {QStringLiteral("nome"), names.at(i)},
                 {QStringLiteral("preco"), QStringLiteral("R$ %1,90").arg(3 + i * 2)},
                 {QStringLiteral("situacao"), i == 5 ? QStringLiteral("Inativo") : QStringLiteral("Ativo")}});
  }
  table->setItems(rows);
  table->setHasReachedEnd(true);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = new SummaryHeader(totals, QStringLiteral("TOTALIZADORES"));
  p.actionBar = new ListActionBar(b);
  p.body = table;
  AppListPage page(p);
  page.resize(1280, 800);
  page.show();
  // The positions compared below mean something only once the window is up and laid out, so a
  // failure here ends the test.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::qWait(250);
  EXPECT_FALSE(filters->isWrapped()) << "a wide page keeps the filters on one line";
  EXPECT_EQ(situation->y(), group->y());
  EXPECT_EQ(table->model()->rowCount(), names.size());
  const QImage image = page.grab().toImage();
  ASSERT_FALSE(image.isNull());
  const QString out = qEnvironmentVariable("BALCORA_GALLERY_PNG");
  if (!out.isEmpty()) {
    EXPECT_TRUE(image.save(out));
  }

  // narrow: the actions go under the search and the filters wrap (both still fit one line)
  page.resize(760, 800);
  // The resize reaches the filter row through the event loop, so the state is polled instead of
  // read once.
  QTRY_VERIFY(filters->isWrapped());
  QTest::qWait(100);
  EXPECT_EQ(situation->y(), group->y());
  // QRect::right() is x + width - 1, hence the + 1: a filter at x 0 and 150 wide has right() 149,
  // and the next one starts at 150 plus the gap.
  EXPECT_EQ(group->x(), situation->geometry().right() + 1 + AppFilterRow::kWrapGap);
  if (!out.isEmpty()) {
    // `out` is const, so a copy is edited: shot.png becomes shot-narrow.png. The path needs .png
    // in it for the two pictures to get different names.
    EXPECT_TRUE(
        page.grab().toImage().save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-narrow.png"))));
  }
  // An unset or non-numeric variable reads as 0, which skips the wait.
  const int hold = qEnvironmentVariableIntValue("BALCORA_GALLERY_HOLD_MS");
  if (hold > 0) QTest::qWait(hold);
}
