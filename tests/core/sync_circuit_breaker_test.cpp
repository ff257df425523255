/*
 * Drives the breaker through closed, open and half-open with a hand-moved clock, so waits of 30
 * and 60 seconds pass without sleeping. The fixture gives each test a fresh breaker reading that
 * clock; the backoff test needs neither, as it calls static functions.
 */
#include "services/sync_service/sync_circuit_breaker.h"

#include <gtest/gtest.h>

#include "core/utils/clock.h"

namespace {

class SyncCircuitBreakerTest : public ::testing::Test {
 protected:
  void failTimes(int n) {
    for (int i = 0; i < n; ++i) breaker.recordFailure();
  }
  // Declared before the breaker, which is built from it: members are initialised in this order.
  ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC)};
  SyncCircuitBreaker breaker{clock};
};

TEST_F(SyncCircuitBreakerTest, FourFailuresAndASuccessKeepItClosedTheFifthInARowOpensIt) {
  failTimes(4);
  EXPECT_EQ(breaker.state(), SyncCircuitState::closed);
  breaker.recordSuccess();
  EXPECT_EQ(breaker.consecutiveFailures(), 0);
  // The success reset the count, so these reach 4, not 8.
  failTimes(4);
  EXPECT_TRUE(breaker.canAttempt());
  breaker.recordFailure();
  EXPECT_EQ(breaker.state(), SyncCircuitState::open);
  EXPECT_FALSE(breaker.canAttempt());
  // failures while open only count: the open-until time stays
  const auto until = breaker.openUntil();
  // Without this step a restarted wait would give the same time and go unnoticed.
  clock.advanceSecs(10);
  breaker.recordFailure();
  EXPECT_EQ(breaker.openUntil(), until);
  EXPECT_EQ(breaker.consecutiveFailures(), 6);
}

TEST_F(SyncCircuitBreakerTest, GoesHalfOpenOnlyStrictlyAfterItsIntervalAndAFailedProbeReopensForSixtySeconds) {
  failTimes(5);
  clock.advanceSecs(30);  // exactly at the open-until time: still waiting
  EXPECT_FALSE(breaker.canAttempt());
  EXPECT_EQ(breaker.state(), SyncCircuitState::open);
  clock.advanceMs(1);
  EXPECT_TRUE(breaker.canAttempt());
  EXPECT_EQ(breaker.state(), SyncCircuitState::halfOpen);
  EXPECT_TRUE(breaker.canAttempt());  // more than one request may go out while half-open

  for (int probe = 0; probe < 3; ++probe) {  // each failed probe: 60 s again, never longer
    breaker.recordFailure();
    EXPECT_EQ(breaker.state(), SyncCircuitState::open);
    // On the first pass, failing at 10:00:30.001 gives 10:01:30.001.
    EXPECT_EQ(*breaker.openUntil(), clock.now().addSecs(60));
    clock.advanceSecs(60);
    EXPECT_FALSE(breaker.canAttempt());
    clock.advanceMs(1);
    EXPECT_TRUE(breaker.canAttempt());
  }
  breaker.recordSuccess();
  EXPECT_EQ(breaker.state(), SyncCircuitState::closed);
  EXPECT_FALSE(breaker.openUntil().has_value());
  EXPECT_EQ(breaker.consecutiveFailures(), 0);
}

TEST_F(SyncCircuitBreakerTest, ASuccessWhileOpenClosesIt) {
  failTimes(5);
  // The clock has not moved, so the success cuts the 30 s wait short.
  breaker.recordSuccess();
  EXPECT_EQ(breaker.state(), SyncCircuitState::closed);
  EXPECT_TRUE(breaker.canAttempt());
}

TEST(SyncBackoff, StaysInsideItsRangeForEveryAttemptCount) {
  struct Case {
    int attempts;
    int min;
    int max;
  };
  // The ranges fit a base of 5, 10, 20, 40, 80, then 120 s, give or take 20%, never under 5:
  // attempt 2 gives 8 to 12, attempt 1 gives 5, not 4.
  const Case cases[] = {{-3, 5, 6},  {0, 5, 6},   {1, 5, 6},    {2, 8, 12},   {3, 16, 24},
                        {4, 32, 48}, {5, 64, 96}, {6, 96, 144}, {7, 96, 144}, {50, 96, 144}};
  for (const Case& c : cases) {
    // The second argument picks the point in the range: 0.0 the bottom, just under 1 the top.
    EXPECT_EQ(SyncCircuitBreaker::backoffSeconds(c.attempts, 0.0), c.min) << c.attempts;
    EXPECT_EQ(SyncCircuitBreaker::backoffSeconds(c.attempts, 0.999999), c.max) << c.attempts;
    // The jitter is random here, so only the bounds can be checked.
    for (int i = 0; i < 50; ++i) {
      const int s = SyncCircuitBreaker::computeBackoffWithJitter(c.attempts);
      EXPECT_GE(s, c.min) << c.attempts;
      EXPECT_LE(s, c.max) << c.attempts;
    }
  }
  // halves round away from zero: 5 x 1.1 = 5.5 -> 6
  EXPECT_EQ(SyncCircuitBreaker::backoffSeconds(1, 0.75), 6);
}

}  // namespace
