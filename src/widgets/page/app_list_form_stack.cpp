#include "widgets/page/app_list_form_stack.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/navigation/app_keyboard_navigation.h"
#include "widgets/list/app_list_page.h"

namespace AppListFormStack {

QStackedWidget* fill(QWidget* screen) {
  auto* v = new QVBoxLayout(screen);
  v->setContentsMargins(0, 0, 0, 0);
  auto* stack = new QStackedWidget(screen);
  v->addWidget(stack);
  return stack;
}

AppListPage* addList(QStackedWidget* stack, const AppPageHeader::Options& header, QWidget* summary, QWidget* actionBar,
                     QWidget* body, AppAction onRefresh) {
  AppListPage::Options p;
  p.header = new AppPageHeader(header);
  p.summary = summary;
  p.actionBar = actionBar;
  p.body = body;
  p.onRefresh = std::move(onRefresh);
  auto* page = new AppListPage(p);
  stack->addWidget(page);
  return page;
}

void open(QStackedWidget* stack, QWidget* form, const QString& name) {
  if (!name.isEmpty()) form->setObjectName(name);
  // what opens over the list is a form: its last field's Enter goes to its save
  form->setProperty(AppKeyboardNavigation::kFormularioProperty, true);
  stack->addWidget(form);
  stack->setCurrentWidget(form);
  // a form opens on its first field, wherever the key that opened it was pressed (the menu, the
  // screen itself): the stack hands the focus over only from a page that had it
  AppKeyboardNavigation::focusOpeningField(form);
}

void backToList(QStackedWidget* stack, QWidget* list, QWidget* form) {
  stack->setCurrentWidget(list);
  stack->removeWidget(form);
  form->hide();
  form->deleteLater();
}

}  // namespace AppListFormStack
