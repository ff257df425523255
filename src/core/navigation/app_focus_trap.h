#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/navigation/app_action.h"

// Keeps a dialog's keys inside it: Escape runs onEscape (or rejects/closes the dialog),
// Enter and keypad Enter run onEnter when given. Controls inside see their keys first;
// the trap acts on what reaches the dialog window unconsumed. Tab cycles within the
// window; on show the focus enters the first focusable control.
class AppFocusTrap : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFocusTrap)

 public:
  explicit AppFocusTrap(QWidget* dialog, AppAction onEscape = {}, AppAction onEnter = {}, bool handleEscape = true);

  void setOnEscape(AppAction action) { onEscape_ = std::move(action); }
  void setOnEnter(AppAction action);
  void setHandleEscape(bool on) { handleEscape_ = on; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void closeWithoutResult();

  QPointer<QWidget> dialog_;
  AppAction onEscape_;
  AppAction onEnter_;
  bool handleEscape_ = true;
};
