/*
 * Supplies UTC time from the wall clock or from a settable clock whose mutex guards each read and
 * change.
 */
#include "core/utils/clock.h"

namespace {
class SystemClock : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

ManualClock::ManualClock(QDateTime start) : now_(start.toUTC()) {}

QDateTime ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::set(const QDateTime& instant) {
  std::lock_guard lock(mutex_);
  now_ = instant.toUTC();
}

// Reading and writing under one lock keeps concurrent steps from being lost: 1000 and 500 add up
// to 1500.
void ManualClock::advanceMs(qint64 ms) {
  std::lock_guard lock(mutex_);
  now_ = now_.addMSecs(ms);
}
