// The server-time exchange against the reference service: the learned
// difference, the retry after failures, and replies that teach nothing.

#include "ServiceFixture.h"
#include "net/service/Requests.h"
#include "net/service/ServerTime.h"
#include "shell/Delays.h"

namespace zefo {
namespace {

using test::ServiceTest;

class ServerTimeTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    SetClockDifference(proto::kInitialClockDifference);
    FScale = DelayScale();
    SetDelayScaleForTesting(0.001);  // the 5-second retry takes 5 ms
  }
  void TearDown() override {
    SetDelayScaleForTesting(FScale);
    ServiceTest::TearDown();
  }
  // Runs the exchange until its thread (and any retry) is done.
  void Exchange(int expectedRequests) {
    RequestServerTime();
    ASSERT_TRUE(test::WaitFor([&] {
      return RequestsTo(QStringLiteral("/systemTime")).size() >= expectedRequests &&
             TQueryThread::LiveCount() == 0;
    }));
  }
  test::TRecordedRequest SendSigned() {
    Run([](auto f) { return std::make_shared<TGetSubscription>(f, QStringLiteral("abc")); });
    const auto requests = RequestsTo(QStringLiteral("/resource"));
    return requests.isEmpty() ? test::TRecordedRequest() : requests.last();
  }
  double FScale = 1.0;
};

TEST_F(ServerTimeTest, LearnedDifferenceMakesTheNextTimeTheServiceClock) {
  Exchange(1);
  const test::TRecordedRequest request = SendSigned();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const qint64 time = request.Header("time").toLongLong();
  // Whole local seconds on both sides: within a second and a bit.
  EXPECT_LE(std::llabs(time - now), 1500) << time << " vs " << now;
  EXPECT_EQ(request.verdict, QStringLiteral("ok"));
}

TEST_F(ServerTimeTest, ServiceClock28800BehindGivesDifference28800) {
  const int64_t local = LocalWallSeconds();
  test::TFailure reply;
  reply.kind = QStringLiteral("body");
  reply.body =
      QStringLiteral("{\"code\":1,\"message\":\"\",\"result\":\"%1\"}").arg(local * 1000 - 28800).toUtf8();
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), reply));
  SetClockDifference(0);
  Exchange(1);
  // The handler read the clock a moment later: allow a second boundary.
  const int32_t d = ClockDifference();
  EXPECT_TRUE(d == 28800 || d == 28800 + 1000) << d;

  const int64_t before = LocalWallSeconds();
  const test::TRecordedRequest request = SendSigned();
  const int64_t after = LocalWallSeconds();
  const qint64 time = request.Header("time").toLongLong();
  EXPECT_GE(time, before * 1000 - d);
  EXPECT_LE(time, after * 1000 - d);
}

TEST_F(ServerTimeTest, FailedRequestsAreRetriedUntilAReplyArrives) {
  test::TFailure failing = test::StatusReply(503);
  failing.count = 3;
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), failing));
  SetClockDifference(123456789);
  Exchange(4);
  EXPECT_EQ(RequestsTo(QStringLiteral("/systemTime")).size(), 4);
  EXPECT_NE(ClockDifference(), 123456789);
}

TEST_F(ServerTimeTest, RepliesThatTeachNothingAreNeitherLearnedNorRetried) {
  const char* bodies[] = {
      "not json",
      "{\"code\":\"1\",\"result\":\"1700000000000\"}",
      "{\"code\":1,\"result\":\"later\"}",
      "{\"message\":\"\",\"result\":\"1700000000000\"}",
      "{\"code\":0,\"result\":\"1700000000000\"}",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    ASSERT_TRUE(Service()->ClearRequests());
    ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/systemTime"), test::BodyReply(body)));
    SetClockDifference(4242);
    Exchange(1);
    // A retry would be due after 5 ms; give it ample time to show.
    (void)test::WaitFor([] { return false; }, 50);
    EXPECT_EQ(RequestsTo(QStringLiteral("/systemTime")).size(), 1);
    EXPECT_EQ(ClockDifference(), 4242);
  }
}

}  // namespace
}  // namespace zefo
