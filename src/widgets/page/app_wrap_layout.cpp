/*
 * Packs items greedily into rows and reports the height that results. Measuring and placing share
 * doLayout: heightForWidth runs it as a dry run, and setGeometry runs it again to move the items,
 * so the height promised to the parent matches the rows drawn. Setters that change spacing or
 * alignment call invalidate, so that Qt drops cached sizes and lays out again.
 */
#include "widgets/page/app_wrap_layout.h"

#include <QWidget>

#include <algorithm>

AppWrapLayout::AppWrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items the list owns. For an ordinary widget item this frees the wrapper and
// leaves the widget to its parent.
AppWrapLayout::~AppWrapLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void AppWrapLayout::setRightAligned(bool right) {
  right_ = right;
  invalidate();
}

void AppWrapLayout::setSpacings(int spacing, int runSpacing) {
  spacing_ = spacing;
  runSpacing_ = runSpacing;
  invalidate();
}

void AppWrapLayout::setSpread(bool spread) {
  spread_ = spread;
  invalidate();
}

void AppWrapLayout::addItem(QLayoutItem* item) { items_.append(item); }
int AppWrapLayout::count() const { return static_cast<int>(items_.size()); }
// An index out of range gives null, which is how Qt's loops over a layout find the end.
QLayoutItem* AppWrapLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* AppWrapLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int AppWrapLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

// Hidden widgets count as empty, so they add neither width nor a gap. Visible widths 40, 50 and 60
// with spacing 8 need 150 + 16 = 166.
int AppWrapLayout::singleRowWidth() const {
  int w = 0;
  int n = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    w += item->sizeHint().width();
    ++n;
  }
  return w + std::max(0, n - 1) * spacing_;
}

QSize AppWrapLayout::sizeHint() const {
  int h = 0;
  for (QLayoutItem* item : items_) {
    if (!item->isEmpty()) h = std::max(h, item->sizeHint().height());
  }
  return {singleRowWidth(), h};
}

QSize AppWrapLayout::minimumSize() const {
  QSize s;
  for (QLayoutItem* item : items_) {
    if (!item->isEmpty()) s = s.expandedTo(item->minimumSize());
  }
  return s;
}

void AppWrapLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

int AppWrapLayout::doLayout(const QRect& rect, bool apply) const {
  struct Row {
    QList<QLayoutItem*> items;
    int width = 0;
    int height = 0;
  };
  QList<Row> rows;
  Row row;
  // At least 1, so a zero or negative width still gives each visible item a row.
  const int avail = std::max(1, rect.width());
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize s = item->sizeHint();
    const int w = std::min(s.width(), avail);
    const int extra = row.items.isEmpty() ? w : spacing_ + w;
    // The first item of a row is accepted whatever its width, so no empty row is made. With 100
    // available and spacing 8, three items of 40 fill 40, then 88; the third would reach 136 and
    // starts a new row.
    if (!row.items.isEmpty() && row.width + extra > avail) {
      rows.append(row);
      row = Row{};
    }
    row.width += row.items.isEmpty() ? w : spacing_ + w;
    row.height = std::max(row.height, s.height());
    row.items.append(item);
  }
  if (!row.items.isEmpty()) rows.append(row);

  int y = rect.y();
  for (int r = 0; r < rows.size(); ++r) {
    const Row& cur = rows[r];
    if (apply) {
      const int free = std::max(0, avail - cur.width);
      int gap = spacing_;
      int x = rect.x() + (right_ ? free : 0);
      if (spread_ && cur.items.size() > 1) {
        // Spreading overrides right alignment in rows of two or more items. With 21 free, three
        // items and spacing 8, each gap is 8 + 10 = 18 and the odd pixel stays at the right.
        gap = spacing_ + free / static_cast<int>(cur.items.size() - 1);
        x = rect.x();
      }
      for (QLayoutItem* item : cur.items) {
        const QSize s = item->sizeHint();
        const int w = std::min(s.width(), avail);
        item->setGeometry(QRect(x, y + (cur.height - s.height()) / 2, w, s.height()));
        x += w + gap;
      }
    }
    y += cur.height + (r + 1 < rows.size() ? runSpacing_ : 0);
  }
  return y - rect.y();
}
