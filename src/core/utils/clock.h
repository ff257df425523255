#pragma once

#include <QDateTime>

#include <mutex>

// Where time-dependent rules (cooling-off periods, retry times, cache lifetimes) read the
// current time, so that tests can move it by hand instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current time in UTC.
  virtual QDateTime now() const = 0;

  // The wall clock, process-wide.
  static Clock& system();
};

// A clock that stands still until it is set or advanced. Safe to share between threads.
class ManualClock : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime::currentDateTimeUtc());

  QDateTime now() const override;
  void set(const QDateTime& instant);
  void advanceMs(qint64 ms);
  void advanceSecs(qint64 secs) { advanceMs(secs * 1000); }

 private:
  mutable std::mutex mutex_;
  QDateTime now_;
};
