#include "core/navigation/app_action_debouncer.h"

#include <QElapsedTimer>

struct AppActionDebouncer::State {
  int interval = 0;
  QElapsedTimer last;  // invalid until the first accepted run
  bool busy = false;
};

AppActionDebouncer::AppActionDebouncer(int intervalMs) : state_(std::make_shared<State>()) {
  state_->interval = intervalMs;
}

int AppActionDebouncer::intervalMs() const { return state_->interval; }

bool AppActionDebouncer::isBusy() const { return state_->busy; }

bool AppActionDebouncer::canExecute() {
  if (state_->busy) return false;
  if (state_->last.isValid() && state_->last.elapsed() < state_->interval) return false;
  state_->last.start();
  return true;
}

bool AppActionDebouncer::run(const AppAction& action) {
  if (!action || !canExecute()) return false;
  state_->busy = true;
  std::weak_ptr<State> weak = state_;
  // a completion may arrive after the debouncer is gone, or twice; both are harmless
  action([weak] {
    if (auto s = weak.lock()) s->busy = false;
  });
  return true;
}
