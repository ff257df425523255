#pragma once

#include <QString>

// Shared facts about the test run.
namespace TestEnv {

// True when running under CI, where a missing server is a failure, not a skip.
bool inCi();

// The value of an environment variable, or "" when unset.
QString env(const char* name);

}  // namespace TestEnv

// Skips a test whose server is not configured; fails instead under CI.
#define BALCORA_REQUIRE_SERVER(envVar)                                                     \
  do {                                                                                     \
    if (TestEnv::env(envVar).isEmpty()) {                                                  \
      if (TestEnv::inCi()) FAIL() << envVar << " não definido: servidor de teste ausente"; \
      GTEST_SKIP() << envVar << " não definido";                                          \
    }                                                                                      \
  } while (0)
