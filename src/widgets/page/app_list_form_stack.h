#pragma once

#include <QString>

#include "core/navigation/app_action.h"
#include "widgets/page/app_page_header.h"

class AppListPage;
class QStackedWidget;
class QWidget;

// The stack of a register screen: its list page first, one form (or detail page) over it at
// a time. Back to the list, the form leaves the stack and goes.
namespace AppListFormStack {

// The stack, filling `screen` edge to edge.
QStackedWidget* fill(QWidget* screen);
// The list page (header, summary, action bar, body), added to the stack.
AppListPage* addList(QStackedWidget* stack, const AppPageHeader::Options& header, QWidget* summary,
                     QWidget* actionBar, QWidget* body, AppAction onRefresh = {});
// Shows `form` over the list, named `name` when one is given, with the focus on its first field.
void open(QStackedWidget* stack, QWidget* form, const QString& name = {});
// Shows `list` again; `form` leaves the stack and is deleted once its own events are done.
void backToList(QStackedWidget* stack, QWidget* list, QWidget* form);

// The same for the screen's open form, whose pointer (raw or QPointer) it clears first, so
// that nothing reached from the deletion sees it open; false when none was open.
template <class FormPointer>
bool closeForm(QStackedWidget* stack, QWidget* list, FormPointer& form) {
  if (!form) return false;
  QWidget* f = form;
  form = nullptr;
  backToList(stack, list, f);
  return true;
}

}  // namespace AppListFormStack
