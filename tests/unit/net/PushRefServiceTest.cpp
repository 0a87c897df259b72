// The push connection against the reference service: its router answers
// the signed address query, its TLS push server (with its own CA) carries
// the messages, and its control interface pushes, drops and echoes.

#include <gtest/gtest.h>

#include <QJsonObject>

#include "Delays.h"
#include "PushConnection.h"
#include "PushFollowList.h"
#include "PushTestServer.h"
#include "PushTestUtil.h"
#include "ServiceFixture.h"
#include "T_ResourceManager.h"

namespace zefo {
namespace {

using test::PushWaitFor;

// Keeps every text handed to it, in arrival order.
class RecordingHandler : public IHandleData {
 public:
  void HandleData(const QString& data) override { texts << data; }
  QStringList texts;
};

// Refuses every download, so the follow list never fetches anything.
class NoDownloads : public IDownloader {
 public:
  bool StartDownload(const IDownloadRequestPtr&, const IDownloadCallBackPtr&) override { return false; }
};

class PushRefServiceTest : public test::ServiceTest {
 protected:
  // Delays are scaled to 1% so reconnect and keep-alive waits stay short. The connection reads
  // FUser through a lambda each time it needs the user, so changing FUser takes effect on the next
  // Start.
  void SetUp() override {
    test::ServiceTest::SetUp();
    SetDelayScaleForTesting(0.01);
    FFollowList = TResourceManager::Create(std::make_shared<NoDownloads>());
    FConnection = std::make_unique<TPushConnection>(
        [this] { return FUser; },
        TPushTargets{FRecommend, FWish, std::make_shared<TPushFollowList>(FFollowList)});
  }
  void TearDown() override {
    // The connection is destroyed before the delay scale is restored and the service is torn down.
    FConnection.reset();
    SetDelayScaleForTesting(1.0);
    test::ServiceTest::TearDown();
  }

  // Looks the user up in the service's push status. An absent user gives an empty object, so
  // Connections reads 0.
  QJsonObject UserStatus(const QString& user) {
    return Service()
        ->Control("GET", "/push/status")
        .toObject()
        .value("users")
        .toObject()
        .value(user)
        .toObject();
  }
  int Connections(const QString& user) { return UserStatus(user).value("connections").toInt(); }
  int KeepAlives(const QString& user) { return UserStatus(user).value("keepAlives").toInt(); }
  // Waits up to 15 seconds for exactly one live connection of that user.
  bool WaitConnected(const QString& user) {
    return PushWaitFor([&] { return Connections(user) == 1; }, 15000);
  }
  bool Drop(const QString& user) {
    return Service()->Control("POST", "/push/drop", {{"user", user}}).toObject().value("ok").toBool();
  }
  bool Echo(const QString& mode) {
    return Service()->Control("POST", "/push/echo", {{"mode", mode}}).toObject().value("ok").toBool();
  }

  QString FUser = QStringLiteral("pushuser1");
  std::shared_ptr<RecordingHandler> FRecommend = std::make_shared<RecordingHandler>();
  std::shared_ptr<RecordingHandler> FWish = std::make_shared<RecordingHandler>();
  std::shared_ptr<TResourceManager> FFollowList;
  std::unique_ptr<TPushConnection> FConnection;
};

const QByteArray kRecommend = R"({"code":1,"message":"recommendlist","result":[]})";
const QByteArray kWish = R"({"code":1,"message":"WishList","result":[]})";
// This update carries rid 77, which the follow list should pick up.
const QByteArray kUpdate =
    R"({"code":1,"message":"ResourceUpdate","result":[{"rid":"77","resName":"琅琊榜","updateTime":"2026-12-12 20:00:00","placard":"","updateCount":1}]})";

TEST_F(PushRefServiceTest, SignedAddressQueryThenMessagesByKind) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // One address query was made, and the service accepted its signature.
  ASSERT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), 1);
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).first().verdict, QStringLiteral("ok"));
  ASSERT_TRUE(Service()->Push(FUser, kRecommend));
  ASSERT_TRUE(Service()->Push(FUser, kWish));
  ASSERT_TRUE(Service()->Push(FUser, kUpdate));
  // The follow-list item is the last of the three pushed. The two handlers must each have received
  // exactly their own message, unchanged.
  ASSERT_TRUE(PushWaitFor([&] { return FFollowList->HasItem(QStringLiteral("77")); }));
  EXPECT_EQ(FRecommend->texts, QStringList{QString::fromUtf8(kRecommend)});
  EXPECT_EQ(FWish->texts, QStringList{QString::fromUtf8(kWish)});
}

TEST_F(PushRefServiceTest, EchoedKeepAlivesAreDroppedAndTheConnectionStays) {
  ASSERT_TRUE(Echo(QStringLiteral("alternate")));
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // Several silent cycles (the length wait is scaled down), each answered
  // by an echo the client drops.
  ASSERT_TRUE(PushWaitFor([&] { return KeepAlives(FUser) >= 4; }, 15000));
  ASSERT_TRUE(Service()->Push(FUser, kWish));
  ASSERT_TRUE(PushWaitFor([&] { return FWish->texts.size() == 1; }));
  EXPECT_EQ(FWish->texts.first(), QString::fromUtf8(kWish));
  // The address query count staying at 1 shows the echoes never caused a reconnect.
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), 1);  // never reconnected
}

// One raw frame sent to the client, and whether the client should start over because of it.
struct TRawCase {
  const char* name;
  QByteArray bytes;
  bool reconnects;
};
// Gives gtest a readable name for each case.
void PrintTo(const TRawCase& c, std::ostream* os) { *os << c.name; }

class PushRefServiceFrameTest : public PushRefServiceTest, public ::testing::WithParamInterface<TRawCase> {};

TEST_P(PushRefServiceFrameTest, BadFramesReconnectGoodOnesDoNot) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  ASSERT_TRUE(Service()->PushRaw(FUser, GetParam().bytes));
  if (GetParam().reconnects) {
    // A reconnect shows as a second address query, followed by a new connection.
    ASSERT_TRUE(PushWaitFor([&] { return RequestsTo(QStringLiteral("/service/ip")).size() == 2; }, 15000));
    ASSERT_TRUE(WaitConnected(FUser));
  }
  // The connection (the first, or the new one) still carries messages.
  ASSERT_TRUE(Service()->Push(FUser, kWish));
  ASSERT_TRUE(PushWaitFor([&] { return !FWish->texts.isEmpty(); }, 15000));
  // Good frames, including the one that is not JSON, keep the first connection.
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), GetParam().reconnects ? 2 : 1);
}

// Builds a JSON object exactly 0xFFFF0 bytes long: the prefix, padding of 0xFFFF0 minus the prefix
// size minus 2, and the closing two bytes.
QByteArray BoundPayload() {
  QByteArray payload = R"({"code":1,"message":"m","pad":")";
  payload += QByteArray(0xFFFF0 - payload.size() - 2, 'a');
  return payload + R"("})";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushRefServiceFrameTest,
    ::testing::Values(TRawCase{"LengthAboveTheBound", test::PushTestServer::Length(1048561), true},
                      TRawCase{"ZeroLength", test::PushTestServer::Length(0), true},
                      TRawCase{"LengthAtTheBound", test::PushTestServer::Frame(BoundPayload()), false},
                      TRawCase{"NotJson", test::PushTestServer::Frame("not json"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushRefServiceTest, DroppedConnectionIsStartedOverWithANewAddressQuery) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // A connection dropped by the server leads to a fresh address query and then a new connection.
  ASSERT_TRUE(Drop(FUser));
  ASSERT_TRUE(PushWaitFor([&] { return RequestsTo(QStringLiteral("/service/ip")).size() == 2; }, 15000));
  ASSERT_TRUE(WaitConnected(FUser));
}

TEST_F(PushRefServiceTest, UserSwitchLeavesOneConnectionForTheNewUser) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // After StopPush, the next Start reads the new FUser. The old user's connection goes to 0, and
  // after 20 reconnect delays the new user still has exactly one.
  FConnection->StopPush();
  FUser = QStringLiteral("pushuser2");
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(QStringLiteral("pushuser2")));
  ASSERT_TRUE(PushWaitFor([&] { return Connections(QStringLiteral("pushuser1")) == 0; }));
  test::PushPumpFor(20 * DelayMs(TDelay::PushReconnect));
  EXPECT_EQ(Connections(QStringLiteral("pushuser2")), 1);
  EXPECT_EQ(Connections(QStringLiteral("pushuser1")), 0);
}

TEST_F(PushRefServiceTest, ClosingMakesNoNewAddressQuery) {
  FConnection->Start();
  ASSERT_TRUE(WaitConnected(FUser));
  // After Close, a server drop makes no new address query, even after 20 reconnect delays.
  FConnection->Close();
  ASSERT_TRUE(Drop(FUser));
  test::PushPumpFor(20 * DelayMs(TDelay::PushReconnect));
  EXPECT_EQ(RequestsTo(QStringLiteral("/service/ip")).size(), 1);
}

}  // namespace
}  // namespace zefo
