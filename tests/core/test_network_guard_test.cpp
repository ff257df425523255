// The test run's own guard: no test may reach a host other than this machine.
#include "platform/http_fetch.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(TestNetworkGuard, RequestsToOtherHostsGoToTheProxyAndLocalOnesDoNot) {
  EXPECT_EQ(qgetenv("http_proxy"), QByteArray("http://127.0.0.1:9"));
  EXPECT_EQ(qgetenv("no_proxy"), QByteArray("127.0.0.1,localhost"));

  // a stand-in in the proxy's place shows where requests go
  httplib::Server proxy;
  std::vector<std::string> caminhos;
  proxy.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    caminhos.push_back(req.path);
    res.set_content("ok", "text/plain");
  });
  const int porta = proxy.bind_to_any_port("127.0.0.1");
  std::thread t([&] { proxy.listen_after_bind(); });
  while (!proxy.is_running()) std::this_thread::yield();
  const QByteArray antes = qgetenv("http_proxy");
  qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(porta));

  // a documentation address (never routed): it reaches only the proxy
  const HttpFetch::Result longe = HttpFetch::get(QStringLiteral("http://192.0.2.1/x"), 5);
  EXPECT_EQ(longe.status, 200) << longe.error.toStdString();
  // this machine is reached directly: the request names only the path, not a whole address
  const HttpFetch::Result perto = HttpFetch::get(QStringLiteral("http://127.0.0.1:%1/y").arg(porta), 5);
  EXPECT_EQ(perto.status, 200) << perto.error.toStdString();

  qputenv("http_proxy", antes);
  proxy.stop();
  t.join();
  ASSERT_EQ(caminhos.size(), 2u);
  EXPECT_NE(caminhos.at(0), "/x");  // the proxy was asked for the far address
  EXPECT_EQ(caminhos.at(1), "/y");
}
