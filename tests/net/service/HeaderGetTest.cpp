// Token, time stamps and the clock difference, without a service.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <limits>

#include "net/service/HeaderGet.h"
#include "net/service/NetProtocol.h"
#include "net/service/ServerTime.h"

namespace zefo {
namespace {

const QString kSalt = QStringLiteral("Zf7kQ2mX9pL4vN8rT3wB6yC1hJ5dG0");

TEST(MakeTokenTest, KnownDigests) {
  struct TCase {
    QString name, channel, machine;
    int64_t time;
    const char* token;
  } cases[] = {
      // salt + "abc" + "abc" + time: empty channel and machine take no room.
      {"abc", "", "", 1700000000000LL, "6827A0793B923C50259DBFC918AD53F6"},
      {"abc", "ch01", "M123", -5, "89727F04A0A31B814CA3CA68D4ECC6EE"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MakeToken(kSalt, c.name, c.channel, c.machine, c.time), QLatin1String(c.token));
  }
}

TEST(MakeTokenTest, AlwaysThirtyTwoUppercaseHexDigits) {
  const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
  for (const QString& name : {QString(), QStringLiteral("x"), QStringLiteral("用户"), QString(300, 'q')}) {
    EXPECT_TRUE(form.match(MakeToken(kSalt, name, QString(), QString(), 42)).hasMatch());
  }
}

TEST(ClockTest, SignedTimeStampSubtractsTheDifferenceIn64Bits) {
  struct TCase {
    int64_t seconds;
    int32_t difference;
    int64_t stamp;
  } cases[] = {
      {1700000000, 28800, 1700000000000LL - 28800},
      {1700000000, -3600000, 1700003600000LL},
      {-10, 0, -10000},  // before 1970
      {1700000000, std::numeric_limits<int32_t>::min(), 1700000000000LL + 2147483648LL},
  };
  for (const auto& c : cases) EXPECT_EQ(SignedTimeStamp(c.seconds, c.difference), c.stamp);
}

TEST(ClockTest, DifferenceWrapsAroundIn32Bits) {
  struct TCase {
    int64_t seconds;
    int64_t serviceMs;
    int32_t difference;
  } cases[] = {
      {1700000000, 1700000000000LL - 28800, 28800},
      {1700000000, 1700000000000LL + 500, -500},
      {1700028800, 1700000000000LL, 28800000},  // eight hours east of UTC
      // The low 32 bits of both operands straddle the wrap: still exact.
      {4294967, 4294967296LL + 1000, -1296},
      // More than 2^31 ms apart: the result wraps, as it always did.
      {3000000, 0, -1294967296},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrappedClockDifference(c.seconds, c.serviceMs), c.difference) << c.seconds;
  }
}

TEST(ClockTest, LocalWallSecondsCountTheWallClockAsUtc) {
  const QDateTime local(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
  EXPECT_EQ(LocalWallSeconds(local),
            QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC).toSecsSinceEpoch());
  const QDateTime early(QDate(1969, 12, 31), QTime(23, 59, 0), Qt::LocalTime);
  EXPECT_EQ(LocalWallSeconds(early), -60);
}

class ServerTimeHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClockDifference(proto::kInitialClockDifference); }
  void TearDown() override { SetClockDifference(proto::kInitialClockDifference); }
};

TEST_F(ServerTimeHandlerTest, StartsAt28800) { EXPECT_EQ(ClockDifference(), 28800); }

TEST_F(ServerTimeHandlerTest, RepliesThatAreNotAGoodClockLeaveTheDifference) {
  const char* bodies[] = {
      "",
      "not json",
      "[1,2]",
      "{\"result\":\"1700000000000\"}",                 // no code
      "{\"code\":\"1\",\"result\":\"1700000000000\"}",  // code as text
      "{\"code\":0,\"result\":\"1700000000000\"}",
      "{\"code\":2,\"result\":\"1700000000000\"}",
      "{\"code\":1}",  // no result
      "{\"code\":1,\"result\":\"soon\"}",
      "{\"code\":1,\"result\":\"12abc\"}",
      "{\"code\":1,\"result\":{\"ms\":1}}",
      "{\"code\":1,\"result\":null}",
      "{\"code\":1,\"result\":\"99999999999999999999999\"}",  // beyond 64 bits
      "{\"code\":1,\"result\":\"17000",                       // truncated
  };
  TServerTimeRequestHandler handler;
  for (const char* body : bodies) {
    handler.HandleData(QString::fromUtf8(body));
    EXPECT_EQ(ClockDifference(), 28800) << body;
  }
}

TEST_F(ServerTimeHandlerTest, GoodReplyLearnsLocalMinusServiceClock) {
  // The service clock 12345 ms behind the local wall clock, as text and as a
  // JSON number.
  for (const bool asText : {true, false}) {
    SetClockDifference(proto::kInitialClockDifference);
    const int64_t before = LocalWallSeconds();
    const qint64 service = before * 1000 - 12345;
    const QString result = asText ? QStringLiteral("\"%1\"").arg(service) : QString::number(service);
    TServerTimeRequestHandler handler;
    handler.HandleData(QStringLiteral("{\"code\":1,\"message\":\"\",\"result\":%1}").arg(result));
    const int64_t after = LocalWallSeconds();
    // The handler reads the clock itself; allow for a second boundary.
    EXPECT_GE(ClockDifference(), 12345);
    EXPECT_LE(ClockDifference(), 12345 + (after - before) * 1000);
  }
}

}  // namespace
}  // namespace zefo
