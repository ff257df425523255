#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <functional>

class AppNavigationGuardObserver;

// The top-level navigator: a stack of screens filling the main window. Dialogs opened over
// it (any QDialog window) count as pushes too; the guard observer sees both.
class AppNavigatorView : public QStackedWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppNavigatorView)

 public:
  explicit AppNavigatorView(QWidget* parent = nullptr);

  // Pushes a screen on top; `name` is its route name (empty: the screen's class).
  void push(QWidget* screen, const QString& name = {});
  // Removes the top screen; false when only one is left.
  bool pop();
  bool canPop() const { return count() > 1; }
  // Opens `screen` and removes every other screen beneath it.
  void pushAndRemoveAll(QWidget* screen, const QString& name = {});
  // Replaces the top screen by `screen`.
  void replaceTop(QWidget* screen, const QString& name = {});
  // Removes a screen wherever it is (it is deleted later); false when it is not here.
  bool removeRoute(QWidget* screen);
  QWidget* top() const { return currentWidget(); }
};

// Code without a screen of its own reaches the top-level navigator here.
class AppNavigator {
 public:
  // The navigator of the running application (none before it is shown).
  static AppNavigatorView* currentState();
  // The topmost live surface: the last open dialog over the navigator, else its top screen.
  static QWidget* currentContext();
  static AppNavigationGuardObserver& observer();

  // Makes `view` the top-level navigator and starts observing dialogs application-wide.
  static void install(AppNavigatorView* view);
};

// Cancels a screen or dialog that was opened twice in a row by a double click: the same
// route name, over the same previous route, within 500 ms of the last accepted push.
// Qt has no route objects, so a route is the pushed screen or dialog window; its name is
// the name given at push time or its object name, else its class name.
class AppNavigationGuardObserver : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppNavigationGuardObserver)

 public:
  static constexpr qint64 kWindowMs = 500;

  AppNavigationGuardObserver();

  // Called after every push. `previous` is the route on top before (nullptr: none).
  void didPush(QWidget* route, QWidget* previous, const QString& name = {});

  static QString routeName(const QWidget* route, const QString& given = {});
  // The name the guard knows `route` by (a notice named by what it says is another route than
  // the notice before it, whatever their object names).
  static void setRouteName(QWidget* route, const QString& name);

  // The dialogs being observed, bottom to top (closed ones dropped).
  QList<QWidget*> openDialogs() const;

  void setClockForTests(std::function<qint64()> nowMs) { now_ = std::move(nowMs); }
  void reset();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void removeLater(QWidget* route);

  std::function<qint64()> now_;
  qint64 lastAcceptedMs_ = 0;
  QString lastName_;
  QPointer<QWidget> lastPrevious_;
  bool hasLastPrevious_ = false;
  QList<QPointer<QWidget>> dialogs_;
};
