// Redirects, declared charsets and replies of any size, which the reference
// service never sends: a small loopback HTTP server answers with them.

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

class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // /moved answers with a redirect to /target, the pair that both the redirect test and the
    // charset test request.
    FServer.Get("/moved",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/target"); });
    FServer.Get("/target", [](const httplib::Request&, httplib::Response& res) {
      // UTF-8 bytes although the reply claims GBK.
      res.set_content(u8"{\"title\":\"长安十二时辰\"}", "application/json; charset=gbk");
    });
    // /loop redirects to itself, so a client that follows redirects never reaches a final reply.
    // /gone redirects to a path with no route, so its second hop gets httplib's 404.
    FServer.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    FServer.Get("/gone",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/missing"); });
    // A body of the asked size, made as it is sent.
    FServer.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The route's regex admits only digits, so matches[1] is always a decimal string; for
      // example /sized/1048577 asks for a 1 048 577-byte body.
      const size_t size = std::stoull(req.matches[1]);
      // The full length is declared up front. httplib then calls the provider again and again,
      // each time with the bytes still owed, until size bytes have been written.
      res.set_content_provider(size, "application/octet-stream",
                               [](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // A single 64 KiB block of 'z' serves every call and is built
                                 // once. Each call writes min(length, 65 536) bytes, so a 100
                                 // 000-byte body goes out as 65 536 and then 34 464.
                                 static const std::string chunk(64 * 1024, 'z');
                                 (void)offset;
                                 return sink.write(chunk.data(), std::min(length, chunk.size()));
                               });
    });
    // The port is picked from free ones; a failed bind gives a value that is not positive, and the
    // assertion then stops SetUp.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    ASSERT_GT(FPort, 0);
    // Binding happens before the thread starts, so connections can already be accepted when SetUp
    // returns. listen_after_bind blocks until stop is called.
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // Clears any shutdown left by an earlier test, so this test's workers are not refused.
    TWorkerRegistry::ResetShutdownForTesting();
    InitSynchronize();
  }
  void TearDown() override {
    // stop makes listen_after_bind return; without it, join would block for ever.
    FServer.stop();
    FThread.join();
    // Every request worker a test started must have ended before the next test.
    EXPECT_TRUE(test::WaitForThreadsGone());
  }
  QString Url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(QLatin1String(path));
  }

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
};

// effectiveUrl is expected to name the last hop, not the asked one, and contentType is the final
// reply's header, kept as raw bytes.
TEST_F(LoopbackServerTest, RedirectsAreFollowed) {
  THttpTransferOptions options;
  options.url = Url("/moved");
  const THttpTransferResult result = HttpTransfer(options);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.effectiveUrl, Url("/target"));
  EXPECT_EQ(result.contentType, QByteArray("application/json; charset=gbk"));
}

TEST_F(LoopbackServerTest, EndlessOrBrokenRedirectsFail) {
  for (const char* path : {"/loop", "/gone"}) {
    SCOPED_TRACE(path);
    THttpTransferOptions options;
    options.url = Url(path);
    const THttpTransferResult result = HttpTransfer(options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
  }
}

// The getter follows /moved to /target. The handler must receive the body once, decoded as UTF-8
// even though the reply declares gbk.
TEST_F(LoopbackServerTest, BodyIsReadAsUtf8WhateverTheDeclaredCharset) {
  QStringList texts;
  auto getter = std::make_shared<TGetHttpData>(nullptr, Url("/moved"), hmGet);
  auto handler = TOnData::Create([&texts](IOnData& data) { texts << data.GetData(); });
  // false runs a single cycle, not a loop.
  TQueryThread::Run(TExecutable::Create(getter, handler), false);
  ASSERT_TRUE(test::WaitForThreadsGone());
  EXPECT_EQ(texts, QStringList{QStringLiteral("{\"title\":\"长安十二时辰\"}")});
}

// Tests the boundary on both sides: a body of exactly kHttpDefaultMaxBody bytes arrives whole, and
// one byte more fails with tooLarge set and no body kept.
TEST_F(LoopbackServerTest, ByDefaultAReplyJustOverTheCapFails) {
  const struct {
    int64_t size;
    bool ok;
  } cases[] = {{kHttpDefaultMaxBody, true}, {kHttpDefaultMaxBody + 1, false}};
  for (const auto& c : cases) {
    THttpTransferOptions options;
    options.url = Url("/sized/") + QString::number(c.size);
    const THttpTransferResult result = HttpTransfer(options);
    EXPECT_EQ(result.ok, c.ok) << c.size;
    EXPECT_EQ(result.tooLarge, !c.ok) << c.size;
    EXPECT_EQ(result.body.size(), c.ok ? c.size : 0) << c.size;
  }
}

}  // namespace
}  // namespace zefo
