/*
 * Builds the filter controls of list pages: a styled combo box that reports picks through a
 * callback, and a row that shares out its width or wraps. In the drop-down, options_ holds the
 * truth and rebuild() refills the combo from it, after a pick as well as after setValue() or
 * setItems(). In the row, AppFilterRow supplies the width and breakpoint, and its layout asks for
 * both on each pass. Measuring and placing run through the same functions, told apart by an apply
 * flag, so the height reported is the height used.
 */
#include "widgets/list/app_filter_row.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidgetItem>

#include <algorithm>

#include "core/icons/material_icons.h"
#include "widgets/form/app_choice_fields.h"

// ---------------------------------------------------------------------------------------
// Drop-downs

AppFilterDropdown::AppFilterDropdown(Options options, QWidget* parent)
    : AppFilterDropdown(std::move(options), Look{}, parent) {}

// Both public constructors end here. The combo has to exist before rebuild(), which writes to it
// without a check.
AppFilterDropdown::AppFilterDropdown(Options options, Look look, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), look_(std::move(look)) {
  setObjectName(QStringLiteral("appFilterDropdown"));
  setFixedHeight(look_.height);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  combo_ = new QComboBox(this);
  combo_->setObjectName(QStringLiteral("filterCombo"));
  combo_->setFixedHeight(look_.height);
  combo_->setCursor(Qt::PointingHandCursor);
  // The combo's size hint follows its entries, so new items can change the width this drop-down
  // takes in a filter row.
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  const QString family = look_.family.isEmpty() ? QString() : QStringLiteral("font-family:'%1';").arg(look_.family);
  // The native arrow is hidden and the 32px right padding keeps text clear of the label added
  // below. arg() fills the lowest-numbered marker left, so the radius must come before the family,
  // which then lands in both %2 places.
  combo_->setStyleSheet(
      QStringLiteral("QComboBox#filterCombo { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:%1px; "
                     "padding:0 32px 0 12px; color:#0F172A; font-size:13px; %2 }"
                     "QComboBox#filterCombo[showsHint=\"true\"] { color:#94A3B8; }"
                     "QComboBox#filterCombo:focus { border:1px solid #94A3B8; }"
                     "QComboBox#filterCombo::drop-down { border:none; width:0px; }"
                     "QComboBox#filterCombo::down-arrow { image:none; width:0px; }"
                     "QComboBox#filterCombo QAbstractItemView { background:#FFFFFF; color:#0F172A; "
                     "border:1px solid #E2E8F0; outline:0; padding:4px; font-size:13px; %2 "
                     "selection-background-color:#F1F5F9; selection-color:#0F172A; }")
          .arg(look_.radius)
          .arg(family));
  if (!look_.family.isEmpty()) {
    // the named family when the machine has it; Qt's fallback otherwise
    QFont font = combo_->font();
    font.setFamilies({look_.family});
    combo_->setFont(font);
  }
  QPalette pal = combo_->palette();
  // The same grey as the showsHint rule above, so a hint looks alike whether it is the placeholder
  // or a real first entry.
  pal.setColor(QPalette::PlaceholderText, QColor(0x94, 0xA3, 0xB8));
  combo_->setPalette(pal);
  box->addWidget(combo_);

  addDropdownArrow(combo_, QStringLiteral("filterArrow"), 18)
      ->setStyleSheet(QStringLiteral("color:#64748B; background:transparent; border:none;"));

  // activated comes from the user's picks, not from setCurrentIndex(), so setValue() and
  // setItems() never reach onChanged.
  connect(combo_, &QComboBox::activated, this, &AppFilterDropdown::choose);
  rebuild();
}

void AppFilterDropdown::setValue(const QVariant& value) {
  options_.value = value;
  rebuild();
}

// The value is kept even when no new entry matches it: the box then shows the hint, and a later
// list that contains the value selects it again.
void AppFilterDropdown::setItems(const QList<AppFilterEntry>& items) {
  options_.items = items;
  rebuild();
}

// Menu order, shared by rebuild() and choose() so that indexes agree. With the leading entry, menu
// index 3 is options_.items[2].
QList<AppFilterEntry> AppFilterDropdown::entries() const {
  QList<AppFilterEntry> out;
  if (look_.leadingNoneEntry) out.append({QVariant(), options_.hint});
  out.append(options_.items);
  return out;
}

void AppFilterDropdown::rebuild() {
  const QList<AppFilterEntry> all = entries();
  int selected = -1;
  for (int i = 0; i < all.size(); ++i) {
    const QVariant& v = all.at(i).value;
    // "no value" selects only the own filter-off entry, never a screen entry
    if ((!v.isValid() && !options_.value.isValid()) ||
        (v.isValid() && options_.value.isValid() && v == options_.value)) {
      // The first match wins; of two entries with equal values the later one is never shown as
      // selected.
      selected = i;
      break;
    }
  }
  // Clearing and refilling would emit currentIndexChanged to anyone connected through combo(). The
  // index is set after the entries, as clear() drops it; -1 brings up the placeholder.
  combo_->blockSignals(true);
  combo_->clear();
  for (const AppFilterEntry& e : all) combo_->addItem(e.label, e.value);
  combo_->setPlaceholderText(options_.hint);
  combo_->setCurrentIndex(selected);
  combo_->blockSignals(false);
  // the filter-off entry reads as a hint, in grey like the placeholder
  const bool hint = showsHint();
  // Qt evaluates property selectors when a widget is polished, so a changed property needs a
  // repolish to alter the colour. The comparison spares that work when nothing changed.
  if (combo_->property("showsHint").toBool() != hint) {
    combo_->setProperty("showsHint", hint);
    combo_->style()->unpolish(combo_);
    combo_->style()->polish(combo_);
  }
}

// Also callable from code, and reports just like a click, even when the entry was already chosen.
// An index outside the menu is ignored. The callback runs last, on a local copy, so it may itself
// call setValue() or setItems().
void AppFilterDropdown::choose(int index) {
  const QList<AppFilterEntry> all = entries();
  if (index < 0 || index >= all.size()) return;
  const QVariant chosen = all.at(index).value;
  // the box shows the choice at once; the screen's rebuild may set it again
  options_.value = chosen;
  rebuild();
  if (options_.onChanged) options_.onChanged(chosen);
}

QString AppFilterDropdown::displayText() const {
  return combo_->currentIndex() < 0 ? combo_->placeholderText() : combo_->currentText();
}

bool AppFilterDropdown::showsHint() const {
  return combo_->currentIndex() < 0 || (look_.leadingNoneEntry && combo_->currentIndex() == 0);
}

// Look is filled by position: height, radius, family, leading entry. Renaming the frame leaves the
// style intact, since its rules address the inner combo's name.
FilterDropdown::FilterDropdown(Options options, QWidget* parent)
    : AppFilterDropdown(std::move(options), Look{42, 10, QStringLiteral("Segoe UI"), true}, parent) {
  setObjectName(QStringLiteral("filterDropdown"));
}

// ---------------------------------------------------------------------------------------
// Filter row

class AppFilterRowLayout : public QLayout {
 public:
  struct Entry {
    AppFilterRowItem cell;
    // Owned by the layout until takeAt() hands it out. Deleting it does not delete the widget,
    // which belongs to its parent.
    QLayoutItem* item;
  };

  AppFilterRowLayout(AppFilterRow* row, Qt::Alignment cross) : QLayout(row), row_(row), cross_(cross) {
    setContentsMargins(0, 0, 0, 0);
  }
  ~AppFilterRowLayout() override {
    for (Entry& e : entries_) delete e.item;
  }
  Q_DISABLE_COPY_MOVE(AppFilterRowLayout)

  void add(const AppFilterRowItem& cell) {
    QLayoutItem* item = nullptr;
    // A null widget is treated as a gap too, of width 0 unless spacerWidth was set.
    if (cell.fit == AppFilterRowItem::Fit::spacer || !cell.widget) {
      item = new QSpacerItem(cell.spacerWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
      // Makes the widget a child of the row; setGeometry() would otherwise place it in another
      // parent's coordinates.
      addChildWidget(cell.widget);
      item = new QWidgetItem(cell.widget);
    }
    entries_.append({cell, item});
    invalidate();
  }

  void addItem(QLayoutItem* item) override { entries_.append({AppFilterRowItem(item->widget()), item}); }
  int count() const override { return static_cast<int>(entries_.size()); }
  QLayoutItem* itemAt(int index) const override {
    return index >= 0 && index < entries_.size() ? entries_.at(index).item : nullptr;
  }
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= entries_.size()) return nullptr;
    return entries_.takeAt(index).item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), false); }
  // Not the sum of the children: that would stop the row from shrinking to the widths where it
  // wraps.
  QSize minimumSize() const override {
    // wrapped, the widest child is what cannot shrink further
    QSize size;
    for (const Entry& e : entries_) {
      if (!shown(e) || isSpacer(e)) continue;
      size = size.expandedTo(e.item->minimumSize());
    }
    return size;
  }
  // Depends on the row's present width. A row still without width counts as kUnbounded, so with
  // the default breakpoint of 900 it first asks for one line.
  QSize sizeHint() const override {
    const int avail = row_->availableWidth(row_->width());
    if (!wrappedAt(avail)) return naturalSize();
    int widest = 0;
    const int height = wrapLayout(QRect(0, 0, avail, 0), avail, false, &widest);
    return {widest, height};
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
  }

  // Strictly below: with breakpoint 900, a width of 900 stays one row and 899 wraps.
  bool wrappedAt(int available) const { return available < row_->breakpoint(); }

 private:
  static bool isSpacer(const Entry& e) { return e.cell.fit == AppFilterRowItem::Fit::spacer || !e.item->widget(); }
  // isHidden() reads the child's own state. isVisible() would also be false while the window is
  // not yet shown, and the row would measure as empty.
  static bool shown(const Entry& e) { return !e.item->widget() || !e.item->widget()->isHidden(); }

  QSize naturalSize() const {
    int w = 0;
    int h = 0;
    for (const Entry& e : entries_) {
      if (!shown(e)) continue;
      const QSize hint = isSpacer(e) ? QSize(e.cell.spacerWidth, 0) : e.item->sizeHint();
      w += hint.width();
      h = std::max(h, hint.height());
    }
    return {w, h};
  }

  int doLayout(const QRect& rect, bool apply) const {
    const int avail = row_->availableWidth(rect.width());
    return wrappedAt(avail) ? wrapLayout(rect, avail, apply, nullptr) : rowLayout(rect, apply);
  }

  // Natural children and gaps take their width first; the rest is split by flex. At width 1000
  // with a natural 200, a gap of 12 and fills of flex 2 and 1, 788 is free and the fills get 525
  // and 262, the odd pixel staying unused.
  int rowLayout(const QRect& rect, bool apply) const {
    int fixed = 0;
    int flexTotal = 0;
    int height = 0;
    for (const Entry& e : entries_) {
      if (!shown(e)) continue;
      if (isSpacer(e)) {
        fixed += e.cell.spacerWidth;
        continue;
      }
      height = std::max(height, e.item->sizeHint().height());
      if (e.cell.fit == AppFilterRowItem::Fit::natural) {
        fixed += e.item->sizeHint().width();
      } else {
        flexTotal += std::max(1, e.cell.flex);
      }
    }
    if (!apply) return height;
    const int free = std::max(0, rect.width() - fixed);
    const int rowHeight = std::max(height, rect.height());
    int x = rect.x();
    for (const Entry& e : entries_) {
      if (!shown(e)) continue;
      if (isSpacer(e)) {
        x += e.cell.spacerWidth;
        continue;
      }
      const QSize hint = e.item->sizeHint();
      int w = hint.width();
      const int share = flexTotal > 0 ? free * std::max(1, e.cell.flex) / flexTotal : 0;
      if (e.cell.fit == AppFilterRowItem::Fit::fill) w = share;
      // Width a loose child leaves over is not given to the others; the next child simply starts
      // further left.
      if (e.cell.fit == AppFilterRowItem::Fit::loose) w = std::min(hint.width(), share);
      int y = rect.y() + (rowHeight - hint.height()) / 2;
      if (cross_ & Qt::AlignTop) y = rect.y();
      if (cross_ & Qt::AlignBottom) y = rect.y() + rowHeight - hint.height();
      e.item->setGeometry(QRect(x, y, w, hint.height()));
      x += w;
    }
    return height;
  }

  // Returns the height; `widest` receives the width of the longest line.
  int wrapLayout(const QRect& rect, int avail, bool apply, int* widest) const {
    // A rect without width is measured against the available width instead.
    const int width = rect.width() > 0 ? rect.width() : avail;
    const int gap = AppFilterRow::kWrapGap;
    struct Placed {
      QLayoutItem* item;
      int w;
      int h;
    };
    QList<QList<Placed>> lines(1);
    int lineWidth = 0;
    for (const Entry& e : entries_) {
      if (!shown(e) || isSpacer(e)) continue;  // fixed gaps make no sense across lines
      const QSize hint = e.item->sizeHint();
      int w = std::min(hint.width(), width);
      // A fill child takes a whole line whatever its flex, as nothing fits beside it.
      if (e.cell.fit == AppFilterRowItem::Fit::fill) w = width;
      // At width 400, children of 180 and 200 share a line (180+10+200=390); a third of 150 would
      // need 550 and starts the next.
      if (!lines.last().isEmpty() && lineWidth + gap + w > width) {
        lines.append(QList<Placed>());
        lineWidth = 0;
      }
      lineWidth += (lines.last().isEmpty() ? 0 : gap) + w;
      lines.last().append({e.item, w, hint.height()});
      if (widest) *widest = std::max(*widest, lineWidth);
    }
    int y = rect.y();
    for (const QList<Placed>& line : lines) {
      if (line.isEmpty()) continue;
      int lineHeight = 0;
      for (const Placed& p : line) lineHeight = std::max(lineHeight, p.h);
      int x = rect.x();
      for (const Placed& p : line) {
        if (apply) p.item->setGeometry(QRect(x, y + (lineHeight - p.h) / 2, p.w, p.h));
        x += p.w + gap;
      }
      y += lineHeight + gap;
    }
    // y has run one gap past the last line: two lines of 40 leave it at 100, giving 90. Without
    // lines the result would be -10, hence the clamp.
    return std::max(0, y - gap - rect.y());
  }

  AppFilterRow* row_;
  Qt::Alignment cross_;
  QList<Entry> entries_;
};

// breakpoint_ is declared after layout_ and so is still unset while the layout's constructor runs;
// nothing there may ask whether the row wraps. Children are added in the body, when it is set.
AppFilterRow::AppFilterRow(QList<AppFilterRowItem> children, int breakpoint, Qt::Alignment crossAxis, QWidget* parent)
    : QWidget(parent), layout_(new AppFilterRowLayout(this, crossAxis)), breakpoint_(breakpoint) {
  setObjectName(QStringLiteral("appFilterRow"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  for (const AppFilterRowItem& child : children) layout_->add(child);
}

// The early return keeps a parent that repeats the same width during its own layout from
// triggering another pass.
void AppFilterRow::setOfferedWidth(int width) {
  if (offered_ == width) return;
  offered_ = width;
  layout_->invalidate();
  updateGeometry();
}

bool AppFilterRow::horizontallyUnbounded() const {
  // the nearest scroll area decides: one that lets its content grow sideways has no limit
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      // Only the nearest area counts. A resizable one fits its content to the viewport, so the row
      // is bounded there.
      return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !area->widgetResizable();
    }
  }
  return false;
}

// An offered width beats everything, even a sideways-scrolling parent: offered 600 with breakpoint
// 900 wraps.
int AppFilterRow::availableWidth(int ownWidth) const {
  if (offered_ > 0) return offered_;
  if (horizontallyUnbounded() || ownWidth <= 0) return kUnbounded;
  return ownWidth;
}

bool AppFilterRow::isWrapped() const { return layout_->wrappedAt(availableWidth(width())); }
