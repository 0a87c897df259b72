// Framing, echo filter, decoding, routing and the router reply, without a
// network: the byte source is a script of chunks.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "LogCapture.h"
#include "PushTestServer.h"
#include "WaitFor.h"
#include "net/push/IpHandler.h"
#include "net/push/PushDispatch.h"
#include "net/push/PushFraming.h"
#include "net/push/PushProtocol.h"

namespace zefo {
namespace {

using test::PushTestServer;

// One scripted answer to a ReadChunk call: its result and the bytes it delivers.
struct TStep {
  TReadResult result;
  QByteArray chunk;
};

// Hands out its steps in order; asking past the end is a broken connection
// the tests can see (a reader that waits for bytes it does not need).
class ScriptSource : public IPushByteSource {
 public:
  explicit ScriptSource(QList<TStep> steps) : FSteps(std::move(steps)) {}
  // The timeout argument is ignored. Past the script's end it answers Failed and still counts the
  // call, so Calls() > Steps() reveals a reader that asked for bytes it did not need.
  TReadResult ReadChunk(int, QByteArray& chunk) override {
    if (FCalls >= FSteps.size()) {
      ++FCalls;
      return TReadResult::Failed;
    }
    const TStep& step = FSteps[FCalls++];
    chunk = step.chunk;
    return step.result;
  }
  int LastErrorCode() const override { return ECONNRESET; }
  int Calls() const { return FCalls; }
  int Steps() const { return int(FSteps.size()); }

 private:
  QList<TStep> FSteps;
  int FCalls = 0;
};

// A chunk read that succeeds with these bytes.
TStep Chunk(const QByteArray& bytes) { return {TReadResult::Ok, bytes}; }
// A read whose wait expired with no bytes.
TStep Silence() { return {TReadResult::TimedOut, {}}; }

const QByteArray kMsg31 = R"({"code":1,"message":"WishList"})";  // 31 bytes
const QByteArray kMsgB = R"({"code":1,"message":"x y"})";

// expected holds the result of each NextMessage call in turn; checking stops at the first failure.
struct TFramingCase {
  const char* name;
  QList<TStep> steps;
  QList<TPushCycle> expected;  // one per NextMessage call
};
void PrintTo(const TFramingCase& c, std::ostream* os) { *os << c.name; }

// Builds a payload of exactly push::kMaxPayload bytes; the -2 leaves room for the closing `"}`.
QByteArray MaxPayload() {
  QByteArray payload = R"({"code":1,"message":"m","pad":")";
  payload += QByteArray(push::kMaxPayload - payload.size() - 2, 'a');
  payload += R"("})";
  return payload;
}

std::vector<TFramingCase> FramingCases() {
  const QByteArray frame31 = PushTestServer::Frame(kMsg31);
  const QByteArray frameB = PushTestServer::Frame(kMsgB);
  const QString text31 = QString::fromUtf8(kMsg31);
  const QString textB = QString::fromUtf8(kMsgB);
  // In the piecewise case, 2 + 10 + 22 + 1 = 35 bytes, so the first read ends inside the length
  // and the last read carries only the final byte. Silence before a length is an empty cycle, but
  // silence inside the length or the payload is a failure. 0x80000000 has the sign bit set, so as
  // a signed length it is negative. In the zero-byte case the payload is 15 bytes and the text is
  // the 7 bytes before the zero.
  return {
      {"LengthPrefixedMessageInOneChunk", {Chunk(frame31)}, {{1, text31}}},
      {"MessageInPiecesEndsWithItsLastByte",
       {Chunk(frame31.left(2)), Chunk(frame31.mid(2, 10)), Chunk(frame31.mid(12, 22)),
        Chunk(frame31.right(1))},
       {{1, text31}}},
      {"TwoMessagesInOneChunk", {Chunk(frame31 + frameB)}, {{1, text31}, {1, textB}}},
      {"LoneBlankAndLineFeedBetweenMessagesDropped",
       {Chunk(" "), Chunk(frame31), Chunk("\n"), Chunk(" "), Chunk(frameB)},
       {{1, text31}, {1, textB}}},
      {"BlankInsideALongerChunkKept",
       {Chunk(frameB.left(frameB.indexOf(' '))), Chunk(frameB.mid(frameB.indexOf(' ')))},
       {{1, textB}}},
      {"EchoInsideAMessageDropped",
       {Chunk(frame31.left(10)), Chunk("\n"), Chunk(frame31.mid(10))},
       {{1, text31}}},
      {"SilenceIsAnEmptyCycle", {Silence(), Chunk(frame31)}, {{1, {}}, {1, text31}}},
      {"StopRequestBeforeAMessageIsAnEmptyCycle", {{TReadResult::Cancelled, {}}}, {{1, {}}}},
      {"SilenceInsideTheLengthEndsTheConnection", {Chunk(frame31.left(2)), Silence()}, {{-1, {}}}},
      {"ZeroLengthEndsTheConnection", {Chunk(PushTestServer::Length(0))}, {{-1, {}}}},
      {"ClosedBeforeAMessageEndsTheConnection", {{TReadResult::Closed, {}}}, {{-1, {}}}},
      {"LengthAboveTheBoundEndsTheConnection",
       {Chunk(PushTestServer::Length(push::kMaxPayload + 1))},
       {{-1, {}}}},
      {"NegativeLengthEndsTheConnection", {Chunk(PushTestServer::Length(0x80000000u))}, {{-1, {}}}},
      {"LengthAtTheBoundAccepted",
       {Chunk(PushTestServer::Frame(MaxPayload()))},
       {{1, QString::fromUtf8(MaxPayload())}}},
      {"PayloadThatStallsEndsTheConnection", {Chunk(frame31.left(20)), Silence()}, {{-1, {}}}},
      {"PayloadCutByCloseEndsTheConnection",
       {Chunk(frame31.left(20)), {TReadResult::Closed, {}}},
       {{-1, {}}}},
      {"InvalidUtf8IsAnEmptyText", {Chunk(PushTestServer::Frame("{\"a\":\"\xC3\x28\"}"))}, {{1, {}}}},
      {"TextEndsAtTheFirstZeroByte",
       {Chunk(PushTestServer::Frame(QByteArray("{\"a\":1}\0garbage", 15)))},
       {{1, QStringLiteral("{\"a\":1}")}}},
      {"ChineseTextDecoded",
       {Chunk(PushTestServer::Frame(QStringLiteral("{\"n\":\"仙剑\"}").toUtf8()))},
       {{1, QStringLiteral("{\"n\":\"仙剑\"}")}}},
  };
}

class PushFramingTest : public ::testing::TestWithParam<TFramingCase> {};

// A fresh reader over each script. After a failed cycle the connection is over, so no further
// calls are made.
TEST_P(PushFramingTest, ReadsExactlyWhatTheFramingSays) {
  const TFramingCase& c = GetParam();
  ScriptSource source(c.steps);
  TPushFrameReader reader(source);
  for (const TPushCycle& expected : c.expected) {
    const TPushCycle got = reader.NextMessage(1000, 100);
    EXPECT_EQ(got.resultCode, expected.resultCode);
    EXPECT_EQ(got.text.size(), expected.text.size());
    EXPECT_TRUE(got.text == expected.text);
    if (got.resultCode < 0) break;
  }
  // A message is complete with its last byte: the reader never asked for
  // more than the script holds.
  EXPECT_LE(source.Calls(), source.Steps());
}

INSTANTIATE_TEST_SUITE_P(Cases, PushFramingTest, ::testing::ValuesIn(FramingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PushFraming, EchoFilterDropsOnlyLoneBlankOrLineFeed) {
  // Only a chunk of exactly one blank or one line feed counts as an echo. Empty, doubled or
  // CR-containing chunks are kept as data.
  EXPECT_TRUE(DropKeepAliveEcho(" "));
  EXPECT_TRUE(DropKeepAliveEcho("\n"));
  for (const QByteArray& kept : {QByteArray(), QByteArray("  "), QByteArray(" \n"), QByteArray("\r"),
                                 QByteArray("x"), QByteArray(" \r\n")})
    EXPECT_FALSE(DropKeepAliveEcho(kept)) << kept.toHex().constData();
}

TEST(PushFraming, LogsTheLengthAndTheBoundInHex) {
  test::LogCapture log;
  ScriptSource ok({Chunk(PushTestServer::Frame(kMsg31))});
  TPushFrameReader(ok).NextMessage(1000, 100);
  EXPECT_TRUE(log.Contains(QStringLiteral("TGetSockDataSSL.Get: Length=31")));
  EXPECT_TRUE(log.Contains(QStringLiteral("Leave TGetSockDataSSL.Get")));
  ScriptSource big({Chunk(PushTestServer::Length(push::kMaxPayload + 1))});
  TPushFrameReader(big).NextMessage(1000, 100);
  // A refused length is logged as eight hex digits: kMaxPayload + 1 shows as 000FFFF1.
  EXPECT_TRUE(log.Contains(QStringLiteral("TGetSockDataSSL.Get: (000FFFF1) out of bounds.")));
}

// Routing.

struct TRouteCase {
  // The message text, and the route RoutePush must choose for it.
  const char* name;
  QByteArray text;
  TPushRoute route;
};
void PrintTo(const TRouteCase& c, std::ostream* os) { *os << c.name; }

class PushRouteTest : public ::testing::TestWithParam<TRouteCase> {};

TEST_P(PushRouteTest, RoutesByKindIgnoringCase) {
  // The code must be the number 1 and the message must be a string. Recommend and wish are matched
  // without regard to case, and any other string, even an empty one, goes to the follow list.
  EXPECT_EQ(RoutePush(QString::fromUtf8(GetParam().text)), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushRouteTest,
    ::testing::Values(
        TRouteCase{"Recommend", R"({"code":1,"message":"RecommendList","result":[]})", TPushRoute::Recommend},
        TRouteCase{"RecommendLowerCase", R"({"code":1,"message":"recommendlist","result":[]})",
                   TPushRoute::Recommend},
        TRouteCase{"WishUpperCase", R"({"code":1,"message":"WISHLIST","result":[]})", TPushRoute::Wish},
        TRouteCase{"AnyOtherKindIsTheFollowList", R"({"code":1,"message":"ResourceList","result":[]})",
                   TPushRoute::FollowList},
        TRouteCase{"EmptyKindIsTheFollowList", R"({"code":1,"message":"","result":[]})",
                   TPushRoute::FollowList},
        TRouteCase{"CodeNotOne", R"({"code":0,"message":"RecommendList"})", TPushRoute::Dropped},
        TRouteCase{"CodeAsText", R"({"code":"1","message":"RecommendList"})", TPushRoute::Dropped},
        TRouteCase{"NoCode", R"({"message":"RecommendList"})", TPushRoute::Dropped},
        TRouteCase{"NoMessage", R"({"code":1,"result":[]})", TPushRoute::Dropped},
        TRouteCase{"MessageNotText", R"({"code":1,"message":7})", TPushRoute::Dropped},
        TRouteCase{"NotJson", "code=1", TPushRoute::Dropped},
        TRouteCase{"JsonArray", "[1,2]", TPushRoute::Dropped}, TRouteCase{"Empty", "", TPushRoute::Dropped}),
    [](const auto& info) { return std::string(info.param.name); });

class RecordingHandler : public IHandleData {
 public:
  void HandleData(const QString& data) override { texts << data; }
  QStringList texts;
};

// A follow-list holder that records merged texts. With fail set it throws, to test that dispatch
// contains the error.
class RecordingFollowList : public IPushFollowList {
 public:
  void MergePushed(const QString& text) override {
    if (fail) throw std::runtime_error("broken list");
    texts << text;
  }
  QStringList texts;
  bool fail = false;
};

TEST(PushDispatch, HandsTheWholeTextToTheRoutedHolder) {
  auto recommend = std::make_shared<RecordingHandler>();
  auto wish = std::make_shared<RecordingHandler>();
  auto follow = std::make_shared<RecordingFollowList>();
  const TPushTargets targets{recommend, wish, follow};
  const QString r = QStringLiteral(R"({"code":1,"message":"recommendlist","result":[]})");
  const QString w = QStringLiteral(R"({"code":1,"message":"WishList","result":[]})");
  const QString f = QStringLiteral(R"({"code":1,"message":"Update","result":[]})");
  // Each routed text goes whole and unchanged to its holder. The dropped one reaches no holder, so
  // every list has exactly one text.
  EXPECT_EQ(DispatchPushText(r, targets), TPushRoute::Recommend);
  EXPECT_EQ(DispatchPushText(w, targets), TPushRoute::Wish);
  EXPECT_EQ(DispatchPushText(f, targets), TPushRoute::FollowList);
  EXPECT_EQ(DispatchPushText(QStringLiteral(R"({"code":2,"message":"WishList"})"), targets),
            TPushRoute::Dropped);
  EXPECT_EQ(recommend->texts, QStringList{r});
  EXPECT_EQ(wish->texts, QStringList{w});
  EXPECT_EQ(follow->texts, QStringList{f});
}

TEST(PushDispatch, AHolderThatThrowsDropsTheMessageOnly) {
  auto follow = std::make_shared<RecordingFollowList>();
  follow->fail = true;
  EXPECT_EQ(DispatchPushText(QStringLiteral(R"({"code":1,"message":"Update"})"), {nullptr, nullptr, follow}),
            TPushRoute::Dropped);
  // Holders that are not set drop their kind quietly.
  EXPECT_EQ(DispatchPushText(QStringLiteral(R"({"code":1,"message":"WishList"})"), {}), TPushRoute::Wish);
}

// The router's reply.

class RecordingIpReceiver : public IIpReceiver {
 public:
  // Records each outcome as "ip:port" or "fail".
  void OnIp(const QString& ip, int port) override { calls << QStringLiteral("%1:%2").arg(ip).arg(port); }
  void OnIpFail() override { calls << QStringLiteral("fail"); }
  QStringList calls;
};

struct TIpCase {
  const char* name;
  QByteArray reply;
  QString expected;
};
void PrintTo(const TIpCase& c, std::ostream* os) { *os << c.name; }

class PushIpHandlerTest : public ::testing::TestWithParam<TIpCase> {};

TEST_P(PushIpHandlerTest, ReportsTheAddressOrAFailure) {
  auto receiver = std::make_shared<RecordingIpReceiver>();
  // Parses one router reply. Exactly one outcome must be reported, either the address or a
  // failure.
  TIpHandler(receiver).HandleData(QString::fromUtf8(GetParam().reply));
  EXPECT_EQ(receiver->calls, QStringList{GetParam().expected});
}

// An address needs code 1, a non-empty ip string and a port that is a whole JSON number inside the
// port range. 70000 is above 65535, and a text port or a fractional port also fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushIpHandlerTest,
    ::testing::Values(
        TIpCase{"Address", R"({"code":1,"result":{"ip":"10.0.0.7","port":9000}})", "10.0.0.7:9000"},
        TIpCase{"OtherCode", R"({"code":0,"result":{"ip":"10.0.0.7","port":9000}})", "fail"},
        TIpCase{"NoResult", R"({"code":1})", "fail"},
        TIpCase{"NoIp", R"({"code":1,"result":{"port":9000}})", "fail"},
        TIpCase{"EmptyIp", R"({"code":1,"result":{"ip":"","port":9000}})", "fail"},
        TIpCase{"NoPort", R"({"code":1,"result":{"ip":"10.0.0.7"}})", "fail"},
        TIpCase{"PortAsText", R"({"code":1,"result":{"ip":"10.0.0.7","port":"9000"}})", "fail"},
        TIpCase{"PortOutOfRange", R"({"code":1,"result":{"ip":"10.0.0.7","port":70000}})", "fail"},
        TIpCase{"PortFraction", R"({"code":1,"result":{"ip":"10.0.0.7","port":90.5}})", "fail"},
        TIpCase{"NotJson", "<html>", "fail"}, TIpCase{"Empty", "", "fail"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zefo
