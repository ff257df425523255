// The test run's own guard: no test may reach a host other than this machine.
#include "platform/http_fetch.h"

#include <gtest/gtest.h>

TEST(TestNetworkGuard, RequestsToOtherHostsFailThroughTheMissingProxy) {
  // a documentation address (never routed), sent to the guard's proxy on port 9 instead
  const HttpFetch::Result r = HttpFetch::get(QStringLiteral("http://192.0.2.1/"), 5);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_EQ(qgetenv("no_proxy"), QByteArray("127.0.0.1,localhost"));
}
