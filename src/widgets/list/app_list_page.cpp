/*
 * Builds the listing screen's column, binds its keys, and lays out the search bar with its action
 * buttons. The page wires its shortcuts to header callbacks, to its own options and, through the
 * shared scope, to callbacks the table registers later. The bar reports searches through the
 * callback in its options and chooses between one line and two from its width and action count, a
 * choice made again when a resize crosses a threshold.
 */
#include "widgets/list/app_list_page.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/navigation/app_list_page_scope.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/page/app_page_header.h"

namespace {

// An absent header action leaves its key unbound, free for the focused control.
AppAction headerAction(const AppPageHeader* header, std::function<void()> AppPageHeader::Options::*action) {
  if (!header) return {};
  const std::function<void()>& fn = header->options().*action;
  return fn ? AppAction(fn) : AppAction();
}

}  // namespace

AppListPage::AppListPage(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), scope_(new AppListPageScope(this)) {
  setObjectName(QStringLiteral("appListPage"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#appListPage { background:#F8FAFC; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (options_.header) column->addWidget(options_.header);
  if (options_.summary) column->addWidget(options_.summary);
  if (options_.actionBar) column->addWidget(options_.actionBar);
  // The body takes the stretch, so spare height goes to it; without a body, the plain stretch
  // keeps the header and bars at the top.
  if (options_.body) {
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(24, 0, 24, 16);
    inset->addWidget(options_.body);
    column->addLayout(inset, 1);
  } else {
    column->addStretch(1);
  }

  // The key handlers hold the scope weakly and look up its callbacks at the moment of the press,
  // so a table built later is still reached.
  const QPointer<AppListPageScope> scope(scope_);
  AppScreenShortcutActions keys;
  keys.onSearch = AppAction([scope] {
    if (!scope || !scope->searchFocus()) return;
    if (!scope->searchFocus()->hasFocus()) scope->searchFocus()->setFocus(Qt::ShortcutFocusReason);
  });
  const AppPageHeader* header = options_.header;
  keys.onNew = headerAction(header, &AppPageHeader::Options::onNew);
  // the table registers these when it is built; before that the keys do nothing
  keys.onEdit = AppAction([scope] {
    if (scope && scope->coordinator().editCurrentRow) scope->coordinator().editCurrentRow();
  });
  keys.onFilters = AppAction([] {});
  keys.onRefresh = options_.onRefresh ? options_.onRefresh : AppAction([scope] {
    if (scope && scope->coordinator().loadMore) scope->coordinator().loadMore();
  });
  // The page's own help comes first, then the header's; with neither, the key stays unbound.
  // Import follows the same order.
  keys.onHelp = options_.onHelp ? options_.onHelp : headerAction(header, &AppPageHeader::Options::onHelp);
  keys.onPrint = headerAction(header, &AppPageHeader::Options::onPrint);
  keys.onExport = headerAction(header, &AppPageHeader::Options::onExport);
  keys.onImport = options_.onImport ? options_.onImport : headerAction(header, &AppPageHeader::Options::onImport);
  keys.onBack = headerAction(header, &AppPageHeader::Options::onBack);
  keys.extraShortcuts = options_.extraShortcuts;
  shortcuts_ = new AppScreenShortcuts(this, std::move(keys));
}

// ---------------------------------------------------------------------------------------

ListActionBar::ListActionBar(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("listActionBar"));
  AppSearchField::Options searchOptions;
  searchOptions.hint = options_.searchHint;
  searchOptions.f1Prefix = false;
  searchOptions.autofocus = true;
  searchOptions.height = 40;
  // Copied out of options_ so that the clear button's handler needs no pointer to the bar.
  std::function<void(const QString&)> report = options_.onSearchChanged;
  searchOptions.onChanged = report;
  search_ = new AppSearchField(searchOptions, this);
  if (!options_.initialText.isEmpty()) search_->setText(options_.initialText);

  actions_ = new QWidget(this);
  auto* flow = new AppFlowLayout(actions_, 8, Qt::AlignRight);
  if (options_.onClearFilters) {
    auto* clear = new AppButton(QStringLiteral("Limpar filtros"), {}, actions_);
    clear->setIconName(QStringLiteral("filter_alt_off_outlined"));
    clear->setButtonSize(AppButtonSize::medium);
    QPointer<AppSearchField> search(search_);
    auto onClear = options_.onClearFilters;
    clear->setOnPressed([search, report, onClear] {
      if (search) search->clear();
      if (report) report(QString());
      onClear();
    });
    flow->addWidget(clear);
    ++actionCount_;
  }
  // The filters count as one action, however many controls they hold.
  if (options_.filters) {
    flow->addWidget(options_.filters);
    ++actionCount_;
  }
  for (QWidget* w : options_.extraActions) {
    flow->addWidget(w);
    ++actionCount_;
  }
  box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  box_->setContentsMargins(24, 8, 24, 8);
  box_->addWidget(search_, 1);
  box_->addWidget(actions_);
  actions_->setVisible(actionCount_ > 0);
  // Starts on one line until the first resize brings a real width. It has to come last, since
  // relayout() uses box_, search_ and actions_.
  relayout(1200);
}

// At 800 px two actions share the search's line but three go below it; from 920 px three fit as
// well.
bool ListActionBar::singleLine(int width, int actionCount) { return width >= 720 && (width >= 920 || actionCount < 3); }

void ListActionBar::relayout(int width) {
  if (actionCount_ == 0) return;
  if (singleLine(width, actionCount_)) {
    box_->setDirection(QBoxLayout::LeftToRight);
    box_->setSpacing(10);
    search_->setMinimumWidth(220);
    // The 260 held back covers the search's minimum of 220 and the spacing of 10, with 30 to
    // spare: at 1200 the actions may take 940.
    actions_->setMaximumWidth(std::max(200, width - 260));
    actions_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    offerFiltersWidth(std::max(200, width - 260));
  } else {
    box_->setDirection(QBoxLayout::TopToBottom);
    box_->setSpacing(8);
    search_->setMinimumWidth(0);
    // Lifts the cap set by the one-line layout, which would otherwise still narrow the stacked
    // actions.
    actions_->setMaximumWidth(QWIDGETSIZE_MAX);
    actions_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    offerFiltersWidth(width);
  }
}

void ListActionBar::offerFiltersWidth(int width) {
  // the filter row sits among the wrapped actions, which hand it only its own width
  if (auto* row = qobject_cast<AppFilterRow*>(options_.filters)) row->setOfferedWidth(width);
}

void ListActionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Takes off the box's side margins of 24 each. With three actions, a bar 960 wide leaves 912 and
  // stacks, while 968 leaves exactly 920 and stays on one line.
  const int w = event->size().width() - 48;
  // The first resize carries an old width of -1, so it gets a full relayout even when no threshold
  // is crossed.
  if (singleLine(w, actionCount_) != singleLine(event->oldSize().width() - 48, actionCount_) ||
      event->oldSize().width() < 0) {
    relayout(w);
  } else if (singleLine(w, actionCount_)) {
    actions_->setMaximumWidth(std::max(200, w - 260));
    offerFiltersWidth(std::max(200, w - 260));
  } else {
    offerFiltersWidth(w);
  }
}
