#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "widgets/page/app_page_header.h"

class ListActionBar;
class QVBoxLayout;
class QWidget;

// What a filtered listing puts between its header and its table: the summary box, whose
// cards each refresh replaces, and the search bar with its filters and "Limpar filtros".
namespace AppListBars {

// The summary box, edge to edge; `column` receives the column its cards go in.
QWidget* summaryBox(QVBoxLayout*& column);
// The new cards under `title` in place of whatever the column held.
void showSummary(QVBoxLayout* column, const QList<SummaryCardItem>& cards,
                 const QString& title = QStringLiteral("TOTALIZADORES"));
void clearSummary(QVBoxLayout* column);

// The search bar with `filters` beside the search and a "Limpar filtros" button.
ListActionBar* filterBar(const QString& searchHint, QWidget* filters, std::function<void(const QString&)> onSearch,
                         std::function<void()> onClearFilters);
// The same for a screen's own search and clearing, reached only while the screen lives.
template <class Screen>
ListActionBar* filterBar(Screen* screen, const QString& searchHint, QWidget* filters,
                         void (Screen::*onSearch)(const QString&), void (Screen::*onClearFilters)()) {
  QPointer<Screen> self(screen);
  return filterBar(
      searchHint, filters,
      [self, onSearch](const QString& t) {
        if (self) (self.data()->*onSearch)(t);
      },
      [self, onClearFilters] {
        if (self) (self.data()->*onClearFilters)();
      });
}
// "Limpar filtros" shown only while a search or a filter narrows the list.
void showClearFilters(ListActionBar* bar, bool visible);

}  // namespace AppListBars
