// The blocking transfer on its own: what it sends, what it reports, and the
// limits that make it fail (status, size cap, abort, no connection).

#include <QElapsedTimer>
#include <atomic>

#include "ServiceFixture.h"
#include "net/HttpTransfer.h"

namespace zefo {
namespace {

using test::ServiceTest;

class HttpTransferTest : public ServiceTest {
 protected:
  // Only the address is set against the recording service; every other option keeps its default.
  THttpTransferOptions Options(const QString& path) {
    THttpTransferOptions options;
    options.url = Service()->HttpUrl() + path;
    return options;
  }
};

TEST_F(HttpTransferTest, GetReportsStatusTypeLengthAndProgress) {
  THttpTransferOptions options = Options(QStringLiteral("/systemTime"));
  int64_t lastReceived = 0;
  // Only the last received count is kept; the total argument is ignored. After the reply, it must
  // equal the body size.
  options.onProgress = [&](int64_t received, int64_t) { lastReceived = received; };
  const THttpTransferResult result = HttpTransfer(options);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.error.isEmpty());
  EXPECT_FALSE(result.body.isEmpty());
  EXPECT_EQ(result.received, result.body.size());
  EXPECT_EQ(lastReceived, result.body.size());
  EXPECT_TRUE(result.contentType.startsWith("application/json"));
  EXPECT_EQ(result.contentLength, result.body.size());
  EXPECT_EQ(result.effectiveUrl, options.url);
  // The status line is expected to be kept as text, apart from the numeric status.
  EXPECT_TRUE(result.statusLine.startsWith(QStringLiteral("HTTP/1.1 200")));
}

TEST_F(HttpTransferTest, SendsHeadersInOrderSkippingEmptyOnesAndLineBreaks) {
  THttpTransferOptions options = Options(QStringLiteral("/behavior"));
  options.method = THttpVerb::Put;
  // Three headers in a set order: one with an empty value, and one whose value contains CR LF.
  options.headers = {{"username", "u1"}, {"channel", ""}, {"json", "a\r\nX-Evil: 1"}};
  options.body = "k=v";
  options.contentType = "text/plain";
  (void)HttpTransfer(options);
  const auto requests = RequestsTo(QStringLiteral("/behavior"));
  ASSERT_EQ(requests.size(), 1);
  const test::TRecordedRequest& r = requests.first();
  EXPECT_EQ(r.method, QStringLiteral("PUT"));
  EXPECT_EQ(r.body, QByteArray("k=v"));
  EXPECT_EQ(r.Header("Content-Type"), QStringLiteral("text/plain"));
  // channel must be missing because its value is empty, and the two others must keep the order
  // they were given in.
  EXPECT_EQ(test::SigningHeaderNames(r), (QStringList{"username", "json"}));
  // The CR and LF are removed and the rest stays inside the same value, so no separate X-Evil
  // header reaches the service.
  EXPECT_EQ(r.Header("json"), QStringLiteral("aX-Evil: 1"));
  EXPECT_TRUE(r.Header("X-Evil").isEmpty());
}

// HTTP error statuses and a dropped connection must all give ok false, a non-empty error and no
// body. Status stays 0 when no status line arrived.
TEST_F(HttpTransferTest, FailuresCarryNoBody) {
  struct TCase {
    const char* name;
    test::TFailure failure;
    long status;
  } cases[] = {
      {"404", test::StatusReply(404), 404},
      {"500", test::StatusReply(500), 500},
      {"dropped", test::Fault("close"), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), c.failure));
    const THttpTransferResult result = HttpTransfer(Options(QStringLiteral("/systemTime")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_FALSE(result.error.isEmpty());
  }
}

TEST_F(HttpTransferTest, RefusedConnectionFails) {
  THttpTransferOptions options;
  // Port 1 on loopback normally has no listener, so the connection is refused before any status
  // exists.
  options.url = QStringLiteral("http://127.0.0.1:1/x");
  const THttpTransferResult result = HttpTransfer(options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.error.isEmpty());
}

TEST_F(HttpTransferTest, BodiesOverTheCapAreRefused) {
  // 256 KiB is four times the 64 KiB cap set below. The default options at the end must still
  // accept it.
  const test::TFailure big = test::BodyReply(QByteArray(256 * 1024, 'x'));
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "collected");
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), big));
    THttpTransferOptions options = Options(QStringLiteral("/systemTime"));
    options.maxBodySize = 64 * 1024;
    int64_t delivered = 0;
    if (streamed) {
      // With onData set, the transfer takes the streamed path. delivered must stay at or under the
      // cap, so bytes past the cap are never passed on.
      options.onData = [&](const char*, size_t size) {
        delivered += static_cast<int64_t>(size);
        return true;
      };
    }
    const THttpTransferResult result = HttpTransfer(options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.tooLarge);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_LE(delivered, options.maxBodySize);
  }
  // The same body within the cap arrives whole.
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), big));
  const THttpTransferResult whole = HttpTransfer(Options(QStringLiteral("/systemTime")));
  EXPECT_TRUE(whole.ok);
  EXPECT_EQ(whole.body, big.body);
}

// Plain TEST, not the fixture: an empty address, a scheme with no host, and schemes other than
// http must each fail with a message and no body.
TEST(HttpTransferDefaultsTest, AddressesThatAreNotHttpFail) {
  for (const char* url : {"", "http://", "ftp://127.0.0.1:1/x", "file:///etc/hostname"}) {
    THttpTransferOptions options;
    options.url = QString::fromLatin1(url);
    const THttpTransferResult result = HttpTransfer(options);
    EXPECT_FALSE(result.ok) << url;
    EXPECT_TRUE(result.body.isEmpty()) << url;
    EXPECT_FALSE(result.error.isEmpty()) << url;
  }
}

TEST_F(HttpTransferTest, AbortStopsASlowTransfer) {
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), test::SlowReplies()));
  THttpTransferOptions options = Options(QStringLiteral("/systemTime"));
  std::atomic<int> asked{0};
  // The first poll answers false and every later one true, so the abort comes only after the
  // transfer has begun waiting on the slow reply.
  options.shouldAbort = [&] { return ++asked > 1; };
  const THttpTransferResult result = HttpTransfer(options);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.aborted);
  EXPECT_TRUE(result.body.isEmpty());
}

// A reply that sends part of its body and then nothing more must fail, not
// hold its worker (and the start-up chain behind it) for ever.
TEST_F(HttpTransferTest, AStalledReplyFailsAtTheStallOrOverallLimit) {
  // Each case sets one of the two limits and leaves the other at 0; a Stalled reply must end
  // through that one limit alone.
  const struct {
    const char* name;
    THttpLimits limits;
  } cases[] = {
      {"stall limit", {300, 0}},
      {"overall limit", {0, 1500}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), test::Stalled(60000, 1)));
    THttpTransferOptions options = Options(QStringLiteral("/systemTime"));
    options.limits = c.limits;
    QElapsedTimer clock;
    clock.start();
    const THttpTransferResult result = HttpTransfer(options);
    EXPECT_LT(clock.elapsed(), 10000) << c.name;
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_TRUE(result.timedOut) << c.name;
    // Part of the body had already arrived, so the limit cut the transfer in the middle of the
    // body, not at connect.
    EXPECT_GT(result.received, 0) << c.name << ": half the body had arrived";
    EXPECT_TRUE(result.body.isEmpty()) << c.name;
  }
}

TEST(HttpTransferDefaultsTest, EveryRequestClassHasAStallAndAnOverallLimit) {
  for (const THttpClass c : {THttpClass::ServiceCall, THttpClass::Download}) {
    EXPECT_GT(HttpLimits(c).stallMs, 0);
    EXPECT_GT(HttpLimits(c).totalMs, 0);
  }
  // Options built by default must take the ServiceCall class's overall limit.
  EXPECT_EQ(THttpTransferOptions().limits.totalMs, HttpLimits(THttpClass::ServiceCall).totalMs);
}

// Only characters unsafe in an address are escaped: reserved ones such as ?, &, = and # stay, an
// existing %41 stays, non-ASCII becomes its UTF-8 bytes as %XX, and tab or newline become %09 and
// %0A.
TEST(HttpEncodingTest, UnsafeAddressCharactersOnly) {
  struct TCase {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://h/a?b=1&c=2#f", "http://h/a?b=1&c=2#f"},
      {"http://h/follow?rid=a b&c", "http://h/follow?rid=a%20b&c"},
      {"http://h/x?q=%41", "http://h/x?q=%41"},  // an existing escape stays
      {"http://h/x?q=中", "http://h/x?q=%E4%B8%AD"},
      {"http://h/x?q=\"<>{}|\\^`", "http://h/x?q=%22%3C%3E%7B%7D%7C%5C%5E%60"},
      {"http://h/x?q=\t\n", "http://h/x?q=%09%0A"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(EncodeUnsafeUrlChars(QString::fromUtf8(c.in)), QLatin1String(c.out)) << c.in;
  }
}

// An empty list gives empty bytes, and fields keep the given order rather than being sorted.
// Space, &, = and % in values are escaped, so a value cannot split into another field.
TEST(HttpEncodingTest, FormFieldsKeepOrderAndEncodeValuesFromUtf8) {
  EXPECT_EQ(EncodeFormFields({}), QByteArray());
  EXPECT_EQ(EncodeFormFields({{"b", "2"}, {"a", "1"}}), QByteArray("b=2&a=1"));
  EXPECT_EQ(EncodeFormFields({{"result", "a b&c=d%"}}), QByteArray("result=a%20b%26c%3Dd%25"));
  EXPECT_EQ(EncodeFormFields({{"r", QStringLiteral("中文")}}), QByteArray("r=%E4%B8%AD%E6%96%87"));
}

}  // namespace
}  // namespace zefo
