#pragma once

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QWidget>

#include "core/navigation/app_action.h"
#include "core/navigation/app_screen_shortcuts.h"

class AppPageHeader;

// The header's actions as screen keys: F2 new, Ctrl+I import, F9 help, Ctrl+P print,
// Ctrl+E export (Escape is up to the frame).
AppScreenShortcutActions appHeaderShortcuts(const AppPageHeader* header);
// Closing the screen that holds `page`, when the navigator can close it; none otherwise.
AppAction appCloseScreenAction(QWidget* page);

// A screen that is neither a list nor a form: header, optional totals and a body.
// Escape runs the header's back action or, without one, closes the screen when it can.
class AppPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppPage)

 public:
  AppPage(AppPageHeader* header, QWidget* summary, QWidget* body, QWidget* parent = nullptr);
  bool hasEscapeBinding() const { return escapeBound_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void bind();

  AppPageHeader* header_;
  AppScreenShortcuts* shortcuts_ = nullptr;
  bool escapeBound_ = false;
};

// An operational screen: header, totals and an inset body, with F5 refresh, extra keys and
// its own Escape action.
class AppOperationalPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppOperationalPage)

 public:
  struct Options {
    AppPageHeader* header = nullptr;
    QWidget* summary = nullptr;
    QWidget* body = nullptr;
    AppAction onEscape;
    AppAction onRefresh;
    QList<QPair<QKeySequence, AppAction>> extraShortcuts;
  };
  explicit AppOperationalPage(Options options, QWidget* parent = nullptr);

 private:
  AppScreenShortcuts* shortcuts_ = nullptr;
};
