#include "core/navigation/app_list_keyboard_navigator.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPropertyAnimation>

#include <algorithm>

#include "core/navigation/app_list_page_scope.h"

AppListKeyboardNavigator::AppListKeyboardNavigator(QWidget* focusWidget, AppListKeyboardNavigatorConfig config)
    : QObject(focusWidget), focus_(focusWidget), config_(std::move(config)) {
  if (focusWidget->focusPolicy() == Qt::NoFocus) focusWidget->setFocusPolicy(Qt::StrongFocus);
  focusWidget->installEventFilter(this);
}

bool AppListKeyboardNavigator::eventFilter(QObject* watched, QEvent* event) {
  if (watched != focus_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  return handleKey(key->key(), key->isAutoRepeat());
}

void AppListKeyboardNavigator::moveTo(int index) {
  const int count = config_.itemCount ? config_.itemCount() : 0;
  const int current = config_.selectedIndex ? config_.selectedIndex() : 0;
  const int target = std::clamp(index, 0, count - 1);
  if (target == current) return;
  if (config_.onIndexChanged) config_.onIndexChanged(target);
  if (QScrollBar* bar = config_.scrollBar) {
    const int offset = std::clamp(kRowHeight * target - 80, 0, bar->maximum());
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(140);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(offset);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

bool AppListKeyboardNavigator::handleKey(int key, bool autoRepeat) {
  const int count = config_.itemCount ? config_.itemCount() : 0;
  if (count <= 0 || autoRepeat) return false;
  const int current = config_.selectedIndex ? config_.selectedIndex() : 0;
  switch (key) {
    case Qt::Key_Down:
      moveTo(current + 1);
      return true;
    case Qt::Key_Up:
      if (current == 0) {
        if (AppListPageScope* scope = AppListPageScope::of(focus_)) {
          if (QWidget* search = scope->searchFocus()) {
            search->setFocus(Qt::OtherFocusReason);
            return true;
          }
        }
      }
      moveTo(current - 1);
      return true;
    case Qt::Key_Home:
      moveTo(0);
      return true;
    case Qt::Key_End:
      moveTo(count - 1);
      return true;
    case Qt::Key_PageDown:
      moveTo(current + kPageStep);
      return true;
    case Qt::Key_PageUp:
      moveTo(current - kPageStep);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (current < 0 || current >= count) return false;
      if (config_.onActivate) config_.onActivate(current);
      return true;
    case Qt::Key_Escape:
      if (!config_.onEscape) return false;
      config_.onEscape();
      return true;
    default:
      return false;
  }
}
