#pragma once

class QWidget;

// Focus moves and scrolling used by fields, buttons and tables.
namespace AppKeyboardNavigation {

// After the current event, when the widget is still shown, scrolls every scroll area that
// holds it so the widget is visible, placing it at 30 % of the visible height.
void ensureVisible(QWidget* widget);

// Moves the keyboard focus to the next / previous focusable control of the widget's window.
// Answers the widget that received the focus, or nullptr.
QWidget* nextFocus(QWidget* from);
QWidget* previousFocus(QWidget* from);

// The next focusable control after `from` in its window's order, without moving focus.
QWidget* findFocusable(QWidget* from, bool forward);

}  // namespace AppKeyboardNavigation
