#pragma once

#include <memory>

#include "core/navigation/app_action.h"

// Lets an action run only when the last accepted run is at least one interval old and
// no run is still in progress. Refused presses are dropped, never queued.
class AppActionDebouncer {
 public:
  explicit AppActionDebouncer(int intervalMs);

  int intervalMs() const;
  bool isBusy() const;

  // True when a run may start now; records the moment when it answers true.
  bool canExecute();

  // Runs the action when allowed; busy until the action reports completion. A failure of
  // the action clears the busy flag and reaches the caller. Answers whether it ran.
  bool run(const AppAction& action);

 private:
  struct State;
  std::shared_ptr<State> state_;
};
