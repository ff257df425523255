/*
 * Makes a plain frame a click target: a left release inside it and an unmodified Enter or Space
 * both end in `acionar`, while two dynamic properties describe the frame to the keyboard
 * navigation.
 */
#include "core/widgets/app_clickable_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "core/navigation/app_keyboard_navigation.h"

AppClickableFrame::AppClickableFrame(std::function<void()> onClick, QWidget* parent)
    : QFrame(parent), onClick_(std::move(onClick)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setProperty(AppKeyboardNavigation::kAcionavelProperty, true);
}

void AppClickableFrame::setEscolha(bool escolha) { setProperty(AppKeyboardNavigation::kEscolhaProperty, escolha); }

void AppClickableFrame::acionar() {
  if (!onClick_) return;
  // Called through the copy, so a `setOnClick` during the call cannot destroy the function being
  // run.
  const auto acao = onClick_;
  acao();
}

void AppClickableFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
    acionar();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void AppClickableFrame::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  // Keypad Enter carries KeypadModifier, so that flag is ignored; Ctrl+Enter and the like go to
  // the base.
  if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && onClick_) {
    event->accept();
    if (!event->isAutoRepeat()) acionar();
    return;
  }
  QFrame::keyPressEvent(event);
}
