/*
 * Shows a searchable tree beside or in place of a detail view, with a filter bar and summary cards
 * as separate widgets. The panel hands nodes, selection and query to the canvas, which flattens
 * them into rows that painting and hit testing both read. Nodes are shared pointers, so a chevron
 * click writes isExpanded on the very objects the caller holds. User actions leave through
 * std::function callbacks, tested before the calls made here. The workspace, filter bar and
 * summary bar set child geometry by hand, so a change in what they show needs another layout pass.
 */
#include "widgets/tree_workspace/app_tree_workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_flow_layout.h"

// ---------------------------------------------------------------------------------------

AppTreeCanvas::AppTreeCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appTreeCanvas"));
  setCursor(Qt::PointingHandCursor);
}

void AppTreeCanvas::setTree(const QList<AppTreeNodePtr>& nodes, const QString& selectedId, const QString& searchQuery) {
  nodes_ = nodes;
  selectedId_ = selectedId;
  query_ = searchQuery;
  rebuildRows();
}

// Must run after any change to the nodes, the query or an expansion flag, because painting and
// clicks see only rows_. There are 8 px of padding at both ends: two plain rows move y from 8 to
// 50 to 92, giving a height of 100. Setting that as the minimum height makes the surrounding
// scroll area scroll instead of squeezing the canvas.
void AppTreeCanvas::rebuildRows() {
  rows_.clear();
  int y = 8;
  for (const auto& node : nodes_) addRows(node, 0, y);
  height_ = y + 8;
  setMinimumHeight(height_);
  updateGeometry();
  update();
}

// Walks depth first, parent before children. y is shared by reference through the recursion, so a
// sibling starts below the last visible descendant of the one before it. A group that matches by
// its own label still loses the children that do not match.
void AppTreeCanvas::addRows(const AppTreeNodePtr& node, int depth, int& y) {
  if (!query_.isEmpty() && !node->matchesSearch(query_)) return;  // hidden with its subtree
  const bool hasChildren = !node->children.isEmpty();
  // While a query is set, every shown node with children counts as open whatever its own flag
  // says. The row keeps this effective state, which can differ from node->isExpanded.
  const bool expanded = hasChildren && (!query_.isEmpty() || node->isExpanded);
  const int h = node->secondaryLabel && !node->secondaryLabel->isEmpty() ? kSecondaryRowHeight : kRowHeight;
  // The 16 px are the 8 px margins left and right. The floor of 100 keeps the rectangle valid
  // while the canvas is still very narrow.
  rows_.append({node, depth, expanded, QRect(8, y, std::max(100, width() - 16), h)});
  y += h + 2;
  if (expanded) {
    for (const auto& child : node->children) addRows(child, depth + 1, y);
  }
}

QSize AppTreeCanvas::sizeHint() const { return {300, height_}; }

void AppTreeCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Row heights and positions do not depend on the width, so only the widths are refreshed and the
  // tree is not walked again.
  for (Row& r : rows_) r.rect.setWidth(std::max(100, width() - 16));
}

// Used by both painting and clicking, so the arrow drawn and the area that reacts stay together.
// Each level indents 16 px: at depth 2 the rectangle starts at 8 + 32 + 6 = 46 and is 20 px wide
// over the full row height.
QRect AppTreeCanvas::chevronRect(const Row& row) const {
  const int x = row.rect.left() + row.depth * 16 + 6;
  return QRect(x, row.rect.top(), 20, row.rect.height());
}

// In each row x moves right past chevron and icon, while right moves left as the badge and then
// the count take their space. The label gets what remains between them, so these parts must be
// drawn before it.
void AppTreeCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& pal = AppColors::palette();
  for (const Row& row : rows_) {
    const AppTreeNode& n = *row.node;
    // An empty selection means no row is selected; without this test, nodes with an empty id would
    // be highlighted.
    const bool selected = !selectedId_.isEmpty() && n.id == selectedId_;
    if (selected) {
      p.setPen(QPen(pal.primaryBorder, 1));
      p.setBrush(pal.primaryLight);
      // The half-pixel inset puts the 1 px outline on pixel centres, so antialiasing does not
      // smear it over two pixels.
      p.drawRoundedRect(QRectF(row.rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    int x = chevronRect(row).left();
    const int cy = row.rect.center().y();
    if (!n.children.isEmpty()) {
      p.setFont(MaterialIcons::font(16));
      p.setPen(QColor(AppColors::kTextSecondary));
      p.drawText(QRect(x, row.rect.top(), 20, row.rect.height()), Qt::AlignCenter,
                 MaterialIcons::glyph(row.expanded ? QStringLiteral("keyboard_arrow_down_rounded")
                                                   : QStringLiteral("keyboard_arrow_right_rounded")));
    }
    // The chevron's 20 px are reserved even when no arrow is drawn, so icons at the same depth
    // line up.
    x += 20 + 4;
    if (n.isGroup) {
      // The node's own colour wins. Otherwise a top-level folder takes the palette's primary
      // colour and a nested one the amber.
      const QColor folder = n.iconColor ? *n.iconColor : (row.depth >= 1 ? QColor(0xF5, 0x9E, 0x0B) : pal.primary);
      p.setFont(MaterialIcons::font(18));
      p.setPen(folder);
      p.drawText(QRect(x, row.rect.top(), 24, row.rect.height()), Qt::AlignCenter,
                 MaterialIcons::glyph(row.expanded ? QStringLiteral("folder_open_rounded")
                                                   : QStringLiteral("folder_rounded")));
    } else {
      const QRect square(x, cy - 12, 24, 24);
      p.setPen(Qt::NoPen);
      p.setBrush(selected ? pal.primarySubtle : QColor(AppColors::kSurface));
      p.drawRoundedRect(square, 6, 6);
      p.setFont(MaterialIcons::font(14));
      p.setPen(n.iconColor ? *n.iconColor : (selected ? pal.primary : QColor(AppColors::kTextSecondary)));
      p.drawText(square, Qt::AlignCenter,
                 MaterialIcons::glyph(n.icon.isEmpty() ? QStringLiteral("article_outlined") : n.icon));
    }
    x += 24 + 8;
    int right = row.rect.right() - 8;
    QFont small = font();
    small.setPixelSize(11);
    small.setWeight(QFont::DemiBold);
    if (n.badgeText) {
      QFont badge = font();
      badge.setPixelSize(10);
      badge.setBold(true);
      // The chip is 6 px wider than its text on either side. It is anchored at the right edge, and
      // moving right to its left side puts the count before it.
      const int w = QFontMetrics(badge).horizontalAdvance(*n.badgeText) + 12;
      const QRect chip(right - w, cy - 9, w, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(AppColors::kSurface));
      p.drawRoundedRect(chip, 4, 4);
      p.setFont(badge);
      p.setPen(QColor(0x47, 0x55, 0x69));
      p.drawText(chip, Qt::AlignCenter, *n.badgeText);
      right = chip.left() - 6;
    }
    if (n.isGroup) {
      // The number covers the whole subtree or the group's preset count, so neither collapsing the
      // group nor a search changes it.
      const QString count = QString::number(n.totalLeafCount());
      const int w = QFontMetrics(small).horizontalAdvance(count);
      p.setFont(small);
      p.setPen(selected ? pal.primaryDark : QColor(AppColors::kTextSecondary));
      p.drawText(QRect(right - w, row.rect.top(), w, row.rect.height()), Qt::AlignVCenter | Qt::AlignRight, count);
      right -= w + 8;
    }
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(n.isGroup ? QFont::DemiBold : QFont::Medium);
    const QColor textColor =
        selected ? pal.primaryText : (n.isGroup ? QColor(AppColors::kText) : QColor(0x33, 0x41, 0x55));
    const bool twoLines = n.secondaryLabel && !n.secondaryLabel->isEmpty();
    const int starW = n.isDefault ? 18 : 0;
    // Room for the star is taken off before the label is shortened, so a long label cannot push it
    // into the count or badge. The floor of 10 keeps the width positive in deeply indented or
    // crowded rows.
    const int labelW = std::max(10, right - x - starW);
    const QString label = QFontMetrics(f).elidedText(n.label, Qt::ElideRight, labelW);
    // With a second line the label occupies 8 to 28 px from the row's top and the secondary text
    // 28 to 44, leaving 8 px at the bottom of a 52 px row. A change to one of these numbers has to
    // be matched in the others.
    const QRect labelRect(x, twoLines ? row.rect.top() + 8 : row.rect.top(), labelW, twoLines ? 20 : row.rect.height());
    p.setFont(f);
    p.setPen(textColor);
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, label);
    if (n.isDefault) {
      p.setFont(MaterialIcons::font(15));
      p.setPen(QColor(0xF5, 0x9E, 0x0B));
      // Measured on the shortened text, so the star follows the visible end of the label instead
      // of standing at the far right.
      const int lx = x + QFontMetrics(f).horizontalAdvance(label) + 3;
      p.drawText(QRect(lx, labelRect.top(), 16, labelRect.height()), Qt::AlignCenter,
                 MaterialIcons::glyph(QStringLiteral("star_rounded")));
    }
    if (twoLines) {
      QFont sec = font();
      sec.setPixelSize(11);
      QColor c = selected ? textColor : QColor(AppColors::kTextFaint);
      if (selected) c.setAlphaF(0.8);
      p.setFont(sec);
      p.setPen(c);
      p.drawText(QRect(x, row.rect.top() + 28, std::max(10, right - x), 16), Qt::AlignVCenter | Qt::AlignLeft,
                 QFontMetrics(sec).elidedText(*n.secondaryLabel, Qt::ElideRight, std::max(10, right - x)));
    }
  }
}

// The first row containing the point takes the click; the 2 px gaps between rows and the outer
// margins do nothing. The chevron lies inside its row and is tested first, otherwise opening a
// group would also select it.
void AppTreeCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  for (const Row& row : rows_) {
    if (!row.rect.contains(pos)) continue;
    if (!row.node->children.isEmpty() && chevronRect(row).contains(pos)) {
      // the chevron only opens or closes the group
      row.node->isExpanded = !row.expanded;
      // This clears rows_, so row and the loop's iterators are invalid from here on. Nothing after
      // it may read row, and the handler has to return instead of continuing the loop.
      rebuildRows();
      if (onToggled) onToggled();
      return;
    }
    if (onSelect) onSelect(row.node);
    return;
  }
}

// ---------------------------------------------------------------------------------------

AppTreePanel::AppTreePanel(Options options, QWidget* parent) : QFrame(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appTreePanel"));
  setStyleSheet(
      QStringLiteral("QFrame#appTreePanel { background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:12px; }"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(1, 1, 1, 1);
  col->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 10, 10, 10);
  auto* title = new QLabel(options_.title, this);
  title->setStyleSheet(QStringLiteral("color:#0F172A; font-size:14px; font-weight:700;"));
  header->addWidget(title, 1);
  expandAll_ = new QToolButton(this);
  expandAll_->setObjectName(QStringLiteral("treeExpandAll"));
  expandAll_->setFont(MaterialIcons::font(20));
  expandAll_->setCursor(Qt::PointingHandCursor);
  expandAll_->setStyleSheet(QStringLiteral("QToolButton { color:#475569; border:none; background:transparent; }"));
  connect(expandAll_, &QToolButton::clicked, this, [this] {
    if (options_.onToggleExpandAll) options_.onToggleExpandAll();
  });
  header->addWidget(expandAll_);
  col->addLayout(header);
  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:#E2E8F0; border:none;"));
  col->addWidget(line);

  // The page order matters: index 0 is the scrolling tree and index 1 the empty message. setTree
  // and showsNothingFound rely on these numbers.
  stack_ = new QStackedWidget(this);
  auto* scroll = new QScrollArea(stack_);
  scroll->setFrameShape(QFrame::NoFrame);
  // The canvas follows the viewport's width, while its minimum height is what makes vertical
  // scrolling appear.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  canvas_ = new AppTreeCanvas(scroll);
  canvas_->onSelect = [this](const AppTreeNodePtr& node) {
    if (options_.onSelect) options_.onSelect(node);
  };
  scroll->setWidget(canvas_);
  stack_->addWidget(scroll);

  auto* empty = new QWidget(stack_);
  auto* ecol = new QVBoxLayout(empty);
  ecol->addStretch(1);
  auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("search_off_rounded")), empty);
  icon->setFont(MaterialIcons::font(36));
  icon->setStyleSheet(QStringLiteral("color:#94A3B8;"));
  icon->setAlignment(Qt::AlignCenter);
  ecol->addWidget(icon);
  auto* t1 = new QLabel(QStringLiteral("Nenhum resultado encontrado."), empty);
  t1->setObjectName(QStringLiteral("treeNothingFound"));
  t1->setAlignment(Qt::AlignCenter);
  t1->setStyleSheet(QStringLiteral("color:#0F172A; font-size:14px; font-weight:600;"));
  ecol->addWidget(t1);
  auto* t2 = new QLabel(QStringLiteral("Tente alterar a busca ou os filtros."), empty);
  t2->setAlignment(Qt::AlignCenter);
  t2->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
  ecol->addWidget(t2);
  auto* clear = AppButton::secondary(
      QStringLiteral("Limpar filtros"),
      [this] {
        if (options_.onClearFilters) options_.onClearFilters();
      },
      empty);
  clear->setButtonSize(AppButtonSize::small);
  ecol->addSpacing(8);
  ecol->addWidget(clear, 0, Qt::AlignHCenter);
  ecol->addStretch(1);
  stack_->addWidget(empty);
  col->addWidget(stack_, 1);
  // Needs expandAll_, stack_ and canvas_, so it has to stay after their creation. With no nodes
  // the panel starts on the empty page until the first real call.
  setTree({}, {}, false, {});
}

void AppTreePanel::setTree(const QList<AppTreeNodePtr>& nodes, const QString& selectedId, bool allExpanded,
                           const QString& searchQuery) {
  // Matching branches are opened once per new query, so a later call with the same text leaves the
  // flags alone. Clearing the query does not close them: branches opened by a search remain open
  // afterwards.
  if (searchQuery != lastQuery_ && !searchQuery.isEmpty()) {
    for (const auto& node : nodes) node->expandIfMatches(searchQuery);
  }
  lastQuery_ = searchQuery;
  nodes_ = nodes;
  selectedId_ = selectedId;
  expandAll_->setText(MaterialIcons::glyph(allExpanded ? QStringLiteral("unfold_less_rounded")
                                                       : QStringLiteral("unfold_more_rounded")));
  expandAll_->setToolTip(allExpanded ? QStringLiteral("Recolher tudo") : QStringLiteral("Expandir tudo"));
  stack_->setCurrentIndex(nodes.isEmpty() ? 1 : 0);
  canvas_->setTree(nodes, selectedId, searchQuery);
}

bool AppTreePanel::showsNothingFound() const { return stack_->currentIndex() == 1; }

// ---------------------------------------------------------------------------------------

AppTreeWorkspace::AppTreeWorkspace(AppTreePanel* treePanel, QWidget* detailPanel, std::function<void()> onBackToTree,
                                   int treeWidth, QWidget* parent)
    : QWidget(parent), tree_(treePanel), detail_(detailPanel), treeWidth_(treeWidth) {
  setObjectName(QStringLiteral("appTreeWorkspace"));
  // Reparenting makes the workspace the owner in Qt's object tree and also hides the widget, which
  // is why relayout calls show() on the parts it wants visible.
  tree_->setParent(this);
  if (detail_) detail_->setParent(this);
  auto* back = new AppButton(QStringLiteral("Voltar para a árvore"), std::move(onBackToTree), this);
  back->setEmphasis(AppButtonEmphasis::ghost);
  back->setIconName(QStringLiteral("arrow_back_rounded"));
  back->setButtonSize(AppButtonSize::small);
  back_ = back;
  relayout();
}

void AppTreeWorkspace::setShowDetail(bool show) {
  // The flag has no visible effect while the layout is wide, but it is kept and decides which side
  // remains once the window becomes narrow.
  showDetail_ = show;
  relayout();
}

void AppTreeWorkspace::setDetailPanel(QWidget* detail) {
  // deleteLater lets the old panel finish an event it may be handling when it is replaced. Passing
  // the current panel again must not delete it, and passing null leaves the detail side empty.
  if (detail_ && detail_ != detail) detail_->deleteLater();
  detail_ = detail;
  if (detail_) detail_->setParent(this);
  relayout();
}

void AppTreeWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Chooses one of three arrangements: both sides, back button with detail, or tree alone. The limit
// applies inside the 24 px side margins, so both sides appear from a widget width of 680 + 48 =
// 728. A width of zero, before any real size is known, counts as wide.
void AppTreeWorkspace::relayout() {
  const QRect area = rect().marginsRemoved(QMargins(24, 8, 24, 24));
  wide_ = area.width() >= kWideFrom || width() == 0;
  if (wide_) {
    back_->hide();
    tree_->setGeometry(area.left(), area.top(), std::min(treeWidth_, area.width()), area.height());
    tree_->show();
    if (detail_) {
      const int x = area.left() + treeWidth_ + 16;
      // QRect::right() is one less than the true edge, hence the + 1. At a widget width of 1000
      // and a tree of 340, x is 24 + 340 + 16 = 380 and the detail gets 976 - 380 = 596 px.
      detail_->setGeometry(x, area.top(), std::max(0, area.right() + 1 - x), area.height());
      detail_->show();
    }
  } else if (showDetail_) {
    // The back button replaces the tree even when no detail panel is set, so there is still a way
    // back.
    tree_->hide();
    const int bh = back_->sizeHint().height();
    back_->setGeometry(area.left(), area.top(), back_->sizeHint().width(), bh);
    back_->show();
    if (detail_) {
      detail_->setGeometry(area.left(), area.top() + bh + 8, area.width(), std::max(0, area.height() - bh - 8));
      detail_->show();
    }
  } else {
    back_->hide();
    if (detail_) detail_->hide();
    tree_->setGeometry(area);
    tree_->show();
  }
}

// ---------------------------------------------------------------------------------------

AppFilterBar::AppFilterBar(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("appFilterBar"));
  search_ = new QFrame(this);
  search_->setObjectName(QStringLiteral("filterSearch"));
  search_->setFixedHeight(40);
  search_->setStyleSheet(
      QStringLiteral("QFrame#filterSearch { background:#FFFFFF; border:1px solid #E2E8F0; "
                     "border-radius:8px; }"));
  auto* srow = new QHBoxLayout(search_);
  srow->setContentsMargins(10, 0, 6, 0);
  auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("search_rounded")), search_);
  icon->setFont(MaterialIcons::font(20));
  icon->setStyleSheet(QStringLiteral("color:#94A3B8; border:none;"));
  srow->addWidget(icon);
  input_ = new QLineEdit(search_);
  input_->setFrame(false);
  input_->setPlaceholderText(options_.hintText);
  input_->setStyleSheet(
      QStringLiteral("QLineEdit { font-size:13px; background:transparent; border:none; padding:0px; }"));
  srow->addWidget(input_, 1);
  clear_ = new QToolButton(search_);
  clear_->setText(MaterialIcons::glyph(QStringLiteral("close_rounded")));
  clear_->setFont(MaterialIcons::font(16));
  clear_->setCursor(Qt::PointingHandCursor);
  clear_->setStyleSheet(QStringLiteral("QToolButton { color:#94A3B8; border:none; background:transparent; }"));
  srow->addWidget(clear_);
  connect(clear_, &QToolButton::clicked, this, &AppFilterBar::clearSearch);

  actions_ = new QWidget(this);
  auto* flow = new AppFlowLayout(actions_, 8);
  for (QWidget* f : options_.filters) flow->addWidget(f);
  auto* more = new AppButton(QStringLiteral("Mais filtros"), options_.onMoreFilters, actions_);
  more->setIconName(QStringLiteral("filter_list_rounded"));
  flow->addWidget(more);
  clearFilters_ = new AppButton(
      QStringLiteral("Limpar filtros"),
      [this] {
        // The search is emptied first, so onSearchChanged receives an empty string before
        // onClearFilters runs.
        clearSearch();
        if (options_.onClearFilters) options_.onClearFilters();
      },
      actions_);
  clearFilters_->setIconName(QStringLiteral("close_rounded"));
  clearFilters_->setBackgroundColor(QColor(0xFE, 0xF2, 0xF2));
  clearFilters_->setForegroundColor(QColor(0xDC, 0x26, 0x26));
  flow->addWidget(clearFilters_);

  // Each edit restarts the single-shot timer. Typing \"abc\" with 100 ms between keys therefore
  // gives one onSearchChanged call, with \"abc\", 300 ms after the last key.
  debounce_.setSingleShot(true);
  debounce_.setInterval(300);
  connect(&debounce_, &QTimer::timeout, this, [this] {
    if (options_.onSearchChanged) options_.onSearchChanged(pending_);
  });
  // textEdited fires for the user's typing but not for clear() or setText(), so emptying the field
  // from code does not start the timer again.
  connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
    pending_ = text;
    debounce_.start();
    refresh();
  });
  refresh();
}

void AppFilterBar::setHasActiveFilters(bool active) {
  options_.hasActiveFilters = active;
  refresh();
}

void AppFilterBar::clearSearch() {
  // Stopped first, otherwise a query still waiting would be reported after the empty one and bring
  // the old search back. The empty text is reported at once, without the delay.
  debounce_.stop();
  input_->clear();
  if (options_.onSearchChanged) options_.onSearchChanged(QString());
  refresh();
}

void AppFilterBar::refresh() {
  clear_->setVisible(!input_->text().isEmpty());
  clearFilters_->setVisible(options_.hasActiveFilters || !input_->text().isEmpty());
  // keep the layout in step with what is shown
  QResizeEvent e(size(), size());
  // Showing or hiding a button changes the room the actions need without resizing this widget, so
  // the layout code is run directly with an event whose old and new sizes are equal.
  resizeEvent(&e);
}

// Sets both geometry and minimum height, the latter including 8 px above and below. The height
// follows from the width and the contents, so a resize caused by the new minimum arrives at the
// same result.
void AppFilterBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QRect area = rect().marginsRemoved(QMargins(24, 8, 24, 8));
  const int w = area.width();
  if (w >= 900 || width() == 0) {
    const int actionsW = actions_->layout()->sizeHint().width();
    // The search takes what the actions leave, but at least 200 px. With w 1200 and actions of 500
    // it gets 688 and the actions 500; with w 900 and actions of 800 it gets 200, and the actions
    // wrap within 688.
    const int searchW = std::max(200, w - actionsW - 12);
    const int restW = std::max(0, w - searchW - 12);
    // a filter with its caption over its box is taller than the search: the row takes its height,
    // the search sits level with the boxes
    const int h = std::max(44, actions_->layout()->heightForWidth(restW));
    // A row 64 px high moves the search down by 20, while the usual minimum of 44 leaves it at the
    // top.
    search_->setGeometry(area.left(), area.top() + (h - 44), searchW, 40);
    actions_->setGeometry(area.left() + searchW + 12, area.top(), restW, h);
    setMinimumHeight(16 + h);
  } else {
    search_->setGeometry(area.left(), area.top(), w, 40);
    const int h = actions_->layout()->heightForWidth(w);
    // The 48 px are the search's height of 40 plus a gap of 8; the actions wrap below it over the
    // full width.
    actions_->setGeometry(area.left(), area.top() + 48, w, h);
    setMinimumHeight(16 + 48 + h);
  }
}

// ---------------------------------------------------------------------------------------

AppSummaryBar::AppSummaryBar(const QList<AppSummaryItemData>& items, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appSummaryBar"));
  for (const auto& item : items) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("summaryCard"));
    card->setStyleSheet(
        QStringLiteral("QFrame#summaryCard { background:#FFFFFF; border:1px solid #E2E8F0; "
                       "border-radius:12px; } QLabel { border:none; background:transparent; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto* icon = new QLabel(MaterialIcons::glyph(item.icon), card);
    icon->setFont(MaterialIcons::font(22));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the alpha channel, so translucent colours survive the trip through the style
    // sheet.
    icon->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:10px;")
                            .arg(item.iconColor.name(QColor::HexArgb), item.iconBackground.name(QColor::HexArgb)));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* label = new QLabel(item.label, card);
    label->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
    auto* value = new QLabel(item.value, card);
    value->setStyleSheet(QStringLiteral("color:#0F172A; font-size:20px; font-weight:700;"));
    texts->addWidget(label);
    texts->addWidget(value);
    if (!item.caption.isEmpty()) {
      auto* caption = new QLabel(item.caption, card);
      caption->setStyleSheet(item.captionColor ? QStringLiteral("color:%1; font-size:11px; font-weight:600;")
                                                     .arg(item.captionColor->name(QColor::HexArgb))
                                               : QStringLiteral("color:#94A3B8; font-size:11px;"));
      texts->addWidget(caption);
    }
    row->addLayout(texts, 1);
    cards_.append(card);
  }
  // A provisional width, so cards have a geometry and the bar a minimum height before the first
  // resize event supplies the real one.
  relayout(1200);
}

void AppSummaryBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Passes the width inside the 24 px side margins, so the 800 px limit corresponds to a bar 848
  // px wide.
  relayout(event->size().width() - 48);
}

void AppSummaryBar::relayout(int width) {
  // Without cards the single-line branch would divide by zero.
  if (cards_.isEmpty()) return;
  singleLine_ = width >= 800;
  int cardH = 0;
  // Every card gets the height of the tallest, so cards with and without a caption line up.
  for (QWidget* c : cards_) cardH = std::max(cardH, c->sizeHint().height());
  if (singleLine_) {
    const int n = static_cast<int>(cards_.size());
    // Four cards in 1200 px get (1200 - 36) / 4 = 291 each and start at 24, 327, 630 and 933.
    const int w = (width - 12 * (n - 1)) / n;
    for (int i = 0; i < n; ++i) cards_.at(i)->setGeometry(24 + i * (w + 12), 8, w, cardH);
    setMinimumHeight(cardH + 16);
  } else {
    const int w = (width - 12) / 2 - 1;
    for (int i = 0; i < cards_.size(); ++i) {
      // The remainder of i picks the column and the quotient the line: card 3 goes to the right of
      // the second line.
      cards_.at(i)->setGeometry(24 + (i % 2) * (w + 12), 8 + (i / 2) * (cardH + 12), w, cardH);
    }
    // Rounds up so that an odd last card has its own line: 5 cards make 3 lines, and with a cardH
    // of 70 the minimum height is 16 + 210 + 24 = 250.
    const int lines = static_cast<int>((cards_.size() + 1) / 2);
    setMinimumHeight(16 + lines * cardH + (lines - 1) * 12);
  }
}
