#include "core/navigation/app_list_page_scope.h"

AppListPageScope::AppListPageScope(QWidget* page) : QObject(page) {}

QWidget* AppListPageScope::page() const { return qobject_cast<QWidget*>(parent()); }

void AppListPageScope::setSearchFocus(QWidget* w) {
  if (searchFocus_ == w) return;
  searchFocus_ = w;
  emit changed();
}

void AppListPageScope::setTableFocus(QWidget* w) {
  if (tableFocus_ == w) return;
  tableFocus_ = w;
  emit changed();
}

AppListPageScope* AppListPageScope::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* scope = w->findChild<AppListPageScope*>(QString(), Qt::FindDirectChildrenOnly)) return scope;
    if (w->isWindow()) break;
  }
  return nullptr;
}
