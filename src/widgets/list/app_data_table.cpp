/*
 * Shows a list of QVariantMap rows in a table whose selection, hover and press are plain row
 * numbers kept by the frame, not by the view's selection model. New rows go into the model, are
 * measured, and lead to a new division of the width among the columns before selection, body and
 * footer are refreshed. Painting, clicks and tooltips take text and button positions from the same
 * helpers, so the pointer meets what is drawn. Event filters on the view, its header and its
 * viewport bring in keys, mouse and resizes, which end in the callbacks given in the options.
 */
#include "widgets/list/app_data_table.h"

#include "core/utils/text_helpers.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_list_keyboard_navigator.h"
#include "core/navigation/app_list_page_scope.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"

namespace {

// The outer edge of the first and last column gets 16 px and every other side 8. Painting, button
// placement and column widths all count with these values, so they are to be changed here and not
// at the places of use.
constexpr int kEdgePadding = 16;
constexpr int kCellPadding = 8;
// Size of a button square and the space between two of them: three buttons take 3 * 28 + 2 * 4 =
// 92 px.
constexpr int kActionBox = 28;
constexpr int kActionGap = 4;

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(alpha);
  return c;
}

// The cells' font: the selected row's weight, so that a text that fits, fits selected as well.
QFont cellFont(QFont f) {
  // Measuring and painting both start from this function. A size or weight changed elsewhere would
  // make the measured widths differ from the drawn ones.
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  return f;
}

// The room a cell's text has inside its cell.
QRect cellTextRect(const QRect& cell, bool first, bool last) {
  // A first cell 100 px wide keeps 100 - 16 - 8 = 76 px for its text; the cell of a table's only
  // column keeps 68.
  return cell.adjusted(first ? kEdgePadding : kCellPadding, 0, -(last ? kEdgePadding : kCellPadding), 0);
}

// Text without a line break is measured whole. An empty text gives 0, which the layout reads as
// nothing to show.
int widestLine(const QFontMetrics& fm, const QString& text) {
  int w = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

// The lines a cell shows in `width`: its own lines, and a one-line text too wide for the column
// broken at the last space that lets its start fit, onto the row's second line (a customer's
// name, "Venda nº 123") rather than cut to its first letters.
QStringList linhasDaCelula(const QFontMetrics& fm, const QString& text, int width) {
  QStringList linhas = text.split(QLatin1Char('\n'));
  if (linhas.size() == 1 && fm.horizontalAdvance(text) > width) {
    const QString t = text.trimmed();
    // Walks from the last space to the left, so the first start that fits is also the longest. The
    // i > 0 test keeps i - 1 from reaching -1, which lastIndexOf would take as the end of the text
    // and so search from there again.
    for (qsizetype i = t.lastIndexOf(QLatin1Char(' ')); i > 0; i = t.lastIndexOf(QLatin1Char(' '), i - 1)) {
      const QString inicio = t.left(i).trimmed();
      if (!inicio.isEmpty() && fm.horizontalAdvance(inicio) <= width) {
        // If "Venda nº" fits and the whole does not, "Venda nº 123" becomes "Venda nº" over "123".
        // The second line may still be too wide and is shortened when painted; if no start fits,
        // the text stays on one line.
        linhas = {inicio, t.mid(i + 1).trimmed()};
        break;
      }
    }
  }
  return linhas;
}

// The narrowest room in which the cell reads whole as linhasDaCelula lays it out: a one-line text
// broken at a space onto the second line, a text of its own lines at its widest line.
int larguraEmDuasLinhas(const QFontMetrics& fm, const QString& text) {
  // With every character 10 px wide, "Ana Maria Souza" needs 150 px whole, 110 broken after "Ana"
  // and 90 broken after "Maria", so the answer is 90. A text without spaces needs its full width.
  const int inteira = widestLine(fm, text);
  if (text.contains(QLatin1Char('\n'))) return inteira;
  const QString t = text.trimmed();
  QList<qsizetype> espacos;
  // The text was trimmed, so no space sits at index 0, and i > 0 ends the loop only when indexOf
  // returns -1.
  for (qsizetype i = t.indexOf(QLatin1Char(' ')); i > 0; i = t.indexOf(QLatin1Char(' '), i + 1)) espacos << i;
  // the first line widens and the second narrows as the break moves on: the narrowest is where they meet
  int melhor = inteira;
  qsizetype de = 0, ate = espacos.size() - 1;
  // A binary search over the break positions, so a long text is measured a few times and not once
  // per space. It ends having tried the positions on both sides of the crossing, which is why the
  // smallest value met is the answer.
  while (de <= ate) {
    const qsizetype meio = (de + ate) / 2;
    const int inicio = fm.horizontalAdvance(t.left(espacos.at(meio)).trimmed());
    const int resto = fm.horizontalAdvance(t.mid(espacos.at(meio) + 1).trimmed());
    melhor = std::min(melhor, std::max(inicio, resto));
    if (inicio < resto)
      de = meio + 1;
    else
      ate = meio - 1;
  }
  return melhor;
}

// Where each action button of an action cell lies inside the cell.
QList<QRect> actionRects(const QRect& cell, const AppDataColumn& column, int n, bool first, bool last) {
  // Painting, clicks and tooltips all call this with the same arguments, so a button answers
  // exactly where it is drawn. The result is in the order of the actions, and index i in one list
  // is index i in the other.
  QList<QRect> out;
  if (n == 0) return out;
  const QRect inner = cell.adjusted(first ? kEdgePadding : kCellPadding, 0, -(last ? kEdgePadding : kCellPadding), 0);
  const int total = n * kActionBox + (n - 1) * kActionGap;
  int x = inner.left();
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the buttons' total
  // width is taken off. Without either alignment flag the buttons start at the left.
  if (column.align & Qt::AlignRight) x = inner.right() + 1 - total;
  if (column.align & Qt::AlignHCenter) x = inner.left() + (inner.width() - total) / 2;
  const int y = cell.top() + (cell.height() - kActionBox) / 2;
  for (int i = 0; i < n; ++i) out.append(QRect(x + i * (kActionBox + kActionGap), y, kActionBox, kActionBox));
  return out;
}

// The actions a row shows, in order, packed together: the column's own for the row, less
// those it says are not for this row.
QList<AppRowAction> acoesVisiveis(const AppDataColumn& column, int indice, const QVariantMap& row) {
  // An action without a shownFor test is shown on every row. Callers must count and index this
  // filtered list, not the column's own, or the rectangles and the actions would no longer match.
  QList<AppRowAction> out;
  for (const AppRowAction& a : column.actionsFor(indice))
    if (!a.shownFor || a.shownFor(row)) out.append(a);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------

AppDataTableModel::AppDataTableModel(QList<AppDataColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// A table has no child rows: Qt also asks with a valid parent, and the answer there must be 0. The
// same holds for the column count.
int AppDataTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int AppDataTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The single source of a cell's text for painting, measuring and tooltips. A column's text
// function wins over its key; a key missing from the row, or a position outside the table, gives
// an empty text.
QString AppDataTableModel::cellText(int row, int column) const {
  if (row < 0 || row >= items_.size() || column < 0 || column >= columns_.size()) return {};
  const AppDataColumn& c = columns_.at(column);
  const QVariantMap& item = items_.at(row);
  if (c.text) return c.text(item);
  if (!c.key.isEmpty()) return item.value(c.key).toString();
  return {};
}

QVariant AppDataTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const AppDataColumn& c = columns_.at(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      // Columns state only their horizontal alignment; the vertical centre is added here, and
      // again by the delegate.
      return QVariant::fromValue(c.align | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      if (c.color) return c.color(items_.at(index.row()));
      return QColor(AppColors::kText);
    default:
      return {};
  }
}

QVariant AppDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
  const AppDataColumn& c = columns_.at(section);
  switch (role) {
    case Qt::DisplayRole:
      // A column with a header widget has no caption of its own, as layoutColumns lays the widget
      // over that section. The upper case has to match the one used when captions are measured.
      return c.header ? QString() : c.label.toUpper();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(c.align | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      // a caption cut to its column reads whole under the pointer
      return cutCaptions_.contains(section) ? c.label : QString();
    case Qt::ForegroundRole:
      return QColor(AppColors::kTextSecondary);
    default:
      return {};
  }
}

// A reset makes the view forget its position, and so AppDataTable::setItems saves and restores the
// scroll value around this call.
void AppDataTableModel::setItems(QList<QVariantMap> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

void AppDataTableModel::setCutCaptions(const QSet<int>& sections) {
  // Every layout calls this, so an unchanged set returns before the header is told to repaint. The
  // signal further down needs a last section of at least 0, hence the test for columns.
  if (sections == cutCaptions_) return;
  cutCaptions_ = sections;
  if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

void AppDataTableModel::appendItems(const QList<QVariantMap>& more) {
  // beginInsertRows needs a last row that is not before the first, which an empty page would
  // break. With 50 rows present, 20 more are announced as rows 50 to 69.
  if (more.isEmpty()) return;
  const int first = static_cast<int>(items_.size());
  beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
  items_.append(more);
  endInsertRows();
}

// ---------------------------------------------------------------------------------------

// Draws rows by the table's state (selected, focused, highlighted, pressed, hovered),
// the left bar, cell texts and the buttons of action cells.
class AppDataRowDelegate : public QStyledItemDelegate {
 public:
  explicit AppDataRowDelegate(AppDataTable* table) : QStyledItemDelegate(table), table_(table) {}

  // Runs once per cell, so each cell paints its slice of the row: every column draws the
  // background and the separator, and only the first draws the bar.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const int col = index.column();
    const bool selected = row == table_->selected_;
    const bool active = selected && table_->tableHasFocus();
    const bool highlighted = table_->options_.isHighlighted && table_->options_.isHighlighted(row);
    const bool tappable = static_cast<bool>(table_->options_.onRowTap);
    const QColor primary = AppColors::primary();
    QColor bg = Qt::white;
    double bar = 0;
    QColor barColor = primary;
    // The first state that applies wins: selected with focus, highlighted, selected without focus,
    // pressed, hovered. The last two count only when a tap on the row does something.
    if (active) {
      bg = withAlpha(primary, 0.08);
      bar = 3.5;
    } else if (highlighted) {
      bg = withAlpha(primary, 0.05);
      // A highlighted row that is also selected keeps the wide bar, so the selection can still be
      // told apart when the focus is elsewhere.
      bar = selected ? 3.5 : 2;
      barColor = withAlpha(primary, 0.7);
    } else if (selected) {
      bg = QColor(AppColors::kSurfaceLight);
      bar = 3.5;
      barColor = withAlpha(primary, 0.35);
    } else if (tappable && row == table_->pressedRow_) {
      bg = QColor(AppColors::kSurface);
    } else if (tappable && row == table_->hoverRow_) {
      bg = QColor(AppColors::kSurfaceLight);
    }
    const QRect r = option.rect;
    p->save();
    // White goes down first because some of the backgrounds are translucent and would otherwise
    // mix with whatever was there before.
    p->fillRect(r, Qt::white);
    p->fillRect(r, bg);
    if (col == 0 && bar > 0) p->fillRect(QRectF(r.left(), r.top(), bar, r.height()), barColor);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xF1, 0xF5, 0xF9));

    const auto& columns = table_->model_->columns();
    const AppDataColumn& column = columns.at(col);
    const bool first = col == 0;
    const bool last = col == columns.size() - 1;
    if (column.isActionCell()) {
      // The filtered list decides both the number of rectangles and the icon in each, so a hidden
      // action leaves no gap between its neighbours.
      const QList<AppRowAction> acoes = acoesVisiveis(column, row, table_->model_->items().value(row));
      const QList<QRect> rects = actionRects(r, column, static_cast<int>(acoes.size()), first, last);
      p->setFont(MaterialIcons::font(18));
      for (int i = 0; i < rects.size(); ++i) {
        p->setPen(acoes.at(i).color);
        p->drawText(rects.at(i), Qt::AlignCenter, MaterialIcons::glyph(acoes.at(i).icon));
      }
    } else {
      const QRect textRect = cellTextRect(r, first, last);
      QFont f = cellFont(option.font);
      // Widths are measured in the heavier weight of the focused row, so a text that fits does not
      // start being cut when its row becomes active.
      if (!active) f.setWeight(QFont::Normal);
      p->setFont(f);
      p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
      // each line of a two-line cell is shortened on its own, so that a long second line does
      // not hide the first
      QStringList linhas = linhasDaCelula(QFontMetrics(f), index.data().toString(), textRect.width());
      for (QString& linha : linhas) linha = QFontMetrics(f).elidedText(linha, Qt::ElideRight, textRect.width());
      const QString text = linhas.join(QLatin1Char('\n'));
      p->drawText(textRect, static_cast<int>(column.align | Qt::AlignVCenter), text);
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {80, AppDataTable::kRowHeight};
  }

 private:
  AppDataTable* table_;
};

// ---------------------------------------------------------------------------------------

AppDataTable::AppDataTable(Options options, QWidget* parent)
    : QFrame(parent),
      options_(std::move(options)),
      model_(new AppDataTableModel(options_.columns, this)),
      view_(new QTableView(this)),
      stack_(new QStackedWidget(this)) {
  // The name is part of the selectors in refreshFrame; renaming it here alone would lose the
  // border and the background.
  setObjectName(QStringLiteral("appDataTable"));
  setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(0);
  outer->addWidget(stack_);

  auto* listPage = new QWidget(stack_);
  auto* listColumn = new QVBoxLayout(listPage);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  view_->setObjectName(QStringLiteral("appDataTableView"));
  view_->setModel(model_);
  view_->setItemDelegate(new AppDataRowDelegate(this));
  // The view selects nothing itself. The selected row is selected_, and the delegate draws it.
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->setMouseTracking(true);
  view_->setFocusPolicy(Qt::StrongFocus);
  // Tab then moves on to the next widget instead of walking from cell to cell.
  view_->setTabKeyNavigation(false);
  view_->setFrameShape(QFrame::NoFrame);
  // Makes the scroll bar count in pixels, which onScrolled and scrollItemIntoView rely on in their
  // sums.
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // No bar is needed because layoutColumns divides the viewport's own width among the columns.
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->horizontalHeader()->setHighlightSections(false);
  view_->horizontalHeader()->setSectionsClickable(false);
  view_->horizontalHeader()->setFixedHeight(38);
  view_->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  {
    // the captions' font is the header's own (size and weight from the frame's sheet), so that
    // the widths measured for them are the ones painted
    QFont f = view_->horizontalHeader()->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    view_->horizontalHeader()->setFont(f);
  }
  view_->horizontalHeader()->installEventFilter(this);
  for (int i = 0; i < options_.columns.size(); ++i) {
    // Header widgets become children of the header, which then owns them, and their geometry is
    // set later in its coordinates.
    if (QWidget* h = options_.columns.at(i).header) h->setParent(view_->horizontalHeader());
  }
  listColumn->addWidget(view_, 1);

  footer_ = new QWidget(listPage);
  footer_->setObjectName(QStringLiteral("infiniteScrollFooter"));
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(0, 12, 0, 12);
  footerRow->setSpacing(10);
  footerRow->addStretch(1);
  footerSpinner_ = new AppSpinner(16, footer_);
  footerSpinner_->setStrokeWidth(2);
  footerRow->addWidget(footerSpinner_);
  footerText_ = new QLabel(footer_);
  footerText_->setObjectName(QStringLiteral("footerText"));
  footerRow->addWidget(footerText_);
  footerRow->addStretch(1);
  listColumn->addWidget(footer_);
  // Must be the first page added: refreshBody shows the list by index 0.
  stack_->addWidget(listPage);

  loadingState_ = new AppLoadingIndicator(QStringLiteral("Carregando dados..."), 28, stack_);
  stack_->addWidget(loadingState_);
  emptyState_ = new EmptyState({options_.emptyIcon, options_.emptyTitle, options_.emptySubtitle,
                                options_.emptyActionLabel, options_.onEmptyAction},
                               stack_);
  stack_->addWidget(emptyState_);

  // The navigator holds no row of its own: it asks for the count and the current row and reports
  // moves through setSelectedIndex, so keys and clicks change the selection in the same place.
  navigator_ = new AppListKeyboardNavigator(view_, {[this] { return static_cast<int>(model_->items().size()); },
                                                    [this] { return selected_; },
                                                    [this](int i) { setSelectedIndex(i); },
                                                    [this](int i) { triggerRowAction(i); },
                                                    {},
                                                    {}});
  // the table applies its own key map first and asks the navigator only for the moves
  view_->removeEventFilter(navigator_);
  view_->installEventFilter(this);
  // Two filters are needed because keys and focus arrive at the view, while mouse, resize and
  // tooltip events arrive at its viewport.
  view_->viewport()->installEventFilter(this);
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &AppDataTable::onScrolled);
  connect(AppColors::notifier(), &AppColors::primaryChanged, this, &AppDataTable::refreshFrame);
  refreshFrame();
  refreshBody();
  refreshFooter();
}

AppDataTable::~AppDataTable() {
  // Another table may have taken over the scope since. The hooks are cleared only while the scope
  // still points at this view, so that the other table's hooks are left alone.
  if (scope_ && scope_->tableFocus() == view_) {
    scope_->coordinator().editCurrentRow = nullptr;
    scope_->coordinator().loadMore = nullptr;
  }
}

const QList<QVariantMap>& AppDataTable::items() const { return model_->items(); }

bool AppDataTable::tableHasFocus() const { return view_->hasFocus(); }

void AppDataTable::setItems(QList<QVariantMap> items) {
  const int previous = static_cast<int>(model_->items().size());
  const int scroll = view_->verticalScrollBar()->value();
  model_->setItems(std::move(items));
  // The new rows may be narrower than the old ones, so the measured widths are thrown away; the
  // emptied list makes medirCelulas start from the first row. This has to come before
  // layoutColumns.
  linhasMedidas_ = 0;
  larguraCelulas_.clear();
  layoutColumns();
  view_->verticalScrollBar()->setValue(scroll);
  afterItemsChanged(previous);
}

void AppDataTable::appendItems(const QList<QVariantMap>& more) {
  const int previous = static_cast<int>(model_->items().size());
  // The widths measured so far are kept, so the layout that follows measures only the rows added
  // here.
  model_->appendItems(more);
  layoutColumns();
  afterItemsChanged(previous);
}

// Keeps the selection by row number, not by record: row 3 stays row 3, row 7 of a list now 5 rows
// long becomes row 0, and an empty list gives -1. The signal goes out last, after everything is
// refreshed, and only when the number has changed.
void AppDataTable::afterItemsChanged(int) {
  const int n = static_cast<int>(model_->items().size());
  const int before = selected_;
  if (n == 0) {
    selected_ = -1;
  } else if (selected_ < 0 || selected_ >= n) {
    selected_ = 0;
  }
  // The rows under the pointer may be different ones now, so hover and press start again with the
  // next mouse event.
  hoverRow_ = -1;
  pressedRow_ = -1;
  refreshBody();
  refreshFooter();
  view_->viewport()->update();
  if (before != selected_) emit selectedIndexChanged(selected_);
}

void AppDataTable::setLoading(bool loading) {
  loading_ = loading;
  refreshBody();
}

void AppDataTable::setLoadingMore(bool loadingMore) {
  loadingMore_ = loadingMore;
  refreshFooter();
}

void AppDataTable::setHasReachedEnd(bool reachedEnd) {
  reachedEnd_ = reachedEnd;
  refreshFooter();
}

void AppDataTable::setTotalCount(int total) {
  totalCount_ = total;
  refreshFooter();
}

void AppDataTable::setEmptyTitle(const QString& title) {
  if (title == options_.emptyTitle) return;
  options_.emptyTitle = title;
  emptyState_->setTexts(options_.emptyIcon, title, options_.emptySubtitle);
}

void AppDataTable::setOnLoadMore(std::function<void()> onLoadMore) {
  options_.onLoadMore = std::move(onLoadMore);
  // The scope's load-more hook exists only while there is a callback, so a change of callback has
  // to go through adoptScope again.
  adoptScope();
}

// Loading and empty pages are used only when there are no rows: a reload with rows present leaves
// them on screen.
void AppDataTable::refreshBody() {
  const bool empty = model_->items().isEmpty();
  if (empty && loading_) {
    stack_->setCurrentWidget(loadingState_);
  } else if (empty) {
    stack_->setCurrentWidget(emptyState_);
  } else {
    stack_->setCurrentIndex(0);
  }
}

// Loading comes first, then the end of the list; otherwise the text is empty, which refreshFooter
// takes as the sign to hide the footer. A total below 1 means none was given, and the number of
// loaded rows is used.
QString AppDataTable::footerText() const {
  if (loadingMore_) return QStringLiteral("Carregando mais registros...");
  const int total = totalCount_ < 1 ? static_cast<int>(model_->items().size()) : totalCount_;
  if (reachedEnd_ && total > 0) {
    const bool f = options_.itemFeminino;
    if (total == 1)
      return QStringLiteral("1 %1 %2.")
          .arg(options_.itemLabelSingular, f ? QStringLiteral("carregada") : QStringLiteral("carregado"));
    return (f ? QStringLiteral("Todas as %1 %2 foram carregadas.") : QStringLiteral("Todos os %1 %2 foram carregados."))
        .arg(TextHelpers::groupThousands(QString::number(total)), options_.itemLabel);
  }
  return {};
}

void AppDataTable::refreshFooter() {
  const QString text = footerText();
  footerSpinner_->setColor(AppColors::primary());
  footerSpinner_->setVisible(loadingMore_);
  footerText_->setText(text);
  footerText_->setStyleSheet(loadingMore_ ? QStringLiteral("color:#64748B; font-size:12px; font-weight:600;")
                                          : QStringLiteral("color:#94A3B8; font-size:11.5px;"));
  footer_->setVisible(!text.isEmpty());
}

void AppDataTable::refreshFrame() {
  const bool focused = view_->hasFocus();
  const QColor primary = AppColors::primary();
  const QString border =
      focused
          ? QStringLiteral("2px solid rgba(%1,%2,%3,153)").arg(primary.red()).arg(primary.green()).arg(primary.blue())
          : QStringLiteral("1px solid #E2E8F0");
  // the frame keeps a 2 px inset either way so that the rows do not jump on focus
  setStyleSheet(QStringLiteral("QFrame#appDataTable { background:#FFFFFF; border:%1; border-radius:12px; }"
                               "QFrame#appDataTable[focused=\"false\"] { margin:1px; }"
                               "QTableView#appDataTableView { background:#FFFFFF; border:none; }"
                               "QHeaderView { font-size:11px; font-weight:700; }"
                               "QHeaderView::section { background:#F8FAFC; border:none; "
                               "border-bottom:1px solid #E2E8F0; padding:0 %2px; }")
                    .arg(border)
                    .arg(kCellPadding));
  setProperty("focused", focused);
  setContentsMargins(focused ? 0 : 1, focused ? 0 : 1, focused ? 0 : 1, focused ? 0 : 1);
  // The rows are painted again as well, because their colours depend on the focus and on the
  // primary colour.
  view_->viewport()->update();
}

// Divides the viewport's width in stages: fixed columns give up blank room if the captions do not
// fit, every column gets its floor, the rest goes to the cells by need, and leftover pixels go to
// the last flex column. It then marks the cut captions and places the header widgets. It has to
// run again when the rows, the width or the header's font change.
void AppDataTable::layoutColumns() {
  const auto& columns = model_->columns();
  if (columns.isEmpty()) return;
  const int available = view_->viewport()->width();
  QHeaderView* header = view_->horizontalHeader();
  // The style sheet's font is applied when the widget is polished; metrics taken earlier would
  // belong to another font.
  header->ensurePolished();
  const QFontMetrics captions = header->fontMetrics();
  // Has to come before the first read of larguraCelulas_, which setItems leaves empty; this call
  // gives it one entry per column.
  medirCelulas();
  // The same paddings that cellTextRect takes off, so a width made from a text plus these margins
  // holds that text.
  const auto margensDa = [&](int i) {
    return (i == 0 ? kEdgePadding : kCellPadding) + (i == columns.size() - 1 ? kEdgePadding : kCellPadding);
  };
  // Measured in upper case, as headerData shows it, with the padding the style sheet gives each
  // section and 2 px to spare.
  const auto legendaDa = [&](int i) {
    return captions.horizontalAdvance(columns.at(i).label.toUpper()) + 2 * kCellPadding + 2;
  };
  // A fixed column's width, less what it holds beyond its own caption and cells where not even the
  // captions of all fit: that is given up first, so that no caption is cut while another column
  // keeps blank room.
  QList<int> fixa(columns.size(), 0);
  {
    int pisos = 0, folgaTotal = 0;
    QList<int> folga(columns.size(), 0);
    for (int i = 0; i < columns.size(); ++i) {
      const auto& c = columns.at(i);
      // Only columns whose caption and text are drawn by the table can be measured. Header widgets
      // and action cells keep the width they were given.
      const bool propria = !c.header && !c.isActionCell();
      if (c.width) {
        fixa[i] = qRound(*c.width);
        pisos += fixa.at(i);
        if (propria) {
          const int celulas = larguraCelulas_.at(i) > 0 ? larguraCelulas_.at(i) + margensDa(i) + 1 : 0;
          // A column 120 px wide whose caption needs 70 and whose cells need 90 can give up 30 px.
          folga[i] = std::max(0, fixa.at(i) - std::max(legendaDa(i), celulas));
          folgaTotal += folga.at(i);
        }
      } else if (propria) {
        pisos += legendaDa(i);
      }
    }
    const int excesso = pisos - available;
    if (excesso > 0 && folgaTotal > 0) {
      // Each column gives in proportion to its spare room. If 30 px are missing and two columns
      // can spare 40 and 20, they give 20 and 10; none gives more than it can spare.
      const int tomado = std::min(excesso, folgaTotal);
      for (int i = 0; i < columns.size(); ++i)
        if (folga.at(i) > 0)  // rounded up: together they give at least what is missing
          fixa[i] -= std::min<int>(
              folga.at(i), static_cast<int>((static_cast<qint64>(folga.at(i)) * tomado + folgaTotal - 1) / folgaTotal));
    }
  }
  int fixed = 0;
  int flexTotal = 0;
  for (int i = 0; i < columns.size(); ++i) {
    if (columns.at(i).width) {
      fixed += fixa.at(i);
    } else {
      // A flex factor below 1 counts as 1, so the sum cannot be zero while a flex column exists.
      flexTotal += std::max(1, columns.at(i).flex);
    }
  }
  // With 300 px free, factors 1 and 2 give 100 and 200. These are only first shares: where the
  // floors fit, the widths are built up again from the floors, and the shares serve as a target
  // later.
  const int free = std::max(0, available - fixed);
  QList<int> widths;
  for (int i = 0; i < columns.size(); ++i)
    widths << (columns.at(i).width ? fixa.at(i)
                                   : (flexTotal > 0 ? free * std::max(1, columns.at(i).flex) / flexTotal : 0));
  // Every column keeps room for its caption and, as far as the width goes, for its widest cell; a
  // fixed column grows past its width only into what the flex columns can spare.
  const QList<int> partes = widths;  // the flex shares as given
  // piso: a fixed column's width, a flex column's caption; teto: what its caption and cells ask for
  QList<int> piso(columns.size(), 0), teto(columns.size(), 0);
  int somaPisos = 0;
  for (int i = 0; i < columns.size(); ++i) {
    const auto& c = columns.at(i);
    if (c.header || c.isActionCell()) {
      piso[i] = teto[i] = widths.at(i);
    } else {
      const int margens = margensDa(i);
      const int legenda = legendaDa(i);
      piso[i] = c.width ? widths.at(i) : legenda;
      // A fixed column may have a ceiling above its own width, which is how it can grow for long
      // cells. A measured width of 0 means its cells ask for nothing.
      teto[i] = std::max({piso.at(i), legenda, larguraCelulas_.at(i) > 0 ? larguraCelulas_.at(i) + margens + 1 : 0});
    }
    somaPisos += piso.at(i);
  }
  if (somaPisos <= available) {
    int resta = available - somaPisos;
    for (int i = 0; i < columns.size(); ++i) widths[i] = piso.at(i);
    // above the floors the room goes first to what the cells need to read whole on their two lines,
    // the column that needs least first and in full: a kind, a name, a reason broken onto the second
    // line rather than any of them cut for a long description's sake, which takes what is left
    QList<int> duasLinhas = piso;
    // The two-line need is held between floor and ceiling. The test for a ceiling above the floor
    // also keeps the bounds of std::clamp in order.
    for (int i = 0; i < columns.size(); ++i)
      if (teto.at(i) > piso.at(i) && larguraEmDuasLinhas_.at(i) > 0)
        duasLinhas[i] = std::clamp(larguraEmDuasLinhas_.at(i) + margensDa(i) + 1, piso.at(i), teto.at(i));
    QList<int> ordemDuas;
    for (int i = 0; i < columns.size(); ++i)
      if (duasLinhas.at(i) > piso.at(i)) ordemDuas << i;
    std::sort(ordemDuas.begin(), ordemDuas.end(),
              [&](int a, int b) { return duasLinhas.at(a) - piso.at(a) < duasLinhas.at(b) - piso.at(b); });
    // With 100 px left and needs of 30 and 90, the first column gets its 30 and the second the
    // remaining 70.
    for (const int i : ordemDuas) {
      const int parte = std::min(duasLinhas.at(i) - widths.at(i), resta);
      widths[i] += parte;
      resta -= parte;
    }
    // then to their whole lines, smallest need first: each gets what it asks for up to an even share
    // of what is left, so short texts are whole on one line and a long one takes the rest
    QList<int> ordem;
    for (int i = 0; i < columns.size(); ++i)
      if (teto.at(i) > widths.at(i)) ordem << i;
    std::sort(ordem.begin(), ordem.end(),
              [&](int a, int b) { return teto.at(a) - widths.at(a) < teto.at(b) - widths.at(b); });
    // With 100 px left and needs of 20, 50 and 90, the even share is 33, so the first gets its 20;
    // then 80 / 2 = 40 goes to the second and the last 40 to the third. Going from the smallest
    // need up lets what a column does not use pass to the later ones.
    for (qsizetype k = 0; k < ordem.size(); ++k) {
      const int i = ordem.at(k);
      const int parte = std::min(teto.at(i) - widths.at(i), resta / static_cast<int>(ordem.size() - k));
      widths[i] += parte;
      resta -= parte;
    }
    // what nobody asks for brings the flex columns up to their shares, and beyond them by their shares
    if (resta > 0 && flexTotal > 0) {
      qint64 abaixo = 0;
      for (int i = 0; i < columns.size(); ++i)
        if (!columns.at(i).width) abaixo += std::max(0, partes.at(i) - widths.at(i));
      // Not more than is missing, so no column passes its share in this step. With 40 px left and
      // columns 60 and 20 below their shares, they get 30 and 10.
      const int paraPartes = static_cast<int>(std::min<qint64>(abaixo, resta));
      for (int i = 0; i < columns.size() && abaixo > 0; ++i)
        if (!columns.at(i).width) {
          const int parte = static_cast<int>(std::max(0, partes.at(i) - widths.at(i)) * paraPartes / abaixo);
          widths[i] += parte;
          resta -= parte;
        }
      // Taken once before the loop, so that each column's part is worked out from the same amount
      // while resta goes down.
      const int sobra = resta;
      for (int i = 0; i < columns.size(); ++i)
        if (!columns.at(i).width) {
          const int parte = sobra * std::max(1, columns.at(i).flex) / flexTotal;
          widths[i] += parte;
          resta -= parte;
        }
    }
  } else {
    // not even the captions fit: the flex shares as they are, each caption given what the others spare
    int falta = 0, sobra = 0;
    for (int i = 0; i < columns.size(); ++i) {
      if (columns.at(i).width || columns.at(i).header || columns.at(i).isActionCell()) continue;
      falta += std::max(0, piso.at(i) - widths.at(i));
      sobra += std::max(0, widths.at(i) - piso.at(i));
    }
    // Room moves between flex columns only. If two captions lack 40 and 20 px and the others can
    // spare 30, the captions get 20 and 10, and those with room give up 30 in proportion to what
    // they have.
    if (falta > 0 && sobra > 0) {
      const int dado = std::min(falta, sobra);
      for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).width || columns.at(i).header || columns.at(i).isActionCell()) continue;
        const int diferenca = widths.at(i) - piso.at(i);
        if (diferenca < 0) widths[i] += static_cast<int>(static_cast<qint64>(-diferenca) * dado / falta);
        if (diferenca > 0) widths[i] -= static_cast<int>(static_cast<qint64>(diferenca) * dado / sobra);
      }
    }
  }
  int used = 0;
  int lastFlex = -1;
  for (int i = 0; i < columns.size(); ++i) {
    if (!columns.at(i).width) lastFlex = i;
    used += widths.at(i);
    view_->horizontalHeader()->resizeSection(i, widths.at(i));
  }
  // Integer divisions drop a few pixels, and the last flex column takes them so that no strip
  // stays blank at the right. With fixed columns only, there is no such column and the blank
  // stays.
  if (lastFlex >= 0 && used < available) {
    view_->horizontalHeader()->resizeSection(lastFlex,
                                             view_->horizontalHeader()->sectionSize(lastFlex) + available - used);
  }
  // Judged by the final section sizes, so it has to follow the last resize. Columns with a header
  // widget have no caption to cut.
  QSet<int> cut;
  for (int i = 0; i < columns.size(); ++i) {
    if (columns.at(i).header) continue;
    if (captions.horizontalAdvance(columns.at(i).label.toUpper()) > header->sectionSize(i) - 2 * kCellPadding)
      cut.insert(i);
  }
  model_->setCutCaptions(cut);
  for (int i = 0; i < columns.size(); ++i) {
    if (QWidget* h = columns.at(i).header) {
      // Positions are known only now that all the sections have their sizes. The widget is shown
      // explicitly because changing a widget's parent hides it.
      h->setGeometry(header->sectionViewportPosition(i) + kCellPadding, 0, header->sectionSize(i) - 2 * kCellPadding,
                     header->height());
      h->show();
    }
  }
}

QRect AppDataTable::visualRect(int row, int column) const { return view_->visualRect(model_->index(row, column)); }

// The widest line of each column's cells, measured once per row: a page appended measures only its rows.
void AppDataTable::medirCelulas() {
  const auto& columns = model_->columns();
  const QFont fonte = cellFont(view_->font());
  // Starts over when the font or the number of columns has changed, or when there are fewer rows
  // than were already measured. Otherwise the loop below goes on from the first row not yet
  // measured.
  if (fonte != fonteMedida_ || larguraCelulas_.size() != columns.size() ||
      larguraEmDuasLinhas_.size() != columns.size() || linhasMedidas_ > model_->items().size()) {
    fonteMedida_ = fonte;
    larguraCelulas_ = QList<int>(columns.size(), 0);
    larguraEmDuasLinhas_ = QList<int>(columns.size(), 0);
    linhasMedidas_ = 0;
  }
  const QFontMetrics fm(fonte);
  const int n = static_cast<int>(model_->items().size());
  for (int c = 0; c < columns.size(); ++c) {
    // These columns keep 0, which the layout reads as no need of their own.
    if (columns.at(c).header || columns.at(c).isActionCell()) continue;
    for (int r = linhasMedidas_; r < n; ++r) {
      const QString texto = model_->cellText(r, c);
      const int linha = widestLine(fm, texto);
      larguraCelulas_[c] = std::max(larguraCelulas_.at(c), linha);
      // a cell no wider than the column's two-line need so far cannot widen it
      if (linha > larguraEmDuasLinhas_.at(c))
        larguraEmDuasLinhas_[c] = std::max(larguraEmDuasLinhas_.at(c), larguraEmDuasLinhas(fm, texto));
    }
  }
  linhasMedidas_ = n;
}

// Breaks the text as the painter does and then looks at the widest resulting line. The weight is
// that of the focused row, so a cell counts as cut if it would be once its row is active. An
// unknown row has an empty text and is not cut.
bool AppDataTable::cellIsCut(int row, int column) const {
  const auto& columns = model_->columns();
  if (column < 0 || column >= columns.size() || columns.at(column).isActionCell()) return false;
  const QHeaderView* header = view_->horizontalHeader();
  const QRect cell(0, 0, header->sectionSize(column), kRowHeight);
  const QRect room = cellTextRect(cell, column == 0, column == columns.size() - 1);
  const QFontMetrics fm(cellFont(view_->font()));
  return widestLine(fm, linhasDaCelula(fm, model_->cellText(row, column), room.width()).join(QLatin1Char('\n'))) >
         room.width();
}

void AppDataTable::setSelectedIndex(int index) {
  const int n = static_cast<int>(model_->items().size());
  // The current row is refused along with the invalid ones, so setting the same row twice neither
  // scrolls nor sends a second signal.
  if (index < 0 || index >= n || index == selected_) return;
  selected_ = index;
  view_->viewport()->update();
  scrollItemIntoView(index);
  emit selectedIndexChanged(index);
}

void AppDataTable::scrollItemIntoView(int index) {
  if (index < 0 || index >= model_->items().size()) return;
  QScrollBar* bar = view_->verticalScrollBar();
  const int h = view_->viewport()->height();
  // The position is relative to the visible part; adding the scroll value turns it into a position
  // in the whole list.
  const int rowTop = view_->rowViewportPosition(index) + bar->value();
  // Aims to put the row's top 30% down the viewport, even if the row is already visible: with a
  // height of 400 and a row at 1000, the target is 880. Rows near either end are held to the bar's
  // limits.
  const int target = std::clamp(rowTop - qRound(h * 0.3), 0, bar->maximum());
  if (target == bar->value()) return;
  // Two animations at once would pull the same scroll bar in two directions.
  if (scrollAnimation_) scrollAnimation_->stop();
  auto* anim = new QPropertyAnimation(bar, "value", this);
  anim->setDuration(140);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  scrollAnimation_ = anim;
}

// Reached by F3 and by the page's edit hook. The warning is limited to a visible table, so a
// hidden one does not answer for the page.
void AppDataTable::triggerEditCurrentRow() {
  if (selected_ >= 0 && selected_ < model_->items().size()) {
    triggerRowAction(selected_);
  } else if (isVisible()) {
    AppToast::warning(this, QStringLiteral("Selecione um registro para editar."));
  }
}

// Returns false when the row has nothing to offer, so the key that asked for the menu is not
// swallowed.
bool AppDataTable::openRowActionsMenu() {
  const int s = selected_;
  if (s < 0 || s >= model_->items().size()) return false;
  // the buttons the row's cells draw, by the same rule, so the keys reach exactly what the pointer does
  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("acoesDaLinha"));
  const QVariantMap row = model_->items().value(s);
  const auto& columns = model_->columns();
  int primeira = -1;
  for (int col = 0; col < columns.size(); ++col) {
    if (!columns.at(col).isActionCell()) continue;
    // Remembers the first action column, so the menu opens under that cell.
    if (primeira < 0) primeira = col;
    for (const AppRowAction& a : acoesVisiveis(columns.at(col), s, row)) {
      QAction* act = menu->addAction(a.tooltip);
      // The list being walked is a temporary one, so the callback is copied for the moment the
      // menu entry is chosen. The row is the one selected when the menu opened.
      const auto onPressed = a.onPressed;
      connect(act, &QAction::triggered, this, [onPressed, s] {
        if (onPressed) onPressed(s);
      });
    }
  }
  // A menu that is never shown is never closed either, so WA_DeleteOnClose would not free it and
  // it is deleted by hand.
  if (menu->isEmpty()) {
    delete menu;
    return false;
  }
  const QRect cell = view_->visualRect(model_->index(s, std::max(primeira, 0)));
  menu->setActiveAction(menu->actions().constFirst());
  // popup returns at once and does not wait for a choice, which is why the menu lives on the heap
  // and deletes itself on closing.
  menu->popup(view_->viewport()->mapToGlobal(cell.bottomLeft()));
  return true;
}

// The shared end of Enter, F3, the page's edit hook and the navigator. One timer serves the whole
// table, so a second activation within kGuardMs is dropped even on another row. The row action is
// preferred, and the tap callback stands in when there is none.
void AppDataTable::triggerRowAction(int index) {
  if (index < 0 || index >= model_->items().size()) return;
  if (lastKeyActivation_.isValid() && lastKeyActivation_.elapsed() < kGuardMs) return;
  lastKeyActivation_.start();
  if (options_.onRowAction) {
    options_.onRowAction(index);
  } else if (options_.onRowTap) {
    options_.onRowTap(index);
  }
}

// Selection comes first and happens even if the tap is then dropped. The guard is kept per row: a
// fast second tap on the same row is ignored, while one on another row goes through. A row's first
// tap finds a timer not yet started and passes.
void AppDataTable::tapRow(int row) {
  if (row < 0 || row >= model_->items().size()) return;
  setSelectedIndex(row);
  if (!options_.onRowTap) return;
  QElapsedTimer& last = lastRowTap_[row];
  if (last.isValid() && last.elapsed() < kGuardMs) return;
  last.start();
  options_.onRowTap(row);
}

void AppDataTable::loadMoreCheck(int index) {
  const int n = static_cast<int>(model_->items().size());
  // Asks for the next page once one of the last three rows is reached: with 50 rows, from index 47
  // on.
  if (index >= n - 3 && options_.onLoadMore && !loadingMore_ && !reachedEnd_) options_.onLoadMore();
}

void AppDataTable::onScrolled(int value) {
  QScrollBar* bar = view_->verticalScrollBar();
  // Scrolling asks within 200 px of the end. A list that fits on screen has a maximum of 0 and
  // asks for nothing here. While a page is on its way it is loadingMore_, set by the owner, that
  // holds back further requests.
  if (bar->maximum() > 0 && value >= bar->maximum() - 200 && !loadingMore_ && !reachedEnd_ && options_.onLoadMore) {
    options_.onLoadMore();
  }
}

void AppDataTable::adoptScope() {
  scope_ = AppListPageScope::of(this);
  if (!scope_) return;
  scope_->setTableFocus(view_);
  // The hooks belong to the scope's coordinator and may be called after the table has gone, so
  // they test a QPointer instead of relying on this.
  QPointer<AppDataTable> self(this);
  scope_->coordinator().editCurrentRow = [self] {
    if (self) self->triggerEditCurrentRow();
  };
  if (options_.onLoadMore) {
    scope_->coordinator().loadMore = [self] {
      // The callback is read when the hook runs, so the one called is the one currently set.
      if (self && self->options_.onLoadMore) self->options_.onLoadMore();
    };
  } else {
    scope_->coordinator().loadMore = nullptr;
  }
  // Escape in the table goes to the page's search first, not to the page's back action
  view_->setProperty(AppScreenShortcuts::kWantsEscapeProperty, true);
}

bool AppDataTable::event(QEvent* event) {
  // The scope is looked up from the widget's place in the page, which is not settled at
  // construction; a new parent or a show is the moment to look again.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) adoptScope();
  return QFrame::event(event);
}

// True means the key is used up and the view's own handling does not see it; false lets it go on.
// An empty table uses no key at all.
bool AppDataTable::handleKey(QKeyEvent* key) {
  const int n = static_cast<int>(model_->items().size());
  const int k = key->key();
  if (n == 0) return false;
  if (key->isAutoRepeat()) {
    // holding a key moves one row; keep the view's own walking out of it too
    return k == Qt::Key_Down || k == Qt::Key_Up || k == Qt::Key_PageDown || k == Qt::Key_PageUp || k == Qt::Key_Home ||
           k == Qt::Key_End;
  }
  // The row before any move, which the page-down case needs after the navigator has already
  // changed selected_.
  const int s = selected_;
  switch (k) {
    case Qt::Key_Down:
      navigator_->handleKey(k, false);
      // Also reached when the selection is already on the last row, so pressing Down there asks
      // for more rows.
      loadMoreCheck(selected_);
      return true;
    case Qt::Key_Up:
      // From the first row, Up leaves the table: to the page's search field if it has one,
      // otherwise to the previous widget.
      if (s > 0) return navigator_->handleKey(k, false);
      if (s < 0) return false;
      if (scope_ && scope_->searchFocus()) {
        scope_->searchFocus()->setFocus(Qt::OtherFocusReason);
      } else {
        AppKeyboardNavigation::previousFocus(view_);
      }
      return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
      return navigator_->handleKey(k, false);
    case Qt::Key_PageDown: {
      navigator_->handleKey(k, false);
      // Works out the row one page below the old selection, held to the list. For s = 5 and 200
      // rows that is row 5 + kPageStep.
      loadMoreCheck(std::clamp(s + kPageStep, 0, n - 1));
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (s < 0 || s >= n) return false;
      triggerRowAction(s);
      return true;
    case Qt::Key_F3:
      triggerEditCurrentRow();
      return true;
    case Qt::Key_Menu:
      return openRowActionsMenu();
    case Qt::Key_F10:
      return key->modifiers() == Qt::ShiftModifier && openRowActionsMenu();
    case Qt::Key_Space:
      // Takes the key on a selected row without doing anything, so the view does not act on it.
      return s >= 0 && s < n;
    case Qt::Key_Escape:
      // Without a search field the key is passed on, so the page can still use Escape.
      if (scope_ && scope_->searchFocus()) {
        scope_->searchFocus()->setFocus(Qt::OtherFocusReason);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Positions are in viewport coordinates, and row or column is -1 outside the cells. Moves are
// passed on to the view, while presses and releases are kept from it, as selection and taps are
// handled here.
bool AppDataTable::handleMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint pos = mouse->position().toPoint();
  const int row = view_->rowAt(pos.y());
  const int col = view_->columnAt(pos.x());
  const auto& columns = model_->columns();
  const bool actionCell = col >= 0 && col < columns.size() && columns.at(col).isActionCell();
  switch (event->type()) {
    case QEvent::MouseMove: {
      // Repaints only when the pointer enters another row, not on every pixel of movement.
      if (row != hoverRow_) {
        hoverRow_ = row;
        view_->viewport()->update();
      }
      const bool onRow = row >= 0 && options_.onRowTap && !actionCell;
      view_->viewport()->setCursor(onRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
      return false;
    }
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it is treated as a press; the timer
    // in tapRow then decides whether the second tap counts.
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) return true;
      view_->setFocus(Qt::MouseFocusReason);
      if (row < 0 || actionCell || !options_.onRowTap) return true;
      pressedRow_ = row;
      view_->viewport()->update();
      return true;
    case QEvent::MouseButtonRelease: {
      if (mouse->button() != Qt::LeftButton) return true;
      // The pressed row is cleared before any of the returns and callbacks below, so it cannot
      // stay drawn as pressed.
      const int pressed = pressedRow_;
      pressedRow_ = -1;
      view_->viewport()->update();
      if (row < 0) return true;
      if (actionCell) {
        // a click beside the buttons neither selects nor opens the row
        const QRect cell = view_->visualRect(model_->index(row, col));
        const QList<AppRowAction> acoes = acoesVisiveis(columns.at(col), row, model_->items().value(row));
        const QList<QRect> rects =
            actionRects(cell, columns.at(col), static_cast<int>(acoes.size()), col == 0, col == columns.size() - 1);
        for (int i = 0; i < rects.size(); ++i) {
          if (rects.at(i).contains(pos) && acoes.at(i).onPressed) {
            // The callback may replace the rows. The actions are a local list, and the loop ends
            // right after the call, so nothing is read from the model afterwards.
            acoes.at(i).onPressed(row);
            break;
          }
        }
        return true;
      }
      // A tap needs press and release on the same row; dragging to another row before letting go
      // cancels it.
      if (pressed == row) tapRow(row);
      return true;
    }
    default:
      return false;
  }
}

bool AppDataTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    switch (event->type()) {
      case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn:
        // Rows can be present with none selected; the first one is then chosen so that the arrow
        // keys have a place to start.
        if (selected_ < 0 && !model_->items().isEmpty()) {
          selected_ = 0;
          emit selectedIndexChanged(0);
        }
        refreshFrame();
        return false;
      case QEvent::FocusOut:
        refreshFrame();
        return false;
      default:
        return false;
    }
  }
  if (watched == view_->horizontalHeader()) {
    // a sheet's font arrives after the first layout: the captions are measured again with it
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) layoutColumns();
    return false;
  }
  if (watched == view_->viewport()) {
    switch (event->type()) {
      case QEvent::Resize:
        // A vertical scroll bar that appears or disappears changes the viewport's width too, so
        // the columns are fitted again in that case.
        layoutColumns();
        return false;
      case QEvent::Leave:
        // No further move event comes once the pointer is outside, so the last hovered row has to
        // be cleared here.
        hoverRow_ = -1;
        view_->viewport()->update();
        return false;
      // Buttons are tried first, then cut cells. If neither applies, a tooltip still on screen is
      // hidden and the event is used up.
      case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = view_->rowAt(help->pos().y());
        const int col = view_->columnAt(help->pos().x());
        const auto& columns = model_->columns();
        if (row >= 0 && col >= 0 && col < columns.size() && columns.at(col).isActionCell()) {
          const QList<AppRowAction> acoes = acoesVisiveis(columns.at(col), row, model_->items().value(row));
          const QList<QRect> rects = actionRects(view_->visualRect(model_->index(row, col)), columns.at(col),
                                                 static_cast<int>(acoes.size()), col == 0, col == columns.size() - 1);
          for (int i = 0; i < rects.size(); ++i) {
            if (rects.at(i).contains(help->pos())) {
              QToolTip::showText(help->globalPos(), acoes.at(i).tooltip, view_);
              return true;
            }
          }
        }
        // a cell cut to its column reads whole under the pointer
        if (row >= 0 && cellIsCut(row, col)) {
          QToolTip::showText(help->globalPos(), model_->cellText(row, col), view_->viewport(),
                             view_->visualRect(model_->index(row, col)));
          return true;
        }
        QToolTip::hideText();
        return true;
      }
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
        return handleMouse(event);
      default:
        return false;
    }
  }
  return QFrame::eventFilter(watched, event);
}
