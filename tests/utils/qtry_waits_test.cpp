// The tests' QTRY_* waits report to gtest: a wait that runs out fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(QtryWaits, AWaitThatRunsOutIsAFailure) {
  EXPECT_NONFATAL_FAILURE(QTRY_VERIFY_WITH_TIMEOUT(false, 10), "a espera acabou");
  EXPECT_NONFATAL_FAILURE(QTRY_COMPARE_WITH_TIMEOUT(1, 2, 10), "a espera acabou");
  QTRY_VERIFY(true);
}
