#pragma once

#include <QDateTime>

#include <functional>
#include <mutex>
#include <optional>
#include "core/utils/trava.h"

class Clock;

enum class SyncCircuitState { closed, open, halfOpen };

// Stops the synchronisation's requests for a cooling-off time after repeated failures,
// then lets one probe through. Also gives the retry delay of a failed outbox event.
class SyncCircuitBreaker {
 public:
  static constexpr int kFailureThreshold = 5;
  static constexpr int kOpenSecs = 30;
  static constexpr int kProbeFailedOpenSecs = 60;

  static SyncCircuitBreaker& instance();
  // Tests make their own with a clock they move by hand.
  explicit SyncCircuitBreaker(const Clock& clock);

  // Whether a request may go out now; an open breaker whose time has passed turns half-open.
  bool canAttempt();
  void recordSuccess();
  void recordFailure();

  SyncCircuitState state() const;
  int consecutiveFailures() const;
  std::optional<QDateTime> openUntil() const;

  // Whole seconds to wait after the n-th failure of an event: 5 x 2^(n-1) held to 5..120
  // (n taken as 1..6), varied by a factor from 0.8 up to 1.2, held to 5..180.
  static int computeBackoffWithJitter(int attempts);
  // The same with the random draw r in [0, 1) given.
  static int backoffSeconds(int attempts, double r);

 private:
  void openFor(int secs);

  const Clock& clock_;
  mutable Trava mutex_{"sync_circuit_breaker:mutex_"};
  SyncCircuitState state_ = SyncCircuitState::closed;
  int failures_ = 0;
  std::optional<QDateTime> openUntil_;
};
