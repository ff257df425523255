/*
 * Lays items out left to right and starts a new line when the next one would not fit, aligning
 * each line as a whole. heightForWidth() and setGeometry() share doLayout(), which moves items
 * only when apply is set, so measured and real heights agree.
 */
#include "widgets/list/app_flow_layout.h"

#include <QWidget>

#include <algorithm>

AppFlowLayout::AppFlowLayout(QWidget* parent, int spacing, Qt::Alignment lineAlign)
    : QLayout(parent), gap_(spacing), lineAlign_(lineAlign) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items; the widgets inside them stay with their parent.
AppFlowLayout::~AppFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void AppFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int AppFlowLayout::count() const { return static_cast<int>(items_.size()); }
// value() yields null outside the range, which is how Qt's callers detect the end of a layout.
QLayoutItem* AppFlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* AppFlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int AppFlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize AppFlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

// The size of everything on a single line; the height after wrapping comes from heightForWidth().
QSize AppFlowLayout::sizeHint() const {
  int w = 0;
  int h = 0;
  for (QLayoutItem* item : items_) {
    if (item->widget() && item->widget()->isHidden()) continue;
    w += item->sizeHint().width() + (w > 0 ? gap_ : 0);
    h = std::max(h, item->sizeHint().height());
  }
  return {w, h};
}

void AppFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

int AppFlowLayout::doLayout(const QRect& rect, bool apply) const {
  // group the items into lines first, then place each line by the alignment
  QList<QList<QLayoutItem*>> lines(1);
  QList<int> widths(1, 0);
  for (QLayoutItem* item : items_) {
    if (item->widget() && item->widget()->isHidden()) continue;
    const int w = std::min(item->sizeHint().width(), std::max(1, rect.width()));
    int& lineWidth = widths.last();
    // At width 300 with gap 8, two items of 120 fit (248); a third would need 376 and wraps.
    if (!lines.last().isEmpty() && lineWidth + gap_ + w > rect.width()) {
      lines.append(QList<QLayoutItem*>());
      widths.append(0);
    }
    // Read afresh through last(), as the append above may have moved the storage lineWidth refers
    // to.
    widths.last() += (lines.last().isEmpty() ? 0 : gap_) + w;
    lines.last().append(item);
  }
  int y = rect.y();
  for (int i = 0; i < lines.size(); ++i) {
    if (lines.at(i).isEmpty()) continue;
    int lineHeight = 0;
    for (QLayoutItem* item : lines.at(i)) lineHeight = std::max(lineHeight, item->sizeHint().height());
    int x = rect.x();
    // QRect::right() is x + width - 1, hence the +1: a line of 250 in a width of 300 starts at 50.
    if (lineAlign_ & Qt::AlignRight) x = rect.right() + 1 - widths.at(i);
    if (lineAlign_ & Qt::AlignHCenter) x = rect.x() + (rect.width() - widths.at(i)) / 2;
    for (QLayoutItem* item : lines.at(i)) {
      const QSize hint = item->sizeHint();
      const int w = std::min(hint.width(), std::max(1, rect.width()));
      if (apply) item->setGeometry(QRect(x, y + (lineHeight - hint.height()) / 2, w, hint.height()));
      x += w + gap_;
    }
    y += lineHeight + gap_;
  }
  // Takes off the gap added after the last line; without lines the clamp gives 0.
  return std::max(0, y - gap_ - rect.y());
}
