#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>

// Walks a list by keys: arrows, Home, End, Page Up/Down (8 rows), Enter to open, Escape.
// The screen owns the rows and the selected index; this only translates keys into calls.
struct AppListKeyboardNavigatorConfig {
  std::function<int()> itemCount;
  std::function<int()> selectedIndex;
  std::function<void(int)> onIndexChanged;
  std::function<void(int)> onActivate;  // optional
  std::function<void()> onEscape;       // optional
  QPointer<QScrollBar> scrollBar;       // optional: brings the new row into view
};

class AppListKeyboardNavigator : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppListKeyboardNavigator)

 public:
  static constexpr int kPageStep = 8;
  static constexpr int kRowHeight = 54;

  AppListKeyboardNavigator(QWidget* focusWidget, AppListKeyboardNavigatorConfig config);

  void setConfig(AppListKeyboardNavigatorConfig config) { config_ = std::move(config); }
  QWidget* focusWidget() const { return focus_; }

  // Handles one key; answers whether it was consumed (exposed for the table's own use).
  bool handleKey(int key, bool autoRepeat);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void moveTo(int index);

  QPointer<QWidget> focus_;
  AppListKeyboardNavigatorConfig config_;
};
