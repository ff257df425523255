#include "core/navigation/app_keyboard_navigation.h"

#include <QEasingCurve>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace AppKeyboardNavigation {
namespace {

bool takesTabFocus(QWidget* w, QWidget* window) {
  return w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
         !w->focusProxy();
}

void scrollInto(QScrollArea* area, QWidget* w) {
  QWidget* content = area->widget();
  if (!content || !content->isAncestorOf(w)) return;
  const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
  QScrollBar* bar = area->verticalScrollBar();
  const int viewH = area->viewport()->height();
  const int top = bar->value();
  if (r.top() >= top && r.bottom() <= top + viewH) return;
  const int target = std::clamp(r.top() - static_cast<int>(viewH * 0.3), bar->minimum(), bar->maximum());
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setDuration(140);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

void ensureVisible(QWidget* widget) {
  if (!widget) return;
  QPointer<QWidget> guard(widget);
  QTimer::singleShot(0, widget, [guard] {
    if (!guard || !guard->isVisible()) return;
    for (QWidget* p = guard->parentWidget(); p; p = p->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(p)) scrollInto(area, guard);
    }
  });
}

QWidget* findFocusable(QWidget* from, bool forward) {
  if (!from) return nullptr;
  QWidget* window = from->window();
  QWidget* w = from;
  for (int guard = 0; guard < 10000; ++guard) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == from) return nullptr;
    if (takesTabFocus(w, window)) return w;
  }
  return nullptr;
}

QWidget* nextFocus(QWidget* from) {
  QWidget* target = findFocusable(from, true);
  if (target) target->setFocus(Qt::TabFocusReason);
  return target;
}

QWidget* previousFocus(QWidget* from) {
  QWidget* target = findFocusable(from, false);
  if (target) target->setFocus(Qt::BacktabFocusReason);
  return target;
}

}  // namespace AppKeyboardNavigation
