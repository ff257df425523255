#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Runs the event loop until `cond` holds or `ms` pass; answers the last value of `cond`.
inline bool waitUntil(const std::function<bool()>& cond, int ms = 3000) {
  QDeadlineTimer deadline(ms);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}
