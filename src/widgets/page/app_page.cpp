/*
 * Lays out header, summary and body in one column without gaps and turns the header's options into
 * screen keys. Both page classes start from the same header mapping and then add their own Escape
 * action. AppPage works its one out again on each show, since it depends on where the page stands
 * in the navigator, while AppOperationalPage binds once, in its constructor, with what its options
 * give.
 */
#include "widgets/page/app_page.h"

#include <QVBoxLayout>

#include "core/navigation/app_navigator.h"
#include "widgets/page/app_page_header.h"

AppScreenShortcutActions appHeaderShortcuts(const AppPageHeader* header) {
  AppScreenShortcutActions a;
  if (!header) return a;
  const AppPageHeader::Options& o = header->options();
  if (o.onNew) a.onNew = o.onNew;
  if (o.onImport) a.onImport = o.onImport;
  if (o.onHelp) a.onHelp = o.onHelp;
  if (o.onPrint) a.onPrint = o.onPrint;
  if (o.onExport) a.onExport = o.onExport;
  return a;
}

AppAction appCloseScreenAction(QWidget* page) {
  AppNavigatorView* nav = AppNavigator::currentState();
  if (!nav || !nav->canPop() || !page) return {};
  // Climbs to the ancestor that is the navigator's direct child, as `page` may sit deeper inside
  // its screen; a page outside the navigator ends the climb at null and gets no action.
  QWidget* screen = page;
  while (screen && screen->parentWidget() != nav) screen = screen->parentWidget();
  if (!screen || nav->indexOf(screen) <= 0) return {};  // the window's first screen stays
  // The action can run long after this call, so it holds guarded pointers, which turn null once
  // either widget is deleted.
  QPointer<AppNavigatorView> navigator(nav);
  QPointer<QWidget> target(screen);
  return AppAction([navigator, target] {
    // only the screen on top may go, and it may refuse by not being there any more
    if (navigator && target && navigator->top() == target) navigator->pop();
  });
}

namespace {

void pageBackground(QWidget* w) {
  w->setObjectName(QStringLiteral("appPageBody"));
  w->setAttribute(Qt::WA_StyledBackground);
}

}  // namespace

AppPage::AppPage(AppPageHeader* header, QWidget* summary, QWidget* body, QWidget* parent)
    : QWidget(parent), header_(header) {
  pageBackground(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (header) col->addWidget(header);
  if (summary) col->addWidget(summary);
  if (body) col->addWidget(body, 1);
  // Created with no actions first, because bind() sets them through this pointer.
  shortcuts_ = new AppScreenShortcuts(this, {});
  bind();
}

void AppPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  bind();  // whether the screen can be closed is known once it stands in the navigator
}

void AppPage::bind() {
  AppScreenShortcutActions a = appHeaderShortcuts(header_);
  if (header_ && header_->options().onBack) {
    a.onBack = header_->options().onBack;
  } else {
    a.onBack = appCloseScreenAction(this);
  }
  escapeBound_ = static_cast<bool>(a.onBack);
  shortcuts_->setActions(std::move(a));
}

AppOperationalPage::AppOperationalPage(Options options, QWidget* parent) : QWidget(parent) {
  pageBackground(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (options.header) col->addWidget(options.header);
  if (options.summary) col->addWidget(options.summary);
  if (options.body) {
    auto* inset = new QVBoxLayout();
    inset->setContentsMargins(24, 0, 24, 16);
    inset->addWidget(options.body);
    col->addLayout(inset, 1);
  }
  AppScreenShortcutActions a = appHeaderShortcuts(options.header);
  a.onRefresh = options.onRefresh;
  // No fallback to appCloseScreenAction() here, unlike AppPage::bind(): an empty onEscape is
  // passed on as it is.
  a.onBack = options.onEscape;
  a.extraShortcuts = options.extraShortcuts;
  shortcuts_ = new AppScreenShortcuts(this, std::move(a));
}
