// Redirects and declared charsets, which the reference service never sends:
// a small loopback HTTP server answers with them.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "NetTestUtil.h"
#include "net/Executable.h"
#include "net/GetHttpData.h"
#include "net/HttpTransfer.h"
#include "net/Synchronize.h"
#include "net/WorkerRegistry.h"

namespace zefo {
namespace {

class RedirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FServer.Get("/moved",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/target"); });
    FServer.Get("/target", [](const httplib::Request&, httplib::Response& res) {
      // UTF-8 bytes although the reply claims GBK.
      res.set_content(u8"{\"title\":\"长安十二时辰\"}", "application/json; charset=gbk");
    });
    FServer.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    FServer.Get("/gone",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/missing"); });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    ASSERT_GT(FPort, 0);
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    TWorkerRegistry::ResetShutdownForTesting();
    InitSynchronize();
  }
  void TearDown() override {
    FServer.stop();
    FThread.join();
    EXPECT_TRUE(test::WaitForThreadsGone());
  }
  QString Url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(QLatin1String(path));
  }

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
};

TEST_F(RedirectTest, RedirectsAreFollowed) {
  THttpTransferOptions options;
  options.url = Url("/moved");
  const THttpTransferResult result = HttpTransfer(options);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.effectiveUrl, Url("/target"));
  EXPECT_EQ(result.contentType, QByteArray("application/json; charset=gbk"));
}

TEST_F(RedirectTest, EndlessOrBrokenRedirectsFail) {
  for (const char* path : {"/loop", "/gone"}) {
    SCOPED_TRACE(path);
    THttpTransferOptions options;
    options.url = Url(path);
    const THttpTransferResult result = HttpTransfer(options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
  }
}

TEST_F(RedirectTest, BodyIsReadAsUtf8WhateverTheDeclaredCharset) {
  QStringList texts;
  auto getter = std::make_shared<TGetHttpData>(nullptr, Url("/moved"), hmGet);
  auto handler = TOnData::Create([&texts](IOnData& data) { texts << data.GetData(); });
  TQueryThread::Run(TExecutable::Create(getter, handler), false);
  ASSERT_TRUE(test::WaitForThreadsGone());
  EXPECT_EQ(texts, QStringList{QStringLiteral("{\"title\":\"长安十二时辰\"}")});
}

}  // namespace
}  // namespace zefo
