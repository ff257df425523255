#include "core/navigation/app_focus_trap.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include "core/navigation/app_keyboard_navigation.h"

AppFocusTrap::AppFocusTrap(QWidget* dialog, AppAction onEscape, AppAction onEnter, bool handleEscape)
    : QObject(dialog),
      dialog_(dialog),
      onEscape_(std::move(onEscape)),
      onEnter_(std::move(onEnter)),
      handleEscape_(handleEscape) {
  dialog->installEventFilter(this);
  if (onEnter_) dialog->setProperty(AppKeyboardNavigation::kEnterConfirmaProperty, true);
}

void AppFocusTrap::setOnEnter(AppAction action) {
  onEnter_ = std::move(action);
  if (dialog_) dialog_->setProperty(AppKeyboardNavigation::kEnterConfirmaProperty, static_cast<bool>(onEnter_));
}

void AppFocusTrap::closeWithoutResult() {
  if (!dialog_) return;
  if (auto* d = qobject_cast<QDialog*>(dialog_)) {
    d->reject();
  } else {
    dialog_->close();
  }
}

bool AppFocusTrap::eventFilter(QObject* watched, QEvent* event) {
  if (watched != dialog_) return false;
  if (event->type() == QEvent::Show) {
    // a dialog with fields opens on the one it is about (autofocus) or its first, before its
    // window is active, so the first key typed lands there and not on the close button
    AppKeyboardNavigation::focusOpeningField(dialog_);
    QPointer<QWidget> d = dialog_;
    QTimer::singleShot(0, dialog_, [d] {
      if (!d || !d->isVisible()) return;
      if (AppKeyboardNavigation::focusOpeningField(d)) return;
      QWidget* focus = QApplication::focusWidget();
      if (focus && d->isAncestorOf(focus)) return;
      // a control the dialog chose before its window was activated keeps its turn: what is
      // typed at once goes there, not to the first button
      if (QWidget* escolhido = d->focusWidget();
          escolhido && d->isAncestorOf(escolhido) && escolhido->isVisible() && escolhido->isEnabled())
        return;
      if (QWidget* first = AppKeyboardNavigation::findFocusable(d, true)) first->setFocus(Qt::TabFocusReason);
    });
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) return false;
  if (key->key() == Qt::Key_Escape && handleEscape_) {
    if (onEscape_) {
      onEscape_();
    } else {
      closeWithoutResult();
    }
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // a field the key left unused moves on while fields follow it; the last one confirms
    QWidget* foco = QApplication::focusWidget();
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && foco && dialog_->isAncestorOf(foco) &&
        AppKeyboardNavigation::isField(foco) && !AppKeyboardNavigation::isLastField(foco)) {
      AppKeyboardNavigation::nextFocus(foco);
      return true;
    }
  }
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && onEnter_) {
    onEnter_();
    return true;
  }
  return false;
}
