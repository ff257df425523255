#pragma once

// Qt's QTRY_* waits record a failure in QTest's own result, which gtest never sees: a wait
// that ran out passed silently. Here a wait that runs out fails the test. Every test source
// gets these through the tests' precompiled header.
#include <gtest/gtest.h>
#include <QTest>

#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                      \
  EXPECT_TRUE(QTest::qWaitFor([&]() { return static_cast<bool>(expr); }, static_cast<int>(timeout))) \
      << "a espera acabou: " #expr
// A wait that is met returns at once; the bound only matters when it is not, and a two-core
// machine running the sanitised build needs more than Qt's 5 s for a stand-in's answer.
#define BALCORA_QTRY_ESPERA 15000
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, BALCORA_QTRY_ESPERA)
#undef QTRY_VERIFY2_WITH_TIMEOUT
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                           \
  EXPECT_TRUE(QTest::qWaitFor([&]() { return static_cast<bool>(expr); }, static_cast<int>(timeout))) \
      << "a espera acabou: " #expr " — " << (message)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, BALCORA_QTRY_ESPERA)
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                    \
  do {                                                                                          \
    (void)QTest::qWaitFor([&]() { return (actual) == (expected); }, static_cast<int>(timeout)); \
    EXPECT_EQ(actual, expected) << "a espera acabou: " #actual;                                 \
  } while (0)
#undef QTRY_COMPARE
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, BALCORA_QTRY_ESPERA)
