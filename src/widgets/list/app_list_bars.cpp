/*
 * Builds the summary box and search bar of a filtered listing. Refreshing the summary empties its
 * column before one new header goes in. The bar is found again later through its child buttons, so
 * the caption searched for must match the one ListActionBar gives its clear button.
 */
#include "widgets/list/app_list_bars.h"

#include <QVBoxLayout>

#include "widgets/button/app_button.h"
#include "widgets/list/app_list_page.h"

namespace AppListBars {

QWidget* summaryBox(QVBoxLayout*& column) {
  auto* box = new QWidget;
  column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  return box;
}

void clearSummary(QVBoxLayout* column) {
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once because deleteLater() waits for the event loop, and the old cards would
      // otherwise show beside the new.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

void showSummary(QVBoxLayout* column, const QList<SummaryCardItem>& cards, const QString& title) {
  clearSummary(column);
  column->addWidget(new SummaryHeader(cards, title));
}

ListActionBar* filterBar(const QString& searchHint, QWidget* filters, std::function<void(const QString&)> onSearch,
                         std::function<void()> onClearFilters) {
  ListActionBar::Options b;
  b.searchHint = searchHint;
  b.onSearchChanged = std::move(onSearch);
  b.onClearFilters = std::move(onClearFilters);
  b.filters = filters;
  return new ListActionBar(b);
}

void showClearFilters(ListActionBar* bar, bool visible) {
  if (!bar) return;
  for (AppButton* b : bar->findChildren<AppButton*>())
    if (b->label() == QLatin1String("Limpar filtros")) b->setVisible(visible);
}

}  // namespace AppListBars
