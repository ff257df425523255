#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// A screen that going away would cost something (lines not sent, a form not saved) answers
// here; whoever takes screens away (the navigation, a change of user, the window's close)
// asks every guard under what it takes before going.
class AppLeaveGuard {
 public:
  AppLeaveGuard() = default;
  AppLeaveGuard(const AppLeaveGuard&) = delete;
  AppLeaveGuard& operator=(const AppLeaveGuard&) = delete;
  virtual ~AppLeaveGuard() = default;

  // Whether leaving now would lose something.
  virtual bool wouldLoseWork() const = 0;
  // Asks the user. `leave` runs once what was pending was kept or let go; `stay` when the
  // user stays (or keeping it failed). Exactly one of them runs.
  virtual void askBeforeLeaving(std::function<void()> leave, std::function<void()> stay) = 0;

  // Each guard under `scope` (itself included) that would lose something is asked in turn;
  // `leave` runs once all let go, `stay` as soon as one holds.
  static void confirmAll(QWidget* scope, std::function<void()> leave, std::function<void()> stay = {}) {
    askFrom(std::make_shared<QList<QPointer<QWidget>>>(guardsUnder(scope)), std::move(leave), std::move(stay));
  }
  static bool anyLosesWork(QWidget* scope) {
    for (const QPointer<QWidget>& w : guardsUnder(scope))
      if (auto* g = dynamic_cast<AppLeaveGuard*>(w.data()); g && g->wouldLoseWork()) return true;
    return false;
  }

 private:
  static QList<QPointer<QWidget>> guardsUnder(QWidget* scope) {
    QList<QPointer<QWidget>> out;
    if (!scope) return out;
    if (dynamic_cast<AppLeaveGuard*>(scope)) out << scope;
    for (QWidget* w : scope->findChildren<QWidget*>())
      if (dynamic_cast<AppLeaveGuard*>(w)) out << w;
    return out;
  }
  static void askFrom(std::shared_ptr<QList<QPointer<QWidget>>> rest, std::function<void()> leave,
                      std::function<void()> stay) {
    while (!rest->isEmpty()) {
      QPointer<QWidget> w = rest->takeFirst();
      auto* guard = w ? dynamic_cast<AppLeaveGuard*>(w.data()) : nullptr;
      // a guard gone meanwhile, or whose work went with an earlier answer, has nothing to ask
      if (!guard || !guard->wouldLoseWork()) continue;
      guard->askBeforeLeaving([rest, leave, stay] { askFrom(rest, leave, stay); },
                              [stay] {
                                if (stay) stay();
                              });
      return;
    }
    if (leave) leave();
  }
};
