#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include "core/navigation/app_action.h"
#include "core/navigation/app_action_debouncer.h"

class QKeyEvent;

// The standard keys of a list or form screen. Every action runs through one 250 ms
// debouncer, so one key press runs one action even when several paths see it.
struct AppScreenShortcutActions {
  QPointer<QWidget> searchFocus;  // F1 / Ctrl+F focus it when onSearch is absent
  AppAction onSearch;             // F1, Ctrl+F
  AppAction onNew;                // F2
  AppAction onEdit;               // F3
  AppAction onFilters;            // F4
  AppAction onRefresh;            // F5
  AppAction onHelp;               // F9
  AppAction onBack;               // Escape
  AppAction onSave;               // Ctrl+S
  AppAction onPrint;              // Ctrl+P
  AppAction onExport;             // Ctrl+E
  AppAction onImport;             // Ctrl+I
  QList<QPair<QKeySequence, AppAction>> extraShortcuts;
};

// Wraps a screen: while the screen is shown and no modal window is above it, sees every
// key press of its window before the focused control does. Ctrl+/ always opens the help.
class AppScreenShortcuts : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppScreenShortcuts)

 public:
  AppScreenShortcuts(QWidget* screen, AppScreenShortcutActions actions);
  ~AppScreenShortcuts() override;

  void setActions(AppScreenShortcutActions actions);
  // what the keys answer now, and the screen they belong to
  const AppScreenShortcutActions& actions() const { return actions_; }
  QWidget* screen() const { return screen_; }

  // A control that uses Escape itself right now (a search box with text) sets this
  // dynamic property to true; the screen's Escape then waits for the next press.
  static constexpr const char* kWantsEscapeProperty = "appWantsEscape";
  // A page laid over the whole window carries this property (true): a key pressed on it is the
  // page's, never a key of the screen it covers.
  static constexpr const char* kCoversWindowProperty = "appCoversWindow";
  // Keys set on their object with this property (true) give way: a key the screen shown in the
  // same window also binds is the screen's (a search box's own F1 where the screen binds F1).
  static constexpr const char* kGivesWayProperty = "appShortcutsGiveWay";
  AppActionDebouncer& debouncer() { return debouncer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppAction actionFor(const QKeyEvent* event) const;
  AppAction searchAction() const;
  bool focusWantsEscape() const;

  QPointer<QWidget> screen_;
  AppScreenShortcutActions actions_;
  AppActionDebouncer debouncer_{250};
};
